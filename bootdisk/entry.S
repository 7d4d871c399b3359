// The resident layer's entry points: its start (from the boot sector),
// the restart entry, the interrupt stubs, saved contexts and the start of
// a program. The C++ side runs with CS = DS = ES = SS and ESP < 64K.
        .code16

// DS = ES = SS = CS, the resident's stack, interrupts off.
.macro  RESIDENT_SEGMENTS
        cli
        movw    %cs, %ax
        movw    %ax, %ds
        movw    %ax, %es
        movw    %ax, %ss
        movl    $0xFFF0, %esp
        cld
.endm

        .section .text.entry, "ax"
        .globl  _start
_start:
        RESIDENT_SEGMENTS
        movw    $__bss_start, %di
        movw    $__bss_end, %cx
        subw    %di, %cx
        xorb    %al, %al
        rep stosb
        sti
        movzbl  %dl, %eax
        pushl   %eax
        calll   resident_main
1:      hlt
        jmp     1b

        .text
        .globl  restart_entry
restart_entry:
        RESIDENT_SEGMENTS
        sti
        calll   restart_main
1:      hlt
        jmp     1b

// Ctrl-Break: remembered for DOS's next look.
        .globl  int1b_entry
int1b_entry:
        movb    $1, %cs:break_flag
        iret

        .globl  int21_entry
int21_entry:
        pushw   $0x21
        jmp     int_common

        .globl  int20_entry
int20_entry:
        pushw   $0x20
        jmp     int_common

// INT 16h: in the test mode the key functions are ours, the rest the BIOS's.
        .globl  int16_entry
int16_entry:
        cmpb    $0, %cs:test_mode_on
        je      2f
        cmpb    $0x00, %ah
        je      1f
        cmpb    $0x01, %ah
        je      1f
        cmpb    $0x10, %ah
        je      1f
        cmpb    $0x11, %ah
        je      1f
2:      ljmpw   *%cs:old_int16
1:      pushw   $0x16
        jmp     int_common

// The caller's registers go into int_frame (48 bytes), the handler runs on
// the resident's own stack, and the frame goes back as the handler left it.
        .set    FRAME_SIZE, 48
int_common:
        pushal
        pushw   %ds
        pushw   %es
        pushw   %fs
        pushw   %gs
        cld
        movw    %ss, %cs:caller_ss
        movl    %esp, %cs:caller_esp
        movw    %ss, %ax
        movw    %ax, %ds
        movzwl  %sp, %esi
        movw    %cs, %ax
        movw    %ax, %es
        movw    $int_frame, %di
        movw    $FRAME_SIZE, %cx
        rep movsb
        movw    %ax, %ds
        movw    %ax, %ss
        movl    $int_stack_top, %esp
        sti
        calll   int_dispatch
        cli
        cld
        movw    caller_ss, %es
        movw    caller_esp, %di
        movw    $int_frame, %si
        movw    $FRAME_SIZE, %cx
        rep movsb
        movw    caller_ss, %ss
        movl    caller_esp, %esp
        popw    %gs
        popw    %fs
        popw    %es
        popw    %ds
        popal
        addw    $2, %sp
        iret

// int context_save(Context*): ebx esi edi ebp esp eip.
        .globl  context_save
context_save:
        movl    4(%esp), %eax
        movl    %ebx, 0(%eax)
        movl    %esi, 4(%eax)
        movl    %edi, 8(%eax)
        movl    %ebp, 12(%eax)
        leal    4(%esp), %ecx
        movl    %ecx, 16(%eax)
        movl    (%esp), %ecx
        movl    %ecx, 20(%eax)
        xorl    %eax, %eax
        retl

// void context_jump(Context*, int value)
        .globl  context_jump
context_jump:
        movl    4(%esp), %edx
        movl    8(%esp), %eax
        cli
        movw    %cs, %cx
        movw    %cx, %ds
        movw    %cx, %es
        movw    %cx, %ss
        movl    0(%edx), %ebx
        movl    4(%edx), %esi
        movl    8(%edx), %edi
        movl    12(%edx), %ebp
        movl    16(%edx), %esp
        sti
        jmpl    *20(%edx)

// void enter_program(uint32_t seg): as DOS starts a .COM.
        .globl  enter_program
enter_program:
        movl    4(%esp), %eax
        movw    %ax, %cs:program_entry + 2
        movw    $0x100, %cs:program_entry
        cli
        movw    %ax, %ss
        xorl    %esp, %esp
        pushw   $0
        movw    %ax, %ds
        movw    %ax, %es
        movw    %ax, %fs
        movw    %ax, %gs
        xorl    %eax, %eax
        xorl    %ebx, %ebx
        xorl    %ecx, %ecx
        xorl    %edx, %edx
        xorl    %esi, %esi
        xorl    %edi, %edi
        xorl    %ebp, %ebp
        sti
        ljmpw   *%cs:program_entry

        .data
        .globl  old_int16
old_int16:      .word 0, 0
program_entry:  .word 0, 0
caller_ss:      .word 0
caller_esp:     .long 0

        .bss
        .balign 16
int_stack:      .skip 4096
int_stack_top:
