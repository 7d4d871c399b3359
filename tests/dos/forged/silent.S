# A stand-in test copy that ends without a screen record.
    .code16
    .globl _start
_start:
    movw $0x4C00, %ax
    int $0x21
