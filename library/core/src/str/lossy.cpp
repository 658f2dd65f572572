#include "core/src/str/lossy.h"

#include "core/src/str/validations.h"

namespace vesk::core::str {

// One validator run per chunk: it stops at the chunk's end, so the whole
// input is still read once.
Option<Utf8Chunk> Utf8Chunks::next() {
  if (source_.is_empty()) return None;
  const u8* const data = source_.data();
  const usize length = source_.len();
  usize valid = length;
  usize invalid = 0;
  const auto checked = run_utf8_validation(source_);
  if (checked.is_err()) {
    valid = checked.error().valid_up_to();
    // Without an error length the end of input cut a sequence off: what is
    // left of it is one invalid part.
    const Option<u8> error_len = checked.error().error_len();
    invalid = error_len.is_some() ? *error_len : length - valid;
  }
  source_ = slice::Slice<u8>(data + valid + invalid, length - valid - invalid);
  return Utf8Chunk(Str::from_utf8_unchecked(data, valid), slice::Slice<u8>(data + valid, invalid));
}

} // namespace vesk::core::str
