/*
 * Formats io::Error values for display and debugging, and supplies the initial table of OS
 * functions. Both formatters test an error's forms in the same order: OS code, custom payload,
 * static message, then bare kind. OS text comes through small wrapper types that call the table
 * during formatting, so no message string is built first.
 */
#include "core/src/io/error/error.h"

#include "core/src/fmt/builders.h"
#include "core/src/fmt/format_args.h"
#include "core/src/fmt/num.h"

namespace vesk::core::io {

namespace {

fmt::Result format_nothing(i32, fmt::Formatter&) { return Ok(); }
ErrorKind uncategorized(i32) noexcept { return ErrorKind::Uncategorized; }
bool never_interrupted(i32) noexcept { return false; }

// The platform's text for an OS error number, as a format argument.
struct OsMessage {
  i32 code;
};

// The platform's text for an OS error number between double quotes, not
// escaped: the message field of the OS code form's Debug.
struct QuotedOsMessage {
  i32 code;
};

} // namespace

// This table knows no messages: with it, code 2 displays as " (os error 2)" with nothing before
// the space, and Debug shows an empty quoted message.
constinit const OsFunctions DEFAULT_OS_FUNCTIONS{&format_nothing, &uncategorized, &never_interrupted, nullptr, 0};
// constinit guarantees the pointer is set before any dynamic initializer runs, so start-up code
// does not find it null.
constinit sync::atomic::Atomic<const OsFunctions*> OS_FUNCTIONS{&DEFAULT_OS_FUNCTIONS};

} // namespace vesk::core::io

namespace vesk::core::fmt {

template <> struct Display<io::OsMessage> {
  static Result fmt(io::OsMessage message, Formatter& f) { return io::os_functions().format_error(message.code, f); }
};
template <> struct Debug<io::QuotedOsMessage> {
  static Result fmt(io::QuotedOsMessage message, Formatter& f) {
    VESK_TRY(f.write_str("\""));
    VESK_TRY(io::os_functions().format_error(message.code, f));
    return f.write_str("\"");
  }
};

Result Display<io::Error>::fmt(const io::Error& error, Formatter& f) {
  if (const Option<i32> code = error.raw_os_error(); code.is_some())
    return f.write_fmt(format_args<"{} (os error {})">(io::OsMessage{*code}, *code));
  if (const Option<io::ErrorRef> payload = error.get_ref(); payload.is_some())
    return payload->vtable()->display(payload->data(), f);
  const u64 word = error.as_word();
  // The word is cast to a pointer with its tag bits still in place, which requires this tag to be
  // all zero bits.
  if ((word & io::Error::TAG_MASK) == io::Error::TAG_SIMPLE_MESSAGE)
    return f.pad(reinterpret_cast<const io::StaticErrorMessage*>(word)->message);
  return f.write_str(io::description(error.kind()));
}

Result Debug<io::Error>::fmt(const io::Error& error, Formatter& f) {
  if (const Option<i32> code = error.raw_os_error(); code.is_some()) {
    // The kind is worked out from the code at each formatting, so it depends on the table in use
    // at that moment.
    const io::ErrorKind kind = io::os_functions().decode_error_kind(*code);
    return f.debug_struct_field3_finish("Os", "code", *code, "kind", kind, "message", io::QuotedOsMessage{*code});
  }
  if (const Option<io::ErrorRef> payload = error.get_ref(); payload.is_some())
    return f.debug_struct_field2_finish("Custom", "kind", error.kind(), "error", *payload);
  const u64 word = error.as_word();
  if ((word & io::Error::TAG_MASK) == io::Error::TAG_SIMPLE_MESSAGE) {
    const io::StaticErrorMessage* message = reinterpret_cast<const io::StaticErrorMessage*>(word);
    return f.debug_struct_field2_finish("Error", "kind", message->kind, "message", message->message);
  }
  return f.debug_tuple_field1_finish("Kind", error.kind());
}

} // namespace vesk::core::fmt
