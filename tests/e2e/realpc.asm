; REALPC.COM -- resident test fixture: what a real PC can do and no emulator
; here shows, played on the runtime's real-mode start-up: a keyboard
; interrupt at the worst moment of the A20 sequence. Between the 8042 command
; D1h (write output port) and its data byte DFh, a keyboard handler that
; talks to the controller (as a BIOS does when it sets the keyboard's lights:
; EDh to port 60h) has its byte taken as the output port, with A20 off. Right
; after an "out 64h, al" with AL = D1h the fixture does what such a handler
; would do, if the interrupted code had interrupts enabled. (The 8259's masks
; cleared by its initialisation are shown by the QEMU machine's own chip.)
;
; DOSBox cannot aim a real interrupt at one instruction, so the fixture
; traces: from the runtime's banner on (INT 21h AH=09h with "KESTO") it
; single-steps the program, and stops before any LIDT, "mov cr0" or VCPI
; switch (DE0Ch through INT 67h). INT instructions clear the trap flag, so
; DOS and the BIOS are not traced.
;
; The first run stays resident; a later run prints what the resident copy
; saw and exits, for example
;   "56187 steps: D1h seen with interrupts disabled"
; with "enabled, EDh sent to port 60h" or "D1h not seen" instead.
;   nasm -f bin -I tests/e2e/ realpc.asm -o REALPC.COM
BITS 16
CPU 386
        org 100h

SEEN_NONE       equ 0
SEEN_DISABLED   equ 1
SEEN_ENABLED    equ 2
FLAG_TF         equ 0100h
FLAG_IF         equ 0200h
OUT_IMM8_AL     equ 0E6h                ; out imm8, al

start:
        jmp install
marker          db "REALPC01"           ; finds a resident copy
seen            db SEEN_NONE
steps           dd 0                    ; traps taken
old_int21       dd 0
old_int01       dd 0

; int21_hook -- the runtime's banner (AH = 09h, text "KESTO") returns with
; the trap flag set; everything else goes straight on.
int21_hook:
        cmp ah, 09h
        jne .pass
        push si
        mov si, dx
        cmp dword [si], "KEST"
        pop si
        jne .pass
        pushf
        call far [cs:old_int21]
        push bp
        mov bp, sp
        or word [bp + 6], FLAG_TF       ; in the caller's FLAGS image
        pop bp
        iret
.pass:
        jmp far [cs:old_int21]

; int01_hook -- single-step trap.
int01_hook:
        push bp
        mov bp, sp
        push ax
        push si
        push ds
        inc dword [cs:steps]
        lds si, [bp + 2]                ; CS:IP of the next instruction
        cmp byte [si - 2], OUT_IMM8_AL  ; just executed: out imm8, al
        jne .next
        cmp byte [si - 1], 64h          ; the port
        jne .next
        cmp al, 0D1h
        jne .next
        cmp byte [cs:seen], SEEN_NONE
        jne .next
        mov byte [cs:seen], SEEN_DISABLED
        test word [bp + 6], FLAG_IF
        jz .next                        ; no interrupt could come in between
        mov byte [cs:seen], SEEN_ENABLED
        mov al, 0EDh                    ; a keyboard handler setting the lights
        out 60h, al
.next:
        ; Before LIDT: real mode takes its vectors through the IDTR too, and
        ; the trap must not go through the protected-mode table.
        cmp byte [si], 66h              ; operand-size prefix
        jne .lidt
        inc si
.lidt:
        cmp word [si], 010Fh            ; 0F 01 /3: LIDT (/4 is SMSW)
        jne .cr0
        mov al, [si + 2]
        and al, 38h
        cmp al, 3 << 3
        je .stop
.cr0:
        cmp word [si], 220Fh            ; mov cr0, r32: protected mode next
        je .stop
        cmp word [si], 67CDh            ; int 67h with DE0Ch: the VCPI server's switch
        jne .done
        cmp word [bp - 2], 0DE0Ch       ; the caller's AX
        jne .done
.stop:
        and word [bp + 6], ~FLAG_TF
.done:
        pop ds
        pop si
        pop ax
        pop bp
        iret

resident_end:

install:
        ; A resident copy: its marker sits at the same offset of its segment.
        mov ax, 3501h
        int 21h
        mov di, marker
        mov si, marker
        mov cx, seen - marker
        repe cmpsb
        jne .install_new
        mov eax, [es:steps]
        call print_decimal
        mov dx, msg_steps
        call print
        mov dx, msg_not_seen
        cmp byte [es:seen], SEEN_DISABLED
        jne .enabled
        mov dx, msg_disabled
.enabled:
        cmp byte [es:seen], SEEN_ENABLED
        jne .print
        mov dx, msg_enabled
.print:
        call print
        mov ax, 4C00h
        int 21h
.install_new:
        mov [old_int01], bx
        mov [old_int01 + 2], es
        mov ax, 3521h
        int 21h
        mov [old_int21], bx
        mov [old_int21 + 2], es
        mov dx, int01_hook
        mov ax, 2501h
        int 21h
        mov dx, int21_hook
        mov ax, 2521h
        int 21h
        mov dx, msg_installed
        call print
        mov dx, (resident_end - $$ + 100h + 15) / 16
        mov ax, 3100h
        int 21h

%include "print.inc"

msg_installed   db "realpc resident", 13, 10, "$"
msg_steps       db " steps: $"
msg_not_seen    db "D1h not seen", 13, 10, "$"
msg_disabled    db "D1h seen with interrupts disabled", 13, 10, "$"
msg_enabled     db "D1h seen with interrupts enabled, EDh sent to port 60h", 13, 10, "$"
