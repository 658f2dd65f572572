// The exception object that carries a panic up the stack, and the entry
// points that raise it and turn it back into the payload.
//
// The object is 64 bytes at alignment 16: the unwinder's standard header
// (class "QAB\0VESK", the cleanup function, two private words), the canary
// (the address of this copy's CANARY byte) and the cause (the payload box).
// It lives while the unwinder carries it and ends in exactly one of: a catch
// point (`__vesk_panic_cleanup`), destruction by foreign code
// (`exception_cleanup`, then abort), or process abort.
//
// The object is not alone in its block: an 80-byte prefix comes first. The
// C++ runtime's terminate path (a panic that reaches a noexcept frame of a
// C++ program) looks at the class of the exception it was given, sees the
// lowest bit set, takes our object for a dependent C++ exception and reads
// a pointer from the word 80 bytes before it, then the type record of the
// "primary exception" that pointer leads to. The prefix makes that read
// land on a record of ours, whose type is named "panic in a function that
// cannot unwind", so the program reports that name and aborts instead of
// following a heap word. That name is what the C++ runtime's own handler
// prints; the handler the library installs in front of it
// (`sys/cxxabi/terminate.h`) reports the panic itself and never reads it,
// so the prefix matters when a program has replaced that handler.
#pragma once

#include "alloc/src/boxed/any_box.h"
#include "alloc/src/panicking/payload.h"
#include "core/src/primitive/int.h"
#include "std/src/sys/cxxabi/terminate.h"
#include "std/src/sys/unwind/unwind_abi.h"

#include <cstddef>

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

namespace detail {

struct Exception {
  _Unwind_Exception header;
  const u8* canary;
  RawPayload cause;
};
static_assert(offsetof(Exception, header) == 0, "the header's address is the object's");
static_assert(offsetof(Exception, canary) == 32);
static_assert(sizeof(Exception) == 64 && alignof(Exception) == 16);

// What the C++ runtime reads where it expects a type record: a dispatch
// table word it does not use on that path, then the name.
struct ForeignTypeRecord {
  const void* vtable;
  const char* name;
};
// Shaped as the C++ runtime's header of a primary exception, which ends
// where the thrown object begins: its first word is the type record.
struct ForeignPrimaryRecord {
  const ForeignTypeRecord* exception_type;
  u8 unused[104];
};
static_assert(sizeof(ForeignPrimaryRecord) == 112);
// Shaped as the part of a dependent C++ exception that comes before its
// unwinder header: its first word points just past a primary record.
struct alignas(16) ForeignPrefix {
  const void* primary_exception;
  u8 unused[72];
};
static_assert(sizeof(ForeignPrefix) == 80);

// The allocation: the prefix, then the object.
struct ExceptionBlock {
  ForeignPrefix prefix;
  Exception exception;
};
static_assert(offsetof(ExceptionBlock, exception) == 80 && alignof(ExceptionBlock) == 16);

extern const ForeignPrimaryRecord FOREIGN_PRIMARY;
inline const void* foreign_primary_exception() {
  return reinterpret_cast<const u8*>(&FOREIGN_PRIMARY) + sizeof(ForeignPrimaryRecord);
}

// Its address tells this copy of the runtime from another one loaded into
// the same process: same class, other canary.
extern const u8 CANARY;

// The object's cleanup function: our exception destroyed by foreign code.
void exception_cleanup(_Unwind_Reason_Code reason, _Unwind_Exception* header);

// The unwinder refused to start: "failed to initiate panic, error N".
[[noreturn, gnu::cold]] void failed_to_initiate_panic(u32 code);

// Boxes `cause` into a new exception object and raises it; returns the
// unwinder's reason code when it refuses. Inlined into each raising entry,
// so that the unwinder has one library frame less to walk. Nothing with a
// destructor is alive across the raise: a landing pad here would stop the
// cleanup phase in this frame for nothing.
[[gnu::always_inline]] inline u32 raise_exception(RawPayload cause) {
  // Where the panic meets a C++ program's noexcept frame, the C++ runtime's
  // terminate handler decides what is reported.
  sys::cxxabi::ensure_terminate_handler();
  u8* memory = __veskc::__vesk_alloc(sizeof(ExceptionBlock), alignof(ExceptionBlock));
  if (memory == nullptr) [[unlikely]] {
    { alloc::boxed::AnyBox dropped = cause.into_box(); }
    // The request reported is the exception object's; the prefix is this
    // library's own business.
    __veskc::__vesk_alloc_error_handler(sizeof(Exception), alignof(Exception));
  }
  auto* block = reinterpret_cast<ExceptionBlock*>(memory);
  block->prefix.primary_exception = foreign_primary_exception();
  Exception* exception = &block->exception;
  exception->header.exception_class = EXCEPTION_CLASS;
  exception->header.exception_cleanup = &exception_cleanup;
  exception->header.private_1 = 0;
  exception->header.private_2 = 0;
  exception->canary = &CANARY;
  exception->cause = cause;
  return static_cast<u32>(_Unwind_RaiseException(&exception->header));
}

} // namespace detail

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
