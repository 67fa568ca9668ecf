; RuntimeState and the static tables. Everything here is zero in the image
; except fpu_status_probe; the start-up and the builders fill the rest.
; The record is packed (no padding): the 16-bit code reads it unaligned.

runtime_state:
; --- start-up and hosts ---
fpu_status_probe        dw 0FFFFh       ; FNSTSW target; stays FFFFh without an FPU
cpu_386                 db 0            ; 1 once a 386 or later was found
fpu_flag                db 0            ; 80h when an FPU answered
cpu_class               db 0            ; 0 386, 1 486, 2 Pentium or later
entry_offset            dd 0            ; program entry offset (0Ch)
heap_base               dd 0            ; linear address of the heap
heap_limit              dd 0            ; heap size - 1; 0 without a heap
mode_switch_handler     dw 0            ; the host's INT E0h handler
xms_entry               dw 0, 0         ; XMS driver entry (offset, segment)
xms_handle              dw 0
saved_int15             dd 0            ; raw host: previous INT 15h vector
host_exit               dw 0            ; raw/XMS clean-up, called in real mode
a20_switched_on         db 0            ; 1 when the host found A20 off and turned it on
vcpi_first_entry        dw 0            ; first page-table entry the server left free
vcpi_end_entry          dw 0            ; behind the last heap entry; 0 = end of tables
; --- interrupt controllers ---
pic_to_pm               dw 0            ; routine that maps the controllers to F0h/F8h
pic_to_rm               dw 0            ; routine that maps them back
vcpi_master_base        dw 0            ; bases the VCPI server reported (DE0Ah)
vcpi_slave_base         dw 0
pic_dos_master_mask     db 0            ; the masks DOS had at start, for the way out
pic_dos_slave_mask      db 0
; --- real-mode calls, reflection, faults ---
reflect_saved_fs        dw 0
reflect_return          dw 0            ; stub return address: identifies the vector
reflect_vector          dd 0            ; real-mode vector being reflected to
fault_eip               dd 0
fault_cs                dd 0
fault_vector            db 0
call_ds                 dw 0
call_es                 dw 0
call_fs                 dw 0
call_gs                 dw 0
call_segment            dw 0
call_offset             dw 0
call_function           dw 0
call_eflags             dd 0
; --- protected-mode environment ---
desc_base               dd 0            ; descriptor builder input: linear base
desc_limit              dd 0            ; limit in bytes
desc_type               db 0            ; 0 data, 1 16-bit code, 2 32-bit code, 3 TSS
page_table_segment      dw 0            ; 4 KB aligned real-mode segment
dma_page_physical       dd 0
dma_page_linear         dd 0
descriptors_used        dw 0            ; free slots handed out by INT E4h
page_directory_linear   dd 0
page_directory_offset   dw 0
; --- the program's way out where its own clean-up cannot run ---
cleanup_writes          dw 0, 0         ; its port writes (offset, segment) in conventional memory
cleanup_write_count     dw 0            ; entries of PORT_WRITE_SIZE bytes; 0 = none
runtime_state_end:

; --- static tables ---
; 8 KB from which the page directory takes its 4 KB at the first linear
; 4 KB boundary (CR3 needs a linear boundary; the segment itself is only
; paragraph aligned).
page_directory_reserve  times 2000h db 0

; VcpiSwitchBlock, the layout VCPI function DE0Ch reads.
vcpi_switch_block:
vcpi_switch_cr3         dd 0
vcpi_switch_gdtr        dd 0            ; linear address of the GDTR image
vcpi_switch_idtr        dd 0            ; linear address of the IDTR image
vcpi_switch_ldtr        dw 0
vcpi_switch_tr          dw 0
vcpi_switch_eip         dd 0
vcpi_switch_cs          dw 0

; Far pointer to the server's protected-mode entry (m16:32).
vcpi_entry_offset       dd 0
vcpi_entry_selector     dw 0

; Save area of the VCPI real_mode_call.
vcpi_call_stack         dd 0            ; stack position of the saved registers
vcpi_call_offset        dw 0
vcpi_call_segment       dw 0
vcpi_call_function      dw 0
vcpi_call_eflags        dd 0
vcpi_call_ds            dw 0
vcpi_call_es            dw 0
vcpi_call_fs            dw 0
vcpi_call_gs            dw 0
vcpi_call_esp           dd 0            ; caller's ESP at its far return address

; Ten entries whose first word is the selector 00h..48h: the runtime loads
; its segment registers from here (entry for selector s sits at offset s).
selector_table          times 10 * 8 db 0

host_type               db 0

; Pseudo-descriptors (u16 limit, u32 linear base).
gdtr_image              dw 0
                        dd 0
idtr_image              dw 0
                        dd 0
rm_idtr_image           dw 0
                        dd 0

        align 8, db 0
gdt                     times GDT_ENTRIES * 8 db 0
idt                     times 256 * 8 db 0
stubs                   times 256 * 4 db 0      ; 16-bit "call reflect_entry" + filler

; Task state segment (only SS0, ESP0, the trap word and the I/O map base are set).
TSS_ESP0                equ 04h
TSS_SS0                 equ 08h
TSS_TRAP                equ 64h
TSS_IOMAP               equ 66h
TSS_SIZE                equ 68h
tss                     times TSS_SIZE db 0
