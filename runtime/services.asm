; Services INT E1h-E7h and the default hardware interrupt handlers. All run
; in the runtime's 16-bit code segment (30h), reached from 32-bit code
; through 386 gates, and end with IRETD. The services are trap gates: they
; run with the caller's interrupt flag and are not re-entrant.
BITS 16

; set_vector (INT E1h) -- AL = vector, BX = selector, EDX = offset.
; Writes the gate's offset and selector, never its type. Preserves all.
set_vector:
        cli
        push ds
        push di
        mov ds, [cs:selector_table + SEL_RUNTIME_DATA]
        movzx di, al
        shl di, 3
        mov [idt + di], dx
        mov [idt + di + 2], bx
        ror edx, 16
        mov [idt + di + 6], dx
        ror edx, 16
        pop di
        pop ds
        iretd                           ; restores the caller's interrupt flag

; get_vector (INT E2h) -- AL = vector -> BX = selector, EDX = offset.
get_vector:
        push di
        movzx di, al
        shl di, 3
        mov dx, [cs:idt + di + 6]       ; the code segment is readable
        shl edx, 16
        mov dx, [cs:idt + di]
        mov bx, [cs:idt + di + 2]
        pop di
        iretd

; get_system_info (INT E3h) -> AX = 2274h, EBX = heap base, ECX = heap limit,
; ESI = free descriptor slots, EDI = page tables' linear address,
; EDX = flags: 0-1 host, 2 always, 3 DMA page, 4 a free slot, 5-6 class, 7 FPU.
get_system_info:
        push ds
        mov ds, [cs:selector_table + SEL_RUNTIME_DATA]
        mov ax, RUNTIME_VERSION
        mov ebx, [heap_base]
        mov ecx, [heap_limit]
        mov esi, FREE_DESCRIPTOR_SLOTS
        sub si, [descriptors_used]
        movzx edi, word [page_table_segment]
        shl edi, 4
        xor edx, edx
        mov dl, [host_type]
        or dl, 04h
        cmp dword [dma_page_physical], 0
        je .no_dma
        or dl, 08h
.no_dma:
        test si, si
        jz .no_slot
        or dl, 10h
.no_slot:
        mov dh, [cpu_class]
        shl dh, 5
        or dl, dh
        or dl, [fpu_flag]
        xor dh, dh
        pop ds
        iretd

; alloc_descriptor (INT E4h) -- ESI = base, ECX = limit, AL = type ->
; AX = selector (68h, 70h, ... in order) or 0 when all 16 are used.
; BH, DI and the upper half of EAX are not preserved.
alloc_descriptor:
        push ds
        push es
        mov ds, [cs:selector_table + SEL_RUNTIME_DATA]
        push ds
        pop es
        mov [desc_base], esi
        mov [desc_limit], ecx
        mov [desc_type], al
        mov ax, [descriptors_used]
        cmp ax, FREE_DESCRIPTOR_SLOTS
        jae .full
        inc word [descriptors_used]
        shl ax, 3
        add ax, SEL_FIRST_FREE
        push ax
        mov di, ax
        add di, gdt
        call build_descriptor
        pop ax
        pop es
        pop ds
        iretd
.full:
        xor ax, ax
        pop es
        pop ds
        iretd

; get_dma_page (INT E5h) -> ESI = linear, EDI = physical (0 when none).
get_dma_page:
        mov esi, [cs:dma_page_linear]
        mov edi, [cs:dma_page_physical]
        iretd

; set_page_flags (INT E6h) -- ESI = linear page below 64 MB, AL = new low
; byte of its page-table entry. Flushes the TLB. Preserves all.
set_page_flags:
        push ds
        push ebx
        push esi
        mov ds, [cs:selector_table + SEL_FLAT]
        movzx ebx, word [cs:page_table_segment]
        shl ebx, 4
        shr esi, 10                     ; entry offset of the page
        mov [ebx + esi], al
        mov ebx, cr3                    ; the old entry may be cached
        mov cr3, ebx
        pop esi
        pop ebx
        pop ds
        iretd

; map_pages (INT E7h) -- ESI = linear, EDI = physical (4 KB multiples),
; CX = page count (0 maps nothing). Each entry's frame becomes the next
; physical page, its flag bits stay. Flushes the TLB. Preserves all.
map_pages:
        push ds
        push eax
        push ebx
        push ecx
        push edx
        push esi
        push edi
        mov ds, [cs:selector_table + SEL_FLAT]
        movzx ebx, word [cs:page_table_segment]
        shl ebx, 4
        jcxz .flush
.page:
        mov eax, esi
        shr eax, 10
        mov edx, edi
        and edx, 0FFFFF000h
        and dword [ebx + eax], 0FFFh
        or [ebx + eax], edx
        add esi, 1000h
        add edi, 1000h
        loop .page
.flush:
        mov eax, cr3
        mov cr3, eax
        pop edi
        pop esi
        pop edx
        pop ecx
        pop ebx
        pop eax
        pop ds
        iretd

; default_irq_master / default_irq_slave -- interrupt gates F0h-F7h / F8h-FFh:
; acknowledge and drop. Preserve all.
default_irq_master:
        push ax
        mov al, PIC_EOI
        out PIC_MASTER_CMD, al
        pop ax
        iretd

default_irq_slave:
        push ax
        mov al, PIC_EOI
        out PIC_SLAVE_CMD, al
        out PIC_MASTER_CMD, al
        pop ax
        iretd
