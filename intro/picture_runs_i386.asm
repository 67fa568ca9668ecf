; decode_runs and decode_runs_over (picture_runs.h) for the DOS build: the
; same steps as picture_runs_reference.h, shaped for a processor that pays
; about one cycle per instruction whatever it does. Every code byte jumps
; through a 256-entry table: a literal is one store, one fetch and the jump;
; each run length has its own handler that stores a 32-bit fill pattern with
; unrolled stores. The end test comes only after runs. (The same design in
; C++ with GCC's computed jumps compiles to 7 instructions per literal and
; 10 per run besides its stores, against 3 and 7 here: about 20,000 cycles
; more per frame for the stored picture.)
;
; 32-bit protected mode, cdecl; DF clear. Inside: ESI codes, EDI output,
; EDX stop, EAX the code or value just fetched (bits 8-31 always zero),
; EBX the fill pattern, EBP the layer minus the output and ECX the units of a
; REP MOVSD (decode_runs_over).

BITS 32

section .rodata progbits alloc noexec nowrite align=4

; value x 01010101h: the 32-bit fill pattern of each byte value.
fill_patterns:
%assign v 0
%rep 256
        dd v * 01010101h
%assign v v + 1
%endrep

; Handlers by code byte: below C0h a literal, C0h + L a run of length L.
plain_handlers:
        times 0C0h dd plain_literal
%assign len 0
%rep 64
        dd plain_run_ %+ len
%assign len len + 1
%endrep

over_handlers:
        dd over_literal_0
        times 0BFh dd plain_literal_over
%assign len 0
%rep 64
        dd over_run_ %+ len
%assign len len + 1
%endrep

section .text progbits alloc exec nowrite align=16

; next_code TABLE -- fetches the next code and goes to its handler.
%macro next_code 1
        lodsb
        jmp [%1 + eax * 4]
%endmacro

; fill_units N -- N 32-bit stores of EBX from EDI on.
%macro fill_units 1
%assign k 0
%rep %1
        mov [edi + k * 4], ebx
%assign k k + 1
%endrep
%endmacro

; end_run L, TABLE -- past the run's L pixels; returns once at or past the stop.
%macro end_run 2
%if %1 != 0
        add edi, %1
%endif
        cmp edi, edx
        jae runs_done
        next_code %2
%endmacro

; enter_runs -- saves the callee-saved registers and loads codes, out and
; stop from the first three arguments (runs_done undoes it).
%macro enter_runs 0
        push ebp
        push ebx
        push esi
        push edi
        mov esi, [esp + 20]
        mov edi, [esp + 24]
        mov edx, [esp + 28]
        xor eax, eax
%endmacro

; const uint8_t* decode_runs(const uint8_t* codes, uint8_t* out, const uint8_t* stop)
global decode_runs
decode_runs:
        enter_runs
        next_code plain_handlers

; const uint8_t* decode_runs_over(const uint8_t* codes, uint8_t* out,
;                                 const uint8_t* stop, const uint8_t* layer)
global decode_runs_over
decode_runs_over:
        enter_runs
        mov ebp, [esp + 32]
        sub ebp, edi
        next_code over_handlers

runs_done:
        mov eax, esi
        pop edi
        pop esi
        pop ebx
        pop ebp
        ret

; A literal: the code is the pixel.
plain_literal:
        stosb
        next_code plain_handlers

plain_literal_over:
        stosb
        next_code over_handlers

; Colour 0 over the layer: the layer's byte.
over_literal_0:
        mov al, [edi + ebp]
        stosb
        next_code over_handlers

; Runs of each length L: the value, then (L + 3) / 4 units.
%assign len 0
%rep 64
%assign units (len + 3) / 4
plain_run_ %+ len:
        lodsb
%if units != 0
        mov ebx, [fill_patterns + eax * 4]
        fill_units units
%endif
        end_run len, plain_handlers

; Over the layer a run of colour 0 copies the layer's units instead: unrolled
; while short, REP MOVSD (one cycle per unit) once that is cheaper.
over_run_ %+ len:
        lodsb
%if units != 0
        test al, al
        jz .copy
        mov ebx, [fill_patterns + eax * 4]
        fill_units units
%endif
        end_run len, over_handlers
%if units != 0
.copy:
%if units < 6
%assign k 0
%rep units
        mov ebx, [edi + ebp + k * 4]
        mov [edi + k * 4], ebx
%assign k k + 1
%endrep
        end_run len, over_handlers
%else
        mov ebx, esi
        lea esi, [edi + ebp]
        mov ecx, units
        rep movsd
        mov esi, ebx
        ; EDI advanced by whole units; the run ends len bytes after its start.
        end_run len - units * 4, over_handlers
%endif
%endif
%assign len len + 1
%endrep
