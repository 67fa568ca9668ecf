; DOSSTATE.COM -- prints what a program must give back to DOS, as one line:
;   state low=BYTES ext=KB xms=LARGEST/TOTAL vcpi=PAGES tick=N pic=MMSS a20=on|off video=MM
; low: the block DOS gave this program (the largest free one, as any program
; started from the same shell gets), PSP included;
; ext: INT 15h AH=88h; xms: driver function 08h ("none" without a driver);
; vcpi: DE03h free pages ("none" when DE00h does not answer); tick: how far
; the BIOS tick at 0040:006Ch moves during two seconds of the real-time
; clock (about 36 at DOS's timer rate, 0 when the clock is stopped); pic: the
; master and slave interrupt mask registers; a20: whether linear 1004F0h
; is other memory than 0004F0h (the word there is put back); video: the
; BIOS video mode (INT 10h AH=0Fh), hexadecimal. Run before and after a program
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
        mov dx, msg_a20
        call print
        call a20_enabled
        mov dx, msg_on
        jnz .a20_known
        mov dx, msg_off
.a20_known:
        call print
        mov dx, msg_video
        call print
        mov ah, 0Fh
        int 10h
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

; a20_enabled -- ZF clear when the A20 line is enabled: of two different
; words written at 0000:04F0, one at least does not show at FFFF:0500 (one
; alone might equal what lies at 1004F0h by chance). The word keeps its value.
a20_enabled:
        push ds
        push es
        xor ax, ax
        mov ds, ax
        dec ax
        mov es, ax
        pushf
        cli
        mov bx, [04F0h]
        mov ax, bx
        inc ax
        mov [04F0h], ax
        cmp ax, [es:0500h]
        jne .restore
        not ax
        mov [04F0h], ax
        cmp ax, [es:0500h]
.restore:
        mov [04F0h], bx
        lahf
        popf                            ; the caller's interrupt flag
        sahf                            ; ZF of the last comparison
        pop es
        pop ds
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
msg_a20         db " a20=$"
msg_video       db " video=$"
msg_on          db "on$"
msg_off         db "off$"
msg_none        db "none$"
msg_crlf        db 13, 10, "$"
xms_entry       dd 0
