; Builders of the protected-mode tables: the identity page tables and the
; page directory, the interrupt table with its entry stubs, the global
; descriptor table, single descriptors (shared with INT E4h), the DMA page.
BITS 16

; runtime_linear -- real/V86 mode. EAX = runtime segment x 16.
runtime_linear:
        mov ax, cs
        movzx eax, ax
        shl eax, 4
        ret

; place_page_tables -- real/V86, DS = ES = runtime. Places the 64 KB of page
; tables behind the runtime and the page directory in its reserve, and fills
; them with the identity mapping of 64 MB. Clobbers EAX, EBX, CX, DI.
place_page_tables:
        mov ax, cs
        add ax, RUNTIME_PARAS + 0FFh
        xor al, al                      ; first 4 KB boundary at or after our end
        mov [page_table_segment], ax
        call runtime_linear
        mov ebx, eax
        add eax, runtime_state_end + 0FFFh
        and eax, 0FFFFF000h
        mov [page_directory_linear], eax
        sub eax, ebx
        mov [page_directory_offset], ax
        push es
        mov es, [page_table_segment]
        xor di, di
        mov eax, PTE_DEFAULT
        mov cx, PAGE_TABLE_ENTRIES
.page:
        stosd
        add eax, 1000h
        loop .page
        pop es
        mov di, [page_directory_offset]
        movzx eax, word [page_table_segment]
        shl eax, 4
        or al, PTE_DEFAULT
        mov cx, 16
.table:
        stosd
        add eax, 1000h
        loop .table
        xor eax, eax
        mov cx, 1024 - 16
        rep stosd
        ret

; build_idt -- real/V86, DS = ES = runtime. Writes the two IDTR images, the
; 256 gates (trap gates below F0h, interrupt gates from F0h: hardware
; interrupts enter with IF clear) and the 256 entry stubs.
; Clobbers EAX, BX, CX, DI.
build_idt:
        mov word [rm_idtr_image], 3FFh
        mov dword [rm_idtr_image + 2], 0
        mov word [idtr_image], 256 * 8 - 1
        call runtime_linear
        add eax, idt
        mov [idtr_image + 2], eax
        mov di, idt
        mov bx, stubs
        xor cx, cx
.gate:
        mov [di], bx
        mov word [di + 2], SEL_RUNTIME_CODE
        mov byte [di + 4], 0
        mov al, 8Fh                     ; present, DPL 0, 386 trap gate
        cmp cx, VEC_FIRST_IRQ
        jb .kind
        mov al, 8Eh                     ; 386 interrupt gate
.kind:
        mov [di + 5], al
        mov word [di + 6], 0
        add di, 8
        add bx, 4
        inc cx
        cmp cx, 256
        jb .gate
        mov di, stubs
        mov cx, 256
.stub:
        mov byte [di], 0E8h             ; call near rel16
        mov ax, reflect_entry
        sub ax, di
        sub ax, 3
        mov [di + 1], ax
        mov [di + 3], al                ; filler
        add di, 4
        loop .stub
        ret

; describe BASE, LIMIT, TYPE -- sets the builder's inputs and writes the
; descriptor at ES:DI (DI advances). Clobbers EAX, BH.
%macro describe 3
        mov eax, %1
        mov [desc_base], eax
        mov eax, %2
        mov [desc_limit], eax
        mov byte [desc_type], %3
        call build_descriptor
%endmacro

; build_gdt -- real/V86, DS = ES = runtime. Writes the GDTR image and the
; descriptors 00h-40h, 60h and the free slots; 48h-58h belong to the server.
; Clobbers EAX, EBX, ECX, EDX, ESI, EBP, DI.
build_gdt:
        mov word [gdtr_image], GDT_LIMIT
        call runtime_linear
        mov esi, eax                    ; ESI = runtime linear
        add eax, gdt
        mov [gdtr_image + 2], eax
        mov ah, 62h                     ; PSP word 2: first paragraph beyond our block
        int 21h
        push es
        mov es, bx
        movzx edx, word [es:2]
        pop es
        mov_seg ax, IMG_SEG_PROGRAM
        movzx ebp, ax
        sub edx, ebp
        shl edx, 4
        dec edx                         ; EDX = program limit
        shl ebp, 4                      ; EBP = program linear
        mov ecx, ebp
        sub ecx, esi
        dec ecx                         ; ECX = runtime limit: up to the program
        mov di, gdt
        xor eax, eax
        stosd
        stosd
        describe ebp, edx, 2            ; 08h program code, 32-bit
        describe [heap_base], [heap_limit], 0   ; 10h heap
        describe ebp, edx, 0            ; 18h program data
        describe 0, 0FFFFFFFFh, 0       ; 20h flat
        mov_seg ax, IMG_SEG_STACK
        movzx eax, ax
        shl eax, 4
        describe eax, STACK_BYTES - 1, 0        ; 28h stack
        describe esi, ecx, 1            ; 30h runtime code, 16-bit
        describe esi, ecx, 0            ; 38h runtime data
        lea eax, [esi + tss]
        describe eax, TSS_SIZE - 1, 3   ; 40h task state segment
        add di, 3 * 8                   ; 48h, 50h, 58h: the VCPI server's
        mov dword [di], 0000FFFFh       ; 60h: 64 KB data for real mode's limits
        mov dword [di + 4], 00009200h
        add di, 8
        xor eax, eax
        mov cx, FREE_DESCRIPTOR_SLOTS * 2
        rep stosd
        ret

; build_descriptor -- real/V86 or 16-bit PM, DS = ES = runtime data, DI = slot.
; Writes the descriptor for desc_base/desc_limit/desc_type; DI advances by 8.
; Limits from 1 MB on are page-granular. Clobbers EAX, BH.
build_descriptor:
        mov eax, [desc_limit]
        mov bh, 10h                     ; available-for-software on all ours
        cmp eax, 100000h
        jb .byte_granular
        shr eax, 12
        or bh, 80h                      ; granularity: limit in 4 KB units
.byte_granular:
        mov [es:di], ax
        shr eax, 16
        and al, 0Fh
        or bh, al                       ; limit 19:16 in the flags byte
        mov eax, [desc_base]
        mov [es:di + 2], ax
        shr eax, 16
        mov [es:di + 4], al
        mov [es:di + 7], ah
        mov al, 93h                     ; data, read/write
        cmp byte [desc_type], 0
        je .access
        mov al, 89h                     ; available 386 TSS
        cmp byte [desc_type], 3
        je .access
        mov al, 9Bh                     ; code, execute/read
        cmp byte [desc_type], 2
        jne .access
        or bh, 40h                      ; 32-bit default size
.access:
        mov [es:di + 5], al
        mov [es:di + 6], bh
        add di, 8
        ret

; pick_dma_page -- real/V86, DS = runtime. Chooses a page below 1 MB
; physically for DMA, marks it write-through and cache-disabled and sets
; dma_page_physical/linear (0 when none). Clobbers EAX, EBX, SI.
pick_dma_page:
        xor eax, eax
        mov [dma_page_physical], eax
        mov [dma_page_linear], eax
        push es
        mov es, [page_table_segment]
        movzx ebx, word [page_table_segment]
        shl ebx, 4
        add ebx, 10000h                 ; the page right behind the page tables
        mov eax, ebx
        shr eax, 10
        mov si, ax
        mov eax, [es:si]
        and eax, 0FFFFF000h
        cmp eax, 100000h
        jb .chosen
        ; Only under VCPI can it lie elsewhere: try the heap's pages.
        mov si, [vcpi_first_entry]
.search:
        cmp si, [vcpi_end_entry]
        je .none
        mov eax, [es:si]
        and eax, 0FFFFF000h
        cmp eax, 100000h
        jb .heap_page
        add si, 4
        jmp .search
.heap_page:
        movzx ebx, si
        shl ebx, 10
.chosen:
        or byte [es:si], PTE_WRITE_THROUGH | PTE_CACHE_DISABLE
        mov [dma_page_physical], eax
        mov [dma_page_linear], ebx
.none:
        pop es
        ret
