; DOSSTATE.COM -- prints what a program must give back to DOS, as one line:
;   state low=BYTES ext=KB xms=LARGEST/TOTAL vcpi=PAGES tick=N pic=MMSS
; low: the block DOS gave this program (the largest free one, as any program
; started from the same shell gets), PSP included;
; ext: INT 15h AH=88h; xms: driver function 08h ("none" without a driver);
; vcpi: DE03h free pages ("none" when DE00h does not answer); tick: how far
; the BIOS tick at 0040:006Ch moves during two seconds of the real-time
; clock (about 36 at DOS's timer rate, 0 when the clock is stopped); pic: the
; master and slave interrupt mask registers. Run before and after a program
; in the same DOSBox session: apart from the tick count the two lines must
; be equal.
BITS 16
CPU 386
        org 100h

start:
        mov dx, msg_state
        call print
        ; conventional memory: from the PSP to the end of its block
        mov dx, msg_low
        call print
        mov ax, [2]
        mov bx, cs
        sub ax, bx
        movzx eax, ax
        shl eax, 4
        call print_decimal
        ; extended memory as the BIOS reports it
        mov dx, msg_ext
        call print
        mov ah, 88h
        clc
        int 15h
        movzx eax, ax
        call print_decimal
        ; XMS
        mov dx, msg_xms
        call print
        mov ax, 4300h
        int 2Fh
        cmp al, 80h
        jne .no_xms
        push es
        mov ax, 4310h
        int 2Fh
        mov [xms_entry], bx
        mov [xms_entry + 2], es
        pop es
        mov ah, 08h
        call far [xms_entry]
        push dx
        movzx eax, ax
        call print_decimal
        mov dl, '/'
        call print_char
        pop ax
        movzx eax, ax
        call print_decimal
        jmp .vcpi
.no_xms:
        mov dx, msg_none
        call print
.vcpi:
        mov dx, msg_vcpi
        call print
        push es
        xor ax, ax
        mov es, ax
        mov eax, [es:67h * 4]
        pop es
        test eax, eax
        jz .no_vcpi
        mov ax, 0DE00h
        int 67h
        test ah, ah
        jnz .no_vcpi
        mov ax, 0DE03h
        int 67h
        mov eax, edx
        call print_decimal
        jmp .tick
.no_vcpi:
        mov dx, msg_none
        call print
.tick:
        mov dx, msg_tick
        call print
        sti
        push es
        mov ax, 40h
        mov es, ax
        call rtc_seconds                ; from one change of the seconds on
        mov bl, al
.first_edge:
        call rtc_seconds
        cmp al, bl
        je .first_edge
        mov bl, al
        mov esi, [es:6Ch]
        mov cx, TICK_SECONDS
.edge:
        call rtc_seconds
        cmp al, bl
        je .edge
        mov bl, al
        loop .edge
        mov eax, [es:6Ch]
        sub eax, esi
        pop es
        call print_decimal
        mov dx, msg_pic
        call print
        in al, 21h
        call print_hex_byte
        in al, 0A1h
        call print_hex_byte
        mov dx, msg_crlf
        call print
        mov ax, 4C00h
        int 21h

TICK_SECONDS    equ 2

; rtc_seconds -- AL = the real-time clock's seconds register, read outside
; an update cycle.
rtc_seconds:
        mov al, 0Ah
        out 70h, al
        in al, 71h
        test al, 80h                    ; update in progress
        jnz rtc_seconds
        xor al, al
        out 70h, al
        in al, 71h
        ret

%include "print.inc"

; print_hex_byte -- AL. Clobbers AX, BX, DX.
print_hex_byte:
        mov bl, al
        shr al, 4
        call .nibble
        mov al, bl
        and al, 0Fh
.nibble:
        add al, '0'
        cmp al, '9'
        jbe .put
        add al, 'A' - '9' - 1
.put:
        mov dl, al
        jmp print_char

msg_state       db "state$"
msg_low         db " low=$"
msg_ext         db " ext=$"
msg_xms         db " xms=$"
msg_vcpi        db " vcpi=$"
msg_tick        db " tick=$"
msg_pic         db " pic=$"
msg_none        db "none$"
msg_crlf        db 13, 10, "$"
xms_entry       dd 0
