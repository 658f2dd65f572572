// io::Error: the one error value of every operation that touches the
// operating system, and of the reading and writing machinery.
//
// An Error is one 64-bit word whose two low bits are a tag:
//
//   tag 0  static message  the address of a StaticErrorMessage (8-aligned)
//   tag 1  custom          the address of a heap Custom record, plus 1
//   tag 2  OS code         the OS error number in the upper 32 bits
//   tag 3  simple kind     the ErrorKind in the upper 32 bits
//
// No error is the word 0, so io::Result<void>, the outcome of an operation
// that yields nothing, is that one word too, with 0 for success.
//
// Ownership: an Error is move-only. Only the custom form owns anything (its
// Custom record and the payload in it, freed together when the Error is
// destroyed); the other forms are plain values. This layer has no heap: the
// custom form is built by the heap layer (alloc/src/io/error.h,
// `alloc::io::new_error`), which stores in the record the functions that
// free it, and this layer only calls them. A moved-from Error may only be
// destroyed or assigned to.
//
// The OS code form is decoded on demand (message text, kind, the
// "interrupted" test) through OS_FUNCTIONS, a table of functions that the
// OS layer provides: this layer cannot ask the operating system itself.
// Building an OS code error through `from_raw_os_error` installs the table
// it is given first; the OS layer's constructors (std/src/io/error.h) pass
// theirs, so the table is in force before any such error can be queried.
// The kind is never stored, so an error built before the table was
// installed still decodes correctly afterwards.
//
// Caveat: a type with a destructor is returned through memory under the
// platform's C++ calling convention, so an Error (or an io::Result<void>)
// returned from a call that is not inlined is one word in the caller's
// frame, not in a register.
//
// Nothing here allocates.
#pragma once

#include "core/src/any/type_id.h"
#include "core/src/error/error.h"
#include "core/src/error/request.h"
#include "core/src/fmt/dyn_display.h"
#include "core/src/fmt/formatter.h"
#include "core/src/io/error/error_kind.h"
#include "core/src/option/option.h"
#include "core/src/panic/location.h"
#include "core/src/panicking/panicking.h"
#include "core/src/primitive/int.h"
#include "core/src/result/result.h"
#include "core/src/str/str.h"
#include "core/src/sync/atomic.h"

#include <concepts>
#include <type_traits>
#include <utility>

namespace vesk::core::io {

// The general error interface lives in core/src/error/error.h; an io
// error's custom payload is reached through it.
using error::error_vtable_of;
using error::ErrorPayload;
using error::ErrorRef;
using error::ErrorVTable;

// The heap record of a custom error: five words, 8-aligned. The heap layer
// fills it; `drop_error` destroys and frees a payload (nothing for a null
// one); `drop_custom` calls `drop_error` on the payload and frees the
// record.
struct Custom {
  void* error_data;
  const ErrorVTable* error_vtable;
  void (*drop_error)(void* data, const ErrorVTable* vtable);
  void (*drop_custom)(Custom* custom);
  ErrorKind kind;
};
static_assert(sizeof(Custom) == 40 && alignof(Custom) == 8);

// The owning handle of a Custom record: destroying it frees the record and
// its payload, through the record's own function.
class CustomOwner {
public:
  // Takes over a record built by the heap layer.
  static CustomOwner from_raw(Custom* custom) { return CustomOwner(custom); }
  CustomOwner(CustomOwner&& other) noexcept : custom_(::std::exchange(other.custom_, nullptr)) {}
  CustomOwner& operator=(CustomOwner&& other) noexcept {
    if (this != &other) {
      reset();
      custom_ = ::std::exchange(other.custom_, nullptr);
    }
    return *this;
  }
  CustomOwner(const CustomOwner&) = delete;
  CustomOwner& operator=(const CustomOwner&) = delete;
  ~CustomOwner() { reset(); }

  Custom* get() const { return custom_; }
  // Gives up ownership.
  Custom* into_raw() { return ::std::exchange(custom_, nullptr); }

private:
  explicit CustomOwner(Custom* custom) : custom_(custom) {}
  void reset() {
    if (custom_ != nullptr) {
      Custom* record = ::std::exchange(custom_, nullptr);
      record->drop_custom(record);
    }
  }

  Custom* custom_;
};

// The payload of a custom error once it is taken out of the error: owned,
// freed exactly once (by the function the heap layer stored with it).
class ErrorBox {
public:
  ErrorBox(void* data, const ErrorVTable* vtable, void (*drop)(void* data, const ErrorVTable* vtable))
      : data_(data), vtable_(vtable), drop_(drop) {}
  ErrorBox(ErrorBox&& other) noexcept
      : data_(::std::exchange(other.data_, nullptr)), vtable_(other.vtable_), drop_(other.drop_) {}
  ErrorBox& operator=(ErrorBox&& other) noexcept {
    if (this != &other) {
      reset();
      data_ = ::std::exchange(other.data_, nullptr);
      vtable_ = other.vtable_;
      drop_ = other.drop_;
    }
    return *this;
  }
  ErrorBox(const ErrorBox&) = delete;
  ErrorBox& operator=(const ErrorBox&) = delete;
  ~ErrorBox() { reset(); }

  ErrorRef as_ref() const { return ErrorRef(data_, vtable_); }
  template <class T> bool is() const { return as_ref().is<T>(); }
  template <class T> const T* downcast_ref() const { return as_ref().downcast_ref<T>(); }
  template <class T> T* downcast_mut() { return is<T>() ? static_cast<T*>(data_) : nullptr; }
  // The payload moved out when it is a T (the box is then empty and its
  // storage freed), else none and the box keeps it.
  template <class T> Option<T> downcast() {
    if (!is<T>()) return None;
    Option<T> out(::std::move(*static_cast<T*>(data_)));
    reset();
    return out;
  }

private:
  void reset() {
    if (data_ != nullptr) drop_(::std::exchange(data_, nullptr), vtable_);
  }

  void* data_;
  const ErrorVTable* vtable_;
  void (*drop_)(void* data, const ErrorVTable* vtable);
};

// A static message: text and kind, never freed. Instances are constants
// with static storage (below, or `const_error`).
struct alignas(8) StaticErrorMessage {
  str::Str message;
  ErrorKind kind;
};

// The static messages of the I/O, file and process operations.
inline constexpr StaticErrorMessage WRITE_ALL_EOF{"failed to write whole buffer", ErrorKind::WriteZero};
inline constexpr StaticErrorMessage READ_EXACT_EOF{"failed to fill whole buffer", ErrorKind::UnexpectedEof};
inline constexpr StaticErrorMessage INVALID_UTF8{"stream did not contain valid UTF-8", ErrorKind::InvalidData};
inline constexpr StaticErrorMessage WRITE_BUFFERED_DATA{"failed to write the buffered data", ErrorKind::WriteZero};
inline constexpr StaticErrorMessage NUL_IN_FILE_NAME{"file name contained an unexpected NUL byte",
                                                     ErrorKind::InvalidInput};
inline constexpr StaticErrorMessage NUL_IN_DATA{"data provided contains a nul byte", ErrorKind::InvalidInput};
inline constexpr StaticErrorMessage NUL_IN_PROVIDED_DATA{"nul byte found in provided data", ErrorKind::InvalidInput};
inline constexpr StaticErrorMessage CREATION_TIME_NOT_ON_FILESYSTEM{"creation time is not available for the filesystem",
                                                                    ErrorKind::Unsupported};
inline constexpr StaticErrorMessage CREATION_TIME_NOT_ON_PLATFORM{
    "creation time is not available on this platform currently", ErrorKind::Unsupported};
inline constexpr StaticErrorMessage NOT_A_REGULAR_FILE{
    "the source path is neither a regular file nor a symlink to a regular file", ErrorKind::InvalidInput};
inline constexpr StaticErrorMessage NO_PIDFD{"no pidfd was created.", ErrorKind::Uncategorized};

// How the OS code form is decoded: the platform's message text for a
// number (written to the formatter; the formatter's failure is reported),
// the number's kind, and whether it means a system call was interrupted by
// a signal. Only the message may panic (a platform failure); the other two
// never do.
//
// After the three functions, the kinds of the numbers 1 to `kind_count` as
// data (`kinds[code - 1]`, the same answers `decode_error_kind` gives), so
// that `Error::kind` decodes the common numbers inline instead of calling
// through the table; numbers outside that range go to the function. A
// table without such data has a count of 0.
struct OsFunctions {
  fmt::Result (*format_error)(i32 code, fmt::Formatter& f);
  ErrorKind (*decode_error_kind)(i32 code) noexcept;
  bool (*is_interrupted)(i32 code) noexcept;
  const ErrorKind* kinds;
  u32 kind_count;
};

// The table in force until the OS layer installs its own: writes nothing,
// every number is Uncategorized and none is an interruption.
[[gnu::visibility("default")]] extern const OsFunctions DEFAULT_OS_FUNCTIONS;
// The table in force. It leaves DEFAULT_OS_FUNCTIONS once and never changes
// again: every writer stores the same table, so relaxed loads and stores
// suffice.
[[gnu::visibility("default")]] extern sync::atomic::Atomic<const OsFunctions*> OS_FUNCTIONS;

inline void set_functions(const OsFunctions* table) { OS_FUNCTIONS.store(table, sync::atomic::Ordering::Relaxed); }
inline const OsFunctions& os_functions() { return *OS_FUNCTIONS.load(sync::atomic::Ordering::Relaxed); }

class Error {
public:
  static constexpr u64 TAG_MASK = 0b11;
  static constexpr u64 TAG_SIMPLE_MESSAGE = 0b00;
  static constexpr u64 TAG_CUSTOM = 0b01;
  static constexpr u64 TAG_OS = 0b10;
  static constexpr u64 TAG_SIMPLE = 0b11;

  // The simple-kind form.
  Error(ErrorKind kind) : repr_(static_cast<u64>(kind) << 32 | TAG_SIMPLE) {}
  // The static-message form; `message` must have static storage.
  static Error from_static_message(const StaticErrorMessage& message) { return Error(reinterpret_cast<u64>(&message)); }
  static Error from_static_message(const StaticErrorMessage&& message) = delete;
  // The OS code form, after making `table` the table in force when it is
  // not already.
  static Error from_raw_os_error(i32 code, const OsFunctions* table) {
    if (OS_FUNCTIONS.load(sync::atomic::Ordering::Relaxed) != table) [[unlikely]]
      set_functions(table);
    return from_os_code(code);
  }
  // The OS code form alone: decoded by whatever table is in force when it
  // is asked.
  static Error from_os_code(i32 code) { return Error(static_cast<u64>(static_cast<u32>(code)) << 32 | TAG_OS); }
  // The custom form: takes over the record.
  static Error from_custom(CustomOwner owner) { return Error(reinterpret_cast<u64>(owner.into_raw()) | TAG_CUSTOM); }

  Error(Error&& other) noexcept : repr_(::std::exchange(other.repr_, 0)) {}
  Error& operator=(Error&& other) noexcept {
    if (this != &other) {
      drop();
      repr_ = ::std::exchange(other.repr_, 0);
    }
    return *this;
  }
  Error(const Error&) = delete;
  Error& operator=(const Error&) = delete;
  ~Error() { drop(); }

  ErrorKind kind() const {
    switch (repr_ & TAG_MASK) {
    case TAG_SIMPLE_MESSAGE: return static_message()->kind;
    case TAG_CUSTOM: return custom()->kind;
    case TAG_OS: {
      const OsFunctions& table = os_functions();
      // Unsigned, so 0 and the negative numbers fall outside as well.
      const u32 index = static_cast<u32>(os_code()) - 1;
      if (index < table.kind_count) [[likely]]
        return table.kinds[index];
      return table.decode_error_kind(os_code());
    }
    default: return static_cast<ErrorKind>(repr_ >> 32);
    }
  }
  // The OS error number of the OS code form; none for the other forms.
  Option<i32> raw_os_error() const {
    if ((repr_ & TAG_MASK) == TAG_OS) return os_code();
    return None;
  }
  // Whether the error means a system call was interrupted by a signal: the
  // table's test for an OS code, the kind Interrupted for the other forms.
  bool is_interrupted() const {
    if ((repr_ & TAG_MASK) == TAG_OS) return os_functions().is_interrupted(os_code());
    return kind() == ErrorKind::Interrupted;
  }

  // The payload of the custom form; none for the other forms.
  Option<ErrorRef> get_ref() const {
    if ((repr_ & TAG_MASK) != TAG_CUSTOM) return None;
    return ErrorRef(custom()->error_data, custom()->error_vtable);
  }
  // The payload of the custom form, mutable.
  template <class T> T* downcast_mut() {
    if ((repr_ & TAG_MASK) != TAG_CUSTOM || !get_ref()->is<T>()) return nullptr;
    return static_cast<T*>(custom()->error_data);
  }
  // The payload of the custom form taken out (its record is freed, the
  // payload now belongs to the box); none for the other forms. Consumes
  // the error.
  Option<ErrorBox> into_inner() && {
    if ((repr_ & TAG_MASK) != TAG_CUSTOM) return None;
    Custom* record = custom();
    ErrorBox payload(::std::exchange(record->error_data, nullptr), record->error_vtable, record->drop_error);
    repr_ = 0;
    // The record's payload is null now: freeing the record leaves it alone.
    record->drop_custom(record);
    return payload;
  }
  // The payload's source and cause for the custom form; none otherwise.
  Option<ErrorRef> source() const {
    if ((repr_ & TAG_MASK) != TAG_CUSTOM) return None;
    return get_ref()->source();
  }
  Option<ErrorRef> cause() const {
    if ((repr_ & TAG_MASK) != TAG_CUSTOM) return None;
    return get_ref()->cause();
  }

  // The representation word.
  u64 as_word() const { return repr_; }

private:
  friend class result::Result<void, Error>;
  explicit Error(u64 repr) : repr_(repr) {}

  const StaticErrorMessage* static_message() const { return reinterpret_cast<const StaticErrorMessage*>(repr_); }
  Custom* custom() const { return reinterpret_cast<Custom*>(repr_ - TAG_CUSTOM); }
  constexpr i32 os_code() const { return static_cast<i32>(static_cast<u32>(repr_ >> 32)); }
  void drop() {
    if ((repr_ & TAG_MASK) == TAG_CUSTOM) {
      Custom* record = custom();
      repr_ = 0;
      record->drop_custom(record);
    }
  }

  u64 repr_;
};
static_assert(sizeof(Error) == 8);
static_assert(alignof(Error) == 8);

namespace detail {
template <usize N> struct MessageText {
  char text[N];
  consteval MessageText(const char (&literal)[N]) {
    for (usize i = 0; i < N; ++i) text[i] = literal[i];
  }
};
template <ErrorKind Kind, MessageText Text> struct ConstError {
  static_assert(str::detail::literal_is_utf8(Text.text, sizeof(Text.text) - 1), "the message is not UTF-8");
  static constexpr StaticErrorMessage message{str::Str::from_utf8_unchecked(Text.text, sizeof(Text.text) - 1), Kind};
};
} // namespace detail

// A static-message error from a literal: `const_error<ErrorKind::InvalidInput,
// "bad flag">()`. The record is a constant, one per (kind, text) pair.
template <ErrorKind Kind, detail::MessageText Text> Error const_error() {
  return Error::from_static_message(detail::ConstError<Kind, Text>::message);
}

template <class T> using Result = result::Result<T, Error>;

} // namespace vesk::core::io

namespace vesk::core::str {
class Utf8Error;
} // namespace vesk::core::str

namespace vesk::core::result {

// io::Result<void>: the error word itself, 0 for success. It answers the
// same calls as every Result, so VESK_TRY and Ok()/Err() work unchanged.
template <> class [[nodiscard]] Result<void, io::Error> {
public:
  using value_type = void;
  using error_type = io::Error;

  Result(OkValue<void>) : error_(u64{0}) {}
  template <class F>
  requires ::std::is_constructible_v<io::Error, F&&> Result(ErrValue<F>&& err) : error_(::std::move(err.error)) {}
  template <class F>
  requires(!::std::is_constructible_v<io::Error, F&&> && ConvertibleError<io::Error, F>) Result(ErrValue<F>&& err)
      : error_(ErrorFrom<io::Error, F>::convert(::std::move(err.error))) {}

  [[nodiscard]] bool is_ok() const { return error_.repr_ == 0; }
  [[nodiscard]] bool is_err() const { return error_.repr_ != 0; }
  template <class P> [[nodiscard]] bool is_err_and(P&& predicate) const { return is_err() && predicate(error_); }

  // Checked, as in every Result: value() panics on an error with the
  // unwrap message, error() on success with the unwrap_err one.
  detail::Unit value(panic::Location at = panic::Location::caller()) const {
    if (is_err()) [[unlikely]]
      core::result::unwrap_failed("called `Result::unwrap()` on an `Err` value", &error_,
                                  &fmt::erased_fmt<fmt::Debug, io::Error>, at);
    return {};
  }
  [[nodiscard]] io::Error& error(panic::Location at = panic::Location::caller()) & {
    if (is_ok()) [[unlikely]]
      error_failed(at);
    return error_;
  }
  [[nodiscard]] const io::Error& error(panic::Location at = panic::Location::caller()) const& {
    if (is_ok()) [[unlikely]]
      error_failed(at);
    return error_;
  }
  io::Error unwrap_err(panic::Location at = panic::Location::caller()) {
    if (is_ok()) [[unlikely]]
      error_failed(at);
    return release_error();
  }
  void release_value() {}
  io::Error release_error() { return ::std::move(error_); }

  template <class F> [[nodiscard]] auto map_err(F&& f) && {
    using G = ::std::invoke_result_t<F, io::Error&&>;
    if (is_err()) return Result<void, G>(ErrValue<G>{f(::std::move(error_))});
    return Result<void, G>(OkValue<void>{});
  }
  template <class F> [[nodiscard]] auto and_then(F&& f) && {
    using R = ::std::invoke_result_t<F>;
    if (is_err()) return R(ErrValue<io::Error>{::std::move(error_)});
    return f();
  }
  template <class F> [[nodiscard]] auto or_else(F&& f) && {
    using R = ::std::invoke_result_t<F, io::Error&&>;
    if (is_err()) return f(::std::move(error_));
    return R(OkValue<void>{});
  }
  [[nodiscard]] option::Option<io::Error> err() && {
    if (is_err()) return option::Option<io::Error>(::std::move(error_));
    return option::None;
  }

  // Panics "called `Result::unwrap()` on an `Err` value: " and the error's
  // Debug form when this is an error.
  void unwrap(panic::Location at = panic::Location::caller()) {
    if (is_err()) [[unlikely]]
      core::result::unwrap_failed("called `Result::unwrap()` on an `Err` value", &error_,
                                  &fmt::erased_fmt<fmt::Debug, io::Error>, at);
  }
  // Panics with "{message}: " and the error's Debug form.
  void expect(str::Str message, panic::Location at = panic::Location::caller()) {
    if (is_err()) [[unlikely]]
      core::result::unwrap_failed(message, &error_, &fmt::erased_fmt<fmt::Debug, io::Error>, at);
  }

  // The one word: 0 for success, else the error's word.
  u64 as_word() const { return error_.repr_; }

private:
  [[noreturn, gnu::cold]] static void error_failed(panic::Location at) {
    core::result::unwrap_failed("called `Result::unwrap_err()` on an `Ok` value", nullptr, &debug_unit, at);
  }

  io::Error error_;
};
static_assert(sizeof(Result<void, io::Error>) == 8);

// Text that is not UTF-8 is data an I/O operation cannot use: VESK_TRY of a
// UTF-8 check inside a function returning io::Result yields the static
// "stream did not contain valid UTF-8" (InvalidData), as reading does.
template <> struct ErrorFrom<io::Error, str::Utf8Error> {
  static io::Error convert(const str::Utf8Error&) { return io::Error::from_static_message(io::INVALID_UTF8); }
};

} // namespace vesk::core::result

namespace vesk::core::fmt {

// Display: a static message through `pad` (width, precision and fill
// apply); a simple kind's description as is; a custom payload's Display
// with the same formatter; an OS code as "{message} (os error {code})".
template <> struct Display<io::Error> {
  [[gnu::visibility("default")]] static Result fmt(const io::Error& error, Formatter& f);
};
// Debug: `Os { code: 2, kind: NotFound, message: "..." }`,
// `Kind(NotFound)`, `Error { kind: .., message: ".." }`,
// `Custom { kind: .., error: <the payload's Debug> }`.
template <> struct Debug<io::Error> {
  [[gnu::visibility("default")]] static Result fmt(const io::Error& error, Formatter& f);
};
template <> struct Display<io::ErrorRef> {
  static Result fmt(io::ErrorRef error, Formatter& f) { return error.vtable()->display(error.data(), f); }
};
template <> struct Debug<io::ErrorRef> {
  static Result fmt(io::ErrorRef error, Formatter& f) { return error.vtable()->debug(error.data(), f); }
};
template <> struct Display<io::ErrorBox> {
  static Result fmt(const io::ErrorBox& error, Formatter& f) { return Display<io::ErrorRef>::fmt(error.as_ref(), f); }
};
template <> struct Debug<io::ErrorBox> {
  static Result fmt(const io::ErrorBox& error, Formatter& f) { return Debug<io::ErrorRef>::fmt(error.as_ref(), f); }
};

} // namespace vesk::core::fmt
