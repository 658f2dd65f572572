// Formatter: a placeholder's options and the sink, handed to a formatting
// function for one call.
//
// Formatting functions read the options (fill, alignment, width, precision,
// flags) and write through the padding operations so that every type pads
// alike: `pad` for text, `pad_integral` for numbers. A function may change
// the options while it runs and must restore them. The Formatter borrows its
// sink; it allocates nothing.
#pragma once

#include "core/src/fmt/options.h"
#include "core/src/fmt/write.h"
#include "core/src/panic/location.h"

namespace vesk::core::fmt {

namespace numfmt {
struct Formatted;
} // namespace numfmt

// The Debug builders and the erased value reference of the shortcuts; their
// definitions and contracts are in fmt/builders.h.
class DebugStruct;
class DebugTuple;
class DebugList;
class DebugSet;
class DebugMap;
struct DebugRef;

class [[gnu::visibility("default")]] Formatter final : public Write {
public:
  Formatter(Write & sink, FormattingOptions options) : buf_(&sink), options_(options) {}
  Formatter(const Formatter&) = delete;
  Formatter& operator=(const Formatter&) = delete;

  // Straight to the sink: no padding applies.
  Result write_str(str::Str text) override { return buf_->write_str(text); }
  Result write_char(character::Char c) override { return buf_->write_char(c); }
  // A nested format into the same sink; the current options do not apply.
  Result write_fmt(Arguments args) override { return write(*buf_, args); }

  // Writes `text` under width, precision (a cut after that many
  // characters), fill and alignment (left by default).
  Result pad(str::Str text);
  // Writes a number's digits under sign, the radix prefix (only with the
  // alternate flag), sign-aware zero padding, width, fill and alignment
  // (right by default). The common case, no sign to add, no prefix and no
  // width, is one write to the sink without a call into the library.
  Result pad_integral(bool is_nonnegative, str::Str prefix, str::Str digits) {
    if ((options_.flags & (flags::SIGN_PLUS | flags::ALTERNATE | flags::WIDTH)) == 0 && is_nonnegative) [[likely]]
      return buf_->write_str(digits);
    return pad_integral_padded(is_nonnegative, prefix, digits);
  }
  // The part-list counterparts for float and exponential text.
  Result pad_formatted_parts(const numfmt::Formatted& formatted);
  Result write_formatted_parts(const numfmt::Formatted& formatted);

  // Writes `address` as "0x" and lower-case hexadecimal; the alternate form
  // zero-pads to 16 digits. The options are restored whatever happens.
  Result pointer_fmt_inner(usize address);

  // The fill character once per position.
  Result write_fill(usize count, character::Char fill);

  // The Debug builders (fmt/builders.h): each writes its opening text at
  // once. `debug_list` writes "[", `debug_set` and `debug_map` "{".
  DebugStruct debug_struct(str::Str name);
  DebugTuple debug_tuple(str::Str name);
  DebugList debug_list();
  DebugSet debug_set();
  DebugMap debug_map();
  // The shortcuts of generated Debug code: the builder, the fields in order,
  // then `finish`. `debug_struct_fields_finish` panics with the equality
  // assertion failure (at `at`) when the two slices differ in length.
  Result debug_struct_field1_finish(str::Str name, str::Str name1, DebugRef value1);
  Result debug_struct_field2_finish(str::Str name, str::Str name1, DebugRef value1, str::Str name2, DebugRef value2);
  Result debug_struct_field3_finish(str::Str name, str::Str name1, DebugRef value1, str::Str name2, DebugRef value2,
                                    str::Str name3, DebugRef value3);
  Result debug_struct_field4_finish(str::Str name, str::Str name1, DebugRef value1, str::Str name2, DebugRef value2,
                                    str::Str name3, DebugRef value3, str::Str name4, DebugRef value4);
  Result debug_struct_field5_finish(str::Str name, str::Str name1, DebugRef value1, str::Str name2, DebugRef value2,
                                    str::Str name3, DebugRef value3, str::Str name4, DebugRef value4, str::Str name5,
                                    DebugRef value5);
  Result debug_struct_fields_finish(str::Str name, slice::Slice<str::Str> names, slice::Slice<DebugRef> values,
                                    panic::Location at = panic::Location::caller());
  Result debug_tuple_field1_finish(str::Str name, DebugRef value1);
  Result debug_tuple_field2_finish(str::Str name, DebugRef value1, DebugRef value2);
  Result debug_tuple_field3_finish(str::Str name, DebugRef value1, DebugRef value2, DebugRef value3);
  Result debug_tuple_field4_finish(str::Str name, DebugRef value1, DebugRef value2, DebugRef value3, DebugRef value4);
  Result debug_tuple_field5_finish(str::Str name, DebugRef value1, DebugRef value2, DebugRef value3, DebugRef value4,
                                   DebugRef value5);
  Result debug_tuple_fields_finish(str::Str name, slice::Slice<DebugRef> values);

  character::Char fill() const { return options_.get_fill(); }
  Option<Alignment> align() const { return options_.get_align(); }
  Option<u16> width() const { return options_.get_width(); }
  Option<u16> precision() const { return options_.get_precision(); }
  bool sign_plus() const { return options_.get_sign_plus(); }
  bool sign_minus() const { return options_.get_sign_minus(); }
  bool alternate() const { return options_.get_alternate(); }
  bool sign_aware_zero_pad() const { return options_.get_sign_aware_zero_pad(); }
  bool debug_lower_hex() const { return options_.get_debug_lower_hex(); }
  bool debug_upper_hex() const { return options_.get_debug_upper_hex(); }

  const FormattingOptions& options() const { return options_; }
  void set_options(FormattingOptions options) { options_ = options; }
  FormattingOptions& options_mut() { return options_; }
  Write& sink() const { return *buf_; }

private:
  Result pad_integral_padded(bool is_nonnegative, str::Str prefix, str::Str digits);
  // Sign, then prefix, each when present.
  Result write_prefix(character::Char sign, bool has_sign, str::Str prefix);

  Write* buf_;
  FormattingOptions options_;
};

// Display of text, characters and booleans, and of Arguments and fmt::Error.
template <> struct Display<str::Str> {
  static Result fmt(str::Str text, Formatter& f) { return f.pad(text); }
};
template <> struct Display<character::Char> {
  [[gnu::visibility("default")]] static Result fmt(character::Char c, Formatter& f);
};
template <> struct Display<bool> {
  static Result fmt(bool value, Formatter& f) { return f.pad(value ? str::Str("true") : str::Str("false")); }
};
template <> struct Debug<bool> : Display<bool> {};
// A C++ `char` is one byte of text: an ASCII byte shows as its character,
// any other byte (part of a UTF-8 sequence, or not text at all) as U+FFFD.
// Debug quotes it as a Char, an other byte as '\x' and two hex digits.
template <> struct Display<char> { [[gnu::visibility("default")]] static Result fmt(char c, Formatter& f); };
template <> struct Debug<char> { [[gnu::visibility("default")]] static Result fmt(char c, Formatter& f); };
// Debug of text and characters: quoted and escaped (str/escape.h and
// char/escape.h have the rules), never padded.
template <> struct Debug<str::Str> { [[gnu::visibility("default")]] static Result fmt(str::Str text, Formatter& f); };
template <> struct Debug<character::Char> {
  [[gnu::visibility("default")]] static Result fmt(character::Char c, Formatter& f);
};
template <> struct Display<Arguments> {
  static Result fmt(const Arguments& args, Formatter& f) { return write(f.sink(), args); }
};
template <> struct Debug<Arguments> : Display<Arguments> {};
template <> struct Display<Error> {
  static Result fmt(Error, Formatter& f) { return f.pad("an error occurred when formatting an argument"); }
};
template <> struct Debug<Error> {
  static Result fmt(Error, Formatter& f) { return f.write_str("Error"); }
};

} // namespace vesk::core::fmt

namespace vesk::core::fmt {

// `{:p}` and the Debug of raw pointers: the address in hexadecimal.
template <class T> struct Pointer<T*> {
  static Result fmt(T* pointer, Formatter& f) { return f.pointer_fmt_inner(reinterpret_cast<usize>(pointer)); }
};
template <class T> struct Debug<T*> : Pointer<T*> {};

} // namespace vesk::core::fmt
