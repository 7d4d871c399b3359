/* A .COM program: one segment, loaded at 100h after the PSP. Code, constant
   data, data, then the uninitialised data, which the file does not hold;
   the stack grows down from the segment's top. __stack_need, the stack
   the program needs at most, comes from the measurement of its call graph. */
OUTPUT_FORMAT(elf32-i386)
OUTPUT_ARCH(i386)
ENTRY(_start)

SECTIONS
{
    . = 0x100;
    .text : {
        *(.text.start)
        *(.text .text.*)
    }
    .rodata : { *(.rodata .rodata.*) }
    .data : {
        __init_array_start = .;
        KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*)))
        KEEP(*(.init_array .ctors))
        __init_array_end = .;
        *(.data .data.*)
    }
    .bss (NOLOAD) : {
        __bss_start = .;
        *(.bss .bss.* COMMON)
        __bss_end = .;
    }
    __stack_floor = __bss_end + __stack_need;
    ASSERT(__stack_floor <= 0xFFFE, "the program and the stack it needs do not fit in 64 KB")
    /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) *(.gnu*) }
}
