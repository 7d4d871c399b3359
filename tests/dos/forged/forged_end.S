# A stand-in test copy whose end record says it used more stack than its
# build measured (FFFFh against 1), and then ends.
    .code16
    .globl _start
_start:
    movw $0x3C00, %ax
    xorw %cx, %cx
    movw $name, %dx
    int $0x21
    movw %ax, %bx
    movw $0x4000, %ax
    movw $4016, %cx
    movw $record, %dx
    int $0x21
    movw $0x3E00, %ax
    int $0x21
    movw $0x4C00, %ax
    int $0x21
name:
    .asciz "PCSCREEN.BIN"
record:
    .byte 'E', 3, 0, 0, 1, 0, 0xFF, 0xFF, 0x01, 0x00
    .fill 4006, 1, 0
