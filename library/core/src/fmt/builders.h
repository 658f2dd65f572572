// The Debug builders: one shape for every Debug output.
//
//   Formatter::debug_struct  Name { a: 1, b: 2 }
//   Formatter::debug_tuple   Name(1, 2)       (a one-field unnamed tuple: (1,))
//   Formatter::debug_list    [1, 2]
//   Formatter::debug_set     {1, 2}
//   Formatter::debug_map     {k: v, k2: v2}
//
// With the alternate flag ({:#?}) each field or entry goes on its own line,
// indented four spaces per nesting level and followed by a comma; the
// children are formatted into a Formatter whose sink is a PadAdapter over
// the parent's sink, with a copy of the parent's options.
//
// A builder borrows its Formatter and keeps a sticky result: the first sink
// failure is kept, every later call is a no-op, and `finish` returns it.
// Starting a builder writes its opening text at once. Nothing allocates.
//
// The map builder checks its protocol and panics on misuse (a key while a
// value is pending, a value without a key, finishing with a pending value),
// unless the result has already failed.
//
// This header also gives the Debug of Option (None, Some(x)), Result
// (Ok(x), Err(e)) and slices (a list), and `wide_pointer_fmt_inner`.
#pragma once

#include "core/src/fmt/formatter.h"
#include "core/src/option/option.h"
#include "core/src/panic/location.h"
#include "core/src/result/result.h"
#include "core/src/slice/slice.h"
#include "core/src/str/str.h"

#include <type_traits>

namespace vesk::core::fmt {

// A borrowed value with its Debug function: what the shortcuts and the
// erased builder entry points take. Converts implicitly from any value
// whose type has Debug; it borrows the value, so it must not outlive it.
struct DebugRef {
  template <class T>
  requires(!::std::is_same_v<::std::remove_cvref_t<T>, DebugRef>) &&
      Implements<Debug, ::std::remove_cvref_t<T>> constexpr DebugRef(const T& v)
      : value(&v),
  fmt(&erased_fmt<Debug, ::std::remove_cvref_t<T>>) {}

  const void* value;
  Result (*fmt)(const void* value, Formatter& f);
};

template <> struct Debug<DebugRef> {
  static Result fmt(const DebugRef& ref, Formatter& f) { return ref.fmt(ref.value, f); }
};

// A Write sink that indents: four spaces before every line it passes on to
// the inner sink. The on-newline flag is borrowed so that the key and the
// value of a map entry share it; a new adapter usually starts on a new line.
class [[gnu::visibility("default")]] PadAdapter final : public Write {
public:
  PadAdapter(Write & inner, bool& on_newline) : inner_(&inner), on_newline_(&on_newline) {}

  // Splits `text` after each '\n'; a piece that starts a line gets the
  // indentation first. Texts longer than 15 bytes are searched a word at a
  // time.
  Result write_str(str::Str text) override;
  Result write_char(character::Char c) override;

private:
  Write* inner_;
  bool* on_newline_;
};

namespace detail {
// The byte offset of the first '\n' in [data, data + length), or `length`.
[[gnu::visibility("default")]] usize find_newline(const u8* data, usize length);
} // namespace detail

class [[gnu::visibility("default")]] DebugStruct {
public:
  // Adds "name: value" (", " between fields).
  template <class T> DebugStruct& field(str::Str name, const T& value) { return field(name, DebugRef(value)); }
  DebugStruct& field(str::Str name, DebugRef value);
  // " }" after fields ("}" when pretty); nothing without fields.
  Result finish();
  // ", .. }" after fields (pretty: an indented ".." line, then "}"),
  // " { .. }" without.
  Result finish_non_exhaustive();

private:
  friend class Formatter;
  DebugStruct(Formatter & f, str::Str name);
  Formatter* fmt_;
  Result result_;
  bool has_fields_ = false;
};

class [[gnu::visibility("default")]] DebugTuple {
public:
  template <class T> DebugTuple& field(const T& value) { return field(DebugRef(value)); }
  DebugTuple& field(DebugRef value);
  // ")" after fields, preceded by "," for exactly one field of an unnamed
  // tuple outside the pretty layout; nothing without fields.
  Result finish();
  // ", ..)" after fields (pretty: an indented ".." line, then ")"), "(..)"
  // without.
  Result finish_non_exhaustive();

private:
  friend class Formatter;
  DebugTuple(Formatter & f, str::Str name);
  Formatter* fmt_;
  Result result_;
  usize fields_ = 0;
  bool empty_name_;
};

namespace detail {
// The entry logic that lists and sets share.
struct [[gnu::visibility("default")]] DebugInner {
  void entry(DebugRef value);
  // The closing text for non-exhaustive output: `with_entries` after
  // entries in the plain layout, `without` otherwise, each ending in the
  // closing bracket.
  Result finish_non_exhaustive(str::Str with_entries, str::Str without, str::Str close);
  Result finish(str::Str close);

  Formatter* fmt;
  Result result;
  bool has_fields = false;
};
} // namespace detail

class [[gnu::visibility("default")]] DebugList {
public:
  template <class T> DebugList& entry(const T& value) {
    inner_.entry(DebugRef(value));
    return *this;
  }
  // Each element of a range, in order.
  template <class Range> DebugList& entries(const Range& range) {
    for (const auto& value : range) entry(value);
    return *this;
  }
  Result finish() { return inner_.finish("]"); }
  Result finish_non_exhaustive() { return inner_.finish_non_exhaustive(", ..]", "..]", "]"); }

private:
  friend class Formatter;
  explicit DebugList(detail::DebugInner inner) : inner_(inner) {}
  detail::DebugInner inner_;
};

class [[gnu::visibility("default")]] DebugSet {
public:
  template <class T> DebugSet& entry(const T& value) {
    inner_.entry(DebugRef(value));
    return *this;
  }
  template <class Range> DebugSet& entries(const Range& range) {
    for (const auto& value : range) entry(value);
    return *this;
  }
  Result finish() { return inner_.finish("}"); }
  Result finish_non_exhaustive() { return inner_.finish_non_exhaustive(", ..}", "..}", "}"); }

private:
  friend class Formatter;
  explicit DebugSet(detail::DebugInner inner) : inner_(inner) {}
  detail::DebugInner inner_;
};

class [[gnu::visibility("default")]] DebugMap {
public:
  // "key: " (", " before every entry but the first). Panics at `at` with
  // "attempted to begin a new map entry without completing the previous
  // one" while a value is pending.
  template <class K> DebugMap& key(const K& k, panic::Location at = panic::Location::caller()) {
    return key(DebugRef(k), at);
  }
  DebugMap& key(DebugRef k, const panic::Location& at);
  // The value of the pending key. Panics at `at` with "attempted to format
  // a map value before its key" when no key is pending.
  template <class V> DebugMap& value(const V& v, panic::Location at = panic::Location::caller()) {
    return value(DebugRef(v), at);
  }
  DebugMap& value(DebugRef v, const panic::Location& at);
  template <class K, class V> DebugMap& entry(const K& k, const V& v, panic::Location at = panic::Location::caller()) {
    return key(DebugRef(k), at).value(DebugRef(v), at);
  }
  // Each element of a range of pairs: anything with two parts that a
  // structured binding can take apart.
  template <class Range> DebugMap& entries(const Range& range, panic::Location at = panic::Location::caller()) {
    for (const auto& [k, v] : range) entry(k, v, at);
    return *this;
  }
  // "}". Panics at `at` with "attempted to finish a map with a partial
  // entry" while a value is pending.
  Result finish(panic::Location at = panic::Location::caller()) { return finish(&at); }
  // As for sets: ", ..}" / "..}", or an indented ".." line when pretty;
  // the same panic as `finish`.
  Result finish_non_exhaustive(panic::Location at = panic::Location::caller()) { return finish_non_exhaustive(&at); }

private:
  friend class Formatter;
  explicit DebugMap(Formatter & f);
  Result finish(const panic::Location* at);
  Result finish_non_exhaustive(const panic::Location* at);
  Formatter* fmt_;
  Result result_;
  bool has_fields_ = false;
  bool has_key_ = false;
  // The on-newline flag that the key's and the value's PadAdapters share.
  bool on_newline_ = true;
};

// The Debug of a pointer with metadata (a slice pointer and its length, for
// one): a structure "Pointer" with the fields "addr" (as `{:p}` formats it)
// and "metadata" (its Debug).
[[gnu::visibility("default")]] Result wide_pointer_fmt_inner(usize address, DebugRef metadata, Formatter& f);

namespace detail {
// The empty value, whose Debug is "()": what Ok holds in a Result<void, E>.
struct Unit {};
} // namespace detail
template <> struct Debug<detail::Unit> {
  static Result fmt(detail::Unit, Formatter& f) { return f.write_str("()"); }
};

// Debug of the vocabulary types.
template <class T> struct Debug<option::Option<T>> {
  static Result fmt(const option::Option<T>& value, Formatter& f) requires Implements<Debug, ::std::remove_cvref_t<T>> {
    if (!value.is_some()) return f.write_str("None");
    return f.debug_tuple_field1_finish("Some", DebugRef(*value));
  }
};

template <class T, class E> struct Debug<result::Result<T, E>> {
  static Result fmt(const result::Result<T, E>& value,
                    Formatter& f) requires(::std::is_void_v<T> || Implements<Debug, T>) &&
      Implements<Debug, E> {
    if (value.is_err()) return f.debug_tuple_field1_finish("Err", DebugRef(value.error()));
    if constexpr (::std::is_void_v<T>) {
      return f.debug_tuple_field1_finish("Ok", DebugRef(detail::Unit{}));
    } else {
      return f.debug_tuple_field1_finish("Ok", DebugRef(*value));
    }
  }
};

template <class T> struct Debug<slice::Slice<T>> {
  static Result fmt(const slice::Slice<T>& items, Formatter& f) requires Implements<Debug, T> {
    return f.debug_list().entries(items).finish();
  }
};
template <class T> struct Debug<slice::SliceMut<T>> {
  static Result fmt(const slice::SliceMut<T>& items, Formatter& f) requires Implements<Debug, T> {
    return Debug<slice::Slice<T>>::fmt(items.as_slice(), f);
  }
};

} // namespace vesk::core::fmt

namespace vesk {
using core::fmt::DebugList;
using core::fmt::DebugMap;
using core::fmt::DebugRef;
using core::fmt::DebugSet;
using core::fmt::DebugStruct;
using core::fmt::DebugTuple;
} // namespace vesk
