; LOWMEM.COM N -- test fixture: stays resident with as much memory as leaves
; N KB of conventional memory free behind it, so that the next program runs
; in a tight DOS memory block. Prints "free N KB"; exit code 1 (nothing kept)
; when less than N KB are free or N is missing.
;   nasm -f bin -I tests/e2e/ lowmem.asm -o LOWMEM.COM
BITS 16
CPU 386
        org 100h

start:
        ; N from the command tail (decimal, leading blanks skipped).
        mov si, 81h
        xor bx, bx
        xor cx, cx                      ; digits seen
.skip:
        lodsb
        cmp al, ' '
        je .skip
.digit:
        sub al, '0'
        cmp al, 9
        ja .number_done
        imul bx, bx, 10
        movzx ax, al
        add bx, ax
        inc cx
        lodsb
        jmp .digit
.number_done:
        jcxz .refuse
        ; The block DOS gave us runs from our PSP to the paragraph in PSP word 2.
        mov ax, [2]
        mov dx, cs
        sub ax, dx                      ; paragraphs we own
        mov dx, bx
        shl dx, 6                       ; N KB in paragraphs
        sub ax, dx
        jbe .refuse
        dec ax                          ; the free block's own control paragraph
        cmp ax, (program_end - $$ + 100h + 15) / 16
        jb .refuse
        push ax
        mov dx, msg_free
        call print
        movzx eax, bx
        call print_decimal
        mov dx, msg_kb
        call print
        pop dx
        mov ax, 3100h                   ; stay resident with DX paragraphs
        int 21h
.refuse:
        mov dx, msg_refused
        call print
        mov ax, 4C01h
        int 21h

%include "print.inc"

msg_free        db "free $"
msg_kb          db " KB", 13, 10, "$"
msg_refused     db "LOWMEM: give the KB to leave free, less than there are", 13, 10, "$"
program_end:
