; The program's entry at offset 0Ch of the program segment and its segment
; model. The runtime enters with CS = 08h, DS = ES = 10h (heap), FS = 18h,
; GS = 20h, SS:ESP = 28h:its SP, interrupts disabled. Compiled C++ needs
; DS = ES = SS with one base, so the entry allocates a data descriptor with
; the program's base and a 4 GB limit and runs the program on a private
; stack in the first 64 KB (runtime descriptors are 16-bit stacks: only SP
; counts, so the stack must lie below 64 KB with ESP's upper half clear).
; Linear address L is then the near pointer L - program base (mod 2^32).
;   nasm -f elf32 -I runtime/ platform/dos/entry.asm
%include "layout.inc"

BITS 32

MAIN_STACK_BYTES        equ 4000h
ISR_STACK_BYTES         equ 800h
LOW_BUFFER_BYTES        equ 200h

extern program_main
extern __init_array_start, __init_array_end
extern __bss_start, __bss_end
extern install_exception_entries
extern dos_leave_to_exit_realmode

section .psh progbits alloc write noexec align=1
global program_segment_header
program_segment_header:
        times PSH_SIZE db 0             ; written by the runtime's start-up

section .entry progbits alloc exec nowrite align=1
global program_entry
program_entry:
        ; Record the entry state for the runtime checks, through FS (18h).
        mov [fs:entry_state + 0], cs
        mov [fs:entry_state + 2], ds
        mov [fs:entry_state + 4], es
        mov [fs:entry_state + 6], fs
        mov [fs:entry_state + 8], gs
        mov [fs:entry_state + 10], ss
        pushfd
        pop dword [fs:entry_state + 12]
        mov [fs:entry_state + 16], esp
        mov eax, [fs:0]
        mov [fs:entry_state + 20], eax
        mov eax, [fs:4]
        mov [fs:entry_state + 24], eax
        mov eax, [fs:8]
        mov [fs:entry_state + 28], eax
        ; Every INT E0h and reflected interrupt runs on this stack again.
        mov [fs:runtime_stack], esp
        mov [fs:runtime_stack + 4], ss
        ; DS = ES = SS: base = program linear (header dword 8), limit 4 GB.
        mov esi, [fs:PSH_PROGRAM_LINEAR]
        mov ecx, 0FFFFFFFFh
        xor eax, eax
        int VEC_ALLOC_DESCRIPTOR
        test ax, ax
        jz .no_descriptor
        mov [fs:program_data_selector], ax
        mov ds, ax
        mov es, ax
        mov ss, ax
        mov esp, main_stack_top
        mov ax, SEL_HEAP
        mov fs, ax
        mov ax, SEL_FLAT
        mov gs, ax
        cld
        ; The zero-filled data is not stored in the executable (its minimum
        ; allocation reserves the room) and DOS leaves whatever was there.
        mov edi, __bss_start
        mov ecx, __bss_end
        sub ecx, edi
        shr ecx, 2                      ; both ends lie on 16-byte boundaries
        xor eax, eax
        rep stosd
        call install_exception_entries
        mov ebx, __init_array_start     ; constructors of static objects
.constructor:
        cmp ebx, __init_array_end
        jae .main
        call [ebx]
        add ebx, 4
        jmp .constructor
.main:
        call program_main
        call dos_leave_to_exit_realmode ; program_main is not meant to return
.no_descriptor:                         ; cannot happen: 16 slots are free at entry
        ud2

section .lowdata nobits alloc write noexec align=16
global main_stack_top, isr_stack_top, dos_low_buffer, dos_low_buffer_end
        resb MAIN_STACK_BYTES
main_stack_top:
        resb ISR_STACK_BYTES
isr_stack_top:
dos_low_buffer:
        resb LOW_BUFFER_BYTES
dos_low_buffer_end:

; Written before the zero-filled data is cleared, so stored with the image.
section .data progbits alloc write noexec align=4
; EntryState: cs, ds, es, fs, gs, ss (u16), eflags, esp (u32), header (12 bytes).
global entry_state, runtime_stack, program_data_selector
entry_state:
        times 32 db 0
runtime_stack:                          ; m16:32 for LSS: the runtime's ESP, SS = 28h
        dd 0
        dw 0
program_data_selector:
        dw 0
