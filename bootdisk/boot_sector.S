// The diskette's boot sector: a FAT12 boot record for 1.44 MB whose code
// loads the resident layer (PCMAINT.SYS, stored contiguously from its
// first sector) to 1000:0000h and starts it with DL = the boot drive.
// The image maker fills in the first sector and the count.
        .code16
        .text
        .globl _start
_start:
        jmp     boot
        nop
        .ascii  "PCMAINT "      // OEM name
        .word   512             // bytes per sector
        .byte   1               // sectors per cluster
        .word   1               // reserved sectors
        .byte   2               // FATs
        .word   224             // root entries
        .word   2880            // sectors
        .byte   0xF0            // media
        .word   9               // sectors per FAT
spt:    .word   18              // sectors per track
heads:  .word   2               // heads
        .long   0               // hidden sectors
        .long   0               // sectors (large)
drive:  .byte   0               // drive number
        .byte   0
        .byte   0x29            // extended boot signature
        .long   0x19870101      // volume serial
        .ascii  "PCMAINT    "   // volume label
        .ascii  "FAT12   "
sys_start:
        .word   0               // offset 3Eh: first sector of PCMAINT.SYS
sys_count:
        .word   0               // offset 40h: its sectors (at most 127)

boot:
        cli
        xorw    %ax, %ax
        movw    %ax, %ds
        movw    %ax, %ss
        movw    $0x7C00, %sp
        sti
        cld
        movb    %dl, drive
        // A stick that boots as a fixed disk has the BIOS's geometry.
        testb   $0x80, %dl
        jz      1f
        movb    $0x08, %ah
        pushw   %es
        int     $0x13
        popw    %es
        jc      1f
        andw    $0x3F, %cx
        movw    %cx, spt
        movb    %dh, %dl
        xorb    %dh, %dh
        incw    %dx
        movw    %dx, heads
1:
        movw    $0x1000, %ax
        movw    %ax, %es
        xorw    %bx, %bx
        movw    sys_start, %ax
        movw    sys_count, %cx
        jcxz    fail
next:
        pushw   %ax
        pushw   %cx
        xorw    %dx, %dx
        divw    spt             // AX track, DX sector - 1
        movb    %dl, %cl
        incb    %cl
        xorw    %dx, %dx
        divw    heads           // AX cylinder, DX head
        movb    %dl, %dh
        movb    %al, %ch
        shlb    $6, %ah
        orb     %ah, %cl
        movb    drive, %dl
        movw    $3, %si
retry:
        movw    $0x0201, %ax
        int     $0x13
        jnc     done
        xorb    %ah, %ah
        int     $0x13
        decw    %si
        jnz     retry
        jmp     fail
done:
        addw    $512, %bx
        popw    %cx
        popw    %ax
        incw    %ax
        loop    next
        movb    drive, %dl
        ljmp    $0x1000, $0

fail:
        movw    $message, %si
2:      lodsb
        testb   %al, %al
        jz      3f
        movb    $0x0E, %ah
        movw    $0x0007, %bx
        int     $0x10
        jmp     2b
3:      hlt
        jmp     3b

message:
        .asciz  "pcmaint boot diskette: cannot read PCMAINT.SYS"

        .org    510
        .word   0xAA55
