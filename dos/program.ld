/* The program segment as one flat image linked at offset 0: the
 * ProgramSegmentHeader (12 bytes), the entry at 0Ch, the pieces that must lie
 * in the first 64 KB (16-bit stacks, real-mode code, the DOS transfer buffer),
 * then code, constants, constructors and data. Zero-initialised data is
 * stored in the image too: DOS clears nothing, and the executable asks for
 * only one extra paragraph. */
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
    *(.text .text.*)
    . = ALIGN(4);
    *(.rodata .rodata.*)
    . = ALIGN(4);
    __init_array_start = .;
    KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*)))
    KEEP(*(.init_array .ctors))
    __init_array_end = .;
    *(.data .data.*)
    . = ALIGN(16);
    *(.bss .bss.*)
    *(COMMON)
    . = ALIGN(16);
    LONG(0)               /* keeps the section stored: zero data included */
    . = ALIGN(16);
  }
  /DISCARD/ : {
    *(.comment) *(.note*) *(.eh_frame*) *(.fini_array*) *(.dtors*) *(.gnu*)
  }
}

ASSERT(__low_end <= 0x10000, "stacks and real-mode pieces must lie below 64 KB")
