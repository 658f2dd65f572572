// The catch point: __vesk_try(call, data, on_catch, catch_data) calls
// call(data) in a frame whose unwind information catches every exception
// at that call. It returns two words, in %rax and %rdx: when the call
// returns, whatever the call left in %rax (its value, when it returns one
// in that register) and 0; when an exception unwinds to it, the landing
// pad calls on_catch(catch_data, exception) and the result is 0 and 1.
//
// Leaving %rax as the call left it is what lets a caller's call function
// end in a tail call to the code it runs: that code then returns straight
// here, and the unwinder has no frame between the two to walk.
//
// The frame names the library's personality routine and carries its own
// exception table: one call-site record for the call with a catch-all
// action, and one for the on_catch call with no landing pad, so that an
// exception raised by on_catch goes on unwinding past this frame.
//
// struct { u64 value; u64 caught; } __vesk_try(void (*call)(void*), void* data,
//                                             void (*on_catch)(void*, void*), void* catch_data);

    .text
    .globl __vesk_try
    .type __vesk_try, @function
    .p2align 4
__vesk_try:
.Lfunc_begin:
    .cfi_startproc
    .cfi_personality 0x9b, DW.ref.vesk_eh_personality
    .cfi_lsda 0x1b, .Llsda
    subq $24, %rsp
    .cfi_def_cfa_offset 32
    // Two stack slots keep catch_data and on_catch for the landing pad;
    // with the return address they leave the stack aligned to 16 for the
    // calls. No callee-saved register is used, so none is saved or restored.
    movq %rcx, (%rsp)
    movq %rdx, 8(%rsp)
    movq %rdi, %rax
    movq %rsi, %rdi
.Lcall_begin:
    callq *%rax
.Lcall_end:
    xorl %edx, %edx
.Lreturn:
    addq $24, %rsp
    .cfi_remember_state
    .cfi_def_cfa_offset 8
    retq
    .cfi_restore_state
.Llanding_pad:
    // The personality routine put the exception pointer in rax; the
    // unwinder restored the stack pointer to this frame's.
    movq (%rsp), %rdi
    movq %rax, %rsi
.Lcatch_begin:
    callq *8(%rsp)
.Lcatch_end:
    xorl %eax, %eax
    movl $1, %edx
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
