// Utf8Chunks: arbitrary bytes split into runs of valid text and the invalid
// byte runs between them.
//
// Each Utf8Chunk is a valid Str followed by an invalid part of 0 to 3 bytes;
// the invalid part is empty only in a chunk that ends the input. The split
// follows the Unicode standard's maximal-subpart practice, so a lossy
// decoder that writes one U+FFFD per non-empty invalid part replaces exactly
// what that practice replaces: a byte that cannot start a sequence, or a
// sequence's valid-so-far bytes up to the byte that broke it, or all of a
// sequence that the end of input cut off.
//
// Everything borrows the bytes given to Utf8Chunks; nothing allocates.
//
// Debug of Utf8Chunks: a structure "Utf8Chunks" whose field "source" shows
// the bytes not yet split, quoted, with invalid bytes as \xNN.
#pragma once

#include "core/src/fmt/error.h"
#include "core/src/fmt/traits.h"
#include "core/src/option/option.h"
#include "core/src/slice/slice.h"
#include "core/src/str/str.h"

namespace vesk::core::str {

class Utf8Chunk {
public:
  constexpr Utf8Chunk(Str valid, slice::Slice<u8> invalid) : valid_(valid), invalid_(invalid) {}

  // The valid text before the invalid part; may be empty.
  constexpr Str valid() const { return valid_; }
  // 0 to 3 bytes that are not UTF-8; empty only at the end of input.
  constexpr slice::Slice<u8> invalid() const { return invalid_; }

private:
  Str valid_;
  slice::Slice<u8> invalid_;
};

class [[gnu::visibility("default")]] Utf8Chunks {
public:
  explicit constexpr Utf8Chunks(slice::Slice<u8> bytes) : source_(bytes) {}

  // The next chunk, or none once no bytes remain (at once for empty input).
  Option<Utf8Chunk> next();

  // The bytes not yet split into chunks.
  constexpr slice::Slice<u8> source() const { return source_; }

  // Range-for support: `for (const Utf8Chunk& chunk : Utf8Chunks(bytes))`.
  // The iterator consumes this object's chunks.
  struct Sentinel {};
  class Iterator {
  public:
    explicit Iterator(Utf8Chunks& chunks) : chunks_(&chunks), current_(chunks.next()) {}
    const Utf8Chunk& operator*() const { return *current_; }
    const Utf8Chunk* operator->() const { return &*current_; }
    Iterator& operator++() {
      current_ = chunks_->next();
      return *this;
    }
    friend bool operator==(const Iterator& it, Sentinel) { return it.current_.is_none(); }

  private:
    Utf8Chunks* chunks_;
    Option<Utf8Chunk> current_;
  };
  Iterator begin() { return Iterator(*this); }
  Sentinel end() const { return {}; }

private:
  slice::Slice<u8> source_;
};

} // namespace vesk::core::str

namespace vesk::core::fmt {
template <> struct Debug<str::Utf8Chunks> {
  [[gnu::visibility("default")]] static Result fmt(const str::Utf8Chunks& chunks, Formatter& f);
};
} // namespace vesk::core::fmt

namespace vesk {
using core::str::Utf8Chunk;
using core::str::Utf8Chunks;
} // namespace vesk
