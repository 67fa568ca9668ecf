; Machine-level helpers of RTCHECK: an INT n for every vector, a gate
; handler that records the flags it was entered with, the real-mode targets
; of the INT E0h far and interrupt calls, and the divide error.
BITS 32

; RealModeSeen: what a real-mode target found (offsets used by rtcheck.cpp).
SEEN_EAX        equ 0
SEEN_EBX        equ 4
SEEN_ECX        equ 8
SEEN_EDX        equ 12
SEEN_ESI        equ 16
SEEN_EDI        equ 20
SEEN_EBP        equ 24
SEEN_EFLAGS     equ 28
SEEN_DS         equ 32
SEEN_ES         equ 34
SEEN_FS         equ 36
SEEN_GS         equ 38
SEEN_SS         equ 40
SEEN_IMAGE      equ 42              ; FLAGS image on the stack (interrupt call)
SEEN_SIZE       equ 44

; Flags the targets return: CF, SF, DF and the always-one bit 1; IF clear.
RM_OUT_FLAGS    equ 0483h

section .lowdata nobits alloc write noexec align=4
global rm_seen
rm_seen:
        resb SEEN_SIZE

section .bss nobits alloc write noexec align=4
global gate_seen_flags
gate_seen_flags:
        resd 1

section .text progbits alloc exec nowrite align=16

; void rtcheck_int(u32 vector) -- executes INT vector (two-byte form for all).
global rtcheck_int
rtcheck_int:
        mov eax, [esp + 4]
        lea eax, [int_table + eax * 4]
        jmp eax
int_table:
%assign v 0
%rep 256
        db 0CDh, v                      ; INT v (never the one-byte INT 3)
        ret
        nop
%assign v v + 1
%endrep

; flag_recorder -- a gate handler: stores the EFLAGS it runs with.
global flag_recorder
flag_recorder:
        push eax
        pushfd
        pop eax
        mov [gate_seen_flags], eax
        pop eax
        iretd

; void rtcheck_divide_error() -- divides by zero at rtcheck_divide_insn.
global rtcheck_divide_error, rtcheck_divide_insn
rtcheck_divide_error:
        xor ecx, ecx
        xor edx, edx
        mov eax, 1
rtcheck_divide_insn:
        div ecx
        ret

; Real-mode targets: CS = DS = program segment, so rm_seen (below 64 KB)
; is addressed by its offset.
section .lowtext progbits alloc exec nowrite align=16
BITS 16

%macro record_entry 0
        pushfd
        pop dword [rm_seen + SEEN_EFLAGS]
        mov [rm_seen + SEEN_EAX], eax
        mov [rm_seen + SEEN_EBX], ebx
        mov [rm_seen + SEEN_ECX], ecx
        mov [rm_seen + SEEN_EDX], edx
        mov [rm_seen + SEEN_ESI], esi
        mov [rm_seen + SEEN_EDI], edi
        mov [rm_seen + SEEN_EBP], ebp
        mov [rm_seen + SEEN_DS], ds
        mov [rm_seen + SEEN_ES], es
        mov [rm_seen + SEEN_FS], fs
        mov [rm_seen + SEEN_GS], gs
        mov [rm_seen + SEEN_SS], ss
%endmacro

; Results: each register changed in its own way (checked by rtcheck.cpp).
%macro produce_results 0
        not eax
        inc ebx
        xor ecx, 5A5A5A5Ah
        ror edx, 8
        dec esi
        add edi, 2
        mov ebp, 1234ABCDh
        push dword RM_OUT_FLAGS
        popfd
%endmacro

; rm_far_target -- the target of INT E0h function 0; ends with RETF.
global rm_far_target
rm_far_target:
        record_entry
        produce_results
        retf

; rm_int_target -- the target of INT E0h function 1; records the FLAGS
; image below its return address and returns its own flags (RETF 2, as
; DOS does).
global rm_int_target
rm_int_target:
        record_entry
        mov bp, sp
        mov bp, [bp + 4]
        mov [rm_seen + SEEN_IMAGE], bp
        produce_results
        retf 2
