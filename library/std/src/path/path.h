// Path and PathBuf: platform strings viewed as paths, with the lexical
// operations on them.
//
// Path is a borrowed view of bytes (it never frees); PathBuf owns them in
// an OsString (move-only, copy with `clone()`). Converting between the two
// and OsStr/OsString never copies or checks. A path is absolute when it is
// non-empty and starts with "/".
//
// Everything here is lexical (no file system access) except `absolute`,
// which asks for the current directory, and `is_dir`, `is_file` and
// `is_symlink`, which ask for metadata (false on any error). Component
// iteration, `parent`, the file-name pieces and `strip_prefix` never
// allocate: they return views into the path.
//
// Equality, ordering and hashing are by components (components.h), so
// "a/b", "a//b/" and "a/./b" are one path. Byte-wise comparison is
// `as_os_str() == ...`.
//
// The PathBuf operations may be given views into the PathBuf itself
// (`p.push(p.as_path())`): such an argument is copied first.
//
// Contract violations: `set_extension`, `add_extension` and
// `with_extension` panic with "extension cannot contain path separators:
// {:?}" when the extension holds a "/". Display (through `display()`)
// writes the bytes as lossy UTF-8; Debug writes them quoted and escaped.
#pragma once

#include "alloc/src/ffi/os_str.h"
#include "alloc/src/string/string.h"
#include "core/src/fmt/formatter.h"
#include "core/src/io/error/error.h"
#include "core/src/option/option.h"
#include "core/src/panic/location.h"
#include "core/src/result/result.h"
#include "core/src/str/byte_str.h"
#include "std/src/path/components.h"

#include <compare>
#include <utility>

namespace vesk::std::path {

using alloc::ffi::OsString;

class PathBuf;

// The failure of `strip_prefix`: the base is not a prefix of the path.
struct StripPrefixError {
  friend constexpr bool operator==(StripPrefixError, StripPrefixError) { return true; }
};
// The failure of `normalize_lexically`: a ".." would leave the base.
struct NormalizeError {
  friend constexpr bool operator==(NormalizeError, NormalizeError) { return true; }
};

namespace detail {
// "extension cannot contain path separators: {:?}"; cold, never returns.
[[noreturn, gnu::cold, gnu::visibility("default")]] void extension_separator_fail(OsStr extension,
                                                                                  const Location& location);
inline void check_extension(OsStr extension, const Location& location) {
  for (const u8 b : extension.as_bytes())
    if (b == SEPARATOR) [[unlikely]]
      extension_separator_fail(extension, location);
}
} // namespace detail

class [[gnu::visibility("default")]] Path {
public:
  constexpr Path() = default;
  template <usize N> Path(const char(&literal)[N]) : inner_(literal) {}
  constexpr Path(OsStr bytes) : inner_(bytes) {}
  Path(Str text) : inner_(text) {}
  static constexpr Path from_bytes(Slice<u8> bytes) { return Path(OsStr::from_bytes(bytes)); }

  constexpr OsStr as_os_str() const { return inner_; }
  constexpr Slice<u8> as_bytes() const { return inner_.as_bytes(); }
  constexpr usize len() const { return inner_.len(); }
  constexpr bool is_empty() const { return inner_.is_empty(); }
  Option<Str> to_str() const { return inner_.to_str(); }
  alloc::borrow::CowStr to_string_lossy() const { return inner_.to_string_lossy(); }
  PathBuf to_path_buf() const;

  constexpr bool is_absolute() const { return len() != 0 && as_bytes().data()[0] == SEPARATOR; }
  constexpr bool is_relative() const { return !is_absolute(); }
  bool has_root() const { return is_absolute(); }
  // Whether the bytes end with "/".
  bool has_trailing_sep() const { return len() != 0 && as_bytes().data()[len() - 1] == SEPARATOR; }

  Components components() const { return Components(as_bytes()); }
  Iter iter() const { return Iter(components()); }

  // The path without its last component: none for the root and the empty
  // path; the empty path for a single relative name.
  Option<Path> parent() const;
  // The last component when it is a normal one.
  Option<OsStr> file_name() const;
  // The file name before its last "." (a leading "." does not count; ".."
  // is all stem).
  Option<OsStr> file_stem() const;
  // The file name before its first "." at index 1 or later.
  Option<OsStr> file_prefix() const;
  // The file name after its last "." (empty for a trailing "."), with the
  // same exceptions as `file_stem`.
  Option<OsStr> extension() const;

  // Whether `base`'s components are the first (last) components of this
  // path.
  bool starts_with(Path base) const;
  bool ends_with(Path child) const;
  // What follows `base`, as a view into this path.
  Result<Path, StripPrefixError> strip_prefix(Path base) const;

  // This path with `path` pushed (PathBuf::push).
  PathBuf join(Path path) const;
  PathBuf with_file_name(OsStr name) const;
  PathBuf with_extension(OsStr extension, Location at = Location::caller()) const;
  PathBuf with_added_extension(OsStr extension, Location at = Location::caller()) const;
  // The path without "." and with each ".." removing the component before
  // it; fails when a ".." would leave the start (or the root).
  Result<PathBuf, NormalizeError> normalize_lexically() const;

  // The path with its trailing separators trimmed (kept for a path that is
  // only separators), or with one added.
  Path trim_trailing_sep() const;
  PathBuf with_trailing_sep() const;

  // Metadata queries; any error is false.
  bool is_dir() const;
  bool is_file() const;
  bool is_symlink() const;
  // Whether the path exists, any error being false.
  bool exists() const;

  constexpr core::str::ByteStr display() const { return inner_.display(); }

  // A hash that agrees with equality.
  u64 hash() const { return components().hash(); }

  friend bool operator==(Path a, Path b) { return a.components() == b.components(); }
  friend ::std::strong_ordering operator<=>(Path a, Path b) {
    return compare_components(a.components(), b.components());
  }

private:
  OsStr inner_;
};

class [[gnu::visibility("default")]] PathBuf {
public:
  PathBuf() = default;
  static PathBuf with_capacity(usize capacity) { return PathBuf(OsString::with_capacity(capacity)); }
  explicit PathBuf(OsString bytes) : inner_(::std::move(bytes)) {}
  static PathBuf from(Path path) { return PathBuf(OsString::from(path.as_os_str())); }
  static PathBuf from_string(alloc::string::String text) { return PathBuf(OsString::from_string(::std::move(text))); }

  PathBuf(PathBuf &&) noexcept = default;
  PathBuf& operator=(PathBuf&&) noexcept = default;
  PathBuf(const PathBuf&) = delete;
  PathBuf& operator=(const PathBuf&) = delete;
  ~PathBuf() = default;
  PathBuf clone() const { return PathBuf(inner_.clone()); }

  Path as_path() const { return Path(inner_.as_os_str()); }
  operator Path() const { return as_path(); }
  // The common Path queries, through the view.
  Components components() const { return as_path().components(); }
  bool is_absolute() const { return as_path().is_absolute(); }
  Option<Path> parent() const { return as_path().parent(); }
  Option<OsStr> file_name() const { return as_path().file_name(); }
  Option<OsStr> file_stem() const { return as_path().file_stem(); }
  Option<OsStr> extension() const { return as_path().extension(); }
  PathBuf join(Path path) const { return as_path().join(path); }
  bool exists() const { return as_path().exists(); }
  core::str::ByteStr display() const { return as_path().display(); }
  OsStr as_os_str() const { return inner_.as_os_str(); }
  const OsString& as_os_string() const { return inner_; }
  Slice<u8> as_bytes() const { return inner_.as_bytes(); }
  usize len() const { return inner_.len(); }
  usize capacity() const { return inner_.capacity(); }
  bool is_empty() const { return inner_.is_empty(); }
  void reserve(usize additional) { inner_.reserve(additional); }
  void clear() { inner_.clear(); }

  // An absolute `path` replaces the whole path; otherwise a "/" is added
  // when the path is non-empty and does not end with one, then `path`.
  void push(Path path);
  void push(const Component& component) { push(Path(component.as_os_str())); }
  // Truncates to the parent; false (unchanged) when there is none.
  bool pop();
  // Replaces the file name (or adds `name` when there is none).
  void set_file_name(OsStr name);
  // Replaces the extension (removes it for an empty one); false when there
  // is no file stem. Trailing separators go too.
  bool set_extension(OsStr extension, Location at = Location::caller());
  // Appends "." and `extension` to the file name; false when there is no
  // file name. An empty extension changes nothing.
  bool add_extension(OsStr extension, Location at = Location::caller());
  void set_trailing_sep(bool trailing) {
    if (trailing)
      push_trailing_sep();
    else
      pop_trailing_sep();
  }
  void push_trailing_sep();
  void pop_trailing_sep();

  // The text when the bytes are valid UTF-8; otherwise this path back.
  Result<alloc::string::String, PathBuf> into_string();
  OsString into_os_string() { return ::std::move(inner_); }

  u64 hash() const { return as_path().hash(); }
  friend bool operator==(const PathBuf& a, const PathBuf& b) { return a.as_path() == b.as_path(); }
  friend ::std::strong_ordering operator<=>(const PathBuf& a, const PathBuf& b) { return a.as_path() <=> b.as_path(); }

private:
  friend class Path;
  OsString inner_;
};

inline PathBuf Path::to_path_buf() const { return PathBuf::from(*this); }

// The path made absolute without touching the file system beyond asking
// for the current directory: a leading "." goes, a relative path is joined
// to the current directory, exactly two leading separators stay, more
// become one, and a trailing separator stays. Fails only when the current
// directory cannot be obtained.
[[gnu::visibility("default")]] core::io::Result<PathBuf> absolute(Path path);

} // namespace vesk::std::path

namespace vesk::core::fmt {
template <> struct Debug<std::path::Path> {
  static Result fmt(const std::path::Path& path, Formatter& f) {
    return Debug<alloc::ffi::OsStr>::fmt(path.as_os_str(), f);
  }
};
template <> struct Debug<std::path::PathBuf> {
  static Result fmt(const std::path::PathBuf& path, Formatter& f) {
    return Debug<alloc::ffi::OsStr>::fmt(path.as_os_str(), f);
  }
};
template <> struct Display<std::path::StripPrefixError> {
  static Result fmt(const std::path::StripPrefixError&, Formatter& f) { return f.write_str("prefix not found"); }
};
template <> struct Debug<std::path::StripPrefixError> {
  [[gnu::visibility("default")]] static Result fmt(const std::path::StripPrefixError&, Formatter& f);
};
template <> struct Display<std::path::NormalizeError> {
  static Result fmt(const std::path::NormalizeError&, Formatter& f) {
    return f.write_str("parent reference `..` points outside of base directory");
  }
};
template <> struct Debug<std::path::NormalizeError> {
  static Result fmt(const std::path::NormalizeError&, Formatter& f) { return f.write_str("NormalizeError"); }
};
} // namespace vesk::core::fmt
