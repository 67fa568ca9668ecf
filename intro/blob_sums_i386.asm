; add_sprite_sums and shade_sum_runs (blob_sums.h) for the DOS build: the
; same steps as blob_sums_reference.h, shaped for a processor that pays about
; one cycle per instruction. A sprite row is eight loads and additions to
; memory, and its run's two compares; in the shading, two units a turn, a
; unit whose four sums are all below 8 (most of a run's) costs a load, the
; store of zero, a test and half the loop's two, one with a shade a shift, a
; mask, the test for shades past 7, the addition and a jump more.
;
; 32-bit protected mode, cdecl; DF clear.

BITS 32

%define SUMS_WIDTH 182
%define PIXELS_WIDTH 320
%define ROWS 175

section .text progbits alloc exec nowrite align=16

; void add_sprite_sums(uint8_t* sums, const uint8_t* sprite, int rows, int column,
;                      SumRun* runs, const SumRun* spans)
; Inside: EDI the sums' row, ESI the sprite's, ECX the rows left, EDX the
; column, EBX the row's run, EBP its span.
global add_sprite_sums
add_sprite_sums:
        push ebp
        push ebx
        push esi
        push edi
        mov edi, [esp + 20]
        mov esi, [esp + 24]
        mov ecx, [esp + 28]
        mov edx, [esp + 32]
        mov ebx, [esp + 36]
        mov ebp, [esp + 40]
        test ecx, ecx
        jle .done
.row:
%assign k 0
%rep 8
        mov eax, [esi + k]
        add [edi + k], eax
%assign k k + 4
%endrep
        movsx eax, word [ebp]
        add eax, edx
        cmp ax, [ebx]
        jge .first_kept
        mov [ebx], ax
.first_kept:
        movsx eax, word [ebp + 2]
        add eax, edx
        cmp ax, [ebx + 2]
        jle .last_kept
        mov [ebx + 2], ax
.last_kept:
        add esi, 32
        add edi, SUMS_WIDTH
        add ebx, 4
        add ebp, 4
        dec ecx
        jnz .row
.done:
        pop edi
        pop esi
        pop ebx
        pop ebp
        ret

; void shade_sum_runs(uint8_t* sums, uint8_t* pixels, SumRun* runs)
; Inside the loop of a row: ESI the sums and EDI the pixels at the run's end,
; ECX the unit's offset from there (negative, up to zero), EAX four sums and
; then their shades, EDX the clamp; EBX the row's run.
global shade_sum_runs
shade_sum_runs:
        push ebp
        push ebx
        push esi
        push edi
        mov ebx, [esp + 28]
        push dword [esp + 24]   ; the pixels' row, then at [esp + 8]
        push dword [esp + 24]   ; the sums' row, then at [esp + 4]
        push dword ROWS         ; the rows left, at [esp]
.row:
        movsx eax, word [ebx]
        movsx edx, word [ebx + 2]
        cmp eax, edx
        jg .next_row
        mov word [ebx], SUMS_WIDTH
        mov word [ebx + 2], -1
        sub edx, eax
        shr edx, 2
        inc edx                 ; units
        shl edx, 2              ; their bytes
        lea ecx, [eax + edx]
        cmp ecx, SUMS_WIDTH
        jle .placed
        ; Past the row's end: the run moved back to end with it.
        mov eax, SUMS_WIDTH
        sub eax, edx
        jns .placed
        ; The whole row, one unit more than it holds: the last unit first.
        mov esi, [esp + 4]
        mov edi, [esp + 8]
        mov ecx, -4
        add esi, SUMS_WIDTH
        add edi, SUMS_WIDTH
        call shade_one_unit
        xor eax, eax
        sub edx, 4
.placed:
        ; EAX the run's start, EDX its bytes: ESI and EDI at its end.
        mov esi, [esp + 4]
        mov edi, [esp + 8]
        add eax, edx
        add esi, eax
        add edi, eax
        mov ecx, edx
        neg ecx
        ; Two units a turn: an odd count enters at the second, one unit early.
        test edx, 4
        jz .pair
        sub ecx, 4
        jmp .second
.pair:
        mov eax, [esi + ecx]
        mov dword [esi + ecx], 0
        test eax, 0F8F8F8F8h
        jnz .shade_first
.second:
        mov eax, [esi + ecx + 4]
        mov dword [esi + ecx + 4], 0
        test eax, 0F8F8F8F8h
        jnz .shade_second
        add ecx, 8
        jnz .pair
        jmp .next_row
.shade_first:
        shr eax, 3
        and eax, 1F1F1F1Fh
        test eax, 18181818h
        jnz .clamp_first
.add_first:
        add [edi + ecx], eax
        jmp .second
.shade_second:
        shr eax, 3
        and eax, 1F1F1F1Fh
        test eax, 18181818h
        jnz .clamp_second
.add_second:
        add [edi + ecx + 4], eax
        add ecx, 8
        jnz .pair
.next_row:
        add ebx, 4
        add dword [esp + 4], SUMS_WIDTH
        add dword [esp + 8], PIXELS_WIDTH
        dec dword [esp]
        jnz .row
        add esp, 12
        pop edi
        pop esi
        pop ebx
        pop ebp
        ret
.clamp_first:
        call clamp_shades
        jmp .add_first
.clamp_second:
        call clamp_shades
        jmp .add_second

; clamp_shades -- EAX four shades (0 to 1Fh a byte) with those of 8 and more
; (sums of 40h and more) as 7. Clobbers nothing else.
clamp_shades:
        push edx
        lea edx, [eax + 78787878h]
        and edx, 80808080h
        shr edx, 7
        imul edx, edx, 7
        and eax, 07070707h
        or eax, edx
        pop edx
        ret

; shade_one_unit -- the unit at ESI + ECX shaded into EDI + ECX, its sums to
; zero. Clobbers EAX; keeps EDX.
shade_one_unit:
        push edx
        mov eax, [esi + ecx]
        mov dword [esi + ecx], 0
        test eax, 0F8F8F8F8h
        jz .done
        shr eax, 3
        and eax, 1F1F1F1Fh
        mov edx, eax
        add edx, 78787878h
        and edx, 80808080h
        shr edx, 7
        imul edx, edx, 7
        test eax, 18181818h
        jz .small
        and eax, 07070707h
        or eax, edx
.small:
        add [edi + ecx], eax
.done:
        pop edx
        ret
