OUTPUT_FORMAT(binary)
SECTIONS {
    . = 0x7C00;
    .text : { *(.text) *(.data) *(.bss) }
    /DISCARD/ : { *(.note*) *(.comment) *(.eh_frame) }
}
