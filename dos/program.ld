/* The program segment as one flat image linked at offset 0: the
 * ProgramSegmentHeader (12 bytes), the entry at 0Ch, the pieces that must lie
 * in the first 64 KB (16-bit stacks, real-mode code, the DOS transfer buffer),
 * then code, constants, constructors and data, the embedded module last, and
 * a trailer for mzpack. Zero-initialised data follows unstored: the
 * executable's minimum allocation reserves it and the entry clears it (DOS
 * clears nothing). The module's object comes last so that everything before
 * it is the same whichever module is embedded. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(program_entry)

SECTIONS
{
  . = 0;
  .image : {
    KEEP(*(.psh))
    ASSERT(. == 0x0C, "the ProgramSegmentHeader must be 12 bytes");
    KEEP(*(.entry))
    . = ALIGN(16);
    KEEP(*(.lowtext))
    . = ALIGN(16);
    KEEP(*(.lowdata))
    __low_end = .;
    __text_start = .;
    *(.text .text.*)
    __text_end = .;
    . = ALIGN(4);
    *(EXCLUDE_FILE(*embedded_module.cpp.o) .rodata EXCLUDE_FILE(*embedded_module.cpp.o) .rodata.*)
    . = ALIGN(4);
    __init_array_start = .;
    KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*)))
    KEEP(*(.init_array .ctors))
    __init_array_end = .;
    *(.data .data.*)
    . = ALIGN(16);
    __module_start = .;
    KEEP(*embedded_module.cpp.o(.rodata .rodata.*))
    . = ALIGN(16);
    __module_end = .;
    /* Trailer (16 bytes), read by mzpack: bytes from the end of the stored
     * image to the end of the zero-filled data, bytes of the module's part,
     * "KPRG", bytes the program places at run time in the heap or behind
     * its zero-filled data (0 when it places nothing). */
    LONG(__bss_end - (__module_end + 16))
    LONG(__module_end - __module_start)
    LONG(0x4752504B)
    __placed_bytes = .;
    FILL(0);
    KEEP(*(.placed_bytes))
    . = __placed_bytes + 4;
  }
  .bss (NOLOAD) : ALIGN(16) {
    __bss_start = .;
    *(.bss .bss.*)
    *(COMMON)
    . = ALIGN(16);
    __bss_end = .;
  }
  /DISCARD/ : {
    *(.comment) *(.note*) *(.eh_frame*) *(.fini_array*) *(.dtors*) *(.gnu*)
  }
}

ASSERT(__low_end <= 0x10000, "stacks and real-mode pieces must lie below 64 KB")
ASSERT(__bss_start >= __module_end + 16, "the zero-filled data must follow the trailer")
