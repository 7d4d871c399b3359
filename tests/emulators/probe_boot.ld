/* The probe boot sector: one 512-byte sector, addresses from 0 (the code
   finds its data at 7C00h plus these offsets). */
OUTPUT_FORMAT(binary)
SECTIONS {
  . = 0;
  .text : { *(.text) *(.data) *(.bss) }
  /DISCARD/ : { *(.note*) *(.comment) *(.eh_frame) }
}
