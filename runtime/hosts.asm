; Host selection: runtime_init walks the SystemTypeTable; each host kind has
; a probe (carry set = usable) and an init that takes the host's extended
; memory as the heap and continues into the environment build. An init's
; return is the return of runtime_init: AL = error number.
BITS 16

; runtime_init -- real mode (or V86), EAX = program entry offset.
; Returns only on failure with AL = error number; otherwise enters the
; program in protected mode. Clobbers everything.
runtime_init:
        cmp byte [cs:cpu_386], 1
        je .processor_ok
        mov al, ERR_NO_386
        ret
.processor_ok:
        push cs
        pop ds
        push cs
        pop es
        mov [entry_offset], eax
        call pic_save_masks
        mov word [descriptors_used], 0
        mov word [vcpi_switch_ldtr], 0
        mov word [vcpi_switch_tr], SEL_TSS
        mov word [vcpi_entry_selector], SEL_VCPI_CODE
        mov di, selector_table
        xor ax, ax
        mov cx, 10
.selector:
        mov [di], ax
        add ax, 8
        add di, 8
        loop .selector
        call place_page_tables
        mov si, system_type_table
.walk:
        mov ax, [si]
        cmp ax, 0FFFFh
        je .no_host
        push si
        call ax
        pop si
        jc .found
        add si, 6
        jmp .walk
.no_host:
        mov al, ERR_NO_HOST
        ret
.found:
        mov ax, [si + 4]
        mov [mode_switch_handler], ax
        jmp word [si + 2]

; probe_vcpi -- real/V86, DS = runtime. CF set: a VCPI server answers DE00h
; and is the way to take. In plain real mode a server with no free page
; (DE03h) is passed over: the XMS or raw host runs the program in the same
; conventional memory without the server's V86 monitor, which may itself
; have no memory to run in (DOSBox with 1 MB faults on every software
; interrupt in V86 mode). In V86 mode the server is the only way.
; Clobbers EAX, BX, EDX.
probe_vcpi:
        push es
        xor ax, ax
        mov es, ax
        mov eax, [es:67h * 4]
        pop es
        test eax, eax                   ; no INT 67h handler at all: no EMS
        jz .absent
        mov ax, 0DE00h
        int 67h
        test ah, ah
        jnz .absent
        smsw ax
        test al, 1
        jnz .usable
        mov ax, 0DE03h                  ; free pages
        int 67h
        test ah, ah
        jnz .usable                     ; no count: take the server all the same
        test edx, edx
        jz .absent
.usable:
        stc
        ret
.absent:
        clc
        ret

; init_vcpi -- V86 mode, DS = ES = runtime. Interrupts stay disabled.
; Returns AL = ERR_VCPI_MAPPINGS or ERR_VCPI_SWITCH; else enters the program.
init_vcpi:
        cli
        mov byte [host_type], HOST_VCPI
        mov word [pic_to_pm], pic_to_pm_vcpi
        mov word [pic_to_rm], pic_to_rm_vcpi
        call build_idt
        mov ax, 0DE0Ah                  ; get 8259 mappings
        int 67h
        mov [vcpi_master_base], bx
        mov [vcpi_slave_base], cx
        test ah, ah
        jz .mappings_known
        sti
        mov al, ERR_VCPI_MAPPINGS
        ret
.mappings_known:
        ; The server fills our page table 0 with its view of the first 4 MB
        ; and writes its three descriptors into slots 48h..58h.
        mov es, [page_table_segment]
        xor di, di
        mov si, gdt + SEL_VCPI_CODE
        mov ax, 0DE01h
        int 67h
        push ds
        pop es
        mov [vcpi_entry_offset], ebx
        mov [vcpi_first_entry], di
        mov [vcpi_end_entry], di
.allocate:
        mov ax, 0DE04h                  ; allocate one 4 KB page
        int 67h
        test ah, ah
        jnz .allocated
        and edx, 0FFFFF000h
        or dl, PTE_DEFAULT
        mov es, [page_table_segment]
        mov di, [vcpi_end_entry]
        mov [es:di], edx
        push ds
        pop es
        add di, 4
        mov [vcpi_end_entry], di
        jnz .allocate                   ; wrapped to 0: the 64 MB window is full
.allocated:
        movzx eax, word [vcpi_first_entry]
        shl eax, 10                     ; entry at byte n maps linear n x 1024
        mov [heap_base], eax
        movzx edx, word [vcpi_end_entry]
        shl edx, 10
        jnz .end_known
        mov edx, 4000000h
.end_known:
        sub edx, eax
        jz .heap_size_known             ; no page: heap_limit 0
        dec edx
.heap_size_known:
        mov [heap_limit], edx
        call enter_pm_vcpi
        ; The server refused the switch: undo what the server was told.
        call pic_to_dos
        call vcpi_free_pages
        sti
        mov al, ERR_VCPI_SWITCH
        ret

; vcpi_free_pages -- V86, DS = runtime. Gives every heap page back (DE05h).
; Clobbers EAX, EDX, SI, GS.
vcpi_free_pages:
        mov gs, [page_table_segment]
        mov si, [vcpi_first_entry]
.next:
        cmp si, [vcpi_end_entry]        ; an end of 0 is reached when SI wraps
        je .done
        mov edx, [gs:si]
        and edx, 0FFFFF000h
        mov ax, 0DE05h
        int 67h
        add si, 4
        jmp .next
.done:
        ret

; probe_xms -- real/V86, DS = runtime. CF set: plain real mode and an XMS
; driver; xms_entry is recorded. Clobbers AX, BX.
probe_xms:
        smsw ax                         ; MSW is readable in V86 mode, CR0 is not
        test al, 1
        jnz .absent                     ; V86: the XMS host cannot switch itself
        mov ax, 4300h
        int 2Fh
        cmp al, 80h
        jne .absent
        push es
        mov ax, 4310h
        int 2Fh
        mov [xms_entry], bx
        mov [xms_entry + 2], es
        pop es
        stc
        ret
.absent:
        clc
        ret

; init_xms -- real mode, DS = ES = runtime. Returns AL = 01h when A20 fails;
; else enters the program. A refused lock frees the block and leaves the
; heap empty (the address would not be meaningful). The A20 line is the
; driver's: a line found off is switched on through its local enable, which
; exit_xms undoes, so DOS gets the line back as it was.
init_xms:
        call test_a20
        jnz .a20_enabled
        mov ah, 05h                     ; local enable A20
        call far [xms_entry]
        cmp ax, 1
        jne .a20_failed
        call test_a20
        jnz .a20_switched_on
        mov ah, 06h                     ; the driver says on, memory says off
        call far [xms_entry]
.a20_failed:
        mov al, ERR_A20
        ret
.a20_switched_on:
        mov byte [a20_switched_on], 1
.a20_enabled:
        mov byte [host_type], HOST_XMS
        mov word [host_exit], exit_xms
        mov dword [heap_limit], 0
        mov ah, 08h                     ; query free extended memory
        call far [xms_entry]
        test ax, ax
        jz .heap_known
        push ax
        mov dx, ax
        mov ah, 09h                     ; allocate DX KB
        call far [xms_entry]
        pop cx
        cmp ax, 1
        jne .heap_known
        mov [xms_handle], dx
        push cx
        mov ah, 0Ch                     ; lock: DX:BX = linear address
        call far [xms_entry]
        pop cx
        cmp ax, 1
        jne .lock_refused
        shl edx, 16
        mov dx, bx
        movzx ecx, cx
        shl ecx, 10
        add ecx, edx                    ; block end
        add edx, 0FFFh
        and edx, 0FFFFF000h             ; start: next 4 KB boundary
        and ecx, 0FFFFF000h             ; end: last 4 KB boundary inside
        cmp edx, ecx
        jae .heap_known
        mov [heap_base], edx
        sub ecx, edx
        dec ecx
        mov [heap_limit], ecx
.heap_known:
        jmp enter_pm_direct
.lock_refused:
        mov dx, [xms_handle]
        mov ah, 0Ah                     ; free
        call far [xms_entry]
        mov word [xms_handle], 0
        jmp .heap_known

; exit_xms -- real mode, any DS. Unlocks and frees the block, then undoes
; the local A20 enable of init_xms; results ignored. Clobbers AX, BX, DX.
exit_xms:
        mov ah, 0Dh
        mov dx, [cs:xms_handle]
        call far [cs:xms_entry]
        mov ah, 0Ah
        mov dx, [cs:xms_handle]
        call far [cs:xms_entry]
        cmp byte [cs:a20_switched_on], 0
        je .done
        mov ah, 06h                     ; local disable A20
        call far [cs:xms_entry]
.done:
        ret

; probe_raw -- real/V86. CF set exactly in plain real mode. Clobbers AX.
probe_raw:
        smsw ax
        test al, 1
        jnz .v86
        stc
        ret
.v86:
        clc
        ret

; init_raw -- real mode, DS = ES = runtime. Returns AL = 01h when A20 fails;
; else enters the program with the BIOS's extended memory from 1 MB.
init_raw:
        call enable_a20
        jc .a20_enabled
        mov al, ERR_A20
        ret
.a20_enabled:
        mov byte [host_type], HOST_RAW
        mov word [host_exit], exit_raw
        mov dword [heap_base], 100000h
        mov ah, 88h
        int 15h
        movzx eax, ax
        shl eax, 10
        and eax, 0FFFFF000h
        jz .heap_size_known
        dec eax
.heap_size_known:
        mov [heap_limit], eax
        ; From here on nobody else in real mode may see extended memory.
        push es
        xor ax, ax
        mov es, ax
        pushf
        cli
        mov eax, [es:15h * 4]
        mov [saved_int15], eax
        mov word [es:15h * 4], int15_filter
        mov [es:15h * 4 + 2], cs
        popf
        pop es
        jmp enter_pm_direct

; int15_filter -- real-mode INT 15h handler while the raw heap is in use:
; AH = 88h answers AX = 0 with carry clear (a set carry means "unsupported"),
; everything else goes to the previous handler.
int15_filter:
        cmp ah, 88h
        je .hide
        jmp far [cs:saved_int15]
.hide:
        xor ax, ax
        push bp
        mov bp, sp
        and byte [bp + 6], 0FEh         ; carry clear in the caller's FLAGS image
        pop bp
        iret

; exit_raw -- real mode, any DS. Puts the INT 15h vector back and the A20
; line as it was found. Clobbers EAX, CX.
exit_raw:
        call restore_a20
        push es
        xor ax, ax
        mov es, ax
        mov eax, [cs:saved_int15]
        pushf
        cli
        mov [es:15h * 4], eax
        popf
        pop es
        ret

; exit_quiet -- real/V86 mode. Ends the process, exit code 0.
exit_quiet:
        sti
        push cs
        pop ds
        mov ax, 4C00h
        int 21h

; exit_status -- real/V86 mode, AL = exit code. Ends the process without
; output: the program has printed why it could not run.
exit_status:
        sti
        mov ah, 4Ch
        int 21h

; exit_realmode -- real/V86 mode. Prints "realmode" and ends, exit code 0.
exit_realmode:
        sti
        push cs
        pop ds
        mov dx, msg_realmode
        mov ah, 09h
        int 21h
        mov ax, 4C00h
        int 21h
