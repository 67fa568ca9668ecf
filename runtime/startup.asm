; The real-mode start-up: process entry, processor check, the error report,
; the messages and the digit tables. Up to the end of the processor check's
; first two steps this must run on an 8086, so that part is assembled for it.
BITS 16

CPU 8086
; process_entry -- real mode from DOS (or V86 under a memory manager).
; SS:SP = stack piece:2000h. Never returns. A failure never ends with exit
; code 0, so that a batch file can tell the program did not run: an older
; processor ends with 1, a start-up error with its error number.
process_entry:
        mov_seg ax, IMG_SEG_RUNTIME
        mov ds, ax
        call check_processor
        jc .is_386
        mov dx, msg_386_required
        mov ah, 09h
        int 21h
        mov ax, 4C01h
        int 21h
CPU 686
.is_386:
        mov_seg ax, IMG_SEG_PROGRAM
        mov es, ax
        mov ax, ds
        mov [es:PSH_RUNTIME_SEGMENT], ax
        movzx eax, ax
        shl eax, 4
        mov [es:PSH_RUNTIME_LINEAR], eax
        mov ax, es
        mov [es:PSH_PROGRAM_SEGMENT], ax
        movzx eax, ax
        shl eax, 4
        mov [es:PSH_PROGRAM_LINEAR], eax
        mov dx, banner
        mov ah, 09h
        int 21h
        mov eax, PROGRAM_ENTRY_OFFSET
        call runtime_init
        ; Only failures come back: AL = error number, also the exit code.
        mov ah, al

; report_error -- real/V86 mode, AL = error number, AH = exit code. Prints
; the error report and ends the process.
report_error:
        sti
        push cs
        pop ds
        push ax
        mov dx, msg_error
        mov ah, 09h
        int 21h
        pop bx
        push bx
        movzx ebx, bl
        mov cx, 2
        mov si, hex_lower
        call print_hex
        mov dx, msg_detected
        mov ah, 09h
        int 21h
        pop ax
        mov al, ah
        mov ah, 4Ch
        int 21h

CPU 8086
; check_processor -- real/V86 mode, DS = runtime. CF set: 386 or later, with
; cpu_386, cpu_class and fpu_flag set; CF clear: an older processor.
; Clobbers AX, BX, CX, DX, BP (and EAX-EDX on a 386).
check_processor:
        push sp                         ; the 8086 family pushes SP already decremented
        pop ax
        cmp ax, sp
        jne .older
        pushf
        pop bx
        mov ax, bx
        or ax, 3000h                    ; IOPL bits: a 286 in real mode keeps them clear
        push ax
        popf
        pushf
        pop ax
        push bx
        popf
        test ax, 3000h
        jz .older
CPU 686
        mov byte [cpu_386], 1
        ; Processor class: an invalid-opcode trap on BSWAP (386) or CPUID
        ; (486 without it) lands at .resume with its frame dropped.
        cli
        mov ax, 3506h
        int 21h
        push es
        push bx
        mov ax, 2506h
        mov dx, .resume
        int 21h
        mov bp, sp
        mov byte [cpu_class], 0
        bswap eax
        mov byte [cpu_class], 1
        mov eax, 1
        cpuid
        shr ax, 8
        and al, 0Fh
        cmp al, 4
        je .resume
        mov byte [cpu_class], 2
.resume:
        mov sp, bp
        pop dx
        pop ds                          ; DS:DX = the old vector 06h
        mov ax, 2506h
        int 21h
        push cs
        pop ds
        sti
        ; FPU: none when CR0.EM is set (read through the MSW, allowed in V86);
        ; otherwise a unit that answers stores a status with a zero low byte.
        smsw ax
        test al, 04h
        jnz .done
        fninit
        fnstsw [fpu_status_probe]
        cmp byte [fpu_status_probe], 0
        jne .done
        mov byte [fpu_flag], 80h
.done:
        stc
        ret
CPU 8086
.older:
        clc
        ret
CPU 686

; print_hex -- real/V86 mode, DS = runtime. Prints the low CX nibbles of EBX,
; most significant first, one DOS function 02h call per digit from the
; table at SI. Clobbers EAX, CX, DX, DI.
print_hex:
.digit:
        dec cx
        push cx
        shl cl, 2
        mov eax, ebx
        shr eax, cl
        and ax, 0Fh
        mov di, ax
        add di, si
        mov dl, [di]
        mov ah, 02h
        int 21h
        pop cx
        test cx, cx
        jnz .digit
        ret

msg_386_required        db "386 required..", 13, 10, "$"
msg_error               db "error $"
msg_detected            db " detected -> please refer your manual.. :)", 13, 10, "$"
msg_realmode            db "realmode", 13, 10, "$"
msg_crlf                db 13, 10, "$"
msg_unexpected          db "!! KESTO ERROR : UNEXPECTED INTERRUPT #$"
msg_at                  db " AT $"
msg_aborted             db " - EXECUTION ABORTED !!$"
hex_lower               db "0123456789abcdef"
hex_upper               db "0123456789ABCDEF"
