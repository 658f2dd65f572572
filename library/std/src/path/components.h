// Component and Components: a path split into its parts, forwards and
// backwards, without allocating.
//
// A path's components are, in order: the root directory when the path
// starts with "/"; a current-directory component when a relative path is
// exactly "." or starts with "./" (the only "." ever produced); then the
// pieces between separators, where ".." is a parent-directory component
// and any other non-empty piece but "." is a normal one. Repeated
// separators, interior "." pieces and trailing separators produce nothing,
// so "/a//b/./c/" is RootDir, a, b, c.
//
// Components is double-ended: `next` takes from the front, `next_back`
// from the back, and the two meet without repeating a component.
// `as_path` is what remains, as a view into the original bytes. The
// iterator borrows the path's bytes, which must outlive it.
//
// Component kinds order as they are listed (Prefix < RootDir < CurDir <
// ParentDir < Normal); paths on this platform have no prefix, so Prefix is
// never produced (its kinds exist for Debug). Every component can be seen
// as an OsStr ("/", ".", "..", its bytes).
//
// Debug forms: RootDir, CurDir, ParentDir, Normal("a"), Prefix(...);
// Components(["a", ...]) of the remaining components, Iter(["a", ...]) of
// them as quoted strings.
#pragma once

#include "alloc/src/ffi/os_str.h"
#include "core/src/fmt/formatter.h"
#include "core/src/option/option.h"
#include "core/src/slice/slice.h"

#include <compare>

namespace vesk::std::path {

using alloc::ffi::OsStr;

class Path;

inline constexpr u8 SEPARATOR = '/';

// The prefix kinds of platforms whose paths have them; never produced here.
struct Prefix {
  enum class Kind : u8 { Verbatim, VerbatimUNC, VerbatimDisk, DeviceNS, UNC, Disk };
  Kind kind;
  // The parts the kind carries: a name (Verbatim, DeviceNS), a server and a
  // share (VerbatimUNC, UNC), or a drive letter (VerbatimDisk, Disk).
  OsStr first;
  OsStr second;
  u8 disk = 0;
  friend bool operator==(const Prefix&, const Prefix&) = default;
};

struct PrefixComponent {
  OsStr raw;
  Prefix parsed;
  OsStr as_os_str() const { return raw; }
  friend bool operator==(const PrefixComponent& a, const PrefixComponent& b) { return a.raw == b.raw; }
};

class [[gnu::visibility("default")]] Component {
public:
  enum class Kind : u8 { Prefix, RootDir, CurDir, ParentDir, Normal };

  static Component RootDir() { return Component(Kind::RootDir, "/"); }
  static Component CurDir() { return Component(Kind::CurDir, "."); }
  static Component ParentDir() { return Component(Kind::ParentDir, ".."); }
  static Component Normal(OsStr name) { return Component(Kind::Normal, name); }

  constexpr Kind kind() const { return kind_; }
  constexpr bool is_normal() const { return kind_ == Kind::Normal; }
  // "/", ".", "..", or the component's bytes.
  constexpr OsStr as_os_str() const { return bytes_; }

  friend bool operator==(const Component& a, const Component& b) {
    return a.kind_ == b.kind_ && (a.kind_ != Kind::Normal || a.bytes_ == b.bytes_);
  }
  friend ::std::strong_ordering operator<=>(const Component& a, const Component& b) {
    if (a.kind_ != b.kind_) return a.kind_ <=> b.kind_;
    if (a.kind_ == Kind::Normal || a.kind_ == Kind::Prefix) return a.bytes_ <=> b.bytes_;
    return ::std::strong_ordering::equal;
  }

private:
  Component(Kind kind, OsStr bytes) : kind_(kind), bytes_(bytes) {}
  Kind kind_;
  OsStr bytes_;
};

class [[gnu::visibility("default")]] Components {
public:
  // Where a parse from one end stands; the order matters (`front` passing
  // `back` ends the iteration).
  enum class State : u8 { Prefix, Leading, Body, Done };

  explicit Components(Slice<u8> path)
      : path_(path.data()), len_(path.len()), has_physical_root_(path.len() != 0 && path.data()[0] == SEPARATOR),
        front_(State::Leading), back_(State::Body) {}

  Option<Component> next();
  Option<Component> next_back();
  // The rest of the path, without the leading and trailing pieces that
  // produce nothing.
  Path as_path() const;

  State front_state() const { return front_; }
  State back_state() const { return back_; }
  Slice<u8> remaining_bytes() const { return Slice<u8>(path_, len_); }

  // Component-wise comparison from the last common separator, and
  // equality with a byte-wise fast path.
  friend ::std::strong_ordering compare_components(Components left, Components right);
  friend bool operator==(const Components& a, const Components& b);

  // A hash that agrees with component equality: FNV-1a over each
  // component's kind and bytes.
  u64 hash() const;

private:
  bool is_finished() const { return front_ == State::Done || back_ == State::Done || front_ > back_; }
  // Whether the bytes left start with the leading "." rule's "." (only
  // while the front has not passed its leading state).
  bool include_cur_dir() const;
  // Bytes at the start that are not part of the body.
  usize len_before_body() const;
  // The piece up to the next separator: the bytes it spans (with the
  // separator) and its component, if it produces one.
  struct Parsed {
    usize extra;
    Option<Component> component;
  };
  static Option<Component> parse_single_component(const u8* bytes, usize len);
  Parsed parse_next_component() const;
  Parsed parse_next_component_back() const;
  void trim_left();
  void trim_right();

  const u8* path_;
  usize len_;
  bool has_physical_root_;
  State front_;
  State back_;
};

// Component-wise ordering, from the last common separator.
[[gnu::visibility("default")]] ::std::strong_ordering compare_components(Components left, Components right);
// Component-wise equality, with a byte-wise fast path.
[[gnu::visibility("default")]] bool operator==(const Components& a, const Components& b);

// Components, yielding each component as an OsStr.
class [[gnu::visibility("default")]] Iter {
public:
  explicit Iter(Components inner) : inner_(inner) {}
  Option<OsStr> next() {
    const Option<Component> c = inner_.next();
    if (c.is_none()) return None;
    return c->as_os_str();
  }
  Option<OsStr> next_back() {
    const Option<Component> c = inner_.next_back();
    if (c.is_none()) return None;
    return c->as_os_str();
  }
  Path as_path() const;
  const Components& components() const { return inner_; }

private:
  Components inner_;
};

namespace detail {
// The remaining components of an iterator, for its Debug: as components,
// or as quoted strings.
struct ComponentList {
  Components rest;
};
struct OsStrList {
  Components rest;
};
} // namespace detail

} // namespace vesk::std::path

namespace vesk::core::fmt {
template <> struct Debug<std::path::detail::ComponentList> {
  [[gnu::visibility("default")]] static Result fmt(const std::path::detail::ComponentList& list, Formatter& f);
};
template <> struct Debug<std::path::detail::OsStrList> {
  [[gnu::visibility("default")]] static Result fmt(const std::path::detail::OsStrList& list, Formatter& f);
};
template <> struct Debug<std::path::Prefix> {
  [[gnu::visibility("default")]] static Result fmt(const std::path::Prefix& prefix, Formatter& f);
};
template <> struct Debug<std::path::PrefixComponent> {
  [[gnu::visibility("default")]] static Result fmt(const std::path::PrefixComponent& prefix, Formatter& f);
};
template <> struct Debug<std::path::Component> {
  [[gnu::visibility("default")]] static Result fmt(const std::path::Component& component, Formatter& f);
};
template <> struct Debug<std::path::Components> {
  [[gnu::visibility("default")]] static Result fmt(const std::path::Components& components, Formatter& f);
};
template <> struct Debug<std::path::Iter> {
  [[gnu::visibility("default")]] static Result fmt(const std::path::Iter& iter, Formatter& f);
};
} // namespace vesk::core::fmt
