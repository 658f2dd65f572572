// Part lists: their lengths, writing them into buffers, and padding them
// through a Formatter.

#include "core/src/fmt/parts.h"

#include "core/src/fmt/padding.h"

#include "core/src/fmt/formatter.h"

namespace vesk::core::fmt {

namespace {

// Long zero runs are written in slices of this constant instead of one call
// per digit.
constexpr char ZEROS[] = "0000000000000000000000000000000000000000000000000000000000000000";
constexpr usize ZEROS_LEN = sizeof ZEROS - 1;
static_assert(ZEROS_LEN == 64);

// Relies on the value coming from a u16, as Part::num ensures, so five digits are the most it
// reports. Part::len and num_text both use it, which keeps announced and written lengths equal.
usize num_len(usize value) {
  if (value < 1000) return value < 10 ? 1 : value < 100 ? 2 : 3;
  return value < 10000 ? 4 : 5;
}

// The digits of a Num part, right-aligned in a 5-byte buffer.
Str num_text(usize value, u8 (&buffer)[5]) {
  const usize len = num_len(value);
  u8* at = buffer + sizeof buffer;
  // The count drives the loop rather than value reaching zero, so 0 still yields one digit, "0".
  for (usize k = 0; k < len; ++k) {
    *--at = static_cast<u8>('0' + value % 10);
    value /= 10;
  }
  return Str::from_utf8_unchecked(at, len);
}

} // namespace

namespace numfmt {

usize Part::len() const {
  switch (kind_) {
  case Kind::Zero:
  case Kind::Copy: return count_;
  case Kind::Num: return num_len(count_);
  }
  __builtin_unreachable();
}

Option<usize> Part::write(SliceMut<u8> out) const {
  const usize length = len();
  if (out.len() < length) return None;
  switch (kind_) {
  case Kind::Zero:
    // An empty run skips the call because out may be empty too, with a null pointer that memset
    // must not be given.
    if (length != 0) __builtin_memset(out.data(), '0', length);
    break;
  case Kind::Num: {
    u8 buffer[5];
    __builtin_memcpy(out.data(), num_text(count_, buffer).data(), length);
    break;
  }
  case Kind::Copy:
    if (length != 0) __builtin_memcpy(out.data(), bytes_, length);
    break;
  }
  return length;
}

usize Formatted::len() const {
  usize total = sign.len();
  for (const Part& part : parts) {
    // Stops at the first overflow: a wrapped total would look short, and pad_formatted_parts would
    // then pad a text already far wider than the width.
    if (__builtin_add_overflow(total, part.len(), &total)) return ~usize{0};
  }
  return total;
}

Option<usize> Formatted::write(SliceMut<u8> out) const {
  if (out.len() < sign.len()) return None;
  if (!sign.is_empty()) __builtin_memcpy(out.data(), sign.data(), sign.len());
  usize written = sign.len();
  for (const Part& part : parts) {
    // A part reports at most the room it was offered, so written never passes out.len() and the
    // subtraction cannot wrap.
    const Option<usize> length = part.write(SliceMut<u8>(out.data() + written, out.len() - written));
    if (length.is_none()) return None;
    written += *length;
  }
  return written;
}

} // namespace numfmt

Result Formatter::write_formatted_parts(const numfmt::Formatted& formatted) {
  if (!formatted.sign.is_empty()) VESK_TRY(buf_->write_str(formatted.sign));
  for (const numfmt::Part& part : formatted.parts) {
    switch (part.kind()) {
    case numfmt::Part::Kind::Zero: {
      usize left = part.count();
      // The strict comparison leaves 1 to 64 zeros for the last write: a run of 130 goes out as
      // 64, 64 and 2, and a run of 128 as 64 and 64.
      while (left > ZEROS_LEN) {
        VESK_TRY(buf_->write_str(Str::from_utf8_unchecked(ZEROS, ZEROS_LEN)));
        left -= ZEROS_LEN;
      }
      if (left > 0) VESK_TRY(buf_->write_str(Str::from_utf8_unchecked(ZEROS, left)));
      break;
    }
    case numfmt::Part::Kind::Num: {
      u8 buffer[5];
      VESK_TRY(buf_->write_str(num_text(part.count(), buffer)));
      break;
    }
    case numfmt::Part::Kind::Copy:
      VESK_TRY(buf_->write_str(Str::from_utf8_unchecked(part.bytes(), part.count())));
      break;
    }
  }
  return Ok();
}

Result Formatter::pad_formatted_parts(const numfmt::Formatted& formatted) {
  const usize width = options_.get_width().unwrap_or(u16{0});
  if (width == 0) return write_formatted_parts(formatted);

  // Every exit below, a sink failure included, restores the options that
  // the zero padding changes.
  const FormattingOptions saved = options_;
  // The lambda gives VESK_TRY something to return from, so a failed write leaves only the lambda
  // and still reaches the restore below.
  const Result result = [&]() -> Result {
    numfmt::Formatted rest = formatted;
    usize target = width;
    if (options_.get_sign_aware_zero_pad()) {
      // The sign goes before the zeros and counts toward the width.
      if (!rest.sign.is_empty()) VESK_TRY(buf_->write_str(rest.sign));
      // With width 8, sign "-" and digits 123, the target falls to 7, four zeros are missing, and
      // the result is -0000123. Clearing rest.sign afterwards keeps write_formatted_parts from
      // writing the sign a second time.
      target = target > rest.sign.len() ? target - rest.sign.len() : 0;
      rest.sign = Str();
      options_.fill('0').align(Alignment::Right);
    }

    const usize length = rest.len();
    // Also catches the saturated length, so the subtraction below cannot wrap.
    if (length >= target) return write_formatted_parts(rest);

    const usize missing = target - length;
    const detail::Padding padding = detail::split_padding(missing, options_.get_align(), Alignment::Right);
    const character::Char fill = options_.get_fill();
    VESK_TRY(write_fill(padding.before, fill));
    VESK_TRY(write_formatted_parts(rest));
    return write_fill(padding.after, fill);
  }();
  options_ = saved;
  return result;
}

} // namespace vesk::core::fmt
