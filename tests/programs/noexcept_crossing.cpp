// A panic that would cross a noexcept function whose frame is run by the
// library's personality routine: the routine finds no call site there, the
// search phase fails and the raise reports error 3.
//
// The program's own frames name __gxx_personality_v0; defining it here as a
// call to the library's routine makes this program's frames behave as the
// library's do (whose own __gxx_personality_v0 is a hidden alias of it).

#include "core/src/panicking/panicking.h"
#include "std/src/panic/catch_unwind.h"
#include "std/src/sys/personality/personality.h"

extern "C" _Unwind_Reason_Code __gxx_personality_v0(int version, _Unwind_Action actions, vesk::u64 exception_class,
                                                    _Unwind_Exception* exception, _Unwind_Context* context) {
  return __veskc::vesk_eh_personality(version, actions, exception_class, exception, context);
}

namespace {

constexpr vesk::Location HERE{"cases.vsk", 9, 1};

struct Guard {
  ~Guard() {}
};

[[gnu::noinline]] void raise() { vesk::core::panicking::panic("crossing", HERE); }

// noexcept, with a destructor so that it has an exception table at all.
[[gnu::noinline]] void must_not_unwind() noexcept {
  Guard guard;
  raise();
}

} // namespace

int main() {
  (void)vesk::std::panic::catch_unwind([] { must_not_unwind(); });
  return 0;
}
