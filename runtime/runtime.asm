; The runtime segment: assembled as one flat binary (offset 0 = the segment's
; first byte). Order of the pieces: banner, SystemTypeTable, the routines,
; the RuntimeState record and the static tables, then the real-mode start-up
; with its messages and digit tables. A trailer behind the paragraph-aligned
; end tells the MZ packer (dos/mzpack) the entry, the segment relocations and
; the offsets the program side needs; it is not part of the load image.
;   nasm -f bin -I runtime/ runtime/runtime.asm -o runtime.bin

%include "layout.inc"

BITS 16
CPU 686
        org 0

; --- Segment references that DOS relocates at load time. -----------------
; The immediate of each one is the segment's paragraph in the load image;
; the trailer lists where these words are so the packer can emit relocations.
RUNTIME_PARAS           equ (runtime_end - $$) / 16
IMG_SEG_PROGRAM         equ IMG_SEG_RUNTIME + RUNTIME_PARAS + PAGE_AREA_BYTES / 16

%assign reloc_count 0
%macro reloc_last_word 0                ; the word just emitted is a segment
  reloc_%[reloc_count] equ $ - 2
  %assign reloc_count reloc_count + 1
%endmacro
%macro mov_seg 2                        ; mov_seg REG16, IMG_SEG_x
        mov %1, strict word %2
        reloc_last_word
%endmacro
%macro push_seg 1                       ; push_seg IMG_SEG_x
        push strict word %1
        reloc_last_word
%endmacro
%macro jmp_runtime 1                    ; far jump into the runtime segment (real mode)
        jmp word IMG_SEG_RUNTIME:%1
        reloc_last_word
%endmacro

; The first line every program prints. A release of one's own has its own
; credit written over it (tools/contentblock/start_banner.h), so it stays
; first, ends in CR LF "$" and keeps its length.
banner:
        db "KESTO v2.274 (c) 2026 the realmode crew", 13, 10, "$"

; SystemTypeTable: probe, init, INT E0h handler; tried in order.
system_type_table:
        dw probe_vcpi, init_vcpi, real_mode_call_vcpi
        dw probe_xms,  init_xms,  real_mode_call_direct
        dw probe_raw,  init_raw,  real_mode_call_direct
        dw 0FFFFh

%include "hosts.asm"            ; host selection, heaps, exits
%include "tables.asm"           ; page tables, IDT, GDT, descriptors, DMA page
%include "switch.asm"           ; the two switches into protected mode, pm_entry
%include "real_mode_call.asm"   ; INT E0h, reflection, leave, fatal report
%include "pic_a20.asm"          ; interrupt controllers, A20 gate
%include "services.asm"         ; INT E1h-E7h, default hardware handlers
%include "state.asm"            ; RuntimeState and the static tables
%include "startup.asm"          ; process entry, processor check, messages

        align 16, db 0
runtime_end:

%include "trailer.asm"
