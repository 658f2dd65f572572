// format_args<"...">(args...): builds an Arguments from a format string
// literal, checked while compiling.
//
//   fmt::write(sink, format_args<"{:>8} | {:#x}">(name, value));
//
// The string is parsed once during constant evaluation into the exact byte
// template; every call site with the same string and argument count shares
// one array in read-only data. A malformed string, an argument index out of
// range, an unused argument, or a type without the interface a placeholder
// asks for stops the compile with an error whose name says what is wrong;
// when the type is the library's and its formatter is in a header not
// included, the error names that header.
//
// The result holds the argument entries and borrows the arguments: use it
// within the full expression that creates it (pass it straight to a
// function that takes Arguments).
#pragma once

#include "core/src/fmt/arguments.h"
#include "core/src/fmt/format_string.h"
#include "core/src/fmt/traits.h"
#include "core/src/panicking/panicking.h"

#include <type_traits>
#include <utility>

namespace vesk::core::fmt {

// Compile errors of format strings. Each is a false constant; its name and
// parameter in the diagnostic say what is wrong and where.
template <usize Byte> struct format_string_is_not_valid_utf8_at_byte : ::std::false_type {};
template <usize Byte> struct unterminated_placeholder_at_byte : ::std::false_type {};
template <usize Byte> struct unmatched_closing_brace_at_byte : ::std::false_type {};
template <usize Byte> struct invalid_format_spec_at_byte : ::std::false_type {};
template <usize Byte> struct named_arguments_are_not_supported_at_byte : ::std::false_type {};
template <usize Byte> struct width_precision_or_index_exceeds_65535_at_byte : ::std::false_type {};
template <usize Index> struct argument_index_out_of_range : ::std::false_type {};
template <usize Index> struct argument_never_used : ::std::false_type {};
template <usize Count> struct too_many_arguments : ::std::false_type {};
template <usize Index, class T> struct argument_type_lacks_the_requested_interface : ::std::false_type {};
template <usize Index, class T> struct width_or_precision_argument_is_not_an_integer : ::std::false_type {};

// The public headers that the error below can name.
namespace include {
struct vesk_fmt_h;
struct vesk_vec_h;
struct vesk_string_h;
struct vesk_collections_h;
} // namespace include

template <usize Index, class T, class Header>
struct argument_type_lacks_the_requested_interface_include_header : ::std::false_type {};

} // namespace vesk::core::fmt

namespace vesk::alloc::vec {
template <class T> class Vec;
} // namespace vesk::alloc::vec
namespace vesk::alloc::string {
class String;
} // namespace vesk::alloc::string
namespace vesk::alloc::collections::btree {
template <class K, class V, class Ordering> class BTreeMap;
} // namespace vesk::alloc::collections::btree

namespace vesk::core::fmt {

namespace detail {

// Where the formatters of the library's own types live, for the missing-
// interface error: the public header and whether it provides `interface`.
template <class T> struct FormatterHeader {
  static constexpr bool provides(Interface) { return false; }
  using name = void;
};
template <class T>
requires((::std::is_integral_v<T> && !::std::is_same_v<T, bool>) || ::std::is_same_v<T, u128> ||
         ::std::is_same_v<T, i128>) struct FormatterHeader<T> {
  static constexpr bool provides(Interface interface) { return interface != Interface::Pointer; }
  using name = include::vesk_fmt_h;
};
template <usize N> struct FormatterHeader<char[N]> {
  static constexpr bool provides(Interface interface) {
    return interface == Interface::Display || interface == Interface::Debug;
  }
  using name = include::vesk_fmt_h;
};
template <class T> struct FormatterHeader<alloc::vec::Vec<T>> {
  static constexpr bool provides(Interface interface) { return interface == Interface::Debug; }
  using name = include::vesk_vec_h;
};
template <> struct FormatterHeader<alloc::string::String> {
  static constexpr bool provides(Interface interface) { return interface == Interface::Debug; }
  using name = include::vesk_string_h;
};
template <class K, class V, class O> struct FormatterHeader<alloc::collections::btree::BTreeMap<K, V, O>> {
  static constexpr bool provides(Interface interface) { return interface == Interface::Debug; }
  using name = include::vesk_collections_h;
};

template <FormatString S, usize ArgumentCount>
inline constexpr Parsed<S.length> parsed = parse<S.length>(S.text, ArgumentCount);

template <usize Length> struct ByteArray { u8 bytes[Length]; };

// The exact-size template, copied out of the parse result.
template <FormatString S, usize ArgumentCount> consteval auto template_of() {
  constexpr usize length =
      parsed<S, ArgumentCount>.is_plain() ? parsed<S, ArgumentCount>.text_len : parsed<S, ArgumentCount>.byte_len;
  ByteArray<length == 0 ? 1 : length> out{};
  for (usize k = 0; k < length; ++k)
    out.bytes[k] = parsed<S, ArgumentCount>.is_plain() ? static_cast<u8>(parsed<S, ArgumentCount>.text[k])
                                                       : parsed<S, ArgumentCount>.bytes[k];
  return out;
}
template <FormatString S, usize ArgumentCount>
[[gnu::aligned(1)]] inline constexpr auto template_bytes = template_of<S, ArgumentCount>();

template <usize I, class... Ts> struct TypeAt;
template <class T, class... Ts> struct TypeAt<0, T, Ts...> { using type = T; };
template <usize I, class T, class... Ts> struct TypeAt<I, T, Ts...> : TypeAt<I - 1, Ts...> {};

template <Interface I, class T> constexpr bool implements() {
  switch (I) {
  case Interface::Display: return Implements<Display, T>;
  case Interface::Debug: return Implements<Debug, T>;
  case Interface::LowerHex: return Implements<LowerHex, T>;
  case Interface::UpperHex: return Implements<UpperHex, T>;
  case Interface::Octal: return Implements<Octal, T>;
  case Interface::Binary: return Implements<Binary, T>;
  case Interface::LowerExp: return Implements<LowerExp, T>;
  case Interface::UpperExp: return Implements<UpperExp, T>;
  case Interface::Pointer: return Implements<Pointer, T>;
  }
  return false;
}

template <Interface I, class T> constexpr FormatFn function_of() {
  if constexpr (I == Interface::Display) return &erased_fmt<Display, T>;
  if constexpr (I == Interface::Debug) return &erased_fmt<Debug, T>;
  if constexpr (I == Interface::LowerHex) return &erased_fmt<LowerHex, T>;
  if constexpr (I == Interface::UpperHex) return &erased_fmt<UpperHex, T>;
  if constexpr (I == Interface::Octal) return &erased_fmt<Octal, T>;
  if constexpr (I == Interface::Binary) return &erased_fmt<Binary, T>;
  if constexpr (I == Interface::LowerExp) return &erased_fmt<LowerExp, T>;
  if constexpr (I == Interface::UpperExp) return &erased_fmt<UpperExp, T>;
  if constexpr (I == Interface::Pointer) return &erased_fmt<Pointer, T>;
}

template <class T>
concept CountType = ::std::is_integral_v<T> && !::std::is_same_v<T, bool>;

// A width or precision from the program's data must fit 16 bits.
template <class T> u16 to_count(const T& value) {
  if constexpr (::std::is_signed_v<T>) {
    if (value < 0 || static_cast<::std::make_unsigned_t<T>>(value) > 0xFFFF) [[unlikely]]
      panicking::formatting_argument_out_of_range(panic::Location::caller());
  } else {
    if (value > 0xFFFF) [[unlikely]]
      panicking::formatting_argument_out_of_range(panic::Location::caller());
  }
  return static_cast<u16>(value);
}

template <Entry E, class... Args> consteval bool check_entry() {
  using T = typename TypeAt<E.argument, Args...>::type;
  if constexpr (E.is_count) {
    if constexpr (!CountType<T>) static_assert(width_or_precision_argument_is_not_an_integer<E.argument, T>::value);
    return CountType<T>;
  } else {
    using Header = FormatterHeader<::std::remove_cv_t<T>>;
    // One assertion per header, so that the message (which g++ prints, not
    // the template arguments) names it too.
    using Name = typename Header::name;
    if constexpr (!implements<E.interface, T>() && Header::provides(E.interface)) {
      if constexpr (::std::is_same_v<Name, include::vesk_fmt_h>)
        static_assert(
            argument_type_lacks_the_requested_interface_include_header<E.argument, T, Name>::value,
            "the formatters of numbers, characters and text arguments are declared in \"vesk/fmt.h\": include it");
      else if constexpr (::std::is_same_v<Name, include::vesk_vec_h>)
        static_assert(argument_type_lacks_the_requested_interface_include_header<E.argument, T, Name>::value,
                      "the Debug form of Vec is declared in \"vesk/vec.h\": include it");
      else if constexpr (::std::is_same_v<Name, include::vesk_string_h>)
        static_assert(argument_type_lacks_the_requested_interface_include_header<E.argument, T, Name>::value,
                      "the Debug form of String is declared in \"vesk/string.h\": include it");
      else
        static_assert(argument_type_lacks_the_requested_interface_include_header<E.argument, T, Name>::value,
                      "the Debug form of BTreeMap is declared in \"vesk/collections.h\": include it");
    } else if constexpr (!implements<E.interface, T>())
      static_assert(argument_type_lacks_the_requested_interface<E.argument, T>::value);
    return implements<E.interface, T>();
  }
}

template <FormatString S, class... Args> consteval bool check() {
  constexpr auto& p = parsed<S, sizeof...(Args)>;
  constexpr ErrorKind error = p.error;
  constexpr usize at = p.error_at;
  if constexpr (error == ErrorKind::InvalidUtf8) {
    static_assert(format_string_is_not_valid_utf8_at_byte<at>::value);
  } else if constexpr (error == ErrorKind::UnterminatedPlaceholder) {
    static_assert(unterminated_placeholder_at_byte<at>::value);
  } else if constexpr (error == ErrorKind::UnmatchedClosingBrace) {
    static_assert(unmatched_closing_brace_at_byte<at>::value);
  } else if constexpr (error == ErrorKind::InvalidFormatSpec) {
    static_assert(invalid_format_spec_at_byte<at>::value);
  } else if constexpr (error == ErrorKind::NamedArgumentUnsupported) {
    static_assert(named_arguments_are_not_supported_at_byte<at>::value);
  } else if constexpr (error == ErrorKind::CountTooLarge) {
    static_assert(width_precision_or_index_exceeds_65535_at_byte<at>::value);
  } else if constexpr (error == ErrorKind::ArgumentIndexOutOfRange) {
    static_assert(argument_index_out_of_range<at>::value);
  } else if constexpr (error == ErrorKind::ArgumentNeverUsed) {
    static_assert(argument_never_used<at>::value);
  } else if constexpr (error == ErrorKind::TooManyArguments) {
    static_assert(too_many_arguments<at>::value);
  } else {
    return []<usize... E>(::std::index_sequence<E...>) { return (check_entry<p.entries[E], Args...>() && ...); }
    (::std::make_index_sequence<p.entry_count>{});
  }
  return false;
}

// The entries and the template, convertible to Arguments. Lives for the full
// expression that made it.
template <usize K> struct ArgumentsWithEntries {
  ArgumentEntry entries[K];
  const u8* bytes;
  operator Arguments() const { return Arguments::from_template(bytes, entries); }
};

template <Entry E, class... Args> ArgumentEntry make_entry(const void* const* values) {
  using T = typename TypeAt<E.argument, Args...>::type;
  if constexpr (E.is_count) {
    if constexpr (CountType<T>) return ArgumentEntry::from_count(to_count(*static_cast<const T*>(values[E.argument])));
  } else {
    return ArgumentEntry::from_value(values[E.argument], function_of<E.interface, T>());
  }
}

} // namespace detail

// The parse result is only ever read in constant expressions here: binding it
// to a reference would make some compilers emit the whole parse object.
template <detail::FormatString S, class... Args> auto format_args(const Args&... args) {
  constexpr usize count = sizeof...(Args);
  if constexpr (!detail::check<S, Args...>()) {
    return Arguments::from_str(str::Str());
  } else if constexpr (detail::parsed<S, count>.is_plain()) {
    return Arguments::from_str(
        str::Str::from_utf8_unchecked(detail::template_bytes<S, count>.bytes, detail::parsed<S, count>.text_len));
  } else {
    const void* const values[] = {static_cast<const void*>(&args)...};
    return [&]<usize... E>(::std::index_sequence<E...>) {
      return detail::ArgumentsWithEntries<sizeof...(E)>{
          {detail::make_entry<detail::parsed<S, count>.entries[E], Args...>(values)...},
          detail::template_bytes<S, count>.bytes};
    }
    (::std::make_index_sequence<detail::parsed<S, count>.entry_count>{});
  }
}

} // namespace vesk::core::fmt

namespace vesk {
using core::fmt::format_args;
} // namespace vesk
