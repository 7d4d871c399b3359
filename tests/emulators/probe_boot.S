# A boot sector that reports what the BIOS shows of the fixed disks, over
# COM1 (9600 baud, 8N1), one line a finding:
#   "G80 cf=0 ah=00 cx=6443 dx=0301"     function 08h for drive 80h, then 81h
#   "T1991-0615"                          the date of function 04h of 1Ah (CX-DX)
#   "L ah=90"                             the status after a "P" to printer 0
#   "R80 0262/03/11 ah=00 7C3631302F..." function 02h of one sector: drive,
#                                         cylinder/head/sector, the status and
#                                         the sector's first 16 bytes
#   "END"
# The sectors to read come from sector 2 of the diskette: entries of 5
# bytes (drive, cylinder low, cylinder high, head, sector), ended by FFh.
# At the end it leaves the emulator: QEMU's debug-exit port F4h, Bochs's
# shutdown port 8900h; else it halts.
        .code16
        .intel_syntax noprefix
        .text
        .globl _start
_start:
        cli
        xor ax, ax
        mov ds, ax
        mov es, ax
        mov ss, ax
        mov sp, 0x7C00
        sti
        mov [boot_drive], dl

        # COM1: 9600 baud, 8 bits, no parity, one stop bit
        mov dx, 0x3FB
        mov al, 0x80
        out dx, al
        mov dx, 0x3F8
        mov al, 12
        out dx, al
        inc dx
        xor al, al
        out dx, al
        mov dx, 0x3FB
        mov al, 0x03
        out dx, al

        mov si, offset hello - _start + 0x7C00
        call puts

        mov bl, 0x80
geometry:
        mov dl, bl
        mov ah, 0x08
        xor cx, cx
        push bx
        int 0x13
        pushf
        pop di                  # flags
        mov bp, ax              # status in the high byte
        pop bx
        push bx
        mov si, offset g_text - _start + 0x7C00
        call puts
        mov al, bl
        call hex2
        mov si, offset cf_text - _start + 0x7C00
        call puts
        mov ax, di
        and al, 1
        add al, '0'
        call putc
        mov si, offset ah_text - _start + 0x7C00
        call puts
        mov ax, bp
        mov al, ah
        call hex2
        mov si, offset cx_text - _start + 0x7C00
        call puts
        mov ax, cx
        call hex4
        mov si, offset dx_text - _start + 0x7C00
        call puts
        mov ax, dx
        call hex4
        call newline
        pop bx
        inc bl
        cmp bl, 0x82
        jb geometry

        # the date of the clock, and one byte to the printer
        mov ah, 0x04
        int 0x1A
        mov si, offset t_text - _start + 0x7C00
        call puts
        mov ax, cx
        call hex4
        mov al, '-'
        call putc
        mov ax, dx
        call hex4
        call newline
        mov ax, 0x0050
        xor dx, dx
        int 0x17
        mov si, offset l_text - _start + 0x7C00
        call puts
        mov al, ah
        call hex2
        call newline

        # the list of sectors to read, from diskette sector 2
        xor ax, ax
        mov es, ax
        mov ax, 0x0201
        mov bx, 0x7E00
        mov cx, 0x0002
        xor dh, dh
        mov dl, [boot_drive]
        int 0x13
        mov si, 0x7E00
next:
        mov al, [si]
        cmp al, 0xFF
        je done
        mov al, 'R'
        call putc
        mov al, [si]
        call hex2
        mov al, ' '
        call putc
        mov ax, [si + 1]
        call hex4
        mov al, '/'
        call putc
        mov al, [si + 3]
        call hex2
        mov al, '/'
        call putc
        mov al, [si + 4]
        call hex2
        # CH cylinder low, CL sector with cylinder bits 9-8 in bits 7-6
        mov ch, [si + 1]
        mov cl, [si + 2]
        shl cl, 6
        or cl, [si + 4]
        mov dh, [si + 3]
        mov dl, [si]
        xor ax, ax
        mov es, ax
        mov bx, 0x8000
        mov ax, 0x0201
        push si
        int 0x13
        mov si, offset ah_text - _start + 0x7C00
        call puts
        mov al, ah
        call hex2
        mov al, ' '
        call putc
        mov si, 0x8000
        mov cx, 16
bytes:
        lodsb
        call hex2
        loop bytes
        call newline
        pop si
        add si, 5
        jmp next
done:
        mov si, offset end_text - _start + 0x7C00
        call puts
        # wait until the last byte has left the line
        mov dx, 0x3FD
drain:
        in al, dx
        test al, 0x40
        jz drain
        mov dx, 0xF4
        xor al, al
        out dx, al
        mov dx, 0x8900
        mov si, offset shutdown - _start + 0x7C00
shut:
        lodsb
        or al, al
        jz halt
        out dx, al
        jmp shut
halt:
        cli
        hlt
        jmp halt

# prints the NUL-ended text at SI
puts:
        lodsb
        or al, al
        jz 1f
        call putc
        jmp puts
1:      ret

newline:
        mov al, 13
        call putc
        mov al, 10
# sends AL to COM1 once the transmitter is free; keeps every register
putc:
        push dx
        push ax
        mov dx, 0x3FD
1:      in al, dx
        test al, 0x20
        jz 1b
        pop ax
        mov dx, 0x3F8
        out dx, al
        pop dx
        ret

hex4:
        push ax
        mov al, ah
        call hex2
        pop ax
# AL as two hex digits; keeps every register
hex2:
        push ax
        shr al, 4
        call digit
        pop ax
        push ax
        and al, 0x0F
        call digit
        pop ax
        ret
digit:
        add al, '0'
        cmp al, '9'
        jbe 1f
        add al, 'A' - '9' - 1
1:      jmp putc

hello:    .asciz "PROBE\r\n"
g_text:   .asciz "G"
cf_text:  .asciz " cf="
t_text:   .asciz "T"
l_text:   .asciz "L ah="
ah_text:  .asciz " ah="
cx_text:  .asciz " cx="
dx_text:  .asciz " dx="
end_text: .asciz "END\r\n"
shutdown: .asciz "Shutdown"
boot_drive: .byte 0

        .org 510
        .byte 0x55, 0xAA
