; Interrupt entries of the program: the hardware interrupt entry that runs a
; C++ handler, and the exception entries that run the program's fault
; clean-up and hand processor exceptions to the runtime's fatal report on
; the runtime's own stack.
%include "layout.inc"

BITS 32

extern runtime_stack, program_data_selector, isr_stack_top

section .bss nobits alloc write noexec align=4
global isr_handler
isr_handler:                            ; void (*)(), set by platform::interrupt_entry
        resd 1
isr_saved_stack:                        ; m16:32 of the interrupted stack
        resd 1
        resw 1
global runtime_fault_vectors
runtime_fault_vectors:                  ; the runtime's gates 00h-0Fh: offset u32, selector u16, pad
        resb 16 * 8
global fault_cleanup
fault_cleanup:                          ; void (*)(), set by platform::set_fault_cleanup
        resd 1
fault_vector:
        resd 1
fault_frame:                            ; the processor's frame, up to four dwords
        resd 4

section .text progbits alloc exec nowrite align=16

; to_isr_stack -- AX = DS = ES = the program's data selector: SS:ESP onto the
; hardware interrupt stack, FS and GS as the program's C++ expects them.
%macro to_isr_stack 0
        mov ss, ax
        mov esp, isr_stack_top
        mov ax, SEL_HEAP
        mov fs, ax
        mov ax, SEL_FLAT
        mov gs, ax
        cld
%endmacro

; isr_entry -- 32-bit interrupt gate (IF clear), any SS: the foreground may
; be inside a thunk on the runtime's stack. Saves what it changes, runs the
; handler on its own stack with the program's selectors, returns with IRETD.
global isr_entry
isr_entry:
        push ds
        push es
        push fs
        push gs
        pushad
        mov ax, [cs:program_data_selector]      ; CS has the program's base
        mov ds, ax
        mov es, ax
        mov [isr_saved_stack], esp
        mov [isr_saved_stack + 4], ss
        to_isr_stack
        call [isr_handler]
        lss esp, [isr_saved_stack]
        popad
        pop gs
        pop fs
        pop es
        pop ds
        iretd

; exception_entries -- trap gates 00h-0Fh while the program runs. The
; program's fault clean-up (platform::set_fault_cleanup) runs first, on the
; hardware interrupt stack with the program's selectors: nothing interrupted
; is resumed, so that stack is free once interrupts are off. Then the
; processor's frame goes to the runtime's stack (28h), where the runtime's
; report expects it, and the report takes over.
global exception_entries
exception_entries:
%assign vector 0
%rep 16
        push strict byte vector
        jmp near exception_common
%assign vector vector + 1
%endrep
EXCEPTION_ENTRY_SIZE equ (exception_common - exception_entries) / 16

exception_common:
        cli
        mov ax, [cs:program_data_selector]      ; CS has the program's base
        mov ds, ax
        mov es, ax
        pop dword [fault_vector]
        mov ecx, [ss:esp]               ; the frame: (error code) EIP CS EFLAGS
        mov [fault_frame], ecx
        mov ecx, [ss:esp + 4]
        mov [fault_frame + 4], ecx
        mov ecx, [ss:esp + 8]
        mov [fault_frame + 8], ecx
        mov ecx, [ss:esp + 12]
        mov [fault_frame + 12], ecx
        to_isr_stack
        xor eax, eax
        xchg eax, [fault_cleanup]       ; once: a fault inside it goes straight on
        test eax, eax
        jz .report
        call eax
.report:
        mov ebx, [fault_vector]
        lss esp, [runtime_stack]
        cmp bl, 8                       ; 8 and 10-14 carry an error code
        je .four
        cmp bl, 10
        jb .three
        cmp bl, 14
        ja .three
.four:
        push dword [fault_frame + 12]
.three:
        push dword [fault_frame + 8]
        push dword [fault_frame + 4]
        push dword [fault_frame]
        jmp far [cs:runtime_fault_vectors + ebx * 8]

; void install_exception_entries() -- saves the runtime's gates 00h-0Fh and
; points them at the entries above. Clobbers EAX, ECX, EDX (cdecl).
global install_exception_entries
install_exception_entries:
        push ebx
        xor ecx, ecx
.vector:
        mov al, cl
        int VEC_GET_VECTOR
        mov [runtime_fault_vectors + ecx * 8], edx
        mov [runtime_fault_vectors + ecx * 8 + 4], bx
        mov al, cl
        mov bx, cs
        imul edx, ecx, EXCEPTION_ENTRY_SIZE
        add edx, exception_entries
        int VEC_SET_VECTOR
        inc ecx
        cmp ecx, 16
        jb .vector
        pop ebx
        ret
