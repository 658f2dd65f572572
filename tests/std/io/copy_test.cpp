// io::copy and what it consults: the per-stream descriptor properties
// (files, pipe ends, the standard stream locks, a file with cached
// metadata), the kernel method chosen for each pair and every fallback
// into the buffered loop, forced through the file system seam, the
// buffered adapters emptied before the kernel acts, and the buffered loop
// itself over in-memory streams.

#include "alloc/src/io/buffered/buf_reader.h"
#include "alloc/src/io/buffered/buf_writer.h"
#include "alloc/src/io/read.h"
#include "alloc/src/io/slice_reader.h"
#include "alloc/src/io/vec_writer.h"
#include "alloc/src/vec/vec.h"
#include "core/src/io/write.h"
#include "std/fs/fs_fixture.h"
#include "std/src/fs/file.h"
#include "std/src/fs/fs.h"
#include "std/src/io/copy.h"
#include "std/src/io/pipe.h"
#include "std/src/io/stdio/stderr.h"
#include "std/src/io/stdio/stdin.h"
#include "std/src/io/stdio/stdout.h"
#include "std/src/sys/fs/file_attr.h"
#include "std/src/sys/io/cached_file_metadata.h"
#include "std/src/sys/io/copy_endpoints.h"
#include "support/kernel_copy_fake.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace vesk;
using core::io::ErrorKind;
using vesk::testing::P;
using namespace vesk::testing::kernel_copy_fake;
using Kind = kc::StreamKindInfo::Kind;
namespace vio = vesk::std::io;
namespace vfs = vesk::std::fs;
using vfs::File;

// The slice borrows the string's storage and copies nothing, so the string must outlive the call
// or reader that uses the slice. A temporary, as in write_all(bytes_of("head")), lives to the end
// of that statement, which is long enough.
Slice<u8> bytes_of(const ::std::string& s) { return Slice<u8>(reinterpret_cast<const u8*>(s.data()), s.size()); }

// Reads `fd` to its end on another thread.
class Drain {
public:
  // The pipe must be read while the copy runs: once the contents exceed what the pipe holds, a
  // copy with no reader would block forever. The thread appends to got_, so got_ is declared
  // before thread_ and is already constructed when the thread starts. The lambda captures this, so
  // the object has to stay where it was built.
  explicit Drain(int fd)
      : thread_([this, fd] {
          char buf[4096];
          ssize_t n;
          while ((n = ::read(fd, buf, sizeof buf)) > 0) got_.append(buf, static_cast<size_t>(n));
        }) {}
  ::std::string join() {
    // Returns only when read reports the end, which needs every write end of the pipe closed.
    // Joining first also makes got_ complete and no longer shared with the thread.
    thread_.join();
    return got_;
  }

private:
  ::std::string got_;
  ::std::thread thread_;
};

// Writes `contents` into the pipe's write end on another thread, then
// closes it.
class Feed {
public:
  // The thread owns both the write end and its own copy of the contents. When the lambda finishes
  // and its captures are destroyed, the write end closes, and that is what the reading side sees
  // as end of file.
  Feed(vio::PipeWriter writer, ::std::string contents)
      : thread_([writer = ::std::move(writer), contents = ::std::move(contents)]() mutable {
          size_t done = 0;
          while (done < contents.size()) {
            // A pipe write may accept fewer bytes than it was given, so the next write resumes at
            // done.
            const ssize_t n = ::write(writer.as_raw_fd(), contents.data() + done, contents.size() - done);
            if (n <= 0) return; // the reader gave up: a failed copy
            done += static_cast<size_t>(n);
          }
        }) {}
  // Call it only after the read end is drained or closed; a feed blocked on a full pipe would
  // otherwise keep the join waiting.
  void join() { thread_.join(); }

private:
  ::std::thread thread_;
};

enum class End { file, pipe };

// Holds what reached the destination next to the result of the copy, so a failed copy can also be
// checked for the bytes it delivered before the error.
struct Outcome {
  core::io::Result<u64> copied;
  ::std::string received;
};

class IoCopy : public vesk::testing::TempDirTest {
protected:
  // With SIGPIPE ignored, writing to a pipe that has no reader returns an error to the feeding
  // thread instead of ending the test process. Nothing restores the old disposition, so it stays
  // in force for later tests of the same process.
  void SetUp() override {
    TempDirTest::SetUp();
    // A failed copy closes a pipe that a feeding thread still writes.
    ::signal(SIGPIPE, SIG_IGN);
  }
  static File open_file(const ::std::string& path) { return File::open(P(path)).unwrap(); }
  static File create_file(const ::std::string& path) { return File::create(P(path)).unwrap(); }
  static int calls(CopyFake::Which which) { return CopyFake::calls[which]; }

  // Copies `contents` from a file or a pipe into a file or a pipe through
  // io::copy, while the fake (already installed) watches the kernel calls.
  Outcome copy_between(End from, End to, const ::std::string& contents) const {
    const ::std::string source = at("source");
    const ::std::string destination = at("destination");
    // Generic so that io::copy is called with the concrete reader type, File or PipeReader. Passed
    // as a plain Read reference, the source would lose its descriptor properties and every pair
    // would take the buffered loop.
    auto into = [&](auto& reader) -> Outcome {
      if (to == End::file) {
        File writer = create_file(destination);
        core::io::Result<u64> copied = vio::copy(reader, writer);
        return Outcome{::std::move(copied), read_file(destination)};
      }
      vio::Pipe pipe = vio::pipe().unwrap();
      // Started before the copy, so that the pipe is emptied while the copy fills it.
      Drain drain(pipe.reader.as_raw_fd());
      // Moving the write end into a local of this lambda closes it on success and on error alike.
      // If it stayed in pipe, it would still be open at drain.join(), and the drain would wait for
      // an end that never comes.
      core::io::Result<u64> copied = [&] {
        vio::PipeWriter writer = ::std::move(pipe.writer);
        return vio::copy(reader, writer);
      }(); // the write end is closed here, so the drain ends
      return Outcome{::std::move(copied), drain.join()};
    };
    if (from == End::file) {
      write_file(source, contents);
      File reader = open_file(source);
      return into(reader);
    }
    vio::Pipe pipe = vio::pipe().unwrap();
    // Started before the copy for the same reason as the drain: contents larger than the pipe's
    // capacity can only be written while something reads them.
    Feed feed(::std::move(pipe.writer), contents);
    // The read end lives in the lambda so that it is gone before feed.join(). After a copy that
    // fails early, the feed may be blocked in write; closing the last read end makes that write
    // fail and lets the thread finish.
    Outcome outcome = [&] {
      vio::PipeReader reader = ::std::move(pipe.reader);
      return into(reader);
    }(); // the read end is closed here, so a feed that is still writing ends
    feed.join();
    return outcome;
  }
};

// Each row scripts the outcome of the first calls of each kernel method, runs a real copy and then
// checks three things: the bytes are all there in order, the expected methods were tried, and the
// script was used up.
TEST_F(IoCopy, EachPairTakesItsKernelMethodAndFallsBackToTheLoop) {
  const ::std::string contents = pattern_bytes();
  // Expected calls of each method: 0 means never called, n at least n.
  struct Case {
    const char* name;
    End from, to;
    ::std::vector<Step> copy_file_range, sendfile, splice;
    // The errno given to the probe that asks whether copy_file_range exists. ENOSYS confirms that
    // the call is missing; EBADF is what a kernel that has the call answers for a bad descriptor.
    int probe_errno;
    // Lower bounds, because the kernel may move fewer bytes than asked and a further call may be
    // needed to see the end of the source.
    int copy_file_range_calls, sendfile_calls, splice_calls;
  };
  // In the row with pass(1234), copy_file_range moves 1234 bytes and its second call fails with
  // EOVERFLOW; sendfile is tried once and refuses with EINVAL; the buffered loop then has to
  // continue at byte 1234. The counts 2, 1, 0 follow from that. The row with pass(777) does the
  // same with sendfile alone, since its destination is a pipe.
  const Case cases[] = {
      {"file to file: copy_file_range", End::file, End::file, {}, {}, {}, EBADF, 1, 0, 0},
      {"file to pipe: sendfile", End::file, End::pipe, {}, {}, {}, EBADF, 0, 1, 0},
      {"pipe to file: splice", End::pipe, End::file, {}, {}, {}, EBADF, 0, 0, 1},
      {"copy_file_range stops after some bytes and sendfile refuses the pair: the loop from there",
       End::file,
       End::file,
       {pass(1234), fail(EOVERFLOW)},
       {fail(EINVAL)},
       {},
       EBADF,
       2,
       1,
       0},
      {"no copy_file_range in the kernel: sendfile between the files",
       End::file,
       End::file,
       {fail(ENOSYS)},
       {},
       {},
       ENOSYS,
       1,
       1,
       0},
      {"sendfile stops after some bytes into a pipe: the loop from there",
       End::file,
       End::pipe,
       {},
       {pass(777), fail(EOVERFLOW)},
       {},
       EBADF,
       0,
       2,
       0},
      {"no splice: the loop reads the pipe", End::pipe, End::file, {}, {}, {fail(ENOSYS)}, EBADF, 0, 0, 1},
      {"splice refuses a pipe to a pipe: the loop", End::pipe, End::pipe, {}, {}, {fail(EINVAL)}, EBADF, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new fake for each row: expecting zero calls works only if the counters start over. What
    // was learned about the kernel must start over too, because the row where splice is missing is
    // followed by one that expects splice to be called again.
    CopyFake fake;
    CopyFake::probe_errno = c.probe_errno;
    CopyFake::scripts[CopyFake::COPY_FILE_RANGE].assign(c.copy_file_range.begin(), c.copy_file_range.end());
    CopyFake::scripts[CopyFake::SENDFILE].assign(c.sendfile.begin(), c.sendfile.end());
    CopyFake::scripts[CopyFake::SPLICE].assign(c.splice.begin(), c.splice.end());

    Outcome outcome = copy_between(c.from, c.to, contents);
    ASSERT_TRUE(outcome.copied.is_ok()) << vesk::testing::message(outcome.copied.error());
    // The total has to include the bytes moved by the kernel before a fallback as well as those of
    // the loop, for example 1234 plus the rest.
    EXPECT_EQ(*outcome.copied, contents.size());
    // The pattern's period shows a piece copied twice or skipped at a
    // hand-over.
    EXPECT_TRUE(outcome.received == contents) << "received " << outcome.received.size() << " bytes";
    // Indexed by CopyFake::Which in the loop below, so the order here must follow that
    // enumeration: copy_file_range, sendfile, splice.
    const int expected[] = {c.copy_file_range_calls, c.sendfile_calls, c.splice_calls};
    for (int which = 0; which < CopyFake::COUNT; ++which) {
      if (expected[which] == 0)
        EXPECT_EQ(calls(CopyFake::Which(which)), 0) << "method " << which;
      else
        EXPECT_GE(calls(CopyFake::Which(which)), expected[which]) << "method " << which;
    }
    // A step left over means that the copy took another path than the row describes, even if the
    // bytes came out right.
    EXPECT_TRUE(CopyFake::scripts[CopyFake::COPY_FILE_RANGE].empty() && CopyFake::scripts[CopyFake::SENDFILE].empty() &&
                CopyFake::scripts[CopyFake::SPLICE].empty())
        << "a scripted step was not reached";
  }
}

TEST_F(IoCopy, TheKernelLearnsWhatIsMissingOnce) {
  const ::std::string contents = pattern_bytes(20000);
  {
    // One fake spans all four copies on purpose, since the test is about what the first two copies
    // leave behind for the last two.
    CopyFake fake;
    CopyFake::probe_errno = ENOSYS;
    CopyFake::scripts[CopyFake::COPY_FILE_RANGE] = {fail(ENOSYS)};
    ASSERT_TRUE(copy_between(End::file, End::file, contents).copied.is_ok());
    // The failed call alone does not settle it: the probe also answered ENOSYS, and only the two
    // together mark the call as unavailable for the copies that follow.
    EXPECT_EQ(kc::HAS_COPY_FILE_RANGE.load(core::sync::atomic::Ordering::Relaxed), kc::UNAVAILABLE);
    // EPERM on the first splice is taken as the call being unusable, just like ENOSYS: the copy
    // still succeeds through the loop and the flag is cleared.
    CopyFake::scripts[CopyFake::SPLICE] = {fail(EPERM)};
    ASSERT_TRUE(copy_between(End::pipe, End::file, contents).copied.is_ok());
    EXPECT_FALSE(kc::HAS_SPLICE.load(core::sync::atomic::Ordering::Relaxed));
    // Counts taken after both lessons. The two repeated copies must leave them unchanged, which
    // shows that the flags are consulted before the calls are made.
    const int copy_file_range_calls = calls(CopyFake::COPY_FILE_RANGE);
    const int splice_calls = calls(CopyFake::SPLICE);
    Outcome again = copy_between(End::file, End::file, contents);
    EXPECT_TRUE(again.received == contents);
    again = copy_between(End::pipe, End::file, contents);
    EXPECT_TRUE(again.received == contents);
    EXPECT_EQ(calls(CopyFake::COPY_FILE_RANGE), copy_file_range_calls);
    EXPECT_EQ(calls(CopyFake::SPLICE), splice_calls);
    // One probe over two copies between files: the remembered answer is used the second time.
    EXPECT_EQ(CopyFake::probes, 1);
  }
}

// EIO says nothing about whether the method suits the pair, so it has to end the copy, unlike the
// errors that lead to a fallback. It arrives after 100 bytes, which stay in the destination
// although the result carries only the error.
TEST_F(IoCopy, AKernelErrorAfterSomeBytesIsTheCopysError) {
  const ::std::string contents = pattern_bytes();
  struct Case {
    const char* name;
    End from, to;
    CopyFake::Which which;
  };
  const Case cases[] = {
      {"copy_file_range", End::file, End::file, CopyFake::COPY_FILE_RANGE},
      {"sendfile", End::file, End::pipe, CopyFake::SENDFILE},
      {"splice", End::pipe, End::file, CopyFake::SPLICE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CopyFake fake;
    CopyFake::scripts[c.which] = {pass(100), fail(EIO)};
    Outcome outcome = copy_between(c.from, c.to, contents);
    ASSERT_TRUE(outcome.copied.is_err());
    // The default of 0 cannot equal EIO, so an error without an OS code fails the check.
    EXPECT_EQ(outcome.copied.error().raw_os_error().unwrap_or(0), EIO);
    // Not taken for a missing call: the buffered loop did not go on.
    EXPECT_EQ(outcome.received, contents.substr(0, 100));
  }
}

TEST_F(IoCopy, StartsAtBothFilesOffsets) {
  const ::std::string contents = pattern_bytes();
  write_file(at("source"), contents);
  File reader = open_file(at("source"));
  u8 skipped[1000];
  // Moves the source's offset to 1000, and the write below moves the destination's to 4. The
  // kernel has to work from these offsets: starting at zero would copy the skipped bytes and
  // overwrite "head".
  ASSERT_TRUE(reader.read_exact(SliceMut<u8>(skipped, sizeof skipped)).is_ok());
  File writer = create_file(at("destination"));
  ASSERT_TRUE(writer.write_all(bytes_of("head")).is_ok());
  // Installed after the preparation, so the calls it counts belong to the copy alone.
  CopyFake fake;
  core::io::Result<u64> copied = vio::copy(reader, writer);
  ASSERT_TRUE(copied.is_ok());
  EXPECT_EQ(*copied, contents.size() - 1000);
  EXPECT_TRUE(read_file(at("destination")) == "head" + contents.substr(1000));
  EXPECT_GE(calls(CopyFake::COPY_FILE_RANGE), 1);
}

TEST_F(IoCopy, BufferedAdaptersAreEmptiedBeforeTheKernelActs) {
  const ::std::string contents = pattern_bytes(50000);
  write_file(at("source"), contents);
  {
    // The reader holds 11 bytes read ahead: they come first, once.
    alloc::io::BufReader<File> reader(16, open_file(at("source")));
    u8 first[5];
    ASSERT_TRUE(reader.read(SliceMut<u8>(first, sizeof first)).is_ok());
    // The read of 5 bytes filled the 16-byte buffer, so 11 bytes remain and the file's own offset
    // is already 16. A kernel copy straight from the descriptor would lose bytes 5 to 15.
    ASSERT_EQ(reader.buffer().len(), 11u);
    File writer = create_file(at("from-reader"));
    CopyFake fake;
    core::io::Result<u64> copied = vio::copy(reader, writer);
    ASSERT_TRUE(copied.is_ok());
    // The 11 buffered bytes count as copied too: 11 + 49984 = 49995, which is 50000 - 5.
    EXPECT_EQ(*copied, contents.size() - 5);
    EXPECT_TRUE(read_file(at("from-reader")) == contents.substr(5));
    // If the buffer kept its bytes, a later read would hand them out a second time.
    EXPECT_EQ(reader.buffer().len(), 0u);
    EXPECT_GE(calls(CopyFake::COPY_FILE_RANGE), 1);
  }
  {
    // The writer holds "head": the copied bytes must not overtake it.
    File reader = open_file(at("source"));
    // The buffer is larger than the 4 bytes of "head", so they are still in memory when the copy
    // starts.
    alloc::io::BufWriter<File> writer(1024, create_file(at("from-writer")));
    ASSERT_TRUE(writer.write_all(bytes_of("head")).is_ok());
    CopyFake fake;
    core::io::Result<u64> copied = vio::copy(reader, writer);
    ASSERT_TRUE(copied.is_ok());
    // The 4 bytes flushed ahead of the copy are the writer's earlier output and do not belong to
    // the total.
    EXPECT_EQ(*copied, contents.size());
    // The file is read back below while the writer is still alive, so "head" got there through the
    // copy and not through the writer's destruction.
    EXPECT_EQ(writer.buffer().len(), 0u);
    EXPECT_TRUE(read_file(at("from-writer")) == "head" + contents);
    EXPECT_GE(calls(CopyFake::COPY_FILE_RANGE), 1);
  }
}

TEST_F(IoCopy, AnEndWithoutPropertiesTakesTheLoop) {
  const ::std::string contents = pattern_bytes(30000);
  write_file(at("source"), contents);
  // Shared by both blocks, so the sum at the end covers both copies.
  CopyFake fake;
  {
    File reader = open_file(at("source"));
    alloc::vec::Vec<u8> out;
    // Writes to memory and has no descriptor, so no kernel method can apply although the source is
    // a regular file.
    alloc::io::VecWriter writer(out);
    core::io::Result<u64> copied = vio::copy(reader, writer);
    ASSERT_TRUE(copied.is_ok());
    EXPECT_EQ(*copied, contents.size());
    EXPECT_TRUE(vesk::testing::text_of(out.as_slice()) == contents);
  }
  {
    // Seen only through its interface, a File is just a reader.
    File file = open_file(at("source"));
    // The static type decides: through this reference io::copy cannot reach File's properties,
    // even though the object behind it is a File.
    alloc::io::Read& reader = file;
    File writer = create_file(at("destination"));
    ASSERT_TRUE(vio::copy(reader, writer).is_ok());
    EXPECT_TRUE(read_file(at("destination")) == contents);
  }
  EXPECT_EQ(calls(CopyFake::COPY_FILE_RANGE) + calls(CopyFake::SENDFILE) + calls(CopyFake::SPLICE), 0);
}

// Hands out at most 3000 bytes per read, after one interruption.
class ChoppyReader final : public alloc::io::Read {
public:
  explicit ChoppyReader(Slice<u8> bytes) : bytes_(bytes) {}
  // The first call fails with Interrupted before touching any data, so a caller that retries loses
  // nothing. Later calls give the smallest of what is left, 3000 and the room in dest; once all
  // bytes are out that is 0, the end of input, unless fail_at_end turns it into an error. For
  // 20000 bytes the pieces are six of 3000 and one of 2000.
  core::io::Result<usize> read(SliceMut<u8> dest) override {
    // Counts every call, including the interrupted one and the one that finds the end.
    ++reads;
    if (!interrupted_) {
      interrupted_ = true;
      return Err(core::io::Error(ErrorKind::Interrupted));
    }
    if (fail_at_end && at_ == bytes_.len()) return Err(core::io::Error(ErrorKind::ConnectionReset));
    usize n = bytes_.len() - at_;
    if (n > 3000) n = 3000;
    if (n > dest.len()) n = dest.len();
    for (usize i = 0; i < n; ++i) dest[i] = bytes_[at_ + i];
    at_ += n;
    return Ok(n);
  }
  int reads = 0;
  bool fail_at_end = false;

private:
  Slice<u8> bytes_;
  usize at_ = 0;
  bool interrupted_ = false;
};

// Accepts at most `most` bytes per write (0: accepts none).
class StingyWriter final : public core::io::Write {
public:
  explicit StingyWriter(usize most) : most_(most) {}
  // With a limit of 0 it answers Ok(0) to a nonempty slice: no error of its own, but no progress
  // either.
  core::io::Result<usize> write(Slice<u8> bytes) override {
    const usize n = bytes.len() < most_ ? bytes.len() : most_;
    got.append(reinterpret_cast<const char*>(bytes.data()), n);
    return Ok(n);
  }
  ::std::string got;

private:
  usize most_;
};

TEST(IoCopyLoop, CopiesEveryPieceAcrossInterruptionsAndShortWrites) {
  const ::std::string contents = pattern_bytes(20000);
  ChoppyReader reader(bytes_of(contents));
  // Each 3000-byte piece takes three writes, so the loop has to finish a piece before it reads the
  // next one over it.
  StingyWriter writer(1000);
  core::io::Result<u64> copied = vio::copy(reader, writer);
  ASSERT_TRUE(copied.is_ok());
  EXPECT_EQ(*copied, contents.size());
  EXPECT_TRUE(writer.got == contents);
  // The interruption, seven pieces, and the end.
  EXPECT_EQ(reader.reads, 9);

  alloc::io::SliceReader empty(Slice<u8>(nullptr, 0));
  StingyWriter untouched(1000);
  copied = vio::copy(empty, untouched);
  ASSERT_TRUE(copied.is_ok());
  EXPECT_EQ(*copied, 0u);
}

TEST(IoCopyLoop, FailsOnAWriterThatAcceptsNothingAndOnAReadError) {
  const ::std::string contents = pattern_bytes(100);
  ChoppyReader reader(bytes_of(contents));
  StingyWriter writer(0);
  core::io::Result<u64> copied = vio::copy(reader, writer);
  ASSERT_TRUE(copied.is_err());
  // A write that accepts nothing has to become an error, or the loop would offer the same 100
  // bytes forever.
  EXPECT_EQ(copied.error().kind(), ErrorKind::WriteZero);
  EXPECT_EQ(vesk::testing::message(copied.error()), "failed to write whole buffer");

  ChoppyReader failing(bytes_of(contents));
  failing.fail_at_end = true;
  StingyWriter sink(1000);
  copied = vio::copy(failing, sink);
  ASSERT_TRUE(copied.is_err());
  EXPECT_EQ(copied.error().kind(), ErrorKind::ConnectionReset);
  // All 100 bytes were written before the read error was met, so the error does not take back what
  // was already copied.
  EXPECT_TRUE(sink.got == contents);
}

TEST_F(IoCopy, PropertiesOfFilesAndPipes) {
  write_file(at("file"), "abc");
  struct ::stat st;
  // The system's own answer, against which the descriptor's metadata is compared.
  ASSERT_EQ(::stat(at("file").c_str(), &st), 0);
  File file = open_file(at("file"));
  kc::CopyEndpoints regular = file.properties();
  ASSERT_EQ(regular.kind.kind(), Kind::Metadata);
  EXPECT_TRUE(regular.kind.is_regular_file());
  EXPECT_FALSE(regular.kind.is_pipe());
  EXPECT_EQ(regular.kind.metadata()->ino(), st.st_ino);
  EXPECT_EQ(regular.kind.metadata()->len(), 3u);
  // The default of -1 is never an open descriptor, so a missing one fails the comparison.
  EXPECT_EQ(regular.fd.unwrap_or(-1), file.as_raw_fd());

  vio::Pipe pipe = vio::pipe().unwrap();
  {
    CopyFake fake;
    // A pipe end knows what it is without asking.
    EXPECT_EQ(pipe.reader.properties().kind.kind(), Kind::Pipe);
    EXPECT_EQ(pipe.writer.properties().kind.kind(), Kind::Pipe);
    EXPECT_EQ(pipe.writer.properties().fd.unwrap_or(-1), pipe.writer.as_raw_fd());
    EXPECT_EQ(CopyFake::metadata_calls, 0);
  }
  // A File over a pipe's descriptor learns it from the metadata.
  File fifo(::std::move(pipe.reader).into_owned_fd());
  kc::CopyEndpoints fifo_end = fifo.properties();
  // The kind differs from that of a PipeReader, yet is_pipe() holds for it, so code that looks for
  // pipes must ask is_pipe() and not compare the kind.
  ASSERT_EQ(fifo_end.kind.kind(), Kind::Metadata);
  EXPECT_TRUE(fifo_end.kind.is_pipe());
  EXPECT_FALSE(fifo_end.kind.is_regular_file());
}

TEST_F(IoCopy, AFailedMetadataQueryGivesNoMetadataAndTheLoop) {
  const ::std::string contents = pattern_bytes(20000);
  write_file(at("source"), contents);
  File reader = open_file(at("source"));
  File writer = create_file(at("destination"));
  // This state belongs to the whole process and the injected failures change it, so it is saved
  // here and put back at the end for the tests that follow.
  const auto statx_state = vesk::std::sys::fs::STATX_SAVED_STATE.load();
  {
    CopyFake fake;
    CopyFake::metadata_errno = EIO;
    kc::CopyEndpoints end = reader.properties();
    EXPECT_EQ(end.kind.kind(), Kind::NoMetadata);
    EXPECT_TRUE(end.kind.metadata().is_none());
    EXPECT_EQ(end.fd.unwrap_or(-1), reader.as_raw_fd());
    core::io::Result<u64> copied = vio::copy(reader, writer);
    ASSERT_TRUE(copied.is_ok());
    EXPECT_EQ(*copied, contents.size());
    // The descriptors are known on both sides, but without a file type no kernel method is chosen,
    // not even as an attempt.
    EXPECT_EQ(calls(CopyFake::COPY_FILE_RANGE) + calls(CopyFake::SENDFILE) + calls(CopyFake::SPLICE), 0);
  }
  EXPECT_TRUE(read_file(at("destination")) == contents);
  {
    // A pipe into an end of unknown kind: not splice, whose EBADF on a
    // closed standard stream would be an error the stream itself hides.
    CopyFake fake;
    CopyFake::metadata_errno = EBADF;
    // The source still knows that it is a pipe, as that takes no query; only the destination file
    // is of unknown kind.
    Outcome outcome = copy_between(End::pipe, End::file, contents);
    ASSERT_TRUE(outcome.copied.is_ok());
    EXPECT_TRUE(outcome.received == contents);
    EXPECT_EQ(calls(CopyFake::SPLICE), 0);
  }
  // The failing statx made the metadata code decide statx is missing.
  vesk::std::sys::fs::STATX_SAVED_STATE.store(statx_state);
}

TEST(IoCopyProperties, TheStandardStreamLocksAreTheirDescriptors) {
  struct Case {
    int fd;
    kc::CopyEndpoints end;
  };
  const Case cases[] = {
      {0, vio::stdin().lock().properties()},
      {1, vio::stdout().lock().properties()},
      {2, vio::stderr().lock().properties()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fd);
    EXPECT_EQ(c.end.fd.unwrap_or(-1), c.fd);
    struct ::stat st;
    // The tests may run with a standard stream closed. The lock then still reports its descriptor
    // number, but has no metadata to give.
    if (::fstat(c.fd, &st) != 0) {
      EXPECT_EQ(c.end.kind.kind(), Kind::NoMetadata);
      continue;
    }
    ASSERT_EQ(c.end.kind.kind(), Kind::Metadata);
    EXPECT_EQ(c.end.kind.metadata()->dev(), st.st_dev);
    EXPECT_EQ(c.end.kind.metadata()->ino(), st.st_ino);
    EXPECT_EQ(c.end.kind.metadata()->mode(), st.st_mode);
  }
}

TEST_F(IoCopy, CachedMetadataIsReportedWithoutAskingTheKernel) {
  const ::std::string contents = pattern_bytes(40000);
  write_file(at("source"), contents);
  write_file(at("other"), "other");
  // Metadata of a different file, paired below with a handle on the source, so that the cached
  // answer and the kernel's can be told apart by inode number.
  const vfs::Metadata other = vfs::metadata(P(at("other"))).unwrap();
  const vfs::Metadata source = vfs::metadata(P(at("source"))).unwrap();
  File destination_file = create_file(at("destination"));
  const vfs::Metadata destination = destination_file.metadata().unwrap();

  // Installed only after the three metadata queries above, so the zero expected at the end covers
  // everything done with the cached values.
  CopyFake fake;
  // It reports what it was given, not what the kernel would say, and
  // reads as its file.
  kc::CachedFileMetadata mislabelled(open_file(at("source")), other);
  const kc::CopyEndpoints end = mislabelled.properties();
  ASSERT_EQ(end.kind.kind(), Kind::Metadata);
  EXPECT_EQ(end.kind.metadata()->ino(), other.ino());
  EXPECT_EQ(end.fd.unwrap_or(-1), mislabelled.file().as_raw_fd());
  u8 first[4];
  ASSERT_TRUE(mislabelled.read_exact(SliceMut<u8>(first, sizeof first)).is_ok());
  EXPECT_EQ(vesk::testing::text_of(Slice<u8>(first, 4)), contents.substr(0, 4));

  // Opened anew and therefore at offset 0; the 4 bytes read through the mislabelled handle do not
  // shorten this copy.
  kc::CachedFileMetadata reader(open_file(at("source")), source);
  kc::CachedFileMetadata writer(::std::move(destination_file), destination);
  core::io::Result<u64> copied = vio::copy(reader, writer);
  ASSERT_TRUE(copied.is_ok());
  EXPECT_EQ(*copied, contents.size());
  EXPECT_GE(calls(CopyFake::COPY_FILE_RANGE), 1);
  // The choice of copy_file_range was made from the cached metadata of both ends alone.
  EXPECT_EQ(CopyFake::metadata_calls, 0);
  EXPECT_TRUE(read_file(at("destination")) == contents);
}

} // namespace
