/* The resident layer: one flat image run at offset 0 of its segment. */
OUTPUT_FORMAT(binary)
ENTRY(_start)
SECTIONS {
    . = 0;
    .text : { *(.text.entry) *(.text .text.*) }
    .rodata : { *(.rodata .rodata.*) }
    .data : { *(.data .data.*) }
    .init_array : { *(.init_array .init_array.*) }
    . = ALIGN(16);
    __bss_start = .;
    .bss : { *(.bss .bss.*) *(COMMON) }
    __bss_end = .;
    /DISCARD/ : { *(.note*) *(.comment) *(.eh_frame*) }
}
ASSERT(SIZEOF(.init_array) == 0, "the resident has no start-up constructors to run")
ASSERT(__bss_end < 0xE000, "the resident and its stack must share one segment")
