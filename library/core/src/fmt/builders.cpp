/*
 * Writes structs, tuples, lists, sets and maps as Debug text straight into the caller's sink,
 * piece by piece, with no buffer in between. A Formatter entry point starts a builder, the adding
 * calls format one child at a time, and a finish call closes the text and hands back the stored
 * result. In the compact layout a child is formatted by the parent's Formatter itself; in the
 * alternate layout it goes through a child Formatter over a PadAdapter, which indents lines and
 * tracks line starts in a flag it borrows. Nested values repeat this, so adapters stack and their
 * indentation adds up. The shortcuts near the end run the same builders in one call.
 */
#include "core/src/fmt/builders.h"

#include "core/src/fmt/num.h"
#include "core/src/panicking/assert_failed.h"
#include "core/src/panicking/panicking.h"

namespace vesk::core::fmt {

namespace detail {

namespace {
// LO has the lowest bit of each byte set and HI the highest; NEWLINES repeats the byte 0x0A, so
// XOR with it turns a newline byte, and no other, into zero.
constexpr u64 LO = 0x0101010101010101;
constexpr u64 HI = 0x8080808080808080;
constexpr u64 NEWLINES = 0x0A0A0A0A0A0A0A0A;

// Nonzero when some byte of `word` is zero (the classic carry trick: a
// byte borrows out of its high bit only if it was zero, or was above 0x80,
// which `& ~word` rules out).
constexpr bool contains_zero_byte(u64 word) { return ((word - LO) & ~word & HI) != 0; }

// Copying through memcpy reads eight bytes as a word without breaking the aliasing rules.
u64 load(const u8* at) {
  u64 word;
  __builtin_memcpy(&word, at, sizeof word);
  return word;
}
} // namespace

// Scans bytes up to alignment, then words, then the remaining bytes. With data 3 bytes past a
// boundary and length 40, the head loop covers 0 to 4, the word loop moves from 5 to 21 to 37, and
// the last loop checks 37 to 39.
usize find_newline(const u8* data, usize length) {
  usize at = 0;
  if (length > 15) {
    // Bytes up to the first 8-byte boundary one at a time, then two aligned
    // words per step while both lie inside the text; the step that finds a
    // newline leaves the exact position to the byte loop below.
    const usize misalignment = reinterpret_cast<usize>(data) & 7;
    const usize head = misalignment == 0 ? 0 : 8 - misalignment;
    // No bound check against `length` is needed here: head is at most 7 and length is at least 16.
    for (; at < head; ++at)
      if (data[at] == '\n') return at;
    while (at + 16 <= length) {
      const u64 first = load(data + at) ^ NEWLINES;
      const u64 second = load(data + at + 8) ^ NEWLINES;
      if (contains_zero_byte(first) || contains_zero_byte(second)) break;
      at += 16;
    }
  }
  // Runs for short texts, for the tail of under 16 bytes, and for the 16-byte step in which the
  // word loop stopped.
  for (; at < length; ++at)
    if (data[at] == '\n') return at;
  return length;
}

} // namespace detail

// With the flag set, "a\nb" reaches the inner sink as four spaces, "a\n", four spaces, "b", and
// the flag ends up false. Empty text writes nothing and leaves the flag alone, so indentation
// waits until there is something to put on the line.
Result PadAdapter::write_str(str::Str text) {
  const u8* at = text.data();
  usize left = text.len();
  while (left > 0) {
    if (*on_newline_) VESK_TRY(inner_->write_str("    "));
    const usize newline = detail::find_newline(at, left);
    const bool ends_line = newline < left;
    // The newline stays with the line it ends. Cutting right after it keeps both parts valid
    // UTF-8, since 0x0A never occurs inside a multi-byte sequence.
    const usize piece = ends_line ? newline + 1 : left;
    *on_newline_ = ends_line;
    VESK_TRY(inner_->write_str(str::Str::from_utf8_unchecked(at, piece)));
    at += piece;
    left -= piece;
  }
  return Ok();
}

// A newline that arrives while the flag is set is still indented first, so an empty line comes out
// as four spaces and the newline, just as in write_str.
Result PadAdapter::write_char(character::Char c) {
  if (*on_newline_) VESK_TRY(inner_->write_str("    "));
  *on_newline_ = c == U'\n';
  return inner_->write_char(c);
}

namespace {

// One pretty-printed child: `prefix`, the value and `suffix`, all through a
// PadAdapter over the parent's sink that shares `on_newline`, formatted
// with a copy of the parent's options.
Result write_padded(Formatter& parent, bool& on_newline, str::Str prefix, const DebugRef* value, str::Str suffix) {
  // The parent's sink may itself be a PadAdapter. A line written two levels down then passes both
  // and gets eight spaces.
  PadAdapter pad(parent.sink(), on_newline);
  // The copied options carry the alternate flag along, so nested values use the pretty layout too.
  Formatter child(pad, parent.options());
  if (!prefix.is_empty()) VESK_TRY(child.write_str(prefix));
  // A null value means there is no child to format; the ".." lines use this and pass their text as
  // the prefix.
  if (value != nullptr) VESK_TRY(value->fmt(value->value, child));
  if (!suffix.is_empty()) return child.write_str(suffix);
  return Ok();
}

// For a child that has its lines to itself. The flag can be a local because the callers end their
// text with a newline, so nothing about the line position has to outlive the call.
Result write_padded_fresh(Formatter& parent, str::Str prefix, const DebugRef* value, str::Str suffix) {
  bool on_newline = true;
  return write_padded(parent, on_newline, prefix, value, suffix);
}

} // namespace

// ---- DebugStruct ----

DebugStruct::DebugStruct(Formatter& f, str::Str name) : fmt_(&f), result_(f.write_str(name)) {}

// In the pretty layout, struct P with a = 1 gives "P", then " {\n", then "    a: 1,\n", and finish
// adds "}". The compact layout gives "P { a: 1 }".
DebugStruct& DebugStruct::field(str::Str name, DebugRef value) {
  if (result_.is_err()) return *this;
  // The lambda gives VESK_TRY something to return from: an early error ends the lambda and lands
  // in result_, while the method itself still returns the builder for chaining.
  result_ = [&]() -> Result {
    if (fmt_->alternate()) {
      if (!has_fields_) VESK_TRY(fmt_->write_str(" {\n"));
      // Name, colon, value and comma share one adapter, so the indentation goes before the name
      // and the rest continues that line; further lines of a nested value are indented as well.
      bool on_newline = true;
      PadAdapter pad(fmt_->sink(), on_newline);
      Formatter child(pad, fmt_->options());
      VESK_TRY(child.write_str(name));
      VESK_TRY(child.write_str(": "));
      VESK_TRY(value.fmt(value.value, child));
      return child.write_str(",\n");
    }
    VESK_TRY(fmt_->write_str(has_fields_ ? str::Str(", ") : str::Str(" { ")));
    VESK_TRY(fmt_->write_str(name));
    VESK_TRY(fmt_->write_str(": "));
    return value.fmt(value.value, *fmt_);
  }();
  // Set even when the write failed, which has no effect, because the later calls look at result_
  // first.
  has_fields_ = true;
  return *this;
}

Result DebugStruct::finish() {
  // The opening brace is written by the first field, so without fields there is nothing to close
  // and the output is the bare name.
  if (has_fields_ && result_.is_ok()) result_ = fmt_->write_str(fmt_->alternate() ? str::Str("}") : str::Str(" }"));
  return result_;
}

Result DebugStruct::finish_non_exhaustive() {
  if (result_.is_err()) return result_;
  result_ = [&]() -> Result {
    if (!has_fields_) return fmt_->write_str(" { .. }");
    if (!fmt_->alternate()) return fmt_->write_str(", .. }");
    // The last field already ended its line with ",\n", so the ".." starts on a fresh, indented
    // line.
    VESK_TRY(write_padded_fresh(*fmt_, "..\n", nullptr, ""));
    return fmt_->write_str("}");
  }();
  return result_;
}

// ---- DebugTuple ----

DebugTuple::DebugTuple(Formatter& f, str::Str name)
    : fmt_(&f), result_(f.write_str(name)), empty_name_(name.is_empty()) {}

// Like DebugStruct::field without names. Fields are counted rather than flagged because finish
// must tell exactly one field from several.
DebugTuple& DebugTuple::field(DebugRef value) {
  if (result_.is_err()) return *this;
  result_ = [&]() -> Result {
    if (fmt_->alternate()) {
      if (fields_ == 0) VESK_TRY(fmt_->write_str("(\n"));
      return write_padded_fresh(*fmt_, "", &value, ",\n");
    }
    VESK_TRY(fmt_->write_str(fields_ == 0 ? str::Str("(") : str::Str(", ")));
    return value.fmt(value.value, *fmt_);
  }();
  ++fields_;
  return *this;
}

Result DebugTuple::finish() {
  // Without fields no parenthesis was opened, so a unit-like tuple prints as its name alone.
  if (fields_ == 0 || result_.is_err()) return result_;
  result_ = [&]() -> Result {
    // A one-element unnamed tuple reads "(x,)", so that it differs from a
    // parenthesised value.
    if (fields_ == 1 && empty_name_ && !fmt_->alternate()) VESK_TRY(fmt_->write_str(","));
    return fmt_->write_str(")");
  }();
  return result_;
}

Result DebugTuple::finish_non_exhaustive() {
  if (result_.is_err()) return result_;
  result_ = [&]() -> Result {
    if (fields_ == 0) return fmt_->write_str("(..)");
    if (!fmt_->alternate()) return fmt_->write_str(", ..)");
    VESK_TRY(write_padded_fresh(*fmt_, "..\n", nullptr, ""));
    return fmt_->write_str(")");
  }();
  return result_;
}

// ---- lists and sets ----

namespace detail {

// The opening bracket is already out when the first entry arrives, so the pretty layout adds just
// the line break. Entries 1 and 2 give "[", "\n", "    1,\n", "    2,\n", and finish adds "]".
void DebugInner::entry(DebugRef value) {
  if (result.is_err()) return;
  result = [&]() -> Result {
    if (fmt->alternate()) {
      if (!has_fields) VESK_TRY(fmt->write_str("\n"));
      return write_padded_fresh(*fmt, "", &value, ",\n");
    }
    if (has_fields) VESK_TRY(fmt->write_str(", "));
    return value.fmt(value.value, *fmt);
  }();
  has_fields = true;
}

Result DebugInner::finish(str::Str close) {
  // The bracket was opened unconditionally, so it is closed even without entries: an empty list is
  // "[]" in both layouts.
  if (result.is_ok()) result = fmt->write_str(close);
  return result;
}

Result DebugInner::finish_non_exhaustive(str::Str with_entries, str::Str without, str::Str close) {
  if (result.is_err()) return result;
  result = [&]() -> Result {
    // Comes before the layout test, so an empty collection prints "[..]" on one line even when
    // pretty. With one entry 1, the compact form is "[1, ..]".
    if (!has_fields) return fmt->write_str(without);
    if (!fmt->alternate()) return fmt->write_str(with_entries);
    VESK_TRY(write_padded_fresh(*fmt, "..\n", nullptr, ""));
    return fmt->write_str(close);
  }();
  return result;
}

} // namespace detail

// ---- DebugMap ----

DebugMap::DebugMap(Formatter& f) : fmt_(&f), result_(f.write_str("{")) {}

// Writes the first half of an entry and leaves has_key_ set until value completes it. The result
// is tested before the protocol, so a map whose sink has failed ignores misuse instead of
// panicking.
DebugMap& DebugMap::key(DebugRef k, const panic::Location& at) {
  if (result_.is_err()) return *this;
  if (has_key_) [[unlikely]]
    panicking::panic("attempted to begin a new map entry without completing "
                     "the previous one",
                     at);
  result_ = [&]() -> Result {
    if (fmt_->alternate()) {
      if (!has_fields_) VESK_TRY(fmt_->write_str("\n"));
      // A key starts a line, so the flag is raised before its adapter is made. The flag lives in
      // the builder, not in a local, because value makes a second adapter that must know where the
      // key stopped.
      on_newline_ = true;
      return write_padded(*fmt_, on_newline_, "", &k, ": ");
    }
    if (has_fields_) VESK_TRY(fmt_->write_str(", "));
    VESK_TRY(k.fmt(k.value, *fmt_));
    return fmt_->write_str(": ");
  }();
  has_key_ = true;
  return *this;
}

// Completes the pending entry. In the pretty layout key "a" leaves "    a: " with the flag false,
// so the value 1 adds "1,\n" without indentation and leaves the flag true.
DebugMap& DebugMap::value(DebugRef v, const panic::Location& at) {
  if (result_.is_err()) return *this;
  if (!has_key_) [[unlikely]]
    panicking::panic("attempted to format a map value before its key", at);
  result_ = [&]() -> Result {
    // The key's adapter left the shared flag off the new line, so the value
    // continues the key's line.
    if (fmt_->alternate()) return write_padded(*fmt_, on_newline_, "", &v, ",\n");
    return v.fmt(v.value, *fmt_);
  }();
  has_key_ = false;
  // Set here and not in key, so the separator before the next key depends on a completed entry.
  has_fields_ = true;
  return *this;
}

// The location is dereferenced only on the panic path. The check runs before the brace is written,
// so a partial entry is never closed as if it were complete.
Result DebugMap::finish(const panic::Location* at) {
  if (result_.is_err()) return result_;
  if (has_key_) [[unlikely]]
    panicking::panic("attempted to finish a map with a partial entry", *at);
  result_ = fmt_->write_str("}");
  return result_;
}

Result DebugMap::finish_non_exhaustive(const panic::Location* at) {
  if (result_.is_err()) return result_;
  if (has_key_) [[unlikely]]
    panicking::panic("attempted to finish a map with a partial entry", *at);
  result_ = [&]() -> Result {
    if (!has_fields_) return fmt_->write_str("..}");
    if (!fmt_->alternate()) return fmt_->write_str(", ..}");
    VESK_TRY(write_padded_fresh(*fmt_, "..\n", nullptr, ""));
    return fmt_->write_str("}");
  }();
  return result_;
}

// ---- the Formatter's entry points and shortcuts ----

DebugStruct Formatter::debug_struct(str::Str name) { return DebugStruct(*this, name); }
DebugTuple Formatter::debug_tuple(str::Str name) { return DebugTuple(*this, name); }
// The bracket is written while the builder is being made, and that write's result becomes the
// builder's starting result; if it fails, the entries are skipped and finish reports the failure.
DebugList Formatter::debug_list() { return DebugList(detail::DebugInner{this, write_str("["), false}); }
DebugSet Formatter::debug_set() { return DebugSet(detail::DebugInner{this, write_str("{"), false}); }
DebugMap Formatter::debug_map() { return DebugMap(*this); }

// The fixed-count shortcuts chain on a temporary builder, so a failure in an early field turns the
// remaining calls into no-ops and comes back from finish.
Result Formatter::debug_struct_field1_finish(str::Str name, str::Str name1, DebugRef value1) {
  return debug_struct(name).field(name1, value1).finish();
}
Result Formatter::debug_struct_field2_finish(str::Str name, str::Str name1, DebugRef value1, str::Str name2,
                                             DebugRef value2) {
  return debug_struct(name).field(name1, value1).field(name2, value2).finish();
}
Result Formatter::debug_struct_field3_finish(str::Str name, str::Str name1, DebugRef value1, str::Str name2,
                                             DebugRef value2, str::Str name3, DebugRef value3) {
  return debug_struct(name).field(name1, value1).field(name2, value2).field(name3, value3).finish();
}
Result Formatter::debug_struct_field4_finish(str::Str name, str::Str name1, DebugRef value1, str::Str name2,
                                             DebugRef value2, str::Str name3, DebugRef value3, str::Str name4,
                                             DebugRef value4) {
  return debug_struct(name)
      .field(name1, value1)
      .field(name2, value2)
      .field(name3, value3)
      .field(name4, value4)
      .finish();
}
Result Formatter::debug_struct_field5_finish(str::Str name, str::Str name1, DebugRef value1, str::Str name2,
                                             DebugRef value2, str::Str name3, DebugRef value3, str::Str name4,
                                             DebugRef value4, str::Str name5, DebugRef value5) {
  return debug_struct(name)
      .field(name1, value1)
      .field(name2, value2)
      .field(name3, value3)
      .field(name4, value4)
      .field(name5, value5)
      .finish();
}

Result Formatter::debug_struct_fields_finish(str::Str name, slice::Slice<str::Str> names, slice::Slice<DebugRef> values,
                                             panic::Location at) {
  // Checked before the builder exists, so a mismatch panics with nothing written. The loop below
  // relies on it, since it indexes both slices by the length of names.
  if (names.len() != values.len()) [[unlikely]] {
    // The lengths need named variables because DebugRef keeps the address of what it is given.
    const usize left = names.len(), right = values.len();
    panicking::assert_failed_inner(panicking::AssertKind::Eq, DebugRef(left), DebugRef(right), nullptr, at);
  }
  DebugStruct builder = debug_struct(name);
  // The loop does not stop on a failure; the remaining field calls return at once and finish
  // reports the stored error.
  for (usize i = 0; i < names.len(); ++i) builder.field(names.data()[i], values.data()[i]);
  return builder.finish();
}

Result Formatter::debug_tuple_field1_finish(str::Str name, DebugRef value1) {
  return debug_tuple(name).field(value1).finish();
}
Result Formatter::debug_tuple_field2_finish(str::Str name, DebugRef value1, DebugRef value2) {
  return debug_tuple(name).field(value1).field(value2).finish();
}
Result Formatter::debug_tuple_field3_finish(str::Str name, DebugRef value1, DebugRef value2, DebugRef value3) {
  return debug_tuple(name).field(value1).field(value2).field(value3).finish();
}
Result Formatter::debug_tuple_field4_finish(str::Str name, DebugRef value1, DebugRef value2, DebugRef value3,
                                            DebugRef value4) {
  return debug_tuple(name).field(value1).field(value2).field(value3).field(value4).finish();
}
Result Formatter::debug_tuple_field5_finish(str::Str name, DebugRef value1, DebugRef value2, DebugRef value3,
                                            DebugRef value4, DebugRef value5) {
  return debug_tuple(name).field(value1).field(value2).field(value3).field(value4).field(value5).finish();
}
// An empty slice adds no fields, so just the name is written.
Result Formatter::debug_tuple_fields_finish(str::Str name, slice::Slice<DebugRef> values) {
  DebugTuple builder = debug_tuple(name);
  for (const DebugRef& value : values) builder.field(value);
  return builder.finish();
}

// ---- wide pointers ----

namespace {
// Gives the address a type of its own, so that its Debug prints a pointer and not the plain number
// a usize would give.
struct Address {
  usize value;
};
} // namespace
// Must stand before wide_pointer_fmt_inner, whose field call uses this specialization.
template <> struct Debug<Address> {
  static Result fmt(const Address& address, Formatter& f) { return f.pointer_fmt_inner(address.value); }
};

Result wide_pointer_fmt_inner(usize address, DebugRef metadata, Formatter& f) {
  // The Address temporary lives until the end of the full expression, and field formats it at
  // once, so the borrowed reference stays valid.
  return f.debug_struct("Pointer").field("addr", Address{address}).field("metadata", metadata).finish();
}

} // namespace vesk::core::fmt
