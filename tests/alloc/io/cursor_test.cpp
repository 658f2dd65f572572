// Cursors that both read and write: a writable slice that is also read
// from, and a vector that is also written to (overwriting, extending, and
// filling a gap before the position with zeros), with the errors of a
// position no vector can reach.

#include "alloc/src/io/cursor.h"
#include "core/src/fmt/format_args.h"
#include "core/src/fmt/num.h"
#include "core/src/io/cursor.h"

#include <gtest/gtest.h>

#include <string>

// A growth the allocator refuses is an error to report, not a crash: let
// the sanitizers' allocators return null as glibc's does.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
extern "C" const char* __tsan_default_options() { return "allocator_may_return_null=1"; }

namespace {

using namespace vesk;
using core::io::ErrorKind;
using core::io::IoSlice;
using core::io::SeekOrigin;
using Bytes = alloc::vec::Vec<u8>;

Slice<u8> bytes_of(const ::std::string& s) { return Slice<u8>(reinterpret_cast<const u8*>(s.data()), s.size()); }
::std::string text(Slice<u8> bytes) { return ::std::string(reinterpret_cast<const char*>(bytes.data()), bytes.len()); }

TEST(CursorBothWays, AWritableSliceIsReadWhereItWasWritten) {
  u8 storage[8] = {'0', '1', '2', '3', '4', '5', '6', '7'};
  core::io::Cursor<SliceMut<u8>> cursor(SliceMut<u8>(storage, 8));
  // Reading and writing share the position.
  u8 two[2];
  EXPECT_EQ(cursor.read(SliceMut<u8>(two, 2)).value(), 2u);
  EXPECT_EQ(text(Slice<u8>(two, 2)), "01");
  ASSERT_TRUE(cursor.write_all(bytes_of("ab")).is_ok());
  EXPECT_EQ(cursor.position(), 4u);
  EXPECT_EQ(text(cursor.fill_buf().value()), "4567");
  cursor.consume(1);
  EXPECT_EQ(cursor.write(bytes_of("XYZW")).value(), 3u);
  EXPECT_EQ(text(Slice<u8>(storage, 8)), "01ab4XYZ");
  // At the end both directions transfer nothing.
  EXPECT_EQ(cursor.read(SliceMut<u8>(two, 2)).value(), 0u);
  EXPECT_EQ(cursor.write(bytes_of("q")).value(), 0u);
  ASSERT_TRUE(cursor.seek(SeekOrigin::Start(0)).is_ok());
  Bytes all;
  EXPECT_EQ(cursor.read_to_end(all).value(), 8u);
  EXPECT_EQ(text(all.as_slice()), "01ab4XYZ");
}

TEST(CursorBothWays, AVectorIsOverwrittenExtendedAndPadded) {
  const struct {
    const char* initial;
    u64 position;
    const char* input;
    ::std::string expected;
  } cases[] = {
      {"", 0, "abc", "abc"},
      {"hello", 1, "EL", "hELlo"},                   // inside: overwrite only
      {"hello", 3, "LOWORLD", "helLOWORLD"},         // overwrite, then extend
      {"hello", 5, "!", "hello!"},                   // at the end: append
      {"hi", 5, "x", ::std::string("hi\0\0\0x", 6)}, // past the end: zeros first
      {"", 3, "x", ::std::string("\0\0\0x", 4)},
      {"hi", 9, "", "hi"}, // an empty write changes nothing
  };
  for (const auto& c : cases) {
    core::io::Cursor<Bytes> cursor(Bytes::from_slice(bytes_of(c.initial)));
    cursor.set_position(c.position);
    const ::std::string input = c.input;
    EXPECT_EQ(cursor.write(bytes_of(input)).value(), input.size()) << c.initial << " @" << c.position;
    EXPECT_EQ(text(cursor.get_ref().as_slice()), c.expected) << c.initial << " @" << c.position;
    EXPECT_EQ(cursor.position(), c.position + input.size()) << c.initial << " @" << c.position;

    // The vectored write of the same bytes in two pieces does the same.
    core::io::Cursor<Bytes> vectored(Bytes::from_slice(bytes_of(c.initial)));
    vectored.set_position(c.position);
    const usize half = input.size() / 2;
    const IoSlice pieces[] = {IoSlice(bytes_of(input).to(half)), IoSlice(bytes_of(input).from(half))};
    EXPECT_EQ(vectored.write_vectored(Slice<IoSlice>(pieces, 2)).value(), input.size());
    EXPECT_EQ(text(vectored.get_ref().as_slice()), c.expected) << "vectored " << c.initial << " @" << c.position;
    EXPECT_EQ(vectored.position(), c.position + input.size());
  }
}

TEST(CursorBothWays, AVectorReadsBackWhatWasWritten) {
  core::io::Cursor<Bytes> cursor(Bytes{});
  ASSERT_TRUE(cursor.write_fmt(format_args<"{}-{}">(12, 345)).is_ok());
  ASSERT_TRUE(cursor.seek(SeekOrigin::Start(3)).is_ok());
  u8 out[8];
  EXPECT_EQ(cursor.read(SliceMut<u8>(out, 8)).value(), 3u);
  EXPECT_EQ(text(Slice<u8>(out, 3)), "345");
  ASSERT_TRUE(cursor.seek(SeekOrigin::Current(-4)).is_ok());
  ASSERT_TRUE(cursor.write_all(bytes_of("+")).is_ok());
  EXPECT_EQ(text(cursor.fill_buf().value()), "345");
  EXPECT_EQ(text(::std::move(cursor).into_inner().as_slice()), "12+345");
}

TEST(CursorBothWays, APositionNoVectorReachesIsAnError) {
  const u64 largest = static_cast<u64>(static_cast<usize>(-1) >> 1);
  const struct {
    u64 position;
    usize length;
    ErrorKind kind;
  } cases[] = {
      {largest + 1, 1, ErrorKind::InvalidInput}, {~u64(0), 1, ErrorKind::InvalidInput},
      {largest, 1, ErrorKind::InvalidInput},    // the end passes the largest length
      {largest - 8, 1, ErrorKind::OutOfMemory}, // representable, but no allocator gives it
      {u64(1) << 46, 1, ErrorKind::OutOfMemory},
  };
  for (const auto& c : cases) {
    core::io::Cursor<Bytes> cursor(Bytes::from_slice(bytes_of("keep")));
    cursor.set_position(c.position);
    const ::std::string input(c.length, 'x');
    auto written = cursor.write(bytes_of(input));
    ASSERT_TRUE(written.is_err()) << c.position;
    EXPECT_EQ(written.error().kind(), c.kind) << c.position;
    const IoSlice one[] = {IoSlice(bytes_of(input))};
    auto vectored = cursor.write_vectored(Slice<IoSlice>(one, 1));
    ASSERT_TRUE(vectored.is_err()) << c.position;
    EXPECT_EQ(vectored.error().kind(), c.kind) << c.position;
    // Nothing moved.
    EXPECT_EQ(text(cursor.get_ref().as_slice()), "keep");
    EXPECT_EQ(cursor.position(), c.position);
  }
}

} // namespace
