/*
 * Implements a growable string kept as a vector of UTF-8 bytes: building it from UTF-8, UTF-16 or
 * pieces, editing it at byte offsets, and formatting into it. Methods that take an offset check
 * for a character boundary before touching the bytes, because decoding relies on valid UTF-8 and
 * reads continuation bytes untested. Strict conversions report bad input as an error, while lossy
 * ones put U+FFFD in its place. Draining has two stages: the handle reads characters from either
 * end of its range, and its destructor then closes the gap in the string.
 */
#include "alloc/src/string/string.h"

#include "alloc/src/raw_vec/raw_vec.h"
#include "core/src/fmt/builders.h"
#include "core/src/fmt/format_args.h"
#include "core/src/str/converts.h"
#include "core/src/str/lossy.h"

namespace vesk::alloc::string {

namespace detail {

// Must not return: callers go straight on to use the offset after calling it. The location passed
// in is the one the panic reports.
void not_char_boundary(Str what, const Location& location) {
  core::panicking::panic_fmt(format_args<"assertion failed: self.is_char_boundary({})">(what), location);
}

void remove_at_end(const Location& location) {
  core::panicking::panic("cannot remove a char from the end of a string", location);
}

} // namespace detail

namespace {

constexpr Str REPLACEMENT = "\xEF\xBF\xBD"; // U+FFFD

// The character whose UTF-8 sequence starts at `at` (a boundary before the
// end) and the sequence's length.
Char decode_at(const u8* at, usize& width) {
  // The lead byte alone decides how many bytes are read, so the whole sequence must be present. E2
  // 82 AC takes the three-byte branch: 0x2000 | 0x80 | 0x2C gives U+20AC.
  const u32 b0 = at[0];
  if (b0 < 0x80) {
    width = 1;
    return Char::from_u32_unchecked(b0);
  }
  if (b0 < 0xE0) {
    width = 2;
    return Char::from_u32_unchecked(((b0 & 0x1F) << 6) | (at[1] & 0x3Fu));
  }
  if (b0 < 0xF0) {
    width = 3;
    return Char::from_u32_unchecked(((b0 & 0x0F) << 12) | ((at[1] & 0x3Fu) << 6) | (at[2] & 0x3Fu));
  }
  width = 4;
  return Char::from_u32_unchecked(((b0 & 0x07) << 18) | ((at[1] & 0x3Fu) << 12) | ((at[2] & 0x3Fu) << 6) |
                                  (at[3] & 0x3Fu));
}

// Appends each chunk's valid text and one U+FFFD per invalid run.
void push_lossy(String& out, Utf8Chunks chunks) {
  for (const Utf8Chunk& chunk : chunks) {
    out.push_str(chunk.valid());
    // A chunk with no invalid run, such as text that is valid up to its end, adds no replacement.
    if (!chunk.invalid().is_empty()) out.push_str(REPLACEMENT);
  }
}

// UTF-16 units (read by `unit(i)`) to UTF-8. Strict: an unpaired surrogate
// fails; lossy: it becomes U+FFFD.
template <bool Lossy, class ReadUnit> Result<String, FromUtf16Error> decode_utf16_units(usize count, ReadUnit unit) {
  // One byte per unit is exact for ASCII; other units need two or three bytes, so the string may
  // grow on the way.
  String out = String::with_capacity(count);
  usize i = 0;
  while (i < count) {
    const u32 first = unit(i++);
    if (first < 0x80) {
      out.push(Char::from_u32_unchecked(first));
      continue;
    }
    u32 code = first;
    if (first >= 0xD800 && first <= 0xDFFF) {
      u32 second = 0;
      // The test on i comes before the read, so a high surrogate in last place never reads past
      // the input. The second unit is only peeked at: if it is no low surrogate, i stays put and
      // the next round decodes it by itself, so D800 0041 becomes U+FFFD and then 'A' in the lossy
      // form.
      if (first < 0xDC00 && i < count && (second = unit(i)) >= 0xDC00 && second <= 0xDFFF) {
        // Each surrogate carries ten bits. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
        // 0x1F600.
        code = 0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00);
        ++i;
      } else if constexpr (Lossy) {
        code = 0xFFFD;
      } else {
        return Err(FromUtf16Error(FromUtf16ErrorKind::LoneSurrogate));
      }
    }
    u8 buffer[4];
    out.push_str(Char::from_u32_unchecked(code).encode_utf8(buffer));
  }
  return Ok(::std::move(out));
}

u16 le_unit(const u8* bytes, usize i) { return static_cast<u16>(bytes[2 * i] | (bytes[2 * i + 1] << 8)); }
u16 be_unit(const u8* bytes, usize i) { return static_cast<u16>((bytes[2 * i] << 8) | bytes[2 * i + 1]); }

// Both join forms: the total first (a sum that overflows is a capacity
// overflow), then one allocation of exactly that size and plain copies.
template <class Piece> String join_pieces(Slice<Piece> pieces, Str separator) {
  const usize count = pieces.len();
  // Returning here also keeps count - 1 below from wrapping around.
  if (count == 0) return String();
  usize total = 0;
  if (__builtin_mul_overflow(separator.len(), count - 1, &total)) raw_vec::capacity_overflow();
  for (const Piece& piece : pieces)
    if (__builtin_add_overflow(total, Str(piece).len(), &total)) raw_vec::capacity_overflow();
  String out = String::with_capacity(total);
  // This raw pointer stays good through the loop because the capacity already covers the total and
  // nothing reallocates. Joining "a" and "bc" with ", " reserves 2 + 1 + 2 = 5 bytes.
  u8* at = out.as_mut_vec().as_mut_ptr();
  for (usize i = 0; i < count; ++i) {
    if (i != 0 && separator.len() != 0) {
      __builtin_memcpy(at, separator.data(), separator.len());
      at += separator.len();
    }
    const Str piece = pieces.data()[i];
    if (piece.len() != 0) __builtin_memcpy(at, piece.data(), piece.len());
    at += piece.len();
  }
  // The length is set only once all the bytes it covers have been written.
  out.as_mut_vec().set_len(total);
  return out;
}

template <u16 (*Read)(const u8*, usize)> Result<String, FromUtf16Error> from_utf16_bytes(Slice<u8> bytes) {
  if (bytes.len() % 2 != 0) return Err(FromUtf16Error(FromUtf16ErrorKind::OddNumberOfBytes));
  const u8* data = bytes.data();
  return decode_utf16_units<false>(bytes.len() / 2, [data](usize i) { return Read(data, i); });
}

template <u16 (*Read)(const u8*, usize)> String from_utf16_bytes_lossy(Slice<u8> bytes) {
  const u8* data = bytes.data();
  // The lossy decoder has no error path, so its result can be unwrapped. Halving the length drops
  // an odd last byte, which the next step turns into one U+FFFD.
  String out = decode_utf16_units<true>(bytes.len() / 2, [data](usize i) { return Read(data, i); }).release_value();
  if (bytes.len() % 2 != 0) out.push_str(REPLACEMENT);
  return out;
}

} // namespace

Result<String, FromUtf8Error> String::from_utf8(Vec<u8> bytes) {
  const auto checked = core::str::from_utf8(bytes.as_slice());
  // The error takes the bytes over, so the caller can still recover them or convert them lossily.
  if (checked.is_err()) return Err(FromUtf8Error(::std::move(bytes), checked.error()));
  return Ok(String(::std::move(bytes)));
}

borrow::CowStr String::from_utf8_lossy(Slice<u8> bytes) {
  Utf8Chunks chunks(bytes);
  const Option<Utf8Chunk> first = chunks.next();
  if (first.is_none()) return borrow::CowStr::borrowed(Str());
  // A first chunk without an invalid part spans the whole input.
  if (first->invalid().is_empty()) return borrow::CowStr::borrowed(first->valid());
  String out = with_capacity(bytes.len());
  out.push_str(first->valid());
  out.push_str(REPLACEMENT);
  // The iterator has already yielded its first chunk, so this appends just the rest.
  push_lossy(out, chunks);
  return borrow::CowStr::owned(::std::move(out));
}

String String::from_utf8_lossy_owned(Vec<u8> bytes) {
  borrow::CowStr text = from_utf8_lossy(bytes.as_slice());
  // A borrowed result means the input was valid throughout, so the original vector becomes the
  // string without a copy.
  if (text.is_borrowed()) return String(::std::move(bytes));
  return text.into_owned();
}

Result<String, FromUtf16Error> String::from_utf16(Slice<u16> units) {
  const u16* data = units.data();
  return decode_utf16_units<false>(units.len(), [data](usize i) { return data[i]; });
}

String String::from_utf16_lossy(Slice<u16> units) {
  const u16* data = units.data();
  return decode_utf16_units<true>(units.len(), [data](usize i) { return data[i]; }).release_value();
}

Result<String, FromUtf16Error> String::from_utf16le(Slice<u8> bytes) { return from_utf16_bytes<le_unit>(bytes); }
Result<String, FromUtf16Error> String::from_utf16be(Slice<u8> bytes) { return from_utf16_bytes<be_unit>(bytes); }
String String::from_utf16le_lossy(Slice<u8> bytes) { return from_utf16_bytes_lossy<le_unit>(bytes); }
String String::from_utf16be_lossy(Slice<u8> bytes) { return from_utf16_bytes_lossy<be_unit>(bytes); }

Option<Char> String::pop() {
  usize end = len();
  if (end == 0) return None;
  const u8* bytes = vec_.as_ptr();
  // Steps back over continuation bytes to the lead byte, which valid UTF-8 guarantees to exist.
  // For 61 C3 A9, start goes from 2 to 1 and the new length is 1.
  usize start = end - 1;
  while ((bytes[start] & 0xC0) == 0x80) --start;
  usize width;
  const Char c = decode_at(bytes + start, width);
  vec_.set_len(start);
  return c;
}

Char String::remove(usize index, Location at) {
  // The end of the string is itself a character boundary, so the next check would let it through
  // and the decoder would read past the text.
  if (index == len()) [[unlikely]]
    detail::remove_at_end(at);
  if (!as_str().is_char_boundary(index)) [[unlikely]]
    detail::not_char_boundary("idx", at);
  u8* bytes = vec_.as_mut_ptr();
  usize width;
  const Char c = decode_at(bytes + index, width);
  __builtin_memmove(bytes + index, bytes + index + width, len() - index - width);
  vec_.set_len(len() - width);
  return c;
}

void String::insert_str(usize index, Str text, Location at) {
  if (!as_str().is_char_boundary(index)) [[unlikely]]
    detail::not_char_boundary("idx", at);
  const usize count = text.len();
  const usize old = len();
  // Taken before reserving, since growth may move the block and leave the view's pointer dangling;
  // an offset survives the move.
  const Option<usize> own = vec_.index_of(text.data());
  vec_.reserve(count);
  u8* bytes = vec_.as_mut_ptr();
  __builtin_memmove(bytes + index + count, bytes + index, old - index);
  if (count == 0) return;
  if (own.is_none()) {
    __builtin_memcpy(bytes + index, text.data(), count);
  } else {
    // A view of our own text, found again in the (possibly new) block: the
    // part before `index` stayed, the rest moved up by `count` with the
    // tail. Neither part overlaps the gap being filled.
    const usize from = *own;
    // The number of source bytes that lie before the insertion point: none, some or all of them.
    // Inserting the view "bc" of "abcd" at 2 has from = 1 and head = 1: 'b' is copied from offset
    // 1 and 'c' from its shifted place, 1 + 1 + 2 = 4, which gives "abbccd".
    const usize head = from >= index ? 0 : index - from < count ? index - from : count;
    if (head != 0) __builtin_memcpy(bytes + index, bytes + from, head);
    if (head != count) __builtin_memcpy(bytes + index + head, bytes + from + head + count, count - head);
  }
  vec_.set_len(old + count);
}

String String::split_off(usize at, Location location) {
  if (!as_str().is_char_boundary(at)) [[unlikely]]
    detail::not_char_boundary("at", location);
  // With the split on a boundary, both halves hold whole characters and remain valid UTF-8.
  return String(vec_.split_off(at, location));
}

String String::join(Slice<Str> pieces, Str separator) { return join_pieces(pieces, separator); }
String String::join(Slice<String> pieces, Str separator) { return join_pieces(pieces, separator); }

Drain String::drain(usize start, usize end, Location at) {
  if (start > end || end > len()) [[unlikely]]
    core::slice::index::slice_index_fail(start, end, len(), at);
  if (!as_str().is_char_boundary(start)) [[unlikely]]
    detail::not_char_boundary("start", at);
  if (!as_str().is_char_boundary(end)) [[unlikely]]
    detail::not_char_boundary("end", at);
  // Nothing is removed yet; the string keeps its full length until the handle is destroyed.
  return Drain(*this, start, end);
}

Drain::~Drain() {
  if (string_ == nullptr) return;
  Vec<u8>& bytes = string_->vec_;
  // Counts on the string's length still including the drained range. The whole range goes, however
  // many characters were read: draining 1..3 of "hello" moves the two tail bytes to offset 1 and
  // leaves "hlo".
  const usize tail = bytes.len() - end_;
  u8* data = bytes.as_mut_ptr();
  if (tail != 0 && start_ != end_) __builtin_memmove(data + start_, data + end_, tail);
  bytes.set_len(start_ + tail);
}

Option<Char> Drain::next() {
  if (front_ == back_) return None;
  const u8* at = string_->vec_.as_ptr() + front_;
  const u8* next = at;
  const Char c = Char::from_u32_unchecked(core::str::next_code_point(next));
  front_ += static_cast<usize>(next - at);
  return c;
}

// Shares its two cursors with next(), so a character taken from one end is not given again from
// the other. The backward scan cannot pass front_, which is on a boundary below back_.
Option<Char> Drain::next_back() {
  if (front_ == back_) return None;
  const u8* bytes = string_->vec_.as_ptr();
  usize start = back_ - 1;
  while ((bytes[start] & 0xC0) == 0x80) --start;
  usize width;
  const Char c = decode_at(bytes + start, width);
  back_ = start;
  return c;
}

core::fmt::Result String::write_str(Str text) {
  push_str(text);
  return Ok();
}

core::fmt::Result String::write_char(Char c) {
  push(c);
  return Ok();
}

namespace {

// Formats into a String whose own text the arguments may view: on the
// first growth the original block is set aside instead of freed, and freed
// when formatting is done.
class KeepOriginalSink final : public core::fmt::Write {
public:
  KeepOriginalSink(String& target, Vec<u8>& bytes) : target_(target), bytes_(bytes) {}

  core::fmt::Result write_str(Str text) override {
    const usize length = bytes_.len();
    // An empty String has no text to view.
    if (!kept_ && length != 0 && bytes_.capacity() - length < text.len()) {
      usize required;
      if (__builtin_add_overflow(length, text.len(), &required)) raw_vec::capacity_overflow();
      // Growth at least doubles, to keep repeated small writes cheap. With length 10 and capacity
      // 12, a 5-byte text gets 24 bytes, and a 20-byte one gets 30.
      const usize doubled = 2 * bytes_.capacity();
      Vec<u8> grown = Vec<u8>::with_capacity(required > doubled ? required : doubled);
      grown.extend_from_slice(bytes_.as_slice());
      // Moving the block here keeps the arguments' views readable. One rescue is enough: later
      // growth frees only blocks made during formatting, which the arguments, built earlier,
      // cannot view.
      original_ = ::std::move(bytes_);
      bytes_ = ::std::move(grown);
      kept_ = true;
    }
    target_.push_str(text);
    return Ok();
  }

private:
  String& target_;
  Vec<u8>& bytes_;
  Vec<u8> original_;
  bool kept_ = false;
};

} // namespace

core::fmt::Result String::write_fmt(core::fmt::Arguments args) {
  // The sink must outlive the write call, as its destruction frees the original block.
  KeepOriginalSink sink(*this, vec_);
  return core::fmt::write(sink, args);
}

String FromUtf8Error::into_utf8_lossy() {
  const usize valid = error_.valid_up_to();
  String out = String::with_capacity(bytes_.len());
  // The prefix was already validated, so it is copied unchecked and the chunk scan starts at the
  // first bad byte. For 61 FF 62, valid is 1 and the result is 'a', U+FFFD, 'b'.
  out.push_str(Str::from_utf8_unchecked(bytes_.as_ptr(), valid));
  push_lossy(out, Utf8Chunks(bytes_.as_slice().from(valid)));
  return out;
}

} // namespace vesk::alloc::string

namespace vesk::core::fmt {

Result Debug<alloc::string::Drain>::fmt(const alloc::string::Drain& drain, Formatter& f) {
  const str::Str rest = drain.as_str();
  return f.debug_tuple_field1_finish("Drain", DebugRef(rest));
}

Result Display<alloc::string::FromUtf16Error>::fmt(const alloc::string::FromUtf16Error& e, Formatter& f) {
  if (e.kind() == alloc::string::FromUtf16ErrorKind::LoneSurrogate)
    return f.pad("invalid utf-16: lone surrogate found");
  // Reached for any kind other than a lone surrogate, so a new kind would need a branch of its
  // own.
  return f.pad("invalid utf-16: odd number of bytes");
}

} // namespace vesk::core::fmt
