; POWEROFF.COM -- ends a test machine's run: one byte to the debug-exit port
; at F4h, which the emulator answers by quitting with exit status
; (value << 1) | 1 = 21h. A machine without that port goes on halting.
;   nasm -f bin poweroff.asm -o POWEROFF.COM
BITS 16
        org 100h

POWEROFF_PORT   equ 0F4h
POWEROFF_VALUE  equ 10h

start:
        mov al, POWEROFF_VALUE
        out POWEROFF_PORT, al
        cli
.halt:
        hlt
        jmp .halt
