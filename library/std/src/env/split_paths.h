// Search-path lists: "a:b:c" split into paths, and paths joined into one.
//
// `split_paths(text)` yields the pieces between ':' separators as
// PathBufs, from either end. Empty pieces are yielded as empty paths: the
// empty text yields one empty path, and "a::b:" yields "a", "", "b" and "".
// Debug: "SplitPaths { .. }". It borrows `text`.
//
// `join_paths(paths)` joins any range of path-like values (anything an OsStr
// converts from) with ':' between them. A piece that contains ':' could not
// be split back, so it fails with JoinPathsError, which displays
// "path segment contains separator `:`".
//
// Allocation: each yielded PathBuf; the joined string.
#pragma once

#include "alloc/src/ffi/os_str.h"
#include "core/src/fmt/formatter.h"
#include "core/src/option/option.h"
#include "core/src/result/result.h"
#include "core/src/slice/memchr.h"
#include "std/src/env/snapshot.h"
#include "std/src/path/path.h"

namespace vesk::std::env {

inline constexpr u8 PATH_SEPARATOR = ':';

class [[gnu::visibility("default")]] SplitPaths : public detail::NextRange<SplitPaths, std::path::PathBuf> {
public:
  explicit SplitPaths(OsStr text) : rest_(text.as_bytes()) {}
  Option<std::path::PathBuf> next();
  Option<std::path::PathBuf> next_back();

private:
  Slice<u8> rest_;
  bool finished_ = false;
};

inline SplitPaths split_paths(OsStr text) { return SplitPaths(text); }

struct JoinPathsError {
  friend constexpr bool operator==(JoinPathsError, JoinPathsError) { return true; }
};

namespace detail {
// The bytes of a path-like value: a Path, PathBuf or OsString through its
// own view, anything else (OsStr, Str, a literal) as an OsStr.
template <class T> OsStr os_str_of(const T& value) {
  if constexpr (requires { value.as_os_str(); })
    return value.as_os_str();
  else
    return OsStr(value);
}
} // namespace detail

template <class Range> Result<OsString, JoinPathsError> join_paths(const Range& paths) {
  OsString joined;
  bool first = true;
  for (const auto& path : paths) {
    const OsStr piece = detail::os_str_of(path);
    if (core::slice::memchr(PATH_SEPARATOR, piece.as_bytes()).is_some()) return Err(JoinPathsError{});
    if (!first) joined.push(OsStr(":"));
    joined.push(piece);
    first = false;
  }
  return Ok(static_cast<OsString&&>(joined));
}

} // namespace vesk::std::env

namespace vesk::core::fmt {
template <> struct Debug<std::env::SplitPaths> {
  [[gnu::visibility("default")]] static Result fmt(const std::env::SplitPaths& split, Formatter& f);
};
template <> struct Display<std::env::JoinPathsError> {
  [[gnu::visibility("default")]] static Result fmt(const std::env::JoinPathsError& error, Formatter& f);
};
template <> struct Debug<std::env::JoinPathsError> {
  [[gnu::visibility("default")]] static Result fmt(const std::env::JoinPathsError& error, Formatter& f);
};
} // namespace vesk::core::fmt
