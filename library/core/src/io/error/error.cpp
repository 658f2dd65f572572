#include "core/src/io/error/error.h"

#include "core/src/fmt/format_args.h"
#include "core/src/fmt/num.h"
#include "core/src/str/validations.h"

namespace vesk::core::io {

namespace {

fmt::Result format_nothing(i32, fmt::Formatter&) { return Ok(); }
ErrorKind uncategorized(i32) { return ErrorKind::Uncategorized; }
bool never_interrupted(i32) { return false; }

} // namespace

constinit const OsFunctions DEFAULT_OS_FUNCTIONS{&format_nothing, &uncategorized, &never_interrupted};
constinit ::std::atomic<const OsFunctions*> OS_FUNCTIONS{&DEFAULT_OS_FUNCTIONS};

namespace detail {

namespace {

// FIXME: the escaping below is exact for ASCII and for the control,
// private-use, white-space and common format characters; combining marks
// beyond the main blocks and unassigned code points are not yet escaped.
// It moves onto the Debug of text once the Unicode property tables exist.
bool needs_unicode_escape(u32 c) {
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;
  if (c < 0xA0) return false;
  if ((c >= 0xE000 && c <= 0xF8FF) || (c >= 0xF0000 && c <= 0xFFFFD) || (c >= 0x100000 && c <= 0x10FFFD))
    return true;
  // White space.
  if (c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
      c == 0x205F || c == 0x3000)
    return true;
  // Combining marks of the main blocks.
  if ((c >= 0x300 && c <= 0x36F) || (c >= 0x1AB0 && c <= 0x1ABD) || (c >= 0x1DC0 && c <= 0x1DFF) ||
      (c >= 0x20D0 && c <= 0x20DC) || (c >= 0xFE20 && c <= 0xFE2F))
    return true;
  // Default-ignorable and format characters.
  if (c == 0xAD || c == 0x61C || (c >= 0x600 && c <= 0x605) || c == 0x6DD || c == 0x70F || c == 0x115F ||
      c == 0x1160 || c == 0x17B4 || c == 0x17B5 || (c >= 0x180B && c <= 0x180F) || (c >= 0x200B && c <= 0x200F) ||
      (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) || c == 0x3164 || (c >= 0xFE00 && c <= 0xFE0F) ||
      c == 0xFEFF || c == 0xFFA0 || (c >= 0xFFF0 && c <= 0xFFFB) || (c >= 0x1BCA0 && c <= 0x1BCA3) ||
      (c >= 0x1D173 && c <= 0x1D17A) || (c >= 0xE0000 && c <= 0xE0FFF))
    return true;
  return false;
}

// The escape of `c` inside a double-quoted string, or an empty text when it
// stands for itself. `buffer` holds the \u{...} form.
str::Str escape_of(u32 c, char (&buffer)[10]) {
  switch (c) {
  case 0:
    return "\\0";
  case '\t':
    return "\\t";
  case '\n':
    return "\\n";
  case '\r':
    return "\\r";
  case '\\':
    return "\\\\";
  case '"':
    return "\\\"";
  default:
    break;
  }
  if (!needs_unicode_escape(c)) return str::Str();
  constexpr char HEX[] = "0123456789abcdef";
  usize digits = 1;
  while (digits < 6 && (c >> (4 * digits)) != 0) ++digits;
  usize at = 0;
  buffer[at++] = '\\';
  buffer[at++] = 'u';
  buffer[at++] = '{';
  for (usize k = digits; k-- > 0;) buffer[at++] = HEX[(c >> (4 * k)) & 0xF];
  buffer[at++] = '}';
  return str::Str::from_utf8_unchecked(buffer, at);
}

} // namespace

fmt::Result write_debug_str(str::Str text, fmt::Formatter& f) {
  VESK_TRY(f.write_str("\""));
  const u8* run = text.begin();
  const u8* at = text.begin();
  while (at != text.end()) {
    const u8 byte = *at;
    // Printable ASCII other than the quote and the backslash joins the run
    // without decoding.
    if (byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\') {
      ++at;
      continue;
    }
    const u8* start = at;
    const u32 c = str::next_code_point(at);
    char buffer[10];
    const str::Str escape = escape_of(c, buffer);
    if (escape.is_empty()) continue;
    VESK_TRY(f.write_str(str::Str::from_utf8_unchecked(run, static_cast<usize>(start - run))));
    VESK_TRY(f.write_str(escape));
    run = at;
  }
  VESK_TRY(f.write_str(str::Str::from_utf8_unchecked(run, static_cast<usize>(at - run))));
  return f.write_str("\"");
}

} // namespace detail

namespace {

// The platform's text for an OS error number, as a format argument.
struct OsMessage {
  i32 code;
};

// FIXME: the Debug forms write the Debug builders' layout by hand (plain
// and pretty); they move onto debug_struct and debug_tuple once those
// exist. Until then a custom payload whose pretty Debug spans several lines
// is not indented.
class StructWriter {
public:
  StructWriter(fmt::Formatter& f, str::Str name) : f_(f), result_(f.write_str(name)) {}

  template <class WriteValue> StructWriter& field(str::Str name, WriteValue write_value) {
    if (result_.is_err()) return *this;
    result_ = write_field(name, write_value);
    has_fields_ = true;
    return *this;
  }
  fmt::Result finish() {
    if (result_.is_err() || !has_fields_) return result_;
    return f_.write_str(f_.alternate() ? str::Str("}") : str::Str(" }"));
  }

private:
  template <class WriteValue> fmt::Result write_field(str::Str name, WriteValue& write_value) {
    const bool pretty = f_.alternate();
    if (pretty) {
      if (!has_fields_) VESK_TRY(f_.write_str(" {\n"));
      VESK_TRY(f_.write_str("    "));
    } else {
      VESK_TRY(f_.write_str(has_fields_ ? str::Str(", ") : str::Str(" { ")));
    }
    VESK_TRY(f_.write_str(name));
    VESK_TRY(f_.write_str(": "));
    VESK_TRY(write_value());
    if (pretty) VESK_TRY(f_.write_str(",\n"));
    return Ok();
  }

  fmt::Formatter& f_;
  fmt::Result result_;
  bool has_fields_ = false;
};

fmt::Result debug_os(i32 code, fmt::Formatter& f) {
  return StructWriter(f, "Os")
      .field("code", [&] { return fmt::Debug<i32>::fmt(code, f); })
      .field("kind", [&] { return fmt::Debug<ErrorKind>::fmt(os_functions().decode_error_kind(code), f); })
      .field("message",
             [&]() -> fmt::Result {
               // The platform's text between quotes, not escaped.
               VESK_TRY(f.write_str("\""));
               VESK_TRY(os_functions().format_error(code, f));
               return f.write_str("\"");
             })
      .finish();
}

fmt::Result debug_kind(ErrorKind kind, fmt::Formatter& f) {
  VESK_TRY(f.write_str("Kind("));
  if (f.alternate()) {
    VESK_TRY(f.write_str("\n    "));
    VESK_TRY(fmt::Debug<ErrorKind>::fmt(kind, f));
    VESK_TRY(f.write_str(",\n"));
  } else {
    VESK_TRY(fmt::Debug<ErrorKind>::fmt(kind, f));
  }
  return f.write_str(")");
}

} // namespace

} // namespace vesk::core::io

namespace vesk::core::fmt {

template <> struct Display<io::OsMessage> {
  static Result fmt(io::OsMessage message, Formatter& f) { return io::os_functions().format_error(message.code, f); }
};

Result Display<io::Error>::fmt(const io::Error& error, Formatter& f) {
  if (const Option<i32> code = error.raw_os_error(); code.is_some())
    return f.write_fmt(format_args<"{} (os error {})">(io::OsMessage{*code}, *code));
  if (const Option<io::ErrorRef> payload = error.get_ref(); payload.is_some())
    return payload->vtable()->display(payload->data(), f);
  const u64 word = error.as_word();
  if ((word & io::Error::TAG_MASK) == io::Error::TAG_SIMPLE_MESSAGE)
    return f.pad(reinterpret_cast<const io::StaticErrorMessage*>(word)->message);
  return f.write_str(io::description(error.kind()));
}

Result Debug<io::Error>::fmt(const io::Error& error, Formatter& f) {
  if (const Option<i32> code = error.raw_os_error(); code.is_some()) return io::debug_os(*code, f);
  if (const Option<io::ErrorRef> payload = error.get_ref(); payload.is_some())
    return io::StructWriter(f, "Custom")
        .field("kind", [&] { return Debug<io::ErrorKind>::fmt(error.kind(), f); })
        .field("error", [&] { return payload->vtable()->debug(payload->data(), f); })
        .finish();
  const u64 word = error.as_word();
  if ((word & io::Error::TAG_MASK) == io::Error::TAG_SIMPLE_MESSAGE) {
    const io::StaticErrorMessage* message = reinterpret_cast<const io::StaticErrorMessage*>(word);
    return io::StructWriter(f, "Error")
        .field("kind", [&] { return Debug<io::ErrorKind>::fmt(message->kind, f); })
        .field("message", [&] { return io::detail::write_debug_str(message->message, f); })
        .finish();
  }
  return io::debug_kind(error.kind(), f);
}

} // namespace vesk::core::fmt
