// The catch point: __vesk_try(call, data, on_catch) calls call(data) in a
// frame whose unwind information catches every exception at that call. It
// returns 0 when the call returns. When an exception unwinds to it, the
// landing pad calls on_catch(data, exception) and returns 1.
//
// The frame names the library's personality routine and carries its own
// exception table: one call-site record for the call with a catch-all
// action, and one for the on_catch call with no landing pad, so that an
// exception raised by on_catch goes on unwinding past this frame.
//
// int __vesk_try(void (*call)(void*), void* data, void (*on_catch)(void*, void*));

    .text
    .globl __vesk_try
    .hidden __vesk_try
    .type __vesk_try, @function
    .p2align 4
__vesk_try:
.Lfunc_begin:
    .cfi_startproc
    .cfi_personality 0x9b, DW.ref.vesk_eh_personality
    .cfi_lsda 0x1b, .Llsda
    pushq %rbx
    .cfi_def_cfa_offset 16
    .cfi_offset %rbx, -16
    pushq %r12
    .cfi_def_cfa_offset 24
    .cfi_offset %r12, -24
    subq $8, %rsp
    .cfi_def_cfa_offset 32
    // With the return address and two registers saved, eight more bytes
    // align the stack to 16 again for the calls below. rbx and r12 survive
    // them, and the unwinder restores them at the landing pad.
    movq %rdi, %rax
    movq %rsi, %rbx
    movq %rdx, %r12
    movq %rsi, %rdi
.Lcall_begin:
    callq *%rax
.Lcall_end:
    xorl %eax, %eax
.Lreturn:
    .cfi_remember_state
    addq $8, %rsp
    .cfi_def_cfa_offset 24
    popq %r12
    .cfi_def_cfa_offset 16
    popq %rbx
    .cfi_def_cfa_offset 8
    retq
    .cfi_restore_state
.Llanding_pad:
    // The personality routine put the exception pointer in rax.
    movq %rbx, %rdi
    movq %rax, %rsi
.Lcatch_begin:
    callq *%r12
.Lcatch_end:
    movl $1, %eax
    jmp .Lreturn
    .cfi_endproc
.Lfunc_end:
    .size __vesk_try, .Lfunc_end - __vesk_try

    .section .gcc_except_table,"a",@progbits
    .p2align 2
.Llsda:
    .byte 0xff                                // landing pads relative to the function start
    .byte 0xff                                // no type table
    .byte 0x01                                // call-site fields in uleb128
    .uleb128 .Lcall_sites_end - .Lcall_sites
.Lcall_sites:
    .uleb128 .Lcall_begin - .Lfunc_begin      // the call: caught
    .uleb128 .Lcall_end - .Lcall_begin
    .uleb128 .Llanding_pad - .Lfunc_begin
    .uleb128 1
    .uleb128 .Lcatch_begin - .Lfunc_begin     // on_catch: not caught here
    .uleb128 .Lcatch_end - .Lcatch_begin
    .uleb128 0
    .uleb128 0
.Lcall_sites_end:
    .sleb128 1                                // a catch clause (for any type)
    .sleb128 0                                // the last action

    .hidden DW.ref.vesk_eh_personality
    .weak DW.ref.vesk_eh_personality
    .section .data.rel.local.DW.ref.vesk_eh_personality,"awG",@progbits,DW.ref.vesk_eh_personality,comdat
    .p2align 3
    .type DW.ref.vesk_eh_personality, @object
    .size DW.ref.vesk_eh_personality, 8
DW.ref.vesk_eh_personality:
    .quad vesk_eh_personality

    .section .note.GNU-stack,"",@progbits
