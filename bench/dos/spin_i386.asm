; spin -- the benchmark's yardstick of foreground time: a loop of exactly
; 2 x count + 3 instructions (DOSBox charges one cycle per instruction).
; 32-bit protected mode, cdecl: void spin(uint32_t count), count >= 1.
; Clobbers ECX.

BITS 32

section .text progbits alloc exec nowrite align=16

global spin
spin:
        mov ecx, [esp + 4]
.again:
        dec ecx
        jnz .again
        ret
