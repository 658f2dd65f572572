// The platform unwinder's interface (the base level of the Itanium
// exception-handling ABI, exported by libgcc_s), declared here so the
// library depends on the unwinder's symbols and not on any header of it.
#pragma once

#include "core/src/primitive/int.h"

extern "C" {

enum _Unwind_Reason_Code : int {
  _URC_NO_REASON = 0,
  _URC_FOREIGN_EXCEPTION_CAUGHT = 1,
  _URC_FATAL_PHASE2_ERROR = 2,
  _URC_FATAL_PHASE1_ERROR = 3,
  _URC_NORMAL_STOP = 4,
  _URC_END_OF_STACK = 5,
  _URC_HANDLER_FOUND = 6,
  _URC_INSTALL_CONTEXT = 7,
  _URC_CONTINUE_UNWIND = 8,
};

struct _Unwind_Exception;
using _Unwind_Exception_Cleanup_Fn = void (*)(_Unwind_Reason_Code reason, _Unwind_Exception* exception);

// The standard header every exception object starts with; 16-byte aligned.
struct alignas(16) _Unwind_Exception {
  vesk::u64 exception_class;
  _Unwind_Exception_Cleanup_Fn exception_cleanup;
  vesk::u64 private_1;
  vesk::u64 private_2;
};

_Unwind_Reason_Code _Unwind_RaiseException(_Unwind_Exception* exception);
[[noreturn]] void _Unwind_Resume(_Unwind_Exception* exception);
void _Unwind_DeleteException(_Unwind_Exception* exception);
}
