#include "std/src/panicking/exception.h"

#include "core/src/fmt/format_args.h"
#include "core/src/fmt/num.h"
#include "std/src/panic/catch_unwind.h"
#include "std/src/panicking/panicking.h"
#include "std/src/sys/stdio/raw_stderr.h"
#include "std/src/sys/unwind/unwind_abi.h"

#include <stddef.h>
#include <stdlib.h>

namespace vesk::std::panicking {

namespace {

// Its address tells this copy of the runtime from another one loaded into
// the same process: same class, other canary.
const u8 CANARY = 0;

struct Exception {
  _Unwind_Exception header;
  const u8* canary;
  RawPayload cause;
};
static_assert(offsetof(Exception, header) == 0, "the header's address is the object's");
static_assert(offsetof(Exception, canary) == 32);
static_assert(sizeof(Exception) == 64 && alignof(Exception) == 16);

void free_exception(Exception* exception) {
  __veskc::__vesk_dealloc(reinterpret_cast<u8*>(exception), sizeof(Exception), alignof(Exception));
}


// Our exception destroyed by foreign code that caught it without rethrowing.
void exception_cleanup(_Unwind_Reason_Code, _Unwind_Exception* header) {
  auto* exception = reinterpret_cast<Exception*>(header);
  const RawPayload cause = exception->cause;
  // The payload's destructor is program code: a panic out of it must not
  // unwind into the unwinder that called us.
  auto drop = [&] { cause.vtable->drop_in_place(cause.data); };
  panic::abort_on_unwind(drop);
  if (cause.vtable->size != 0)
    __veskc::__vesk_dealloc(static_cast<u8*>(cause.data), cause.vtable->size, cause.vtable->align);
  free_exception(exception);
  __veskc::__vesk_drop_panic();
}

} // namespace

} // namespace vesk::std::panicking

namespace __veskc {

using vesk::std::panicking::Exception;
using vesk::std::panicking::RawPayload;

namespace {
// The body of __vesk_start_panic, inline into vesk_panic too, so that a
// panic's raise costs the unwinder one library frame less to walk.
[[gnu::always_inline]] inline vesk::u32 start_panic(vesk::alloc::panicking::PanicPayload& payload) {
  vesk::alloc::boxed::AnyBox cause = payload.take_box();
  vesk::u8* block = __vesk_alloc(sizeof(Exception), alignof(Exception));
  if (block == nullptr) [[unlikely]] {
    { vesk::alloc::boxed::AnyBox dropped = static_cast<vesk::alloc::boxed::AnyBox&&>(cause); }
    __vesk_alloc_error_handler(sizeof(Exception), alignof(Exception));
  }
  auto* exception = reinterpret_cast<Exception*>(block);
  exception->header.exception_class = vesk::std::panicking::EXCEPTION_CLASS;
  exception->header.exception_cleanup = &vesk::std::panicking::exception_cleanup;
  exception->header.private_1 = 0;
  exception->header.private_2 = 0;
  exception->canary = &vesk::std::panicking::CANARY;
  exception->cause = RawPayload::from(static_cast<vesk::alloc::boxed::AnyBox&&>(cause));
  return static_cast<vesk::u32>(_Unwind_RaiseException(&exception->header));
}
} // namespace

vesk::u32 __vesk_start_panic(vesk::alloc::panicking::PanicPayload& payload) { return start_panic(payload); }

void vesk_panic(vesk::alloc::panicking::PanicPayload& payload) {
  const vesk::u32 code = start_panic(payload);
  vesk::std::sys::stdio::abort_with_message(
      vesk::format_args<"fatal runtime error: failed to initiate panic, error {}, aborting\n">(code));
}

RawPayload __vesk_panic_cleanup(void* pointer) {
  auto* exception = static_cast<Exception*>(pointer);
  if (exception->header.exception_class != vesk::std::panicking::EXCEPTION_CLASS) {
    _Unwind_DeleteException(&exception->header);
    __vesk_foreign_exception();
  }
  if (exception->canary != &vesk::std::panicking::CANARY) __vesk_foreign_exception();
  const RawPayload cause = exception->cause;
  vesk::std::panicking::free_exception(exception);
  return cause;
}

void __vesk_drop_panic() {
  vesk::std::sys::stdio::abort_with_message(
      vesk::format_args<"fatal runtime error: Vesk panics must be rethrown, aborting\n">());
}

void __vesk_foreign_exception() {
  vesk::std::sys::stdio::abort_with_message(
      vesk::format_args<"fatal runtime error: Vesk cannot catch foreign exceptions, aborting\n">());
}

// FIXME: process::abort does not exist yet; until the runtime entry step it
// is glibc's abort() directly, which is what process::abort calls.
void __vesk_abort() { ::abort(); }

} // namespace __veskc
