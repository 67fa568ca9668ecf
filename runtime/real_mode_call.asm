; INT E0h real_mode_call in its two host variants (direct: the runtime
; switches the processor itself; VCPI: the server switches to and from
; virtual-8086 mode), the reflection of software interrupts to real mode,
; the leave path, and the fatal report of processor exceptions 00h-0Fh.
;
; INT E0h frame at the INT (caller's stack, from the top):
;   +0 function (u16)  +2 target offset  +4 target segment
;   +6 return EIP (u32)  +10 return CS (u32)   -- absent for function 2
BITS 16

; reflect_entry -- 16-bit PM, reached by the near call of entry stub n with
; the processor's 32-bit frame below the stub's return address. Carries the
; interrupt out as an interrupt call of real-mode vector n; the interrupted
; code goes on with the flags the real-mode handler returned.
reflect_entry:
        push ax
        mov ax, fs
        mov fs, [cs:selector_table + SEL_RUNTIME_DATA]
        mov [fs:reflect_saved_fs], ax
        pop ax
        pop word [fs:reflect_return]
        push ebx
        push gs
        pushfd
        movzx ebx, word [fs:reflect_return]
        sub bx, stubs + 3               ; = vector x 4
        mov gs, [cs:selector_table + SEL_FLAT]
        mov ebx, [gs:ebx]
        mov [fs:reflect_vector], ebx
        popfd
        pop gs
        pop ebx
        mov fs, [fs:reflect_saved_fs]
        push dword SEL_RUNTIME_CODE
        push dword reflect_continue
        push word [cs:reflect_vector + 2]
        push word [cs:reflect_vector]
        push word RMC_INTERRUPT_CALL
        int VEC_REAL_MODE_CALL
reflect_continue:
        o32 retf 4                      ; to CS:EIP of the frame, dropping its EFLAGS

; to_real_mode -- 16-bit PM, interrupts disabled, real-mode IDTR loaded.
; Leaves protected mode and paging and continues in real mode in the runtime
; segment with SS = stack segment (same SP, upper half cleared) and
; DS = ES = FS = GS = program segment. Clobbers EAX.
%macro to_real_mode 0
        mov ax, SEL_REAL_DATA           ; 64 KB limits for real mode's caches
        mov ds, ax
        mov es, ax
        mov fs, ax
        mov gs, ax
        mov ss, ax
        mov eax, cr0
        and eax, 7FFFFFFEh              ; PG and PE off
        mov cr0, eax
        jmp short %%flush
%%flush:
        mov_seg ax, IMG_SEG_STACK
        mov ss, ax
        movzx esp, sp
        mov_seg ax, IMG_SEG_PROGRAM
        mov ds, ax
        mov es, ax
        mov fs, ax
        mov gs, ax
        jmp_runtime %%real
%%real:
%endmacro

; real_mode_call_direct -- INT E0h for the raw and XMS hosts (16-bit PM,
; trap gate). See the frame above; EAX-EBP and EFLAGS go both ways.
real_mode_call_direct:
        lea esp, [esp + 12]             ; drop the frame; LEA keeps the caller's flags
        push fs
        mov fs, [cs:selector_table + SEL_RUNTIME_DATA]
        pop word [fs:call_fs]
        pushfd
        pop dword [fs:call_eflags]
        pop word [fs:call_function]
        pop word [fs:call_offset]
        pop word [fs:call_segment]
        mov [fs:call_ds], ds
        mov [fs:call_es], es
        mov [fs:call_gs], gs
        cmp word [fs:call_function], RMC_LEAVE
        je leave_direct
        cmp word [fs:call_function], RMC_INTERRUPT_CALL
        jne .far_call
        push word [fs:call_eflags]      ; FLAGS image for the target's IRET
.far_call:
        push_seg IMG_SEG_RUNTIME
        push word rm_return_direct
        cli
        pushad
        o32 lidt [fs:rm_idtr_image]
        to_real_mode
        call [cs:pic_to_rm]
        popad
        push word [cs:call_segment]
        push word [cs:call_offset]
        push dword [cs:call_eflags]
        popfd
        retf                            ; into the target

; rm_return_direct -- real mode: the target returned here. Back into
; protected mode with the target's registers and flags.
rm_return_direct:
        pushfd
        pushad
        cli
        call [cs:pic_to_pm]
        o32 lidt [cs:idtr_image]
        mov eax, cr0
        or eax, 80000001h
        mov cr0, eax
        jmp short .flush
.flush:
        jmp SEL_RUNTIME_CODE:.protected ; a protected-mode CS before anything else
.protected:
        mov ss, [cs:selector_table + SEL_STACK]
        movzx esp, sp                   ; 32-bit callers address the stack with ESP
        mov ds, [cs:call_ds]
        mov es, [cs:call_es]
        mov fs, [cs:call_fs]
        mov gs, [cs:call_gs]
        popad
        popfd
        cld                             ; compiled code relies on DF clear
        o32 retf

; leave_direct -- 16-bit PM, from real_mode_call_direct with function 2.
; Back to real mode for good, host cleaned up, on to the target.
leave_direct:
        cli
        pushad
        o32 lidt [fs:rm_idtr_image]
        to_real_mode
        call pic_to_dos
        call [cs:host_exit]
        popad
        push word [cs:call_segment]
        push word [cs:call_offset]
        push dword [cs:call_eflags]
        popfd
        retf

; real_mode_call_vcpi -- INT E0h for the VCPI host (16-bit PM, trap gate).
; The server switches to V86 mode from the nine-dword frame built here.
real_mode_call_vcpi:
        lea esp, [esp + 12]             ; drop the frame; LEA keeps the caller's flags
        push fs
        mov fs, [cs:selector_table + SEL_RUNTIME_DATA]
        pop word [fs:vcpi_call_fs]
        pop word [fs:vcpi_call_function]
        pop word [fs:vcpi_call_offset]
        pop word [fs:vcpi_call_segment]
        mov [fs:vcpi_call_esp], esp
        mov [fs:vcpi_call_ds], ds
        mov [fs:vcpi_call_es], es
        mov [fs:vcpi_call_gs], gs
        pushfd
        cli                             ; the caller's flag travels in the saved EFLAGS
        pushad
        mov [fs:vcpi_call_stack], esp
        mov_seg ax, IMG_SEG_PROGRAM
        movzx eax, ax
        push eax                        ; GS
        push eax                        ; FS
        push eax                        ; DS
        push eax                        ; ES
        mov_seg ax, IMG_SEG_STACK
        movzx eax, ax
        push eax                        ; SS
        push dword [fs:vcpi_call_stack] ; ESP
        pushfd                          ; EFLAGS, interrupts disabled
        mov_seg ax, IMG_SEG_RUNTIME
        movzx eax, ax
        push eax                        ; CS
        push dword v86_continue         ; EIP
        mov ds, [cs:selector_table + SEL_FLAT]
        mov ax, 0DE0Ch
        call far dword [fs:vcpi_entry_offset]

; v86_continue -- V86 mode, runtime segment: the server arrived here.
v86_continue:
        cli
        mov sp, [cs:vcpi_call_stack]
        call [cs:pic_to_rm]
        popad
        popfd
        pushfd
        pop dword [cs:vcpi_call_eflags] ; copy of the caller's flags
        cmp word [cs:vcpi_call_function], RMC_LEAVE
        je leave_vcpi
        cmp word [cs:vcpi_call_function], RMC_INTERRUPT_CALL
        jne .far_call
        push word [cs:vcpi_call_eflags]
.far_call:
        push cs
        push word v86_return
        push word [cs:vcpi_call_eflags]
        push word [cs:vcpi_call_segment]
        push word [cs:vcpi_call_offset]
        iret                            ; into the target with the caller's flags

; v86_return -- V86 mode: the target returned here. Asks the server to
; switch back to protected mode at pm_return_vcpi.
v86_return:
        pushfd
        pushad
        cli
        call [cs:pic_to_pm]
        mov [cs:vcpi_call_stack], esp
        mov dword [cs:vcpi_switch_eip], pm_return_vcpi
        mov ax, cs
        movzx esi, ax
        shl esi, 4
        add esi, vcpi_switch_block
        mov ax, 0DE0Ch
        int 67h
        ; Refused: the program cannot go on, and its own clean-up is
        ; protected-mode code that can no longer run. Make the port writes
        ; it left for this (a sound card falls silent); give back what was
        ; taken, as the start-up does; put back DOS's timer rate and text
        ; mode, as the program's clean-up and the fatal report would; end
        ; with the error report on a line of its own, exit code 255.
        call pic_to_dos
        push cs
        pop ds
        call play_cleanup_writes
        call vcpi_free_pages
        call timer_to_dos_rate
        sti
        mov ax, 0003h                   ; 80 x 25 colour text
        int 10h
        mov dx, msg_crlf
        mov ah, 09h
        int 21h
        mov ax, 0FF00h | ERR_VCPI_SWITCH ; exit code FFh
        jmp report_error

; play_cleanup_writes -- real/V86 mode, DS = runtime segment. Writes the
; program's list of port bytes, in order. Clobbers AX, CX, DX, SI, ES.
play_cleanup_writes:
        mov cx, [cleanup_write_count]
        les si, [cleanup_writes]
        jcxz .done
.next:
        mov dx, [es:si + PORT_WRITE_PORT]
        mov al, [es:si + PORT_WRITE_VALUE]
        out dx, al
        add si, PORT_WRITE_SIZE
        loop .next
.done:
        ret

; pm_return_vcpi -- 16-bit PM, interrupts disabled, SS/ESP not yet valid.
pm_return_vcpi:
        mov ds, [cs:vcpi_call_ds]
        mov es, [cs:vcpi_call_es]
        mov gs, [cs:vcpi_call_gs]
        mov fs, [cs:selector_table + SEL_RUNTIME_DATA]
        mov ss, [cs:selector_table + SEL_STACK]
        mov esp, [fs:vcpi_call_stack]
        popad
        pop dword [fs:vcpi_call_eflags] ; the target's flags
        cli
        mov esp, [fs:vcpi_call_esp]
        push dword [fs:vcpi_call_eflags]
        popfd
        cld                             ; compiled code relies on DF clear
        mov fs, [fs:vcpi_call_fs]
        o32 retf

; leave_vcpi -- V86 mode, from v86_continue with function 2; the server and
; the controllers already have the real-mode mappings. Puts DOS's masks back,
; gives the heap pages back and goes on to the target with the caller's
; registers and flags.
leave_vcpi:
        call pic_restore_masks
        pushad
        push cs
        pop ds
        push cs
        pop es
        push cs
        pop fs
        call vcpi_free_pages
        popad
        push word [cs:vcpi_call_eflags]
        push word [cs:vcpi_call_segment]
        push word [cs:vcpi_call_offset]
        iret

; fatal_entries -- 16-bit PM: one 5-byte entry per exception 00h-0Fh.
fatal_entries:
%assign vector 0
%rep 16
        mov al, vector
        jmp near fatal_report
%assign vector vector + 1
%endrep
FATAL_ENTRY_SIZE        equ (fatal_report - fatal_entries) / 16

; fatal_report -- 16-bit PM, AL = exception number, the processor's frame
; on the stack. Records vector, CS and EIP and leaves to the report.
fatal_report:
        mov fs, [cs:selector_table + SEL_RUNTIME_DATA]
        mov [fs:fault_vector], al
        cmp al, 8
        je .error_code
        cmp al, 10
        jb .frame
        cmp al, 14
        ja .frame
.error_code:
        add sp, 4                       ; 8 and 10-14 push an error code
.frame:
        pop dword [fs:fault_eip]
        pop dword [fs:fault_cs]
        push_seg IMG_SEG_RUNTIME
        push word report_unexpected_interrupt
        push word RMC_LEAVE
        int VEC_REAL_MODE_CALL

; report_unexpected_interrupt -- real/V86 mode after the leave. Prints the
; fatal report and ends the process with exit code 255.
report_unexpected_interrupt:
        push cs
        pop ds
        mov ax, 0003h                   ; 80 x 25 colour text
        int 10h
        mov dx, msg_unexpected
        mov ah, 09h
        int 21h
        movzx ebx, byte [fault_vector]
        mov cx, 1
        mov si, hex_upper
        call print_hex
        mov dx, msg_at
        mov ah, 09h
        int 21h
        movzx ebx, word [fault_cs]
        mov cx, 4
        call print_hex
        mov dl, ':'
        mov ah, 02h
        int 21h
        mov ebx, [fault_eip]
        mov cx, 8
        call print_hex
        mov dx, msg_aborted
        mov ah, 09h
        int 21h
        mov ax, 4CFFh
        int 21h
