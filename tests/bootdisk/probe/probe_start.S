// The probe program's start: zero its BSS, run, end through function 4Ch.
        .code16
        .section .text.start, "ax"
        .globl  _start
_start:
        cld
        movw    $__bss_start, %di
        movw    $__bss_end, %cx
        subw    %di, %cx
        xorb    %al, %al
        rep stosb
        calll   probe_main
        movb    $0x4C, %ah
        int     $0x21
