// The personality routine and its binding to the unwinder.

#include "std/src/sys/personality/personality.h"

#include "std/src/sys/personality/lsda.h"

namespace vesk::std::sys::personality {

namespace {

using Kind = LsdaAction::Kind;

// General registers 0 and 1 of the landing pad: %rax and %rdx.
inline constexpr int exception_register = 0;
inline constexpr int selector_register = 1;

_Unwind_Reason_Code install(UnwindFrame& frame, _Unwind_Exception* exception, usize landing_pad) {
  frame.set_gr(exception_register, reinterpret_cast<usize>(exception));
  frame.set_gr(selector_register, 0);
  frame.set_ip(landing_pad);
  return _URC_INSTALL_CONTEXT;
}

usize text_base_of(void* frame) { return static_cast<UnwindFrame*>(frame)->text_rel_base(); }
usize data_base_of(void* frame) { return static_cast<UnwindFrame*>(frame)->data_rel_base(); }

// The real frame: each operation is the unwinder's own.
class ContextFrame final : public UnwindFrame {
public:
  explicit ContextFrame(_Unwind_Context* context) : context_(context) {}

  const u8* language_specific_data() override {
    return static_cast<const u8*>(_Unwind_GetLanguageSpecificData(context_));
  }
  usize ip(bool& before_instruction) override {
    int before = 0;
    const usize value = _Unwind_GetIPInfo(context_, &before);
    before_instruction = before != 0;
    return value;
  }
  usize region_start() override { return _Unwind_GetRegionStart(context_); }
  usize text_rel_base() override { return _Unwind_GetTextRelBase(context_); }
  usize data_rel_base() override { return _Unwind_GetDataRelBase(context_); }
  void set_gr(int index, usize value) override { _Unwind_SetGR(context_, index, value); }
  void set_ip(usize value) override { _Unwind_SetIP(context_, value); }

private:
  _Unwind_Context* context_;
};

} // namespace

_Unwind_Reason_Code eh_personality(int version, _Unwind_Action actions, _Unwind_Exception* exception,
                                   UnwindFrame& frame) {
  if (version != 1) return _URC_FATAL_PHASE1_ERROR;

  const u8* lsda = frame.language_specific_data();
  bool before_instruction = false;
  const usize ip = frame.ip(before_instruction);
  // A return address points after the call; the call site is the byte
  // before it. The tables come from the compiler: the whole address space
  // is readable (the defaults of LsdaContext).
  const LsdaContext context{
      .ip = before_instruction ? ip : ip - 1,
      .region_start = frame.region_start(),
      .text_base = &text_base_of,
      .data_base = &data_base_of,
      .unwinder = &frame,
  };

  const auto found = find_eh_action(lsda, context);
  if (found.is_err()) return _URC_FATAL_PHASE1_ERROR;
  const LsdaAction action = *found;

  if ((actions & _UA_SEARCH_PHASE) != 0) {
    switch (action.kind) {
    case Kind::NoAction:
    case Kind::RunCleanup: return _URC_CONTINUE_UNWIND;
    case Kind::CatchHandler:
    case Kind::ExceptionSpec: return _URC_HANDLER_FOUND;
    case Kind::NoUnwindSite: return _URC_FATAL_PHASE1_ERROR;
    }
    return _URC_FATAL_PHASE1_ERROR;
  }

  switch (action.kind) {
  case Kind::NoAction: return _URC_CONTINUE_UNWIND;
  case Kind::RunCleanup:
  case Kind::CatchHandler: return install(frame, exception, action.landing_pad);
  case Kind::ExceptionSpec:
    // A forced unwind (thread cancellation, say) is not stopped by a region
    // that must not be unwound through: it passes on.
    if ((actions & _UA_FORCE_UNWIND) != 0) return _URC_CONTINUE_UNWIND;
    return install(frame, exception, action.landing_pad);
  case Kind::NoUnwindSite: return _URC_FATAL_PHASE2_ERROR;
  }
  return _URC_FATAL_PHASE2_ERROR;
}

} // namespace vesk::std::sys::personality

namespace __veskc {

extern "C" _Unwind_Reason_Code vesk_eh_personality(int version, _Unwind_Action actions, vesk::u64 exception_class,
                                                   _Unwind_Exception* exception, _Unwind_Context* context) {
  (void)exception_class;
  // Nothing of the frame is asked before the version is known to be ours.
  if (version != 1) return _URC_FATAL_PHASE1_ERROR;
  vesk::std::sys::personality::ContextFrame frame(context);
  return vesk::std::sys::personality::eh_personality(version, actions, exception, frame);
}

} // namespace __veskc

// Every C++ frame of the library names the C++ runtime's personality
// routine. This hidden alias makes those frames run under the routine
// above; being hidden, it never replaces the C++ runtime's own routine in a
// program that has one.
extern "C" [[gnu::alias("vesk_eh_personality"), gnu::visibility("hidden")]] _Unwind_Reason_Code
__gxx_personality_v0(int version, _Unwind_Action actions, vesk::u64 exception_class, _Unwind_Exception* exception,
                     _Unwind_Context* context);
