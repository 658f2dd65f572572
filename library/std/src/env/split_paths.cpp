/*
 * Splits a borrowed byte range lazily from both ends. Each call cuts one piece and its separator
 * off `rest_`, which next and next_back share, so the two can be mixed without yielding a piece
 * twice.
 */
#include "std/src/env/split_paths.h"

#include "core/src/fmt/builders.h"

namespace vesk::std::env {

namespace {
std::path::PathBuf path_of(Slice<u8> bytes) { return std::path::PathBuf::from(std::path::Path::from_bytes(bytes)); }

// The last separator of `bytes`.
Option<usize> last_separator(Slice<u8> bytes) {
  // `i` is one past the byte tested, so the unsigned counter stops at 0 without wrapping.
  for (usize i = bytes.len(); i != 0; --i)
    if (bytes.data()[i - 1] == PATH_SEPARATOR) return i - 1;
  return None;
}
} // namespace

Option<std::path::PathBuf> SplitPaths::next() {
  if (finished_) return None;
  const Option<usize> at = core::slice::memchr(PATH_SEPARATOR, rest_);
  if (at.is_none()) {
    // The flag marks the end because an empty `rest_` cannot: after "a:" yields "a", the empty
    // remainder is still owed as a last piece.
    finished_ = true;
    return path_of(rest_);
  }
  std::path::PathBuf piece = path_of(Slice<u8>(rest_.data(), *at));
  rest_ = Slice<u8>(rest_.data() + *at + 1, rest_.len() - *at - 1);
  return piece;
}

Option<std::path::PathBuf> SplitPaths::next_back() {
  if (finished_) return None;
  const Option<usize> at = last_separator(rest_);
  if (at.is_none()) {
    finished_ = true;
    return path_of(rest_);
  }
  // For "a:b:c" the separator is at 3: the piece starts at 4 with length 5 - 3 - 1 = 1, and "a:b"
  // remains.
  std::path::PathBuf piece = path_of(Slice<u8>(rest_.data() + *at + 1, rest_.len() - *at - 1));
  rest_ = Slice<u8>(rest_.data(), *at);
  return piece;
}

} // namespace vesk::std::env

namespace vesk::core::fmt {

Result Debug<std::env::SplitPaths>::fmt(const std::env::SplitPaths&, Formatter& f) {
  return f.debug_struct("SplitPaths").finish_non_exhaustive();
}
Result Display<std::env::JoinPathsError>::fmt(const std::env::JoinPathsError&, Formatter& f) {
  return f.write_str("path segment contains separator `:`");
}
Result Debug<std::env::JoinPathsError>::fmt(const std::env::JoinPathsError&, Formatter& f) {
  return f.debug_struct("JoinPathsError").finish_non_exhaustive();
}

} // namespace vesk::core::fmt
