// The unwinder's interface as a personality routine sees it: the frame
// context and its accessors, and the action bits of the call. The
// exception header and the reason codes come from the unwinder's base
// interface, shared with the raising side.
#pragma once

#include "core/src/primitive/int.h"
#include "std/src/sys/unwind/unwind_abi.h"

extern "C" {

// One frame as the unwinder sees it; opaque.
struct _Unwind_Context;

// The bits the unwinder passes to a personality routine (values below).
typedef int _Unwind_Action;

// The frame's language-specific data area, or null.
void* _Unwind_GetLanguageSpecificData(_Unwind_Context* context);
// The start of the code range that the frame's unwind entry covers.
vesk::usize _Unwind_GetRegionStart(_Unwind_Context* context);
// The frame's instruction pointer; *ip_before_insn becomes non-zero when it
// already points inside the instruction (a signal frame), zero when it is
// a return address.
vesk::usize _Unwind_GetIPInfo(_Unwind_Context* context, int* ip_before_insn);
vesk::usize _Unwind_GetTextRelBase(_Unwind_Context* context);
vesk::usize _Unwind_GetDataRelBase(_Unwind_Context* context);
// Set a general register, or the address at which the frame resumes once
// installed.
void _Unwind_SetGR(_Unwind_Context* context, int index, vesk::usize value);
void _Unwind_SetIP(_Unwind_Context* context, vesk::usize value);

} // extern "C"

inline constexpr _Unwind_Action _UA_SEARCH_PHASE = 1;
inline constexpr _Unwind_Action _UA_CLEANUP_PHASE = 2;
inline constexpr _Unwind_Action _UA_HANDLER_FRAME = 4;
inline constexpr _Unwind_Action _UA_FORCE_UNWIND = 8;
inline constexpr _Unwind_Action _UA_END_OF_STACK = 16;
