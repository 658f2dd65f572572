// The Read/Write machinery over real descriptors, with faults injected at
// the system-call seam: interrupted and short reads and writes, EAGAIN,
// and the vectored paths through readv/writev.
//

#include "alloc/src/io/read.h"
#include "core/src/io/io_slice.h"
#include "core/src/io/write.h"
#include "std/src/sys/fd/fd.h"
#include "std/src/sys/pipe/pipe.h"
#include "support/fake_syscalls.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include <sys/uio.h>

namespace {

using namespace vesk;
using core::io::ErrorKind;
using core::io::IoSlice;
using vesk::std::sys::fd::FdStream;
using vesk::std::sys::fd::FileDesc;
using vesk::testing::Call;
using vesk::testing::fail;
using vesk::testing::FakeSyscalls;
using vesk::testing::limit;
template <class T> using IoResult = core::io::Result<T>;

::std::string pattern(usize n) {
  ::std::string s(n, '\0');
  // Repeats the letters a to w, so index 22 is 'w' and index 23 is 'a' again. A lost or doubled
  // piece shifts the text unless its length is a multiple of 23.
  for (usize i = 0; i < n; ++i) s[i] = static_cast<char>('a' + i % 23);
  return s;
}
Slice<u8> bytes_of(const ::std::string& s) { return Slice<u8>(reinterpret_cast<const u8*>(s.data()), s.size()); }
::std::string text(const Vec<u8>& v) { return ::std::string(reinterpret_cast<const char*>(v.as_ptr()), v.len()); }

TEST(FdStream, ReadToEndRetriesInterruptedAndShortReads) {
  auto pipe = vesk::std::sys::pipe::pipe().unwrap();
  // Small enough for a pipe of Linux's default capacity, 65536 bytes, so the write below finishes
  // although nothing reads yet.
  const ::std::string data = pattern(30000);
  ASSERT_TRUE(FdStream(pipe.write).write_all(bytes_of(data)).is_ok());
  { FileDesc closed = ::std::move(pipe.write); }
  FakeSyscalls fake(pipe.read.as_raw_fd());
  // Four interruptions and three short reads, at most 7 + 100 + 5000 = 5107 bytes; the rest comes
  // from reads without a scripted step. A short read must not be taken for the end, which only a
  // read of 0 bytes marks.
  fake.script(Call::read, {fail(EINTR), limit(7), fail(EINTR), fail(EINTR), limit(100), limit(5000), fail(EINTR)});
  FdStream reader(pipe.read);
  Vec<u8> v;
  auto result = reader.read_to_end(v);
  ASSERT_TRUE(result.is_ok());
  EXPECT_EQ(result.value(), data.size());
  EXPECT_EQ(text(v), data);
}

TEST(FdStream, ReadToEndStopsAtEagainKeepingTheBytes) {
  auto pipe = vesk::std::sys::pipe::pipe().unwrap();
  ASSERT_TRUE(FdStream(pipe.write).write_all(bytes_of("abcdef")).is_ok());
  FakeSyscalls fake(pipe.read.as_raw_fd());
  // The write end stays open here, so the pipe never reports its end; the scripted EAGAIN stops
  // the reading after 4 of the 6 bytes.
  fake.script(Call::read, {limit(4), fail(EAGAIN)});
  FdStream reader(pipe.read);
  Vec<u8> v;
  auto result = reader.read_to_end(v);
  ASSERT_TRUE(result.is_err());
  EXPECT_EQ(result.error().kind(), ErrorKind::WouldBlock);
  // The result carries only the error, so the bytes already read are found in the vector alone.
  EXPECT_EQ(text(v), "abcd");
}

TEST(FdStream, ReadExactAcrossInterruptions) {
  auto pipe = vesk::std::sys::pipe::pipe().unwrap();
  ASSERT_TRUE(FdStream(pipe.write).write_all(bytes_of("0123456789")).is_ok());
  { FileDesc closed = ::std::move(pipe.write); }
  FakeSyscalls fake(pipe.read.as_raw_fd());
  // The 8 bytes arrive as 2, an interruption, 3, and a last read without a scripted step for the
  // remaining 3.
  fake.script(Call::read, {limit(2), fail(EINTR), limit(3)});
  FdStream reader(pipe.read);
  u8 buffer[8];
  ASSERT_TRUE(reader.read_exact(SliceMut<u8>(buffer, 8)).is_ok());
  EXPECT_EQ(::std::string(reinterpret_cast<const char*>(buffer), 8), "01234567");
  // Only "89" is left and the write end is closed, so the second call meets the end with 6 bytes
  // still wanted.
  auto eof = reader.read_exact(SliceMut<u8>(buffer, 8));
  ASSERT_TRUE(eof.is_err());
  EXPECT_EQ(eof.error().kind(), ErrorKind::UnexpectedEof);
}

TEST(FdStream, WriteAllAndWriteAllVectoredWithFaults) {
  auto pipe = vesk::std::sys::pipe::pipe().unwrap();
  FdStream writer(pipe.write);
  {
    FakeSyscalls fake(pipe.write.as_raw_fd());
    // 3 + 1 bytes go out, "abcd", before EAGAIN ends the call. The interruption is retried and
    // counts as a call, which makes four.
    fake.script(Call::write, {limit(3), fail(EINTR), limit(1), fail(EAGAIN)});
    auto result = writer.write_all(bytes_of("abcdefgh"));
    ASSERT_TRUE(result.is_err());
    EXPECT_EQ(result.error().kind(), ErrorKind::WouldBlock);
    EXPECT_EQ(fake.calls(Call::write), 4);
  }
  // The failed write_all did not say how far it got; the test resumes at "efgh" because it knows
  // the script.
  ASSERT_TRUE(writer.write_all(bytes_of("efgh")).is_ok());
  {
    FakeSyscalls fake(pipe.write.as_raw_fd());
    // The 14 bytes go out as "ve", an interruption, "ctore", "d" and, without a scripted step,
    // "-write". The second piece crosses from one slice into another over an empty one, so the
    // advance has to skip empty slices and cut into the next.
    fake.script(Call::writev, {limit(2), fail(EINTR), limit(5), limit(1)});
    const ::std::string a = "", b = "vector", c = "", d = "ed-write";
    IoSlice slices[] = {bytes_of(a), bytes_of(b), bytes_of(c), bytes_of(d)};
    ASSERT_TRUE(writer.write_all_vectored(SliceMut<IoSlice>(slices)).is_ok());
    EXPECT_EQ(fake.calls(Call::writev), 5);
    // The last writev was given only what was left of the final slice.
    EXPECT_EQ(fake.last(Call::writev).length, 1);
  }
  { FileDesc closed = ::std::move(pipe.write); }
  FdStream reader(pipe.read);
  Vec<u8> v;
  ASSERT_TRUE(reader.read_to_end(v).is_ok());
  EXPECT_EQ(text(v), "abcdefghvectored-write");
}

TEST(FdStream, UsesTheDescriptorsOwnPaths) {
  auto pipe = vesk::std::sys::pipe::pipe().unwrap();
  FdStream writer(pipe.write);
  EXPECT_TRUE(writer.is_write_vectored());
  ASSERT_TRUE(writer.flush().is_ok());
  ASSERT_TRUE(writer.write_all(bytes_of(pattern(20000))).is_ok());
  { FileDesc closed = ::std::move(pipe.write); }
  FakeSyscalls fake(pipe.read.as_raw_fd());
  FdStream reader(pipe.read);
  // Vectored reads are one readv over the slices.
  u8 a[3], b[5];
  // 3 + 5 bytes, filled by one call that returns 8.
  core::io::IoSliceMut slices[] = {core::io::IoSliceMut(SliceMut<u8>(a, 3)), core::io::IoSliceMut(SliceMut<u8>(b, 5))};
  EXPECT_TRUE(reader.is_read_vectored());
  EXPECT_EQ(reader.read_vectored(Slice<core::io::IoSliceMut>(slices)).value(), 8u);
  EXPECT_EQ(fake.calls(Call::readv), 1);
  // For readv the length is the number of slices, not of bytes.
  EXPECT_EQ(fake.last(Call::readv).length, 2);
  // read_to_end reads the rest through read(2).
  Vec<u8> v = Vec<u8>::with_capacity(64);
  ASSERT_TRUE(reader.read_to_end(v).is_ok());
  EXPECT_EQ(text(v), pattern(20000).substr(8));
  // At least one read brings data, and another has to return 0 to show the end.
  EXPECT_GE(fake.calls(Call::read), 2);
}

} // namespace
