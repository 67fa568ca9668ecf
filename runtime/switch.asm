; The two ways into protected mode -- the direct switch (raw and XMS hosts)
; and the VCPI server's switch -- and pm_entry, where both arrive.
BITS 16

; set_tss_stack -- real/V86, DS = runtime, EAX = stack pointer to record.
; SS0:ESP0 name the start-up's stack; no I/O permission map. Clobbers nothing.
set_tss_stack:
        mov word [tss + TSS_SS0], SEL_STACK
        mov [tss + TSS_ESP0], eax
        mov word [tss + TSS_TRAP], 0
        mov word [tss + TSS_IOMAP], TSS_SIZE    ; beyond the limit: no bitmap
        ret

; enter_pm_direct -- real mode, DS = ES = runtime, heap known. Does not return.
enter_pm_direct:
        mov word [pic_to_pm], pic_to_pm_direct
        mov word [pic_to_rm], pic_to_rm_direct
        call build_idt
        call build_gdt
        movzx eax, sp
        call set_tss_stack
        call pick_dma_page
        cli
        call [pic_to_pm]
        o32 lidt [idtr_image]
        o32 lgdt [gdtr_image]
        mov eax, [page_directory_linear]
        mov cr3, eax
        mov eax, cr0
        or eax, 80000001h               ; PE and PG
        mov cr0, eax
        jmp short .flush                ; drop the real-mode prefetch
.flush:
        mov ax, SEL_TSS
        ltr ax
        jmp SEL_RUNTIME_CODE:pm_entry

; enter_pm_vcpi -- V86 mode, DS = ES = runtime, interrupts disabled, heap
; pages allocated. Returns only when the server refuses the switch.
; Clobbers everything.
enter_pm_vcpi:
        ; Page directory entries 0-15: the physical frames of our page
        ; tables, as the server's page table 0 maps their linear pages.
        push es
        mov es, [page_table_segment]
        mov bx, [page_table_segment]
        shr bx, 8                       ; linear page number of table 0
        shl bx, 2
        mov di, [page_directory_offset]
        mov cx, 16
.directory:
        mov eax, [es:bx]
        and eax, 0FFFFF000h
        or al, PTE_DEFAULT
        mov [di], eax
        add bx, 4
        add di, 4
        loop .directory
        pop es
        xor eax, eax
        mov cx, 1024 - 16
        rep stosd
        call build_gdt
        ; CR3: the page directory's physical address.
        mov eax, [page_directory_linear]
        shr eax, 12
        shl ax, 2
        mov bx, ax
        push es
        mov es, [page_table_segment]
        mov eax, [es:bx]
        pop es
        and al, 0F8h
        mov [vcpi_switch_cr3], eax
        call runtime_linear
        mov ebx, eax
        add eax, gdtr_image
        mov [vcpi_switch_gdtr], eax
        lea eax, [ebx + idtr_image]
        mov [vcpi_switch_idtr], eax
        mov dword [vcpi_switch_eip], pm_entry
        mov word [vcpi_switch_cs], SEL_RUNTIME_CODE
        push ebx
        call pick_dma_page
        call [pic_to_pm]
        pop ebx
        lea esi, [ebx + vcpi_switch_block]
        ; The server leaves SS real-mode and ESP at SP - 6: pm_entry takes the
        ; stack pointer from ESP0, recorded here as it is at the INT.
        movzx eax, sp
        call set_tss_stack
        mov ax, 0DE0Ch
        int 67h
        ret

; pm_entry -- 16-bit protected mode (30h), interrupts disabled. Loads the
; program's selectors, installs the services, the default hardware handlers
; and the fatal report, and far-returns into the program's 32-bit entry.
pm_entry:
        mov gs, [cs:selector_table + SEL_FLAT]
        mov ds, [cs:selector_table + SEL_HEAP]
        mov es, [cs:selector_table + SEL_HEAP]
        mov fs, [cs:selector_table + SEL_PROGRAM_DATA]
        mov ss, [cs:selector_table + SEL_STACK]
        mov esp, [cs:tss + TSS_ESP0]    ; the start-up's SP, upper half clear
        ; set_vector cannot install itself: write gate E1h directly.
        push ds
        mov ds, [cs:selector_table + SEL_RUNTIME_DATA]
        mov word [idt + VEC_SET_VECTOR * 8], set_vector
        mov word [idt + VEC_SET_VECTOR * 8 + 2], SEL_RUNTIME_CODE
        mov word [idt + VEC_SET_VECTOR * 8 + 6], 0
        pop ds
        mov bx, SEL_RUNTIME_CODE
        mov al, VEC_GET_VECTOR
        mov edx, get_vector
        int VEC_SET_VECTOR
        mov al, VEC_REAL_MODE_CALL
        movzx edx, word [cs:mode_switch_handler]
        int VEC_SET_VECTOR
        mov al, VEC_SYSTEM_INFO
        mov edx, get_system_info
        int VEC_SET_VECTOR
        mov al, VEC_ALLOC_DESCRIPTOR
        mov edx, alloc_descriptor
        int VEC_SET_VECTOR
        mov al, VEC_DMA_PAGE
        mov edx, get_dma_page
        int VEC_SET_VECTOR
        mov al, VEC_SET_PAGE_FLAGS
        mov edx, set_page_flags
        int VEC_SET_VECTOR
        mov al, VEC_MAP_PAGES
        mov edx, map_pages
        int VEC_SET_VECTOR
        mov al, VEC_FIRST_IRQ
        mov edx, default_irq_master
.master:
        int VEC_SET_VECTOR
        inc al
        cmp al, VEC_FIRST_IRQ + 8
        jb .master
        mov edx, default_irq_slave
.slave:
        int VEC_SET_VECTOR
        inc al
        jnz .slave                      ; up to FFh
        xor al, al
        mov edx, fatal_entries
.fatal:
        int VEC_SET_VECTOR
        add dx, FATAL_ENTRY_SIZE
        inc al
        cmp al, 10h
        jb .fatal
        push dword SEL_PROGRAM_CODE
        push dword [cs:entry_offset]
        o32 retf
