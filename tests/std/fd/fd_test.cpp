// Descriptors and pipes: OwnedFd's close-once ownership and the -1 rule,
// FileDesc's operations on real pipes and files, close-on-exec from birth,
// and the system-call seam with scripted faults (interruptions are not
// retried, short counts and errors pass through as they are).

#include "alloc/src/vec/vec.h"
#include "core/src/io/borrowed_buf.h"
#include "core/src/io/io_slice.h"
#include "std/src/io/pipe.h"
#include "std/src/os/fd/owned.h"
#include "std/src/sys/fd/fd.h"
#include "std/src/sys/fd/syscalls.h"
#include "std/src/sys/pipe/pipe.h"
#include "support/fake_syscalls.h"
#include "support/panic.h"
#include "support/sink.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace vesk;
using core::io::ErrorKind;
using vesk::std::os::fd::BorrowedFd;
using vesk::std::os::fd::OwnedFd;
using vesk::std::sys::fd::FileDesc;
using vesk::std::sys::pipe::Pipe;
using vesk::testing::Call;
using vesk::testing::fail;
using vesk::testing::FakeSyscalls;
using vesk::testing::format;
using vesk::testing::limit;
using vesk::testing::returns;
using vesk::testing::Step;

// F_GETFD fails with EBADF on a number that is not open, so -1 means closed. The answer is about
// the number, not the file behind it: if another open reused the number, it would read as open
// again. Check right after the close under test.
bool is_open(int fd) { return ::fcntl(fd, F_GETFD) != -1; }
// Needs an open descriptor: on a closed one fcntl returns -1, whose bits include FD_CLOEXEC, and
// the answer would be true.
bool has_cloexec(int fd) { return (::fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0; }

Pipe make_pipe() { return vesk::std::sys::pipe::pipe().unwrap(); }

// The view leaves out the terminator and does not own the text, so the text must outlive it. Bytes
// after an embedded zero would be cut off.
Slice<u8> bytes(const char* text) { return Slice<u8>(reinterpret_cast<const u8*>(text), ::std::strlen(text)); }

::std::string read_string(const FileDesc& fd, usize capacity = 256) {
  ::std::string buffer(capacity, '\0');
  // One read, so the result is whatever that single call delivers, at most capacity bytes.
  // Shrinking to the count turns end of file into an empty string. On an empty pipe with a writer
  // still open this blocks.
  const usize n = fd.read(SliceMut<u8>(reinterpret_cast<u8*>(buffer.data()), buffer.size())).unwrap();
  buffer.resize(n);
  return buffer;
}

// A temporary file under TMPDIR, removed at the end of the test.
struct TempFile {
  TempFile() {
    const char* dir = ::getenv("TMPDIR");
    // An empty TMPDIR counts as unset; otherwise the template would start at the root directory.
    path = ::std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/vesk-fd-XXXXXX";
    // mkostemp replaces the X characters in place, so path holds the real file name afterwards and
    // the destructor can unlink it.
    fd = ::mkostemp(path.data(), O_CLOEXEC);
  }
  // Removes the name but leaves fd alone: the tests hand fd to a FileDesc, which closes it, and a
  // close here would hit the same number twice.
  ~TempFile() { ::unlink(path.c_str()); }
  ::std::string path;
  int fd;
};

TEST(Pipe, WritesReadsAndEndsWithEof) {
  Pipe pipe = make_pipe();
  EXPECT_EQ(pipe.write.write(bytes("hello")).unwrap(), 5u);
  EXPECT_EQ(read_string(pipe.read), "hello");
  { FileDesc writer = ::std::move(pipe.write); }
  // The writer was moved into a block that has just ended. Had the moved-from end kept the
  // descriptor open, this read would block instead of returning 0 bytes.
  EXPECT_EQ(read_string(pipe.read), "") << "a read after the last writer closed is end of file";
}

TEST(Pipe, BothEndsAreCloseOnExecFromBirth) {
  // Installed before the pipe is made, so that the pipe2 call is among those it records.
  FakeSyscalls fake;
  Pipe pipe = make_pipe();
  EXPECT_TRUE(has_cloexec(pipe.read.as_raw_fd()));
  EXPECT_TRUE(has_cloexec(pipe.write.as_raw_fd()));
  // Set by pipe2 itself, not by a later fcntl that a concurrent spawn
  // could overtake.
  EXPECT_EQ(fake.calls(Call::pipe2), 1);
  // The recorded length is the call's integer argument: the flags for pipe2, the command for
  // fcntl, the slice count for readv and writev.
  EXPECT_EQ(fake.last(Call::pipe2).length, O_CLOEXEC);
  // has_cloexec has called fcntl twice by now, but directly and not through the seam, so a count
  // above 0 could come only from the library.
  EXPECT_EQ(fake.calls(Call::fcntl), 0) << "the flag was set after birth";
}

TEST(Pipe, FailureReturnsTheErrorWithoutTakingTheArray) {
  FakeSyscalls fake;
  fake.script(Call::pipe2, {fail(EMFILE)});
  auto result = vesk::std::sys::pipe::pipe();
  ASSERT_TRUE(result.is_err());
  EXPECT_EQ(result.error().raw_os_error().unwrap(), EMFILE);
  // Ownership may be taken only after pipe2 succeeds. Wrapping the numbers earlier would make the
  // error path close descriptors that belong to someone else.
  EXPECT_EQ(fake.calls(Call::close), 0) << "closed numbers that a failed pipe2 left in the array";
}

TEST(Pipe, AMinusOneDescriptorPanics) {
  FakeSyscalls fake;
  fake.script(Call::pipe2, {returns(0)});
  // The scripted pipe2 reports success without making a pipe, and these are the numbers it hands
  // over, so the ownership check is what has to stop them.
  fake.pipe_fds[0] = fake.pipe_fds[1] = -1;
  VESK_EXPECT_PANIC(vesk::std::sys::pipe::pipe(), "fd != -1");
}

// The stream ends, through the Read and Write interfaces only.
TEST(IoPipe, StreamsThroughReadAndWrite) {
  vesk::std::io::Pipe pipe = vesk::std::io::pipe().unwrap();
  EXPECT_TRUE(has_cloexec(pipe.reader.as_raw_fd()));
  EXPECT_TRUE(has_cloexec(pipe.writer.as_raw_fd()));
  vesk::std::io::PipeWriter second = pipe.writer.try_clone().unwrap();
  EXPECT_GE(second.as_raw_fd(), 3);
  EXPECT_TRUE(has_cloexec(second.as_raw_fd()));
  {
    FakeSyscalls fake(pipe.writer.as_raw_fd());
    // For the six bytes of "first ", call one is interrupted, call two takes "fi", and call three,
    // unscripted, writes the remaining "rst ".
    fake.script(Call::write, {fail(EINTR), limit(2)});
    core::io::Write& writer = pipe.writer;
    ASSERT_TRUE(writer.write_all(bytes("first ")).is_ok());
    EXPECT_EQ(fake.calls(Call::write), 3) << "write_all did not retry the interruption and finish the short write";
    EXPECT_TRUE(writer.is_write_vectored());
  }
  core::io::Write& other = second;
  ASSERT_TRUE(other.write_all(bytes("second")).is_ok());
  { vesk::std::io::PipeWriter closing = ::std::move(pipe.writer); }
  { vesk::std::io::PipeWriter closing = ::std::move(second); }

  // Both writers were moved into blocks that have ended. With either still open, read_to_end would
  // wait for more. The 12 bytes are 6 from each writer, in the order written, since the clone
  // feeds the same pipe.
  alloc::io::Read& reader = pipe.reader;
  alloc::vec::Vec<u8> out;
  EXPECT_EQ(reader.read_to_end(out).unwrap(), 12u);
  EXPECT_EQ(::std::string(reinterpret_cast<const char*>(out.as_slice().data()), out.len()), "first second");
  EXPECT_TRUE(reader.is_read_vectored());

  const int raw = pipe.reader.as_raw_fd();
  const int released = ::std::move(pipe.reader).into_raw_fd();
  EXPECT_EQ(released, raw);
  // into_raw_fd left the number open with no owner; taking it back here gives it one again, so
  // that it is closed when the test ends.
  vesk::std::io::PipeReader again = vesk::std::io::PipeReader::from_raw_fd(released);
  EXPECT_EQ(again.as_raw_fd(), raw);
}

TEST(IoPipe, WriteAllVectoredCompletesPastTheSliceCap) {
  vesk::std::io::Pipe pipe = vesk::std::io::pipe().unwrap();
  ::std::string data;
  // Changing letters make a lost or swapped slice visible in the final comparison, which equal
  // bytes would hide.
  for (int i = 0; i < 2000; ++i) data.push_back(static_cast<char>('A' + i % 26));
  ::std::vector<core::io::IoSlice> slices;
  // Each slice views one byte inside data, so data must not grow or move from here on. bytes()
  // measures with strlen, which works because data holds letters only.
  for (usize i = 0; i < data.size(); ++i) slices.push_back(core::io::IoSlice(bytes(data.c_str()).subslice(i, i + 1)));
  FakeSyscalls fake(pipe.writer.as_raw_fd());
  ASSERT_TRUE(pipe.writer.write_all_vectored(SliceMut<core::io::IoSlice>(slices.data(), slices.size())).is_ok());
  // The first writev carries 1024 one-byte slices and the second the other 976. All 2000 bytes fit
  // in the pipe's buffer, so nobody has to read meanwhile.
  EXPECT_EQ(fake.calls(Call::writev), 2);
  EXPECT_EQ(fake.last(Call::writev).length, 2000 - 1024);
  ::std::string back(2000, '\0');
  ASSERT_TRUE(pipe.reader.read_exact(SliceMut<u8>(reinterpret_cast<u8*>(back.data()), back.size())).is_ok());
  EXPECT_EQ(back, data);
}

TEST(OwnedFd, ClosesExactlyOnceAfterMoves) {
  int raw[2];
  ASSERT_EQ(::pipe2(raw, O_CLOEXEC), 0);
  ::close(raw[1]);
  {
    FakeSyscalls fake(raw[0]);
    {
      OwnedFd first = OwnedFd::from_raw_fd(raw[0]);
      OwnedFd second = ::std::move(first);
      OwnedFd third = ::std::move(second);
      EXPECT_EQ(third.as_raw_fd(), raw[0]);
      EXPECT_TRUE(is_open(raw[0]));
    }
    // Counted after the inner block, when all three objects have been destroyed. Two of them were
    // moved from and must not close anything; the fake outlives them in order to see it.
    EXPECT_EQ(fake.calls(Call::close), 1);
  }
  EXPECT_FALSE(is_open(raw[0]));
}

TEST(OwnedFd, MoveAssignmentClosesTheOldDescriptor) {
  Pipe a = make_pipe();
  Pipe b = make_pipe();
  const int old_fd = a.read.as_raw_fd();
  const int new_fd = b.read.as_raw_fd();
  // The assignment has to close the descriptor a.read held before taking the new one, or old_fd
  // would leak. Nothing opens a file before the checks, so old_fd cannot have been reused.
  a.read = ::std::move(b.read);
  EXPECT_FALSE(is_open(old_fd));
  EXPECT_EQ(a.read.as_raw_fd(), new_fd);
  EXPECT_TRUE(is_open(new_fd));
}

TEST(OwnedFd, IntoRawFdGivesUpOwnership) {
  int raw[2];
  ASSERT_EQ(::pipe2(raw, O_CLOEXEC), 0);
  {
    OwnedFd owned = OwnedFd::from_raw_fd(raw[0]);
    EXPECT_EQ(::std::move(owned).into_raw_fd(), raw[0]);
  }
  // owned has been destroyed by now, so an open number shows that its destructor had nothing left
  // to close. The test then closes both ends itself.
  EXPECT_TRUE(is_open(raw[0]));
  ::close(raw[0]);
  ::close(raw[1]);
}

TEST(OwnedFd, MinusOnePanics) {
  // The check sits in each of the three constructors, so a failed call's -1 is caught where it
  // would be wrapped, not at some later use.
  VESK_EXPECT_PANIC(OwnedFd::from_raw_fd(-1), "fd != -1");
  VESK_EXPECT_PANIC(BorrowedFd::borrow_raw(-1), "fd != -1");
  VESK_EXPECT_PANIC(FileDesc::from_raw_fd(-1), "fd != -1");
}

TEST(Duplicate, IsCloseOnExecAboveTheStandardDescriptorsAndSharesTheFile) {
  Pipe pipe = make_pipe();
  FileDesc copy = pipe.write.duplicate().unwrap();
  EXPECT_NE(copy.as_raw_fd(), pipe.write.as_raw_fd());
  EXPECT_GE(copy.as_raw_fd(), 3);
  EXPECT_TRUE(has_cloexec(copy.as_raw_fd()));
  EXPECT_EQ(copy.write(bytes("via copy")).unwrap(), 8u);
  // The bytes went in through the copy and come out of the original pipe, so both numbers refer to
  // one open file.
  EXPECT_EQ(read_string(pipe.read), "via copy");

  // Standard input, even when the lowest free number is below 3.
  if (!is_open(0)) {
    // open returns the lowest free number, which is 0 when standard input is closed. It is left
    // open, as the borrow below needs a valid descriptor.
    ASSERT_EQ(::open("/dev/null", O_RDONLY), 0);
  }
  OwnedFd stdin_copy = BorrowedFd::borrow_raw(0).try_clone_to_owned().unwrap();
  // A plain dup takes the lowest free number, which could be 1 or 2 in a process started without
  // them; the copy must stay clear of those.
  EXPECT_GE(stdin_copy.as_raw_fd(), 3);
  EXPECT_TRUE(has_cloexec(stdin_copy.as_raw_fd()));

  OwnedFd owned_copy = copy.as_inner().try_clone().unwrap();
  EXPECT_GE(owned_copy.as_raw_fd(), 3);
  EXPECT_TRUE(has_cloexec(owned_copy.as_raw_fd()));
}

TEST(SetCloexec, SetsTheFlagAndSkipsTheSetWhenItIsThere) {
  Pipe pipe = make_pipe();
  // dup does not carry the close-on-exec flag over, which gives a descriptor without it although
  // the pipe's own end has it.
  const int plain = ::dup(pipe.read.as_raw_fd());
  ASSERT_FALSE(has_cloexec(plain));
  FileDesc fd = FileDesc::from_raw_fd(plain);
  {
    FakeSyscalls fake(plain);
    ASSERT_TRUE(fd.set_cloexec().is_ok());
    // One call reads the flags and one sets them; the last one recorded is the F_SETFD.
    EXPECT_EQ(fake.calls(Call::fcntl), 2);
    EXPECT_EQ(fake.last(Call::fcntl).length, F_SETFD);
  }
  EXPECT_TRUE(has_cloexec(plain));
  {
    // A new fake counts from zero, so the single call expected below is the F_GETFD that finds the
    // flag already set.
    FakeSyscalls fake(plain);
    ASSERT_TRUE(fd.set_cloexec().is_ok());
    EXPECT_EQ(fake.calls(Call::fcntl), 1) << "set again a flag that was already there";
    EXPECT_EQ(fake.last(Call::fcntl).length, F_GETFD);
  }
}

TEST(SetNonblocking, AnEmptyPipeWouldBlockAndTheFlagClears) {
  Pipe pipe = make_pipe();
  const int fd = pipe.read.as_raw_fd();
  {
    FakeSyscalls fake(fd);
    ASSERT_TRUE(pipe.read.set_nonblocking(true).is_ok());
    EXPECT_EQ(fake.last(Call::ioctl).argument, 1);
  }
  // The status flags are read back from the kernel, so this checks the effect of the ioctl and not
  // just its argument.
  EXPECT_NE(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
  u8 buffer[8];
  // The pipe is empty and its writer is open, so without the flag this read would hang the test.
  auto result = pipe.read.read(SliceMut<u8>(buffer));
  ASSERT_TRUE(result.is_err());
  EXPECT_EQ(result.error().kind(), ErrorKind::WouldBlock);

  ASSERT_TRUE(pipe.read.set_nonblocking(false).is_ok());
  EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
}

TEST(Vectored, WritesAndReadsAcrossSlices) {
  Pipe pipe = make_pipe();
  char a[] = "ab", b[] = "cde", c[] = "f";
  // The lengths leave out the terminators: 2 + 3 + 1 makes the 6 bytes expected.
  const struct iovec out[] = {{a, 2}, {b, 3}, {c, 1}};
  EXPECT_EQ(pipe.write.write_vectored(Slice<struct iovec>(out)).unwrap(), 6u);

  char x[4] = {}, y[8] = {};
  const struct iovec in[] = {{x, 4}, {y, 8}};
  // The slices fill in order: x takes "abcd" and y gets the remaining "ef", though there is room
  // for 12.
  EXPECT_EQ(pipe.read.read_vectored(Slice<struct iovec>(in)).unwrap(), 6u);
  EXPECT_EQ(::std::string(x, 4), "abcd");
  EXPECT_EQ(::std::string(y, 2), "ef");
  EXPECT_TRUE(FileDesc::is_read_vectored());
  EXPECT_TRUE(FileDesc::is_write_vectored());
}

TEST(Vectored, OneCallPassesAtMost1024Slices) {
  Pipe pipe = make_pipe();
  ::std::vector<char> data(2000, 'v');
  ::std::vector<struct iovec> slices(2000);
  for (usize i = 0; i < slices.size(); ++i) slices[i] = {&data[i], 1};
  FakeSyscalls fake(pipe.write.as_raw_fd());
  // Linux refuses a vectored call with more than 1024 slices (EINVAL), so the list is cut and the
  // caller sees a short count. At one byte per slice, 1024 slices are 1024 bytes.
  EXPECT_EQ(pipe.write.write_vectored(Slice<struct iovec>(slices.data(), slices.size())).unwrap(), 1024u);
  EXPECT_EQ(fake.last(Call::writev).length, 1024);

  ::std::vector<char> sink(2000);
  ::std::vector<struct iovec> in(2000);
  for (usize i = 0; i < in.size(); ++i) in[i] = {&sink[i], 1};
  // The pipe holds exactly the 1024 bytes written above, and the first 1024 of the 2000 slices
  // take them all.
  EXPECT_EQ(pipe.read.read_vectored(Slice<struct iovec>(in.data(), in.size())).unwrap(), 1024u);
}

TEST(Vectored, TakesTheLibrarysSliceViews) {
  Pipe pipe = make_pipe();
  // The empty slice in the middle adds nothing and must not end the transfer: 2 + 0 + 3 is 5.
  const core::io::IoSlice out[] = {bytes("ab"), bytes(""), bytes("cde")};
  EXPECT_EQ(pipe.write.write_vectored(Slice<core::io::IoSlice>(out)).unwrap(), 5u);
  u8 x[1], y[8];
  const core::io::IoSliceMut in[] = {SliceMut<u8>(x), SliceMut<u8>(y)};
  EXPECT_EQ(pipe.read.read_vectored(Slice<core::io::IoSliceMut>(in)).unwrap(), 5u);
  EXPECT_EQ(x[0], 'a');
  EXPECT_EQ(::std::string(reinterpret_cast<char*>(y), 4), "bcde");
}

TEST(ReadBuf, AdvancesTheCursorByTheCountAndNotOnFailure) {
  Pipe pipe = make_pipe();
  ASSERT_EQ(::write(pipe.write.as_raw_fd(), "0123456789", 10), 10);
  u8 storage[16];
  core::io::BorrowedBuf buf = core::io::BorrowedBuf::uninit(storage, sizeof storage);
  {
    FakeSyscalls fake(pipe.read.as_raw_fd());
    // The first read is cut to 4 bytes, the second is interrupted, and the third is unscripted and
    // gets the remaining 6.
    fake.script(Call::read, {limit(4), fail(EINTR)});
    ASSERT_TRUE(pipe.read.read_buf(buf.unfilled()).is_ok());
    EXPECT_EQ(buf.len(), 4u);
    // The whole free space of 16 was offered, although 4 bytes came back.
    EXPECT_EQ(fake.last(Call::read).length, 16);
    auto failed = pipe.read.read_buf(buf.unfilled());
    ASSERT_TRUE(failed.is_err());
    EXPECT_EQ(failed.error().kind(), ErrorKind::Interrupted);
    EXPECT_EQ(buf.len(), 4u) << "a failed read moved the cursor";
    ASSERT_TRUE(pipe.read.read_buf(buf.unfilled()).is_ok());
    // 16 - 4 leaves 12 to offer. The failed read in between did not change that.
    EXPECT_EQ(fake.last(Call::read).length, 12) << "the second read did not start after the first";
  }
  EXPECT_EQ(::std::string(reinterpret_cast<const char*>(buf.filled().data()), buf.len()), "0123456789");

  TempFile temp;
  ASSERT_EQ(::write(temp.fd, "abcdef", 6), 6);
  FileDesc file = FileDesc::from_raw_fd(temp.fd);
  // Reuses storage, so the contents of buf had to be checked before this. The capacity of 3 limits
  // the read at offset 2 to "cde", though the file goes on.
  core::io::BorrowedBuf at = core::io::BorrowedBuf::uninit(storage, 3);
  ASSERT_TRUE(file.read_buf_at(at.unfilled(), 2).is_ok());
  EXPECT_EQ(::std::string(reinterpret_cast<const char*>(at.filled().data()), at.len()), "cde");
}

// Single reads hand an interruption back; the read-to-end loop is where it
// is retried.
TEST(ReadToEnd, CollectsTheStreamAndRetriesInterruptions) {
  Pipe pipe = make_pipe();
  ::std::string data;
  for (int i = 0; i < 5000; ++i) data.push_back(static_cast<char>('a' + i % 26));
  // 5000 bytes fit in the pipe's buffer, so one thread can write them all before reading any.
  ASSERT_EQ(::write(pipe.write.as_raw_fd(), data.data(), data.size()), static_cast<ssize_t>(data.size()));
  { FileDesc writer = ::std::move(pipe.write); }

  alloc::vec::Vec<u8> out;
  FakeSyscalls fake(pipe.read.as_raw_fd());
  // Three interruptions surround a read of 7 bytes; the unscripted reads after them bring the
  // other 4993 and the end of file.
  fake.script(Call::read, {fail(EINTR), limit(7), fail(EINTR), fail(EINTR)});
  EXPECT_EQ(pipe.read.read_to_end(out).unwrap(), data.size());
  EXPECT_EQ(::std::string(reinterpret_cast<const char*>(out.as_slice().data()), out.len()), data);

  fake.script(Call::read, {fail(EAGAIN)});
  auto failed = pipe.read.read_to_end(out);
  ASSERT_TRUE(failed.is_err());
  EXPECT_EQ(failed.error().kind(), ErrorKind::WouldBlock);
  // EAGAIN, unlike EINTR, ends the loop with an error, and the bytes collected by the earlier call
  // stay in the vector.
  EXPECT_EQ(out.len(), data.size());
}

TEST(Positioned, ReadsAndWritesAtOffsetsWithoutMovingThePosition) {
  TempFile temp;
  ASSERT_GE(temp.fd, 0);
  FileDesc file = FileDesc::from_raw_fd(temp.fd);
  EXPECT_EQ(file.write(bytes("0123456789")).unwrap(), 10u);
  // The file becomes 01AB456789 here and 01AB45XYZ9 after the vectored write at 6.
  EXPECT_EQ(file.write_at(bytes("AB"), 2).unwrap(), 2u);
  char p[] = "X", q[] = "YZ";
  const struct iovec out[] = {{p, 1}, {q, 2}};
  EXPECT_EQ(file.write_vectored_at(Slice<struct iovec>(out), 6).unwrap(), 3u);

  u8 buffer[4] = {};
  EXPECT_EQ(file.read_at(SliceMut<u8>(buffer), 1).unwrap(), 4u);
  EXPECT_EQ(::std::string(reinterpret_cast<char*>(buffer), 4), "1AB4");
  char head[3] = {}, tail[8] = {};
  const struct iovec in[] = {{head, 3}, {tail, 8}};
  // Asks for 11 bytes, but 5 remain after offset 5: head gets "5XY" and tail "Z9".
  EXPECT_EQ(file.read_vectored_at(Slice<struct iovec>(in), 5).unwrap(), 5u);
  EXPECT_EQ(::std::string(head, 3) + ::std::string(tail, 2), "5XYZ9");
  // The 10 comes from the first plain write alone; the two positioned writes and two positioned
  // reads add nothing to it.
  EXPECT_EQ(::lseek(temp.fd, 0, SEEK_CUR), 10) << "a positioned call moved the file position";

  // A pipe has no position.
  Pipe pipe = make_pipe();
  auto result = pipe.read.read_at(SliceMut<u8>(buffer), 0);
  ASSERT_TRUE(result.is_err());
  EXPECT_EQ(result.error().raw_os_error().unwrap(), ESPIPE);
  EXPECT_EQ(result.error().kind(), ErrorKind::NotSeekable);
}

TEST(Limits, OneReadOrWriteAsksForAtMostTheLargestI64) {
  Pipe pipe = make_pipe();
  FakeSyscalls fake;
  // Every call used below must be scripted: the slices claim far more than the one byte behind
  // them, and a real read would write past it.
  fake.script(Call::read, {returns(7)});
  fake.script(Call::write, {returns(9)});
  fake.script(Call::pread64, {returns(1)});
  fake.script(Call::pwrite64, {returns(1)});
  // The fake answers without touching the buffers, so their length is all
  // that matters.
  u8 byte = 0;
  // All bits set, the largest usize and well above the cap, so the recorded lengths show the cut.
  const usize huge = static_cast<usize>(-1);
  EXPECT_EQ(pipe.read.read(SliceMut<u8>(&byte, huge)).unwrap(), 7u);
  EXPECT_EQ(pipe.write.write(Slice<u8>(&byte, huge)).unwrap(), 9u);
  (void)pipe.read.read_at(SliceMut<u8>(&byte, huge), 0);
  (void)pipe.write.write_at(Slice<u8>(&byte, huge), 0);
  // Hides the script helper of the same name for the rest of the test.
  const long long limit = 0x7fff'ffff'ffff'ffffLL;
  EXPECT_EQ(fake.last(Call::read).length, limit);
  EXPECT_EQ(fake.last(Call::write).length, limit);
  EXPECT_EQ(fake.last(Call::pread64).length, limit);
  EXPECT_EQ(fake.last(Call::pwrite64).length, limit);
}

// Each operation is one system call: a scripted outcome comes back as it is,
// an interruption included, and the next call goes to the kernel again.
TEST(Seam, EveryOutcomeComesBackAsItIs) {
  Pipe pipe = make_pipe();
  const auto read = [&]() -> core::io::Result<usize> {
    u8 buffer[16];
    return pipe.read.read(SliceMut<u8>(buffer));
  };
  const auto write = [&]() -> core::io::Result<usize> { return pipe.write.write(bytes("0123456789")); };
  const auto readv = [&]() -> core::io::Result<usize> {
    static char a[4], b[12];
    const struct iovec v[] = {{a, 4}, {b, 12}};
    return pipe.read.read_vectored(Slice<struct iovec>(v));
  };
  const auto writev = [&]() -> core::io::Result<usize> {
    static char a[] = "0123", b[] = "456789";
    const struct iovec v[] = {{a, 4}, {b, 6}};
    return pipe.write.write_vectored(Slice<struct iovec>(v));
  };
  struct Row {
    const char* name;
    Call call;
    // The end of the pipe that the row's operation uses, which the fake is created for.
    int fd;
    ::std::function<core::io::Result<usize>()> operation;
    Step step;
    long expected_count; // -1: an error is expected
    // Read only when an error is expected; the rows with a count leave it at {}.
    ErrorKind kind;
  };
  const int r = pipe.read.as_raw_fd(), w = pipe.write.as_raw_fd();
  const Row rows[] = {
      {"read EINTR", Call::read, r, read, fail(EINTR), -1, ErrorKind::Interrupted},
      {"read EAGAIN", Call::read, r, read, fail(EAGAIN), -1, ErrorKind::WouldBlock},
      {"read end of file", Call::read, r, read, returns(0), 0, {}},
      {"read short", Call::read, r, read, limit(3), 3, {}},
      {"write EINTR", Call::write, w, write, fail(EINTR), -1, ErrorKind::Interrupted},
      {"write ENOSPC", Call::write, w, write, fail(ENOSPC), -1, ErrorKind::StorageFull},
      {"write EAGAIN", Call::write, w, write, fail(EAGAIN), -1, ErrorKind::WouldBlock},
      {"write zero", Call::write, w, write, returns(0), 0, {}},
      {"write short", Call::write, w, write, limit(4), 4, {}},
      {"readv EINTR", Call::readv, r, readv, fail(EINTR), -1, ErrorKind::Interrupted},
      {"readv short", Call::readv, r, readv, limit(5), 5, {}},
      {"writev EINTR", Call::writev, w, writev, fail(EINTR), -1, ErrorKind::Interrupted},
      {"writev ENOSPC", Call::writev, w, writev, fail(ENOSPC), -1, ErrorKind::StorageFull},
      {"writev short", Call::writev, w, writev, limit(6), 6, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Something to read, so that an unscripted read never blocks.
    ASSERT_EQ(::write(w, "0123456789abcdef", 16), 16);
    // Made anew for each row, so the counts start at 0 and no step is left over from the row
    // before.
    FakeSyscalls fake(row.fd);
    fake.script(row.call, {row.step});
    auto result = row.operation();
    // A retry after EINTR would make this 2, and the unscripted second call would hide the
    // scripted error.
    EXPECT_EQ(fake.calls(row.call), 1) << "the operation was retried";
    if (row.expected_count < 0) {
      ASSERT_TRUE(result.is_err());
      EXPECT_EQ(result.error().kind(), row.kind);
      // The error must still carry the errno it came from, not just the kind derived from it.
      EXPECT_TRUE(result.error().raw_os_error().is_some());
    } else {
      ASSERT_TRUE(result.is_ok());
      EXPECT_EQ(result.value(), static_cast<usize>(row.expected_count));
    }
    // Unscripted, the next call reaches the kernel.
    EXPECT_TRUE(row.operation().is_ok());
    EXPECT_EQ(fake.calls(row.call), 2);
    // Drain whatever the row left in the pipe.
    ASSERT_TRUE(pipe.read.set_nonblocking(true).is_ok());
    u8 drain[4096];
    // Reads until the empty pipe answers WouldBlock, which is why the pipe is non-blocking here.
    // "write short", for example, leaves 16 + 4 + 10 = 30 bytes. The loop relies on the writer
    // being open: at end of file a read succeeds with 0 and it would not stop.
    while (pipe.read.read(SliceMut<u8>(drain)).is_ok()) {
    }
    // Back to blocking, so that the next row starts from the same state.
    ASSERT_TRUE(pipe.read.set_nonblocking(false).is_ok());
  }
}

TEST(Seam, DescriptorCallsAreNotRetriedEither) {
  Pipe pipe = make_pipe();
  FakeSyscalls fake(pipe.read.as_raw_fd());
  // Two outcomes for two duplicates: a retry inside the first would use up EMFILE and report that
  // instead of Interrupted.
  fake.script(Call::fcntl, {fail(EINTR), fail(EMFILE)});
  fake.script(Call::ioctl, {fail(EINTR)});
  EXPECT_EQ(pipe.read.duplicate().error().kind(), ErrorKind::Interrupted);
  EXPECT_EQ(pipe.read.duplicate().error().raw_os_error().unwrap(), EMFILE);
  EXPECT_EQ(pipe.read.set_nonblocking(true).error().kind(), ErrorKind::Interrupted);
  EXPECT_EQ(fake.calls(Call::fcntl), 2);
  EXPECT_EQ(fake.calls(Call::ioctl), 1);
  EXPECT_EQ(fake.calls(Call::close), 0) << "a failed duplicate closed something";
}

TEST(ReplaceStdioFd, PointsTheTargetAtTheNewFileAndClosesTheNewDescriptor) {
  Pipe old_pipe = make_pipe();
  Pipe new_pipe = make_pipe();
  // Both numbers are noted now, because new_pipe.write gives its descriptor away in the call
  // below.
  const int target = old_pipe.write.as_raw_fd();
  const int source = new_pipe.write.as_raw_fd();
  ASSERT_TRUE(
      vesk::std::sys::fd::replace_stdio_fd(old_pipe.write.as_fd(), ::std::move(new_pipe.write).into_inner()).is_ok());
  EXPECT_FALSE(is_open(source));
  // Written to the old number directly, yet it arrives in the new pipe: the target keeps its
  // number and its owner while the file behind it changes.
  ASSERT_EQ(::write(target, "moved", 5), 5);
  EXPECT_EQ(read_string(new_pipe.read), "moved");
}

TEST(ReplaceStdioFd, ClosesTheNewDescriptorWhenDup2Fails) {
  Pipe a = make_pipe();
  Pipe b = make_pipe();
  const int source = b.write.as_raw_fd();
  FakeSyscalls fake;
  fake.script(Call::dup2, {fail(EINTR)});
  auto result = vesk::std::sys::fd::replace_stdio_fd(a.write.as_fd(), ::std::move(b.write).into_inner());
  ASSERT_TRUE(result.is_err());
  EXPECT_EQ(result.error().kind(), ErrorKind::Interrupted);
  EXPECT_EQ(fake.calls(Call::dup2), 1);
  // The call took ownership of the descriptor, so it has to close it on failure as well; b.write
  // no longer can.
  EXPECT_FALSE(is_open(source));
}

TEST(ReplaceStdioFd, WithTheTargetItselfDoesNothing) {
  Pipe pipe = make_pipe();
  const int target = pipe.write.as_raw_fd();
  FakeSyscalls fake;
  // The same number, owned twice for the moment of the call: the call must
  // give its copy up rather than close it.
  ASSERT_TRUE(vesk::std::sys::fd::replace_stdio_fd(pipe.write.as_fd(), OwnedFd::from_raw_fd(target)).is_ok());
  // dup2 onto the same number would change nothing, and closing the passed copy would then close
  // the target itself, with pipe.write left holding a dead number.
  EXPECT_EQ(fake.calls(Call::dup2), 0);
  EXPECT_EQ(fake.calls(Call::close), 0);
  EXPECT_TRUE(is_open(target));
}

TEST(Debug, Forms) {
  Pipe pipe = make_pipe();
  const int fd = pipe.read.as_raw_fd();
  const ::std::string n = ::std::to_string(fd);
  EXPECT_EQ(format(core::fmt::format_args<"{:?}">(pipe.read.as_inner())), "OwnedFd { fd: " + n + " }");
  EXPECT_EQ(format(core::fmt::format_args<"{:?}">(pipe.read.as_fd())), "BorrowedFd { fd: " + n + " }");
  // The wrapper prints as a tuple around the OwnedFd it holds, so the inner form reappears
  // unchanged.
  EXPECT_EQ(format(core::fmt::format_args<"{:?}">(pipe.read)), "FileDesc(OwnedFd { fd: " + n + " })");
  // The alternate form puts each level on its own lines, four spaces deeper, with a comma after
  // each field.
  EXPECT_EQ(format(core::fmt::format_args<"{:#?}">(pipe.read)),
            "FileDesc(\n    OwnedFd {\n        fd: " + n + ",\n    },\n)");
}

} // namespace
