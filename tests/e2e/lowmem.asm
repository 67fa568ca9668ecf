; LOWMEM.COM N[P] -- test fixture: stays resident with as much memory as
; leaves N KB of conventional memory free behind it, so that the next program
; runs in a tight DOS memory block. Prints "free N KB"; exit code 1 (nothing
; kept) when less than N KB are free or N is missing.
; With P, N counts paragraphs and is exactly the block DOS gives the next
; program (PSP included): a free hole below it takes the copy of the
; environment DOS makes first, whose size depends on the program's name.
; Prints "free N paragraphs".
;   nasm -f bin -I tests/e2e/ lowmem.asm -o LOWMEM.COM
BITS 16
CPU 386
        org 100h

RESIDENT_PARAS  equ (program_end - $$ + 100h + 15) / 16
HOLE_PARAS      equ 100h                ; 4 KB: room for any environment copy here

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
        cmp al, 'P' - '0'
        je paragraphs
        cmp al, 'p' - '0'
        je paragraphs
        ; The block DOS gave us runs from our PSP to the paragraph in PSP word 2.
        mov ax, [2]
        mov dx, cs
        sub ax, dx                      ; paragraphs we own
        mov dx, bx
        shl dx, 6                       ; N KB in paragraphs
        sub ax, dx
        jbe .refuse
        dec ax                          ; the free block's own control paragraph
        cmp ax, RESIDENT_PARAS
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
        jmp refuse

; paragraphs -- BX = N. Our block shrinks to what stays resident; behind it
; the hole, a filler block we keep, and the free block of exactly N.
paragraphs:
        mov [wanted], bx
        mov ah, 4Ah                     ; ES = our PSP
        mov bx, RESIDENT_PARAS
        int 21h
        jc refuse
        mov ah, 48h
        mov bx, HOLE_PARAS
        int 21h
        jc refuse
        mov [hole], ax
        mov ah, 48h
        mov bx, 0FFFFh                  ; fails: BX = the largest free block
        int 21h
        mov ax, [wanted]
        inc ax                          ; the control paragraph of the block left free
        sub bx, ax
        jbe refuse
        mov ah, 48h                     ; the filler, from the start of that block
        int 21h
        jc refuse
        mov es, [hole]
        mov ah, 49h
        int 21h
        mov dx, msg_free
        call print
        movzx eax, word [wanted]
        call print_decimal
        mov dx, msg_paragraphs
        call print
        mov dx, RESIDENT_PARAS
        mov ax, 3100h
        int 21h

refuse:
        mov dx, msg_refused
        call print
        mov ax, 4C01h
        int 21h

%include "print.inc"

wanted          dw 0
hole            dw 0
msg_free        db "free $"
msg_kb          db " KB", 13, 10, "$"
msg_paragraphs  db " paragraphs", 13, 10, "$"
msg_refused     db "LOWMEM: give the KB (or paragraphs, N P) to leave free, less than there are", 13, 10, "$"
program_end:
