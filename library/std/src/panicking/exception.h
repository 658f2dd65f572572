// The exception object that carries a panic up the stack, and the entry
// points that raise it and turn it back into the payload.
//
// The object is 64 bytes at alignment 16: the unwinder's standard header
// (class "QAB\0VESK", the cleanup function, two private words), the canary
// (the address of this copy's CANARY byte) and the cause (the payload box).
// It lives while the unwinder carries it and ends in exactly one of: a catch
// point (`__vesk_panic_cleanup`), destruction by foreign code
// (`exception_cleanup`, then abort), or process abort.
#pragma once

#include "alloc/src/boxed/any_box.h"
#include "alloc/src/panicking/payload.h"
#include "core/src/primitive/int.h"

namespace vesk::std::panicking {

// The two words of an owned payload, as they cross the C-linkage entries.
struct RawPayload {
  void* data;
  const alloc::boxed::AnyVTable* vtable;

  static RawPayload from(alloc::boxed::AnyBox box) {
    const auto* vtable = box.vtable();
    return RawPayload{box.into_raw_value(), vtable};
  }
  alloc::boxed::AnyBox into_box() const { return alloc::boxed::AnyBox::from_raw(data, vtable); }
};

// "QAB\0VESK" in memory order, read as one little-endian word.
inline constexpr u64 EXCEPTION_CLASS = 0x4B53455600424151;

} // namespace vesk::std::panicking

namespace __veskc {
// Raises the payload's box as an exception. Returns only when the unwinder
// refuses, with its reason code (5: no frame catches; 3: the search failed).
extern "C" [[gnu::visibility("default")]] vesk::u32 __vesk_start_panic(vesk::alloc::panicking::PanicPayload& payload);
// At a catch point: checks and consumes the exception and returns its
// payload; a foreign exception, or one of another copy of this runtime,
// aborts instead.
extern "C" [[gnu::visibility("default")]] vesk::std::panicking::RawPayload __vesk_panic_cleanup(void* exception);
extern "C" [[noreturn, gnu::visibility("default")]] void __vesk_drop_panic();
extern "C" [[noreturn, gnu::visibility("default")]] void __vesk_foreign_exception();
extern "C" [[noreturn, gnu::visibility("default")]] void __vesk_abort();
} // namespace __veskc
