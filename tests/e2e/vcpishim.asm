; VCPISHIM.COM -- resident test fixture for the VCPI host under DOSBox.
; DOSBox's EMS answers the VCPI presence check (INT 67h AX = DE00h) only
; when it comes with CX = 0 and DI = 0012h. This handler calls the previous
; INT 67h handler that way for DE00h (the caller's CX and DI restored, the
; server's flags returned) and passes everything else straight on.
;
; A word on the command line sets the fixture's mode (in the resident copy
; when one is already there), so the runtime's VCPI failure paths can run:
;   (none)  answer the presence check          OFF     pass DE00h unchanged
;   NOMAP   DE0Ah fails with AH = 8Fh          REFUSE  DE0Ch from V86 returns
;   DENY    DE00h answers AH = 84h (no VCPI)           (the switch is refused)
;   BACK    the first DE0Ch from V86 passes, every later one is refused (the
;           switch back after a real-mode call)
;   LATE    the first two pass, every later one is refused (the intro: the
;           switch back after its second real-mode call, the player started)
;   CALL    the first five pass, every later one is refused (FATALCHK: its
;           start-up, the two pieces of its "expect" line, the card's PSP
;           query and mode 13h pass; the switch back from its DOS call in the
;           middle of the music is refused)
;   NOPAGES a server with no memory to give: DE03h counts 0 free pages,
;           DE04h refuses with AH = 88h
; EMS clients look for "EMMXXXX0" at offset 0Ah of the vector's segment, so
; the resident part is addressed from a segment 10h paragraphs above the
; PSP, where offset 0Ah falls on the signature (the PSP's own offset 0Ah
; holds the terminate address and must stay intact).
;   nasm -f bin vcpishim.asm -o VCPISHIM.COM
BITS 16
CPU 386
        org 0                           ; offsets relative to PSP + 10h

MODE_ANSWER     equ 0
MODE_OFF        equ 1
MODE_NOMAP      equ 2
MODE_REFUSE     equ 3
MODE_DENY       equ 4
MODE_COUNTED    equ 5               ; `passes` DE0Ch calls from V86 pass, later ones are refused
MODE_NOPAGES    equ 6

start:
        mov ax, cs
        add ax, 10h
        push ax
        push word install
        retf                            ; continue with CS = PSP + 10h
        times 0Ah - ($ - $$) db 90h
        db "EMMXXXX0"
shim_marker     db "KVCPISHIM"          ; finds a resident copy
mode            db MODE_ANSWER
passes          db 0                    ; mode COUNTED: how many DE0Ch calls from V86 pass
switches        db 0                    ; DE0Ch calls from V86 passed in mode COUNTED
old_int67       dd 0

int67_hook:
        cmp ax, 0DE00h
        je .presence
        cmp byte [cs:mode], MODE_NOPAGES
        jne .not_nopages
        cmp ax, 0DE03h
        je .no_free_pages
        cmp ax, 0DE04h
        jne .pass
        mov ah, 88h
        retf 2
.no_free_pages:
        xor edx, edx
        xor ah, ah
        retf 2
.not_nopages:
        cmp byte [cs:mode], MODE_NOMAP
        jne .not_nomap
        cmp ax, 0DE0Ah
        jne .pass
        mov ah, 8Fh
        retf 2
.not_nomap:
        cmp ax, 0DE0Ch
        jne .pass
        cmp byte [cs:mode], MODE_REFUSE
        je .refuse
        cmp byte [cs:mode], MODE_COUNTED
        jne .pass
        push ax
        mov al, [cs:switches]
        cmp al, [cs:passes]
        pop ax
        jae .refuse
        inc byte [cs:switches]
        jmp .pass
.refuse:
        mov ah, 8Fh
        retf 2
.presence:
        cmp byte [cs:mode], MODE_OFF
        je .pass
        cmp byte [cs:mode], MODE_DENY
        jne .answer
        mov ah, 84h
        retf 2
.answer:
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
        ; DS is still the PSP here: find the mode word in the command tail.
        mov dx, MODE_ANSWER << 8
        mov si, mode_names
.name:
        cmp byte [cs:si], 0
        je .mode_known
        call tail_has_word
        je .found
        add si, MODE_NAME_SIZE + 2
        jmp .name
.found:
        mov dx, [cs:si + MODE_NAME_SIZE] ; DL mode, DH passes
        xchg dl, dh
.mode_known:
        push cs
        pop ds
        mov ax, 3567h
        int 21h
        ; A resident copy: its marker sits at the same offset of its segment.
        mov di, shim_marker
        mov si, shim_marker
        mov cx, mode - shim_marker
        repe cmpsb
        jne .install_new
        mov [es:mode], dh
        mov [es:passes], dl
        mov byte [es:switches], 0
        mov dx, msg_mode_set
        mov ah, 09h
        int 21h
        mov ax, 4C00h
        int 21h
.install_new:
        mov [mode], dh
        mov [passes], dl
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

; tail_has_word -- DS = PSP, CS:SI = upper-case word (zero-padded to
; MODE_NAME_SIZE). ZF set when the command tail contains it.
; Clobbers AX, BX, CX, DI.
tail_has_word:
        mov di, 81h
        movzx cx, byte [80h]
.start:
        jcxz .absent
        xor bx, bx
.compare:
        mov al, [cs:si + bx]
        test al, al
        jz .match
        cmp bx, cx
        jae .mismatch
        mov ah, [di + bx]
        and ah, 0DFh                    ; upper case
        cmp al, ah
        jne .mismatch
        inc bx
        jmp .compare
.mismatch:
        inc di
        dec cx
        jmp .start
.match:
        xor ax, ax                      ; ZF set
        ret
.absent:
        or al, 1                        ; ZF clear
        ret

MODE_NAME_SIZE  equ 8
mode_names:                             ; name (zero-padded), mode, passes
        db "OFF", 0, 0, 0, 0, 0, MODE_OFF, 0
        db "NOMAP", 0, 0, 0, MODE_NOMAP, 0
        db "REFUSE", 0, 0, MODE_REFUSE, 0
        db "DENY", 0, 0, 0, 0, MODE_DENY, 0
        db "BACK", 0, 0, 0, 0, MODE_COUNTED, 1
        db "LATE", 0, 0, 0, 0, MODE_COUNTED, 2
        db "CALL", 0, 0, 0, 0, MODE_COUNTED, 5
        db "NOPAGES", 0, MODE_NOPAGES, 0
        db 0

msg_installed   db "VCPI shim resident", 13, 10, "$"
msg_mode_set    db "VCPI shim mode changed", 13, 10, "$"
