#include "std/src/panicking/exception.h"

#include "core/src/fmt/format_args.h"
#include "core/src/fmt/num.h"
#include "std/src/panic/catch_unwind.h"
#include "std/src/panicking/panicking.h"
#include "std/src/process/exit.h"
#include "std/src/sys/stdio/raw_stderr.h"
#include "std/src/sys/unwind/unwind_abi.h"

namespace vesk::std::panicking::detail {

const u8 CANARY = 0;

namespace {

const ForeignTypeRecord PANIC_TYPE{nullptr, "panic in a function that cannot unwind"};

void free_exception(Exception* exception) {
  u8* block = reinterpret_cast<u8*>(exception) - offsetof(ExceptionBlock, exception);
  __veskc::__vesk_dealloc(block, sizeof(ExceptionBlock), alignof(ExceptionBlock));
}

} // namespace

const ForeignPrimaryRecord FOREIGN_PRIMARY{&PANIC_TYPE, {}};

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

void failed_to_initiate_panic(u32 code) {
  sys::stdio::abort_with_message(
      format_args<"fatal runtime error: failed to initiate panic, error {}, aborting\n">(code));
}

} // namespace vesk::std::panicking::detail

namespace __veskc {

using vesk::std::panicking::RawPayload;
using vesk::std::panicking::detail::Exception;
using vesk::std::panicking::detail::raise_exception;

// The payload's box is a temporary of its own statement: it ends before
// the raise, so no destructor is pending across it.
vesk::u32 __vesk_start_panic(vesk::alloc::panicking::PanicPayload& payload) {
  const RawPayload cause = RawPayload::from(payload.take_box());
  return raise_exception(cause);
}

void vesk_panic(vesk::alloc::panicking::PanicPayload& payload) {
  const RawPayload cause = RawPayload::from(payload.take_box());
  vesk::std::panicking::detail::failed_to_initiate_panic(raise_exception(cause));
}

RawPayload __vesk_panic_cleanup(void* pointer) {
  auto* exception = static_cast<Exception*>(pointer);
  if (exception->header.exception_class != vesk::std::panicking::EXCEPTION_CLASS) {
    _Unwind_DeleteException(&exception->header);
    __vesk_foreign_exception();
  }
  if (exception->canary != &vesk::std::panicking::detail::CANARY) __vesk_foreign_exception();
  const RawPayload cause = exception->cause;
  vesk::std::panicking::detail::free_exception(exception);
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

void __vesk_abort() { vesk::std::process::abort(); }

} // namespace __veskc
