; Thunks from the program's C++ to the runtime's real-mode services. The
; real-mode code runs on SS = stack segment with the caller's SP, so every
; INT E0h and every reflected interrupt is issued on the runtime's own stack
; (SS = 28h, its SP saved at entry) and the program's stack is taken back
; afterwards. Not re-entrant, like the services they call: never from an
; interrupt handler.
;
; Registers (platform.h): eax, ebx, ecx, edx, esi, edi, ebp, eflags (u32 each),
; at the offsets REG_* of layout.inc.
%include "layout.inc"

BITS 32

extern runtime_stack

section .bss nobits alloc write noexec align=4
program_stack:                          ; m16:32 of the caller while in a thunk
        resd 1
        resw 1

section .text progbits alloc exec nowrite align=16

; to_runtime_stack -- after the callee-saved pushes: EAX = Registers*.
; Saves SS:ESP, switches to 28h:runtime SP and keeps the pointer there.
%macro to_runtime_stack 0
        mov [program_stack], esp
        mov [program_stack + 4], ss
        lss esp, [runtime_stack]
        push eax
%endmacro

; load_registers -- EAX = Registers*: loads EAX-EBP from it (EAX last).
%macro load_registers 0
        mov ebx, [eax + REG_EBX]
        mov ecx, [eax + REG_ECX]
        mov edx, [eax + REG_EDX]
        mov esi, [eax + REG_ESI]
        mov edi, [eax + REG_EDI]
        mov ebp, [eax + REG_EBP]
        mov eax, [eax + REG_EAX]
%endmacro

; store_registers_and_return -- on the runtime stack with the Registers*
; on top: stores EAX-EBP and EFLAGS, takes the program's stack back and
; returns to the C++ caller.
%macro store_registers_and_return 0
        push eax
        pushfd
        mov eax, [esp + 8]
        pop dword [eax + REG_EFLAGS]
        pop dword [eax + REG_EAX]
        mov [eax + REG_EBX], ebx
        mov [eax + REG_ECX], ecx
        mov [eax + REG_EDX], edx
        mov [eax + REG_ESI], esi
        mov [eax + REG_EDI], edi
        mov [eax + REG_EBP], ebp
        add esp, 4
        lss esp, [program_stack]
        pop edi
        pop esi
        pop ebx
        pop ebp
        ret
%endmacro

; void dos_soft_int_NN(platform::Registers* regs) -- INT NN, reflected by the
; runtime to the real-mode handler; regs in and out, eflags out.
%macro soft_int_thunk 1
global dos_soft_int_%1
dos_soft_int_%1:
        push ebp
        push ebx
        push esi
        push edi
        mov eax, [esp + 20]
        to_runtime_stack
        load_registers
        int %1h
        store_registers_and_return
%endmacro

soft_int_thunk 10
soft_int_thunk 21

; void dos_real_mode_call(platform::Registers* regs, u32 function,
;                         u32 segment, u32 offset)
; INT E0h: the target starts with regs and regs->eflags; regs come back with
; the target's results. Function 2 does not return.
global dos_real_mode_call
dos_real_mode_call:
        push ebp
        push ebx
        push esi
        push edi
        mov eax, [esp + 20]
        mov ecx, [esp + 24]
        mov edx, [esp + 28]
        mov esi, [esp + 32]
        to_runtime_stack
        push cs                         ; return selector (low word)
        push dword .returned            ; return offset
        push dx                         ; target segment
        push si                         ; target offset
        push cx                         ; function
        push dword [eax + REG_EFLAGS]
        popfd
        load_registers
        int VEC_REAL_MODE_CALL
.returned:
        store_registers_and_return
