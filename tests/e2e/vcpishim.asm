; VCPISHIM.COM -- resident test fixture for the VCPI host under DOSBox.
; DOSBox's EMS answers the VCPI presence check (INT 67h AX = DE00h) only
; when it comes with CX = 0 and DI = 0012h. This handler calls the previous
; INT 67h handler that way for DE00h (the caller's CX and DI restored, the
; server's flags returned) and passes everything else straight on. EMS
; clients look for "EMMXXXX0" at offset 0Ah of the vector's segment, so the
; resident part is addressed from a segment 10h paragraphs above the PSP,
; where offset 0Ah falls on the signature (the PSP's own offset 0Ah holds
; the terminate address and must stay intact).
;   nasm -f bin vcpishim.asm -o VCPISHIM.COM
BITS 16
CPU 386
        org 0                           ; offsets relative to PSP + 10h

start:
        mov ax, cs
        add ax, 10h
        push ax
        push word install
        retf                            ; continue with CS = PSP + 10h
        times 0Ah - ($ - $$) db 90h
        db "EMMXXXX0"

old_int67               dd 0

int67_hook:
        cmp ax, 0DE00h
        jne .pass
        push cx
        push di
        xor cx, cx
        mov di, 0012h
        pushf
        call far [cs:old_int67]
        pop di
        pop cx
        retf 2                          ; the server's flags, not the caller's
.pass:
        jmp far [cs:old_int67]

resident_end:

install:
        push cs
        pop ds
        mov ax, 3567h
        int 21h
        mov [old_int67], bx
        mov [old_int67 + 2], es
        mov dx, int67_hook
        mov ax, 2567h
        int 21h
        mov dx, msg_installed
        mov ah, 09h
        int 21h
        mov dx, (100h + (resident_end - $$) + 15) / 16
        mov ax, 3100h                   ; stay resident, exit code 0
        int 21h

msg_installed           db "VCPI shim resident", 13, 10, "$"
