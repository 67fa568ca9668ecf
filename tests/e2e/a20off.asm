; A20OFF.COM -- switches the A20 gate off through the keyboard controller
; (command D1h, write output port; data DDh: A20 off, system reset line
; high), so that the next program has to switch it on by its own path. A
; BIOS that leaves A20 on at boot otherwise hides that path. Prints
; "a20 off" when 0000:0500 and FFFF:0510 are then the same byte, else
; "a20 on" (exit code 1).
;   nasm -f bin -I tests/e2e/ a20off.asm -o A20OFF.COM
BITS 16
CPU 386
        org 100h

start:
        cli
        call wait_input_empty
        mov al, 0D1h
        out 64h, al
        call wait_input_empty
        mov al, 0DDh
        out 60h, al
        call wait_input_empty
        sti
        ; Wrap test: with A20 off FFFF:0510 is linear 000500h.
        push ds
        push es
        xor ax, ax
        mov ds, ax
        mov ax, 0FFFFh
        mov es, ax
        mov al, [0500h]
        mov ah, al
        not ah
        mov [0500h], ah
        cmp [es:0510h], ah
        mov [0500h], al
        pop es
        pop ds
        jne .on
        mov dx, msg_off
        call print
        mov ax, 4C00h
        int 21h
.on:
        mov dx, msg_on
        call print
        mov ax, 4C01h
        int 21h

; wait_input_empty -- until the controller has taken the last byte.
wait_input_empty:
        in al, 64h
        test al, 02h
        jnz wait_input_empty
        ret

%include "print.inc"

msg_off         db "a20 off", 13, 10, "$"
msg_on          db "a20 on", 13, 10, "$"
