; The two 8259A interrupt controllers (remapped to F0h/F8h while protected
; mode runs, back to the real-mode bases around every real-mode call) and
; the A20 gate through the 8042 keyboard controller.
; All routines run in real or V86 mode, never in protected mode.
BITS 16

PIC_MASTER_CMD          equ 20h
PIC_MASTER_DATA         equ 21h
PIC_SLAVE_CMD           equ 0A0h
PIC_SLAVE_DATA          equ 0A1h
PIC_ICW1_CASCADE_ICW4   equ 11h         ; edge triggered, cascade, ICW4 follows
PIC_ICW3_MASTER         equ 04h         ; slave on line 2
PIC_ICW3_SLAVE          equ 02h         ; slave identity 2
PIC_ICW4_8086           equ 01h         ; 8086 mode, normal end of interrupt
PIC_EOI                 equ 20h         ; non-specific end of interrupt
KBC_DATA                equ 60h
KBC_STATUS              equ 64h         ; read: status; write: command
KBC_STATUS_INPUT_FULL   equ 02h
KBC_CMD_WRITE_OUTPUT    equ 0D1h
KBC_OUTPUT_A20_ON       equ 0DFh
KBC_OUTPUT_A20_OFF      equ 0DDh
PIT_CHANNEL0            equ 40h
PIT_MODE                equ 43h
PIT_CH0_LOBYTE_MODE3    equ 16h
PIT_CH0_WORD_MODE3      equ 36h

%macro io_delay 0
        jmp short $ + 2
        jmp short $ + 2
%endmacro

; program_pics -- BL = master vector base, BH = slave vector base.
; Full initialisation of both controllers; a real 8259A comes out of it with
; every line unmasked (DOSBox keeps the old masks). Clobbers AL.
program_pics:
        mov al, PIC_ICW1_CASCADE_ICW4
        out PIC_MASTER_CMD, al
        out PIC_SLAVE_CMD, al
        io_delay
        mov al, bl
        out PIC_MASTER_DATA, al
        mov al, bh
        out PIC_SLAVE_DATA, al
        io_delay
        mov al, PIC_ICW3_MASTER
        out PIC_MASTER_DATA, al
        mov al, PIC_ICW3_SLAVE
        out PIC_SLAVE_DATA, al
        io_delay
        mov al, PIC_ICW4_8086
        out PIC_MASTER_DATA, al
        out PIC_SLAVE_DATA, al
        io_delay
        mov al, PIC_EOI
        out PIC_MASTER_CMD, al
        out PIC_SLAVE_CMD, al
        io_delay
        in al, KBC_DATA                 ; discard a pending keyboard byte
        ret

; pic_save_masks -- real/V86 mode, before the first program_pics. Records
; the masks DOS had set. Clobbers AL.
pic_save_masks:
        in al, PIC_MASTER_DATA
        mov [cs:pic_dos_master_mask], al
        in al, PIC_SLAVE_DATA
        mov [cs:pic_dos_slave_mask], al
        ret

; pic_to_dos -- real/V86 mode, interrupts disabled: the final remap for the
; way out. The controllers get their real-mode bases and the masks DOS had
; at start; the initialisation sequence would leave every line unmasked,
; including those DOS keeps masked because nothing serves them.
; Preserves all registers.
pic_to_dos:
        call [cs:pic_to_rm]
; pic_restore_masks -- the second half of pic_to_dos, for a path that has
; already remapped. Preserves all registers.
pic_restore_masks:
        push ax
        mov al, [cs:pic_dos_master_mask]
        out PIC_MASTER_DATA, al
        mov al, [cs:pic_dos_slave_mask]
        out PIC_SLAVE_DATA, al
        pop ax
        ret

; pic_to_pm_direct / pic_to_rm_direct -- controllers to F0h/F8h or 08h/70h.
; Preserve all registers.
pic_to_pm_direct:
        push ax
        push bx
        mov bx, 0F8F0h
        call program_pics
        pop bx
        pop ax
        ret

pic_to_rm_direct:
        push ax
        push bx
        mov bx, 7008h
        call program_pics
        pop bx
        pop ax
        ret

; pic_to_pm_vcpi / pic_to_rm_vcpi -- the same with the VCPI server told the
; new bases first (DE0Bh); back means the bases the server reported at
; start. Preserve all registers.
pic_to_pm_vcpi:
        push ax
        push bx
        push cx
        mov ax, 0DE0Bh
        mov bx, 0F0h
        mov cx, 0F8h
        int 67h
        mov bx, 0F8F0h
        call program_pics
        pop cx
        pop bx
        pop ax
        ret

pic_to_rm_vcpi:
        push ax
        push bx
        push cx
        mov ax, 0DE0Bh
        mov bx, [cs:vcpi_master_base]
        mov cx, [cs:vcpi_slave_base]
        int 67h
        mov bl, [cs:vcpi_master_base]
        mov bh, [cs:vcpi_slave_base]
        call program_pics
        pop cx
        pop bx
        pop ax
        ret

; test_a20 -- ZF set when the A20 line is disabled. Compares 0000:04F0 with
; FFFF:0500 (linear 1004F0h); when equal, changes the low word (it keeps
; the new value) and compares again. Preserves registers except flags.
test_a20:
        push ds
        push es
        push ax
        xor ax, ax
        mov ds, ax
        dec ax
        mov es, ax
        mov ax, [04F0h]
        cmp ax, [es:0500h]
        jne .done
        dec word [04F0h]
        mov ax, [04F0h]
        cmp ax, [es:0500h]
.done:
        pop ax
        pop es
        pop ds
        ret

; wait_kbc_input -- ZF set when the controller's input buffer is empty, clear
; on time-out after 32768 steps of timer channel 0 (left in low-byte mode 3,
; count 0: the rate stays 18.2 Hz). Clobbers AX, CX.
wait_kbc_input:
        mov al, PIT_CH0_LOBYTE_MODE3
        out PIT_MODE, al
        xor al, al
        out PIT_CHANNEL0, al
        in al, PIT_CHANNEL0
        mov ah, al
        mov cx, 8000h
.round:
        in al, PIT_CHANNEL0
        cmp al, ah
        je .round                       ; wait for one counter step
        mov ah, al
        in al, KBC_STATUS
        test al, KBC_STATUS_INPUT_FULL
        jz .done
        loop .round
        test al, KBC_STATUS_INPUT_FULL  ; ZF clear: time-out
.done:
        ret

; timer_to_dos_rate -- real/V86 mode. Timer channel 0 back at DOS's rate
; (mode 3, count 0: 18.2 Hz), for a way out on which the program could not
; put back the rate it set. Clobbers AL.
timer_to_dos_rate:
        mov al, PIT_CH0_WORD_MODE3
        out PIT_MODE, al
        xor al, al
        out PIT_CHANNEL0, al
        out PIT_CHANNEL0, al
        ret

; enable_a20 -- real mode, the raw host (under XMS the driver switches the
; line). CF set when the line is enabled (already, or after the 8042
; output-port command), clear on failure. Runs with
; interrupts disabled: a keyboard handler talking to the controller between
; D1h and DFh would take the command's place. The caller's interrupt flag
; comes back. Clobbers AX, CX.
enable_a20:
        pushf
        cli
        call .sequence
        jc .on
        popf
        clc
        ret
.on:
        popf
        stc
        ret
.sequence:
        call test_a20
        jnz .enabled
        mov al, KBC_OUTPUT_A20_ON
        call write_kbc_output
        jnz .failed
        call test_a20
        jz .failed
        mov byte [cs:a20_switched_on], 1
.enabled:
        stc
        ret
.failed:
        clc
        ret

; write_kbc_output -- real mode, interrupts disabled, AL = the 8042's new
; output port value. ZF clear on a time-out. Clobbers AX, CX.
write_kbc_output:
        push ax
        call wait_kbc_input
        jnz .timed_out
        mov al, KBC_CMD_WRITE_OUTPUT
        out KBC_STATUS, al
        call wait_kbc_input
        jnz .timed_out
        pop ax
        out KBC_DATA, al
        jmp wait_kbc_input
.timed_out:
        pop ax
        ret

; restore_a20 -- real mode. Turns the line off again when enable_a20 turned
; it on (the raw host: nobody else owns it), so DOS finds it as it was. The
; caller's interrupt flag comes back. Clobbers AX, CX.
restore_a20:
        cmp byte [cs:a20_switched_on], 0
        je .done
        pushf
        cli
        mov al, KBC_OUTPUT_A20_OFF
        call write_kbc_output
        popf
.done:
        ret
