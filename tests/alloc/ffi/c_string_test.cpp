// CStr and CString: the NUL searches at every alignment and length, the
// constructors and their errors (with the input handed back), exact
// storage, the conversions, and the messages.

#include "alloc/src/ffi/c_string.h"
#include "alloc/src/fmt/format.h"
#include "core/src/arch/cpu_features.h"
#include "core/src/ffi/c_str.h"
#include "core/src/ffi/copy_find_nul.h"
#include "core/src/slice/memchr.h"
#include "support/sink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace vesk {
namespace {

using testing::view;

// Borrows the string's storage, so the string must outlive the slice; a temporary lasts only to
// the end of the full expression. The length comes from size(), which keeps embedded NULs.
Slice<u8> bytes_of(const ::std::string& s) { return Slice<u8>(reinterpret_cast<const u8*>(s.data()), s.size()); }
::std::string string_of(Slice<u8> b) { return ::std::string(reinterpret_cast<const char*>(b.data()), b.len()); }
// An owned copy, for the calls that take over a vector.
Vec<u8> vec_of(const ::std::string& s) { return Vec<u8>::from_slice(bytes_of(s)); }
template <class T>::std::string display(const T& value) { return testing::format(format_args<"{}">(value)); }
template <class T>::std::string debug(const T& value) { return testing::format(format_args<"{:?}">(value)); }

// The word loop must stop at the first match whatever surrounds it: bytes
// one above or below the needle, or differing only in the top bit, are the
// values that break a wrong zero-byte test (borrows between lanes). Lengths
// up to 80 cover the unaligned head, the 16-byte steps and the tail; the
// longer ones the 64-byte vector steps.
TEST(Memchr, AgreesWithGlibcAtEveryAlignmentLengthAndPosition) {
  ::std::vector<usize> lengths;
  for (usize len = 0; len <= 80; ++len) lengths.push_back(len);
  for (const usize len : {100, 127, 128, 129, 150, 200}) lengths.push_back(len);
  // The furthest write is at 7 + 200 = 207, inside the 224 bytes. The fixed alignment makes align
  // the true offset of start from an 8-byte boundary.
  alignas(16) u8 buffer[224];
  for (const u8 needle : {u8{0}, u8{0x01}, u8{0x80}, u8{0xED}, u8{0xFF}}) {
    // The casts wrap: needle 0 gives 1, 0xFF and 0x80, and needle 0xFF gives 0, 0xFE and 0x7F. No
    // noise byte equals the needle, so the only matches are those placed on purpose.
    const u8 noise[] = {static_cast<u8>(needle + 1), static_cast<u8>(needle - 1), static_cast<u8>(needle ^ 0x80)};
    for (usize align = 0; align < 8; ++align) {
      for (const usize len : lengths) {
        for (usize at = 0; at <= len; ++at) { // at == len: no match inside
          // Refilled for each position, since needles from the previous round would otherwise
          // remain as earlier matches.
          for (usize i = 0; i < sizeof buffer; ++i) buffer[i] = noise[i % 3];
          u8* start = buffer + align;
          if (at < len) start[at] = needle;
          start[len] = needle; // just outside: must not be found
          const Option<usize> ours = core::slice::memchr(needle, Slice<u8>(start, len));
          const void* theirs = ::memchr(start, needle, len);
          // Presence is compared first, so the option is dereferenced below only when both
          // searches found something.
          ASSERT_EQ(ours.is_some(), theirs != nullptr)
              << "needle " << int(needle) << " align " << align << " len " << len;
          if (theirs != nullptr) {
            // memchr gives a pointer, so it is turned into an offset from start before comparing.
            ASSERT_EQ(*ours, static_cast<usize>(static_cast<const u8*>(theirs) - start))
                << "needle " << int(needle) << " align " << align << " len " << len << " at " << at;
          }
        }
      }
    }
  }
}

TEST(CStr, FromPtrOfStackBuffersAtEveryAlignmentAndLength) {
  // The last terminator goes to index 7 + 80 = 87, which leaves filler behind it in every case.
  alignas(8) char buffer[104];
  for (usize align = 0; align < 8; ++align) {
    for (usize len = 0; len <= 80; ++len) {
      // Non-zero bytes before and after: a scan that starts or stops a word
      // off would count them.
      ::std::memset(buffer, 0x80, sizeof buffer);
      // A backstop: a scan that misses the intended terminator still ends inside the buffer and
      // fails on its length.
      buffer[sizeof buffer - 1] = '\0';
      char* start = buffer + align;
      // None of these bytes is zero, but 0x01 and 0xFF sit right next to it, where a faulty
      // word-wide zero test would go wrong.
      for (usize i = 0; i < len; ++i) start[i] = static_cast<char>(i % 2 == 0 ? 0x01 : 0xFF);
      start[len] = '\0';
      const CStr s = CStr::from_ptr(start);
      ASSERT_EQ(s.count_bytes(), len) << "align " << align;
      ASSERT_EQ(s.as_ptr(), start);
      ASSERT_EQ(s.to_bytes_with_nul().len(), len + 1);
    }
  }
}

// The NUL as the very last byte of a heap block: the word loop reads past
// it, which the address sanitizer would report if the scan were checked.
TEST(CStr, FromPtrWhereTheNulEndsAHeapBlock) {
  for (usize len = 0; len <= 40; ++len) {
    for (usize align = 0; align < 8; ++align) {
      // The start moves with align while the terminator stays the final byte of the allocation.
      // For align 3 and len 5 that is a block of 9 bytes with the NUL at index 8.
      char* block = static_cast<char*>(::std::malloc(align + len + 1));
      ::std::memset(block, 'x', align + len);
      block[align + len] = '\0';
      EXPECT_EQ(CStr::from_ptr(block + align).count_bytes(), len);
      ::std::free(block);
    }
  }
}

TEST(CStr, FromBytesWithNulCases) {
  struct Case {
    ::std::string bytes;
    bool ok;
    // Compared only in the rows that fail; the accepted ones leave it at its default.
    FromBytesWithNulErrorKind kind;
    // Compared only for InteriorNul; it is the index of the first NUL, so "a\0b\0" gives 1
    // although the input also ends in one.
    usize position;
  };
  // Strings with embedded NULs are given an explicit length, because construction from a plain
  // literal would stop at the first NUL.
  const Case cases[] = {
      {::std::string("ab\0", 3), true, {}, 0},
      {::std::string("\0", 1), true, {}, 0},
      {::std::string("a\0b\0", 4), false, FromBytesWithNulErrorKind::InteriorNul, 1},
      {::std::string("\0\0", 2), false, FromBytesWithNulErrorKind::InteriorNul, 0},
      {"ab", false, FromBytesWithNulErrorKind::NotNulTerminated, 0},
      {"", false, FromBytesWithNulErrorKind::NotNulTerminated, 0},
      // Past the word loop's first step: 16 bytes and more.
      {::std::string(40, 'a') + ::std::string("\0", 1), true, {}, 0},
      {::std::string(33, 'a') + ::std::string("\0", 1) + ::std::string(10, 'b') + ::std::string("\0", 1), false,
       FromBytesWithNulErrorKind::InteriorNul, 33},
      {::std::string(64, 'z'), false, FromBytesWithNulErrorKind::NotNulTerminated, 0},
  };
  for (const Case& c : cases) {
    // The size identifies a row on failure, as the bytes themselves may contain NULs.
    SCOPED_TRACE(c.bytes.size());
    const auto result = CStr::from_bytes_with_nul(bytes_of(c.bytes));
    ASSERT_EQ(result.is_ok(), c.ok);
    if (c.ok) {
      EXPECT_EQ(result.value().count_bytes(), c.bytes.size() - 1);
      // The same address shows that the result borrows the input and holds no copy.
      EXPECT_EQ(result.value().as_ptr(), c.bytes.data());
    } else {
      EXPECT_EQ(result.error().kind(), c.kind);
      // Only an interior NUL has a position to report; for a missing terminator the option must be
      // empty.
      if (c.kind == FromBytesWithNulErrorKind::InteriorNul)
        EXPECT_EQ(*result.error().position(), c.position);
      else
        EXPECT_TRUE(result.error().position().is_none());
    }
  }
}

TEST(CStr, FromBytesUntilNulStopsAtTheFirst) {
  // Eight bytes with a second NUL at the end, so stopping at the last one would give a longer
  // string.
  const ::std::string bytes("abc\0def\0", 8);
  const CStr s = CStr::from_bytes_until_nul(bytes_of(bytes)).unwrap();
  EXPECT_EQ(string_of(s.to_bytes()), "abc");
  // The slice covers six bytes; the terminator that std::string keeps behind them is not part of
  // it.
  EXPECT_TRUE(CStr::from_bytes_until_nul(bytes_of("abcdef")).is_err());
  EXPECT_TRUE(CStr::from_bytes_until_nul(Slice<u8>()).is_err());
}

TEST(CStr, ToStrAndLiterals) {
  // The two bytes C3 A9 form one valid UTF-8 character, so the conversion accepts the text and
  // returns it unchanged.
  const CStr hello = "h\xC3\xA9llo";
  EXPECT_EQ(view(hello.to_str().unwrap()), "h\xC3\xA9llo");
  const ::std::string bad("a\xFF\0", 3);
  const auto error = CStr::from_bytes_with_nul(bytes_of(bad)).unwrap().to_str();
  ASSERT_TRUE(error.is_err());
  // Only 'a' is valid; 0xFF cannot occur in UTF-8, so validity ends at index 1.
  EXPECT_EQ(error.error().valid_up_to(), 1u);
  // A default CStr is an empty string with a readable terminator, not a null pointer.
  EXPECT_TRUE(CStr().is_empty());
  EXPECT_EQ(*CStr().as_ptr(), '\0');
}

TEST(CStr, ToStringLossyBorrowsValidText) {
  const CStr valid = "valid";
  const CowStr borrowed = alloc::ffi::to_string_lossy(valid);
  EXPECT_TRUE(borrowed.is_borrowed());
  // Equal addresses prove that valid text is passed through without an allocation.
  EXPECT_EQ(static_cast<const void*>(borrowed.as_str().data()), static_cast<const void*>(valid.as_ptr()));
  // The literal is split because 'b' is a hex digit and would be read as part of the \xFF escape.
  const ::std::string bad("a\xFF"
                          "b\0",
                          4);
  const CowStr replaced = alloc::ffi::to_string_lossy(CStr::from_bytes_with_nul(bytes_of(bad)).unwrap());
  EXPECT_TRUE(replaced.is_owned());
  // The one bad byte becomes U+FFFD, three bytes in UTF-8, and this change forces an owned result.
  EXPECT_EQ(view(replaced.as_str()), "a\xEF\xBF\xBD"
                                     "b");
}

TEST(CStr, Messages) {
  const ::std::string interior("a\0b\0", 4);
  EXPECT_EQ(display(CStr::from_bytes_with_nul(bytes_of(interior)).error()),
            "data provided contains an interior nul byte at byte position 1");
  EXPECT_EQ(display(CStr::from_bytes_with_nul(bytes_of("ab")).error()), "data provided is not nul terminated");
  EXPECT_EQ(display(CStr::from_bytes_until_nul(bytes_of("ab")).error()), "data provided does not contain a nul");
  EXPECT_EQ(debug(CStr::from_bytes_with_nul(bytes_of(interior)).error()), "InteriorNul { position: 1 }");
  EXPECT_EQ(debug(CStr::from_bytes_with_nul(bytes_of("ab")).error()), "NotNulTerminated");
  EXPECT_EQ(debug(CStr::from_bytes_until_nul(bytes_of("ab")).error()), "FromBytesUntilNulError(())");
}

TEST(CStr, DebugIsTheEscapedByteStringWithoutTheNul) {
  // Eleven bytes including the terminator. 0x80 and 0xFF are invalid and print as hex, the tab,
  // quotes and backslash get escapes, and the valid pair C3 A9 stays as it is.
  const ::std::string bytes("fo\x80\xFF\t\"'\\\xC3\xA9\0", 11);
  EXPECT_EQ(debug(CStr::from_bytes_with_nul(bytes_of(bytes)).unwrap()), "\"fo\\x80\\xff\\t\\\"\\'\\\\\xC3\xA9\"");
  EXPECT_EQ(debug(CString::make(Str("a\x01")).unwrap()), "\"a\\x01\"");
}

// CString::make copies and looks for the NUL in one pass, in a 16-byte form
// and a 32-byte one (AVX2, long inputs). Each must copy every byte (even
// after a NUL, since the error hands the bytes back), write nothing past
// them, and report the first NUL in every position of each step; bytes
// next to zero (0x01, 0x80, 0xFF) are the ones a wrong zero test confuses
// with it. The source is a heap block of exactly the length, so a load past
// it shows under the address sanitizer.
TEST(CopyFindNul, EveryFormCopiesAllBytesAndFindsTheFirstNul) {
  using core::ffi::detail::copy_find_nul_16;
  using core::ffi::detail::copy_find_nul_32;
  using core::ffi::detail::copy_find_nul_long;
  ::std::vector<::std::pair<const char*, usize (*)(u8*, const u8*, usize)>> forms = {
      {"16", copy_find_nul_16}, {"long", copy_find_nul_long}, {"inline", [](u8* to, const u8* from, usize len) {
                                                                 // A lambda without captures converts to the plain
                                                                 // function pointer the table stores.
                                                                 return core::ffi::copy_find_nul(to, from, len);
                                                               }}};
  // Calling the AVX2 form on a processor without it would raise an illegal instruction, so it
  // joins the table only after the check.
  if (core::arch::has_avx2()) forms.push_back({"32", copy_find_nul_32});
  ::std::vector<usize> lengths;
  for (usize len = 0; len <= 300; ++len) lengths.push_back(len);
  for (const usize len : {511, 512, 513, 4096}) lengths.push_back(len);
  const u8 noise[] = {0x01, 0x80, 0xFF, 'a'};
  for (const usize len : lengths) {
    ::std::vector<usize> nuls;
    // Short lengths try every position. For the longer ones that would multiply the work, so a few
    // positions stand in for the rest.
    if (len <= 300) {
      for (usize at = 0; at <= len; ++at) nuls.push_back(at); // len: no NUL
    } else {
      // 31 ends the first 32-byte block, and len - 33 is the byte just before the last 32. The
      // smallest length here is 511, so no subtraction wraps.
      for (const usize at : {usize{0}, usize{31}, usize{200}, len - 33, len - 1, len}) nuls.push_back(at);
    }
    for (const usize at : nuls) {
      ::std::vector<u8> source(len);
      for (usize i = 0; i < len; ++i) source[i] = noise[i % 4];
      if (at < len) source[at] = 0;
      // Leaves at least one byte between the two NULs: with len 5 and at 1, index 4 becomes zero
      // too. For at == len the condition is false, so that case keeps no NUL at all.
      if (at + 2 < len) source[len - 1] = 0; // a later NUL must not win
      // Each form gets a fresh target with 16 extra bytes of 0xEE, a value that the source never
      // contains, so a store past len shows up.
      for (const auto& [name, copy] : forms) {
        ::std::vector<u8> target(len + 16, 0xEE);
        // The result is the index of the first NUL, or len when there is none.
        ASSERT_EQ(copy(target.data(), source.data(), len), at) << name << " len " << len << " NUL at " << at;
        // The comparison runs over the full length, so bytes behind the NUL must have arrived as
        // well.
        ASSERT_TRUE(::std::equal(source.begin(), source.end(), target.begin())) << name << " len " << len;
        ASSERT_TRUE(
            ::std::all_of(target.begin() + static_cast<isize>(len), target.end(), [](u8 b) { return b == 0xEE; }))
            << name << " wrote past " << len;
      }
    }
  }
}

TEST(CString, MakeHasExactStorage) {
  for (usize len : {usize{0}, usize{1}, usize{7}, usize{15}, usize{16}, usize{17}, usize{100}, usize{4096}}) {
    const ::std::string bytes(len, 'n');
    const CString s = CString::make(bytes_of(bytes)).unwrap();
    EXPECT_EQ(s.count_bytes(), len);
    // One byte for the terminator and no slack: 16 bytes of text give a capacity of 17.
    EXPECT_EQ(s.capacity(), len + 1) << len;
    EXPECT_EQ(s.as_ptr()[len], '\0');
    EXPECT_EQ(string_of(s.as_bytes()), bytes);
  }
  const CString empty = CString::make(Slice<u8>()).unwrap();
  EXPECT_EQ(string_of(empty.as_bytes_with_nul()), ::std::string("\0", 1));
  // A default-constructed CString matches one made from empty input: a single NUL in one byte of
  // storage.
  const CString fallback;
  EXPECT_EQ(string_of(fallback.as_bytes_with_nul()), ::std::string("\0", 1));
  EXPECT_EQ(fallback.capacity(), 1u);
}

TEST(CString, InteriorNulGivesThePositionAndTheBytesBack) {
  struct Case {
    ::std::string bytes;
    // Index of the first NUL. A NUL at the very end counts too, since make adds its own
    // terminator: the input "\0" fails at 0.
    usize position;
  };
  const Case cases[] = {
      {::std::string("a\0b", 3), 1},
      {::std::string("\0", 1), 0},
      {::std::string(20, 'a') + ::std::string("\0", 1) + "tail", 20},
      {::std::string(4000, 'a') + ::std::string("\0\0", 2), 4000},
  };
  for (const Case& c : cases) {
    auto from_slice = CString::make(bytes_of(c.bytes));
    ASSERT_TRUE(from_slice.is_err());
    EXPECT_EQ(from_slice.error().nul_position(), c.position);
    // The error hands back the whole input, including what follows the NUL, not just the part
    // before it.
    EXPECT_EQ(string_of(from_slice.error().into_vec().as_slice()), c.bytes);

    Vec<u8> input = vec_of(c.bytes);
    // Taken before the move, as input no longer owns the block afterwards.
    const u8* storage = input.as_ptr();
    auto from_vec = CString::make(::std::move(input));
    ASSERT_TRUE(from_vec.is_err());
    EXPECT_EQ(from_vec.error().nul_position(), c.position);
    Vec<u8> back = from_vec.error().into_vec();
    EXPECT_EQ(back.as_ptr(), storage); // the same vector, not a copy
    EXPECT_EQ(string_of(back.as_slice()), c.bytes);
  }
}

TEST(CString, FromVecFormsShrinkToExactStorage) {
  // Far more room than needed, so the capacity check below fails unless the spare part is given
  // up: 5 bytes and a terminator make 6.
  Vec<u8> bytes = Vec<u8>::with_capacity(64);
  bytes.extend_from_slice(bytes_of("hello"));
  const CString a = CString::from_vec_unchecked(::std::move(bytes));
  EXPECT_EQ(a.capacity(), 6u);
  EXPECT_EQ(string_of(a.as_bytes()), "hello");

  Vec<u8> with_nul = Vec<u8>::with_capacity(64);
  with_nul.extend_from_slice(bytes_of(::std::string("hi\0", 3)));
  const CString b = CString::from_vec_with_nul(::std::move(with_nul)).unwrap();
  // The input already ends in its NUL, so none is added: "hi" and the terminator take 3 bytes.
  EXPECT_EQ(b.capacity(), 3u);
  EXPECT_EQ(string_of(b.as_bytes()), "hi");

  const CString c = CString::make(vec_of("grown")).unwrap();
  EXPECT_EQ(c.capacity(), 6u);
}

TEST(CString, FromVecWithNulErrors) {
  // Properly terminated, but the NUL at index 1 comes before the last byte, and that is what gets
  // reported.
  auto interior = CString::from_vec_with_nul(vec_of(::std::string("a\0b\0", 4)));
  ASSERT_TRUE(interior.is_err());
  EXPECT_EQ(interior.error().kind(), FromVecWithNulErrorKind::InteriorNul);
  EXPECT_EQ(*interior.error().position(), 1u);
  // The wording is "at pos", unlike the "at byte position" of the CStr error, so the two messages
  // are not interchangeable.
  EXPECT_EQ(display(interior.error()), "data provided contains an interior nul byte at pos 1");
  // Debug lists the kept bytes as decimal numbers, 97 and 98 being 'a' and 'b'.
  EXPECT_EQ(debug(interior.error()), "FromVecWithNulError { error_kind: InteriorNul(1), bytes: [97, 0, 98, 0] }");
  EXPECT_EQ(string_of(interior.error().into_bytes().as_slice()), ::std::string("a\0b\0", 4));

  auto unterminated = CString::from_vec_with_nul(vec_of("ab"));
  ASSERT_TRUE(unterminated.is_err());
  EXPECT_EQ(unterminated.error().kind(), FromVecWithNulErrorKind::NotNulTerminated);
  EXPECT_EQ(display(unterminated.error()), "data provided is not nul terminated");
  // An empty vector has no last byte that could be the terminator.
  EXPECT_TRUE(CString::from_vec_with_nul(Vec<u8>()).is_err());
}

TEST(CString, NulErrorMessages) {
  const auto error = CString::make(bytes_of(::std::string("a\0b", 3)));
  EXPECT_EQ(display(error.error()), "nul byte found in provided data at position: 1");
  // Position first, then the complete input in decimal.
  EXPECT_EQ(debug(error.error()), "NulError(1, [97, 0, 98])");
}

TEST(CString, IntoBytesAndIntoStringKeepTheBlock) {
  CString s = CString::make(Str("text")).unwrap();
  // Recorded while s still owns the block, for comparison after the conversion.
  const u8* storage = reinterpret_cast<const u8*>(s.as_ptr());
  // Works on a clone so that s keeps its own block for into_string below.
  Vec<u8> bytes = s.clone().into_bytes_with_nul();
  EXPECT_EQ(string_of(bytes.as_slice()), ::std::string("text\0", 5));

  const String text = s.into_string().unwrap();
  EXPECT_EQ(view(text.as_str()), "text");
  // The String starts at the same address, so the block was handed over and not copied.
  EXPECT_EQ(text.as_bytes().data(), storage);

  CString other = CString::make(Str("more")).unwrap();
  const Vec<u8> without = other.into_bytes();
  // Four bytes: into_bytes drops the terminator that into_bytes_with_nul keeps.
  EXPECT_EQ(string_of(without.as_slice()), "more");
}

TEST(CString, IntoStringErrorGivesTheCStringBack) {
  // 0xC3 opens a two-byte sequence, but '(' cannot continue it. Two bytes are valid before it and
  // the bad part is one byte long, which gives valid_up_to 2 and error_len 1 below.
  const ::std::string bad("ok\xC3(", 4);
  auto result = CString::make(bytes_of(bad)).unwrap().into_string();
  ASSERT_TRUE(result.is_err());
  EXPECT_EQ(result.error().utf8_error().valid_up_to(), 2u);
  EXPECT_EQ(display(result.error()), "C string contained non-utf8 bytes");
  EXPECT_EQ(debug(result.error()),
            "IntoStringError { inner: \"ok\\xc3(\", error: Utf8Error { valid_up_to: 2, error_len: Some(1) } }");
  const CString back = result.error().into_cstring();
  EXPECT_EQ(string_of(back.as_bytes()), bad);
  // The string comes back with its terminator still in place: 4 bytes plus 1.
  EXPECT_EQ(back.capacity(), bad.size() + 1);
}

TEST(CString, RawRoundTripAndConversions) {
  CString s = CString::make(Str("handed to C")).unwrap();
  // Ownership leaves s with the pointer; from_raw must take it back exactly once, or the block
  // leaks.
  char* raw = s.into_raw();
  EXPECT_STREQ(raw, "handed to C");
  raw[0] = 'H'; // C may change bytes, not the length
  const CString back = CString::from_raw(raw);
  // The block comes back as it was handed out: no copy.
  EXPECT_EQ(static_cast<const void*>(back.as_ptr()), static_cast<const void*>(raw));
  EXPECT_EQ(string_of(back.as_bytes()), "Handed to C");
  // Eleven characters and the terminator.
  EXPECT_EQ(back.capacity(), 12u);

  const CString copy = CString::from(back.as_c_str());
  EXPECT_TRUE(copy == back);
  // Building from a borrowed CStr has to copy: the contents are equal but each owner has its own
  // block.
  EXPECT_NE(copy.as_ptr(), back.as_ptr());
  EXPECT_TRUE(back.clone() == back);
  EXPECT_EQ(copy.clone().capacity(), 12u);
}

} // namespace
} // namespace vesk
