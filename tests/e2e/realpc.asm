; REALPC.COM -- resident test fixture: two things a real PC does that DOSBox
; does not, played on the runtime's real-mode start-up.
;
; 1. A keyboard interrupt at the worst moment of the A20 sequence. Between the
;    8042 command D1h (write output port) and its data byte DFh, a keyboard
;    handler that talks to the controller (as a BIOS does when it sets the
;    keyboard's lights: EDh to port 60h) has its byte taken as the output
;    port, with A20 off. Right after an "out 64h, al" with AL = D1h the
;    fixture does what such a handler would do, if the interrupted code had
;    interrupts enabled.
; 2. A real 8259A's initialisation clears its mask register: every line
;    unmasked (DOSBox keeps the old masks). After the last byte of each
;    initialisation sequence (ICW1 to port 20h/A0h, then ICW2 and, as ICW1
;    announces them, ICW3 and ICW4 to port 21h/A1h) the fixture writes mask 0.
;
; DOSBox cannot aim a real interrupt at one instruction, so the fixture
; traces: from the runtime's banner on (INT 21h AH=09h with "KESTO") it
; single-steps the program, and stops before any LIDT, "mov cr0" or VCPI
; switch (DE0Ch through INT 67h). INT instructions clear the trap flag, so
; DOS and the BIOS are not traced.
;
; The first run stays resident; a later run prints what the resident copy
; saw and exits, for example
;   "56187 steps: D1h seen with interrupts disabled; 2 initialisations unmasked"
; with "enabled, EDh sent to port 60h" or "D1h not seen" instead.
;   nasm -f bin -I tests/e2e/ realpc.asm -o REALPC.COM
BITS 16
CPU 386
        org 100h

SEEN_NONE       equ 0
SEEN_DISABLED   equ 1
SEEN_ENABLED    equ 2
FLAG_TF         equ 0100h
FLAG_IF         equ 0200h
OUT_IMM8_AL     equ 0E6h                ; out imm8, al

start:
        jmp install
marker          db "REALPC01"           ; finds a resident copy
seen            db SEEN_NONE
icw_left_master db 0                    ; initialisation bytes still to come
icw_left_slave  db 0
unmasked        dd 0                    ; initialisations that cleared the mask
steps           dd 0                    ; traps taken
old_int21       dd 0
old_int01       dd 0

; int21_hook -- the runtime's banner (AH = 09h, text "KESTO") returns with
; the trap flag set; everything else goes straight on.
int21_hook:
        cmp ah, 09h
        jne .pass
        push si
        mov si, dx
        cmp dword [si], "KEST"
        pop si
        jne .pass
        pushf
        call far [cs:old_int21]
        push bp
        mov bp, sp
        or word [bp + 6], FLAG_TF       ; in the caller's FLAGS image
        pop bp
        iret
.pass:
        jmp far [cs:old_int21]

; after_icw1 -- AL = ICW1, BX = the controller's counter. Clobbers AH.
%macro after_icw1 1
        mov ah, 1                       ; ICW2
        test al, 02h                    ; not single: ICW3 follows
        jnz %%single
        inc ah
%%single:
        test al, 01h                    ; ICW4 follows
        jz %%no_icw4
        inc ah
%%no_icw4:
        mov [cs:%1], ah
%endmacro

; after_icw_data -- a data port byte: the last one of a sequence unmasks.
%macro after_icw_data 2                 ; counter, data port
        cmp byte [cs:%1], 0
        je .next
        dec byte [cs:%1]
        jnz .next
        xor al, al
        out %2, al                      ; the mask a real 8259A comes out with
        inc dword [cs:unmasked]
        jmp .next
%endmacro

; int01_hook -- single-step trap.
int01_hook:
        push bp
        mov bp, sp
        push ax
        push si
        push ds
        inc dword [cs:steps]
        lds si, [bp + 2]                ; CS:IP of the next instruction
        cmp byte [si - 2], OUT_IMM8_AL  ; just executed: out imm8, al
        jne .next
        mov ah, [si - 1]                ; the port
        cmp ah, 64h
        je .kbc_command
        cmp ah, 20h
        je .master_command
        cmp ah, 0A0h
        je .slave_command
        cmp ah, 21h
        je .master_data
        cmp ah, 0A1h
        je .slave_data
        jmp .next
.kbc_command:
        cmp al, 0D1h
        jne .next
        cmp byte [cs:seen], SEEN_NONE
        jne .next
        mov byte [cs:seen], SEEN_DISABLED
        test word [bp + 6], FLAG_IF
        jz .next                        ; no interrupt could come in between
        mov byte [cs:seen], SEEN_ENABLED
        mov al, 0EDh                    ; a keyboard handler setting the lights
        out 60h, al
        jmp .next
.master_command:
        test al, 10h
        jz .next
        after_icw1 icw_left_master
        jmp .next
.slave_command:
        test al, 10h
        jz .next
        after_icw1 icw_left_slave
        jmp .next
.master_data:
        after_icw_data icw_left_master, 21h
.slave_data:
        after_icw_data icw_left_slave, 0A1h
.next:
        ; Before LIDT: real mode takes its vectors through the IDTR too, and
        ; the trap must not go through the protected-mode table.
        cmp byte [si], 66h              ; operand-size prefix
        jne .lidt
        inc si
.lidt:
        cmp word [si], 010Fh            ; 0F 01 /3: LIDT (/4 is SMSW)
        jne .cr0
        mov al, [si + 2]
        and al, 38h
        cmp al, 3 << 3
        je .stop
.cr0:
        cmp word [si], 220Fh            ; mov cr0, r32: protected mode next
        je .stop
        cmp word [si], 67CDh            ; int 67h with DE0Ch: the VCPI server's switch
        jne .done
        cmp word [bp - 2], 0DE0Ch       ; the caller's AX
        jne .done
.stop:
        and word [bp + 6], ~FLAG_TF
.done:
        pop ds
        pop si
        pop ax
        pop bp
        iret

resident_end:

install:
        ; A resident copy: its marker sits at the same offset of its segment.
        mov ax, 3501h
        int 21h
        mov di, marker
        mov si, marker
        mov cx, seen - marker
        repe cmpsb
        jne .install_new
        mov eax, [es:steps]
        call print_decimal
        mov dx, msg_steps
        call print
        mov dx, msg_not_seen
        cmp byte [es:seen], SEEN_DISABLED
        jne .enabled
        mov dx, msg_disabled
.enabled:
        cmp byte [es:seen], SEEN_ENABLED
        jne .print
        mov dx, msg_enabled
.print:
        call print
        mov eax, [es:unmasked]
        call print_decimal
        mov dx, msg_unmasked
        call print
        mov ax, 4C00h
        int 21h
.install_new:
        mov [old_int01], bx
        mov [old_int01 + 2], es
        mov ax, 3521h
        int 21h
        mov [old_int21], bx
        mov [old_int21 + 2], es
        mov dx, int01_hook
        mov ax, 2501h
        int 21h
        mov dx, int21_hook
        mov ax, 2521h
        int 21h
        mov dx, msg_installed
        call print
        mov dx, (resident_end - $$ + 100h + 15) / 16
        mov ax, 3100h
        int 21h

%include "print.inc"

msg_installed   db "realpc resident", 13, 10, "$"
msg_steps       db " steps: $"
msg_not_seen    db "D1h not seen; $"
msg_disabled    db "D1h seen with interrupts disabled; $"
msg_enabled     db "D1h seen with interrupts enabled, EDh sent to port 60h; $"
msg_unmasked    db " initialisations unmasked", 13, 10, "$"
