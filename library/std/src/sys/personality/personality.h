// The personality routine: what the unwinder calls for every frame of the
// language, in both of its phases, to learn whether the frame catches, has
// cleanups to run, or must not be unwound through.
//
// `vesk_eh_personality` is the routine the unwind information names. Its
// decision is `eh_personality`, which reaches the unwinder only through
// `UnwindFrame`, so it can be driven without a real unwind. The routine
// does not look at the exception: foreign exceptions are handled exactly
// like the language's own, and told apart later, at the catch point.
//
// The library's own frames, compiled as C++, name the C++ runtime's
// routine; a hidden alias of that name makes them run under this one.
#pragma once

#include "core/src/primitive/int.h"
#include "std/src/sys/personality/unwind.h"

namespace vesk::std::sys::personality {

// The unwinder's operations on the frame being examined.
class [[gnu::visibility("default")]] UnwindFrame {
public:
  // The frame's LSDA, or null.
  virtual const u8* language_specific_data() = 0;
  // The frame's instruction pointer; `before_instruction` tells whether it
  // already points inside the call (a signal frame) rather than after it.
  virtual usize ip(bool& before_instruction) = 0;
  virtual usize region_start() = 0;
  virtual usize text_rel_base() = 0;
  virtual usize data_rel_base() = 0;
  virtual void set_gr(int index, usize value) = 0;
  virtual void set_ip(usize value) = 0;

protected:
  UnwindFrame() = default;
  UnwindFrame(const UnwindFrame&) = default;
  UnwindFrame& operator=(const UnwindFrame&) = default;
  ~UnwindFrame() = default;
};

// The routine's decision for one frame:
//   - a version other than 1: _URC_FATAL_PHASE1_ERROR, the frame untouched;
//   - a malformed LSDA: _URC_FATAL_PHASE1_ERROR in either phase;
//   - search phase (_UA_SEARCH_PHASE set): _URC_HANDLER_FOUND for a catching
//     or exception-specification pad, _URC_CONTINUE_UNWIND for none or a
//     cleanup, _URC_FATAL_PHASE1_ERROR at a site that may not unwind;
//   - cleanup phase: _URC_CONTINUE_UNWIND for none, and for an
//     exception-specification pad when the unwind is forced;
//     _URC_FATAL_PHASE2_ERROR at a site that may not unwind; otherwise the
//     pad is installed (register 0 = the exception, register 1 = 0, the ip
//     = the pad) and the result is _URC_INSTALL_CONTEXT.
[[gnu::visibility("default")]] _Unwind_Reason_Code eh_personality(int version, _Unwind_Action actions,
                                                                  _Unwind_Exception* exception, UnwindFrame& frame);

} // namespace vesk::std::sys::personality

namespace __veskc {

// The personality routine named by the unwind information of every frame
// of the language. The exception class is not consulted.
extern "C" [[gnu::visibility("default")]] _Unwind_Reason_Code vesk_eh_personality(int version, _Unwind_Action actions,
                                                                                  vesk::u64 exception_class,
                                                                                  _Unwind_Exception* exception,
                                                                                  _Unwind_Context* context);

} // namespace __veskc
