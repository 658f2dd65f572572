// from_utf8, from_utf8_mut, Utf8Chunks and count_chars against ICU's U8_NEXT,
// which walks UTF-8 by code points and reports each ill-formed maximal
// subpart as one error. From ICU's walk follow: the verdict, the valid
// prefix length, the error length (none when the input ends inside a
// sequence that a lead byte started), every chunk's boundaries and, for
// valid text, the number of characters.

#include "core/src/str/converts.h"
#include "core/src/str/count.h"
#include "core/src/str/lossy.h"

#include <unicode/utf8.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using namespace vesk;

[[noreturn]] void fail(const char* what, int line, const u8* data, usize size) {
  std::fprintf(stderr, "utf8_fuzz:%d: check failed: %s\ninput (%zu bytes):", line, what, size);
  for (usize k = 0; k < size; ++k) std::fprintf(stderr, " %02X", data[k]);
  std::fprintf(stderr, "\n");
  std::abort();
}
#define CHECK(condition)                                                                                               \
  do {                                                                                                                 \
    if (!(condition)) fail(#condition, __LINE__, data, size);                                                          \
  } while (0)

// One step of ICU's walk: a code point or one ill-formed subpart.
struct Piece {
  usize start, end;
  bool invalid;
};

std::vector<Piece> icu_walk(const u8* data, usize size) {
  std::vector<Piece> pieces;
  const auto length = static_cast<int32_t>(size);
  int32_t i = 0;
  while (i < length) {
    const int32_t start = i;
    UChar32 c;
    U8_NEXT(data, i, length, c);
    pieces.push_back({static_cast<usize>(start), static_cast<usize>(i), c < 0});
  }
  return pieces;
}

void check(const u8* data, usize size) {
  const std::vector<Piece> pieces = icu_walk(data, size);
  const Piece* first_error = nullptr;
  usize code_points = 0;
  for (const Piece& piece : pieces) {
    if (piece.invalid && first_error == nullptr) first_error = &piece;
    if (!piece.invalid) ++code_points;
  }

  // The verdict and the error.
  const auto result = core::str::from_utf8(Slice<u8>(data, size));
  CHECK(result.is_ok() == (first_error == nullptr));
  if (first_error == nullptr) {
    CHECK(result.value().len() == size);
    CHECK(core::str::count_chars(result.value()) == code_points);
  } else {
    const Utf8Error& error = result.error();
    CHECK(error.valid_up_to() == first_error->start);
    const bool cut_off = first_error->end == size && U8_IS_LEAD(data[first_error->start]);
    if (cut_off) {
      CHECK(error.error_len().is_none());
    } else {
      CHECK(error.error_len().is_some());
      CHECK(*error.error_len() == first_error->end - first_error->start);
    }
  }

  // The writable form agrees.
  std::vector<u8> copy(data, data + size);
  const auto mutable_result = core::str::from_utf8_mut(SliceMut<u8>(copy.data(), copy.size()));
  CHECK(mutable_result.is_ok() == result.is_ok());
  if (mutable_result.is_err()) CHECK(mutable_result.error() == result.error());

  // Chunks: the valid run before each ill-formed subpart, then the subpart;
  // a last chunk with an empty invalid part for trailing valid text.
  Utf8Chunks chunks(Slice<u8>(data, size));
  usize valid_start = 0;
  usize counted = 0;
  const auto expect_chunk = [&](usize valid_end, usize invalid_end) {
    const Option<Utf8Chunk> chunk = chunks.next();
    CHECK(chunk.is_some());
    const Str valid = chunk->valid();
    const Slice<u8> invalid = chunk->invalid();
    CHECK(valid.len() == valid_end - valid_start);
    CHECK(valid.is_empty() || valid.data() == data + valid_start);
    CHECK(invalid.len() == invalid_end - valid_end);
    CHECK(invalid.is_empty() || invalid.data() == data + valid_end);
    counted += core::str::count_chars(valid);
    valid_start = invalid_end;
  };
  for (const Piece& piece : pieces)
    if (piece.invalid) expect_chunk(piece.start, piece.end);
  if (valid_start < size) expect_chunk(size, size);
  CHECK(chunks.next().is_none());
  CHECK(counted == code_points);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  check(data, size);
  // Once more at another distance from an 8-byte boundary: the ASCII and
  // counting fast paths depend on the address.
  if (size > 0) {
    alignas(8) static u8 buffer[8 + (1u << 20)];
    const usize misalignment = reinterpret_cast<uintptr_t>(data) & 7u;
    const usize offset = (misalignment + 1 + data[0] % 7u) % 8;
    std::memcpy(buffer + offset, data, size);
    check(buffer + offset, size);
  }
  return 0;
}
