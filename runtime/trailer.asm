; Trailer behind runtime_end, read by dos/mzpack and not loaded:
;   u16 process entry offset
;   u16 relocation count, then the offsets of the relocated segment words
;   u16 export count, then per export: name (zero-terminated), u16 value
;   footer: u16 paragraph of runtime_end, "KRTL"
; The exports reach the program as runtime_layout.h (mzpack layout).

%assign export_count 0
%macro export 1
        db %str(%1), 0
        dw %1
%assign export_count export_count + 1
%endmacro

; Build-time checks of the layout (a negative TIMES count stops the build).
%macro static_assert 1
        times -!(%1) db 0
%endmacro
        static_assert FATAL_ENTRY_SIZE * 16 == fatal_report - fatal_entries
        static_assert ((gdt - $$) & 7) == 0
        static_assert runtime_end - $$ <= 10000h
        static_assert IMG_SEG_PROGRAM - IMG_SEG_RUNTIME == RUNTIME_PARAS + PAGE_AREA_BYTES / 16

trailer:
        dw process_entry
        dw reloc_count
%assign i 0
%rep reloc_count
        dw reloc_%[i]
%assign i i + 1
%endrep
        dw EXPORT_COUNT
exports:
        export exit_realmode
        export exit_quiet
        export exit_status
        export default_irq_master
        export default_irq_slave
        export fatal_entries
        export FATAL_ENTRY_SIZE
        export gdt
        export idt
        export RUNTIME_PARAS
        export IMG_SEG_PROGRAM
        export IMG_SEG_RUNTIME
        export STACK_BYTES
        export PSH_RUNTIME_SEGMENT
        export PSH_PROGRAM_SEGMENT
        export PSH_RUNTIME_LINEAR
        export PSH_PROGRAM_LINEAR
        export PSH_SIZE
        export PROGRAM_ENTRY_OFFSET
        export PAGE_AREA_PARAS
        export SEL_PROGRAM_CODE
        export SEL_HEAP
        export SEL_PROGRAM_DATA
        export SEL_FLAT
        export SEL_STACK
        export SEL_RUNTIME_CODE
        export VEC_FIRST_IRQ
        export RMC_INTERRUPT_CALL
        export RMC_LEAVE
        export REG_EAX
        export REG_EBX
        export REG_ECX
        export REG_EDX
        export REG_ESI
        export REG_EDI
        export REG_EBP
        export REG_EFLAGS
        export REGISTERS_SIZE
        export cleanup_writes
        export cleanup_write_count
        export PORT_WRITE_PORT
        export PORT_WRITE_VALUE
        export PORT_WRITE_SIZE
EXPORT_COUNT            equ export_count
        dw RUNTIME_PARAS
        db "KRTL"
