// The kernel copy engine and fs::copy: each fast path and each fallback,
// forced through the file system seam (a kernel without copy_file_range,
// a filter that refuses it, file systems that cannot share it, a refusal
// or an error after some bytes), the 1 GiB chunks, the probe's panic, and
// the whole-file copy's own rules (permissions, a FIFO, a /proc file, a
// copy onto itself through another name, another file system).

#include "std/fs/fs_fixture.h"
#include "std/src/fs/copy.h"
#include "std/src/fs/fs.h"
#include "std/src/fs/links.h"
#include "std/src/sys/fs/syscalls.h"
#include "std/src/sys/io/kernel_copy.h"
#include "support/kernel_copy_fake.h"
#include "support/panic.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <deque>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace vesk;
using core::io::ErrorKind;
using vesk::testing::P;
namespace kc = vesk::std::sys::io::kernel_copy;
namespace sysfs = vesk::std::sys::fs;
using namespace vesk::testing::kernel_copy_fake;

class Copy : public vesk::testing::TempDirTest {};

TEST_F(Copy, EachFastPathAndFallback) {
  const ::std::string contents = pattern_bytes();
  struct Case {
    const char* name;
    ::std::vector<Step> copy_file_range, sendfile;
    int probe_errno;
    // What the engine learnt, and which calls moved the bytes.
    u8 copy_file_range_state;
    bool sendfile_available;
    int copy_file_range_calls_min, sendfile_calls_min;
  } cases[] = {
      {"the kernel copies", {}, {}, EBADF, kc::AVAILABLE, true, 1, 0},
      {"no copy_file_range in this kernel", {fail(ENOSYS)}, {}, ENOSYS, kc::UNAVAILABLE, true, 1, 1},
      {"a filter refuses copy_file_range", {fail(EPERM)}, {}, EPERM, kc::UNAVAILABLE, true, 1, 1},
      {"EPERM from an immutable file, the call exists", {fail(EPERM)}, {}, EBADF, kc::AVAILABLE, true, 1, 1},
      {"different file systems", {fail(EXDEV)}, {}, EBADF, kc::AVAILABLE, true, 1, 1},
      {"a file system without it", {fail(EOPNOTSUPP)}, {}, EBADF, kc::AVAILABLE, true, 1, 1},
      {"a broken implementation", {fail(EINVAL)}, {}, EBADF, kc::AVAILABLE, true, 1, 1},
      {"0 bytes before any (as /proc files)", {report(0)}, {}, EBADF, kc::AVAILABLE, true, 1, 1},
      {"EOVERFLOW after 1000 bytes", {pass(1000), fail(EOVERFLOW)}, {}, EBADF, kc::AVAILABLE, true, 2, 1},
      {"neither kernel copy", {fail(ENOSYS)}, {fail(ENOSYS)}, ENOSYS, kc::UNAVAILABLE, false, 1, 1},
      {"sendfile refuses the pair", {fail(EXDEV)}, {fail(EINVAL)}, EBADF, kc::AVAILABLE, true, 1, 1},
      {"sendfile stops on EOVERFLOW after 3000",
       {fail(EXDEV)},
       {pass(3000), fail(EOVERFLOW)},
       EBADF,
       kc::AVAILABLE,
       true,
       1,
       2},
      {"short copies", {pass(7), pass(4096), pass(1)}, {}, EBADF, kc::AVAILABLE, true, 4, 0},
  };
  write_file(at("src"), contents, 0640);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ::unlink(at("dst").c_str());
    CopyFake fake;
    CopyFake::probe_errno = c.probe_errno;
    for (const Step& s : c.copy_file_range) CopyFake::scripts[CopyFake::COPY_FILE_RANGE].push_back(s);
    for (const Step& s : c.sendfile) CopyFake::scripts[CopyFake::SENDFILE].push_back(s);
    const auto copied = vesk::std::fs::copy(P(at("src")), P(at("dst")));
    ASSERT_TRUE(copied.is_ok()) << vesk::testing::message(copied.error());
    EXPECT_EQ(copied.value(), contents.size());
    EXPECT_EQ(read_file(at("dst")), contents);
    EXPECT_EQ(kc::HAS_COPY_FILE_RANGE.load(core::sync::atomic::Ordering::Relaxed), c.copy_file_range_state);
    EXPECT_EQ(kc::HAS_SENDFILE.load(core::sync::atomic::Ordering::Relaxed), c.sendfile_available);
    EXPECT_GE(CopyFake::calls[CopyFake::COPY_FILE_RANGE], c.copy_file_range_calls_min);
    EXPECT_GE(CopyFake::calls[CopyFake::SENDFILE], c.sendfile_calls_min);
    if (c.sendfile_calls_min == 0) {
      EXPECT_EQ(CopyFake::calls[CopyFake::SENDFILE], 0);
    }
    // The probe runs only for the errors that may mean a missing call.
    const bool first_fails = !c.copy_file_range.empty() && c.copy_file_range[0].kind == Step::Kind::fail;
    const long first = first_fails ? c.copy_file_range[0].value : 0;
    const bool probes = first == ENOSYS || first == EPERM || first == EOPNOTSUPP;
    EXPECT_EQ(CopyFake::probes, probes ? 1 : 0);

    // A second copy in the same process: an unavailable call is not asked
    // again.
    const int before = CopyFake::calls[CopyFake::COPY_FILE_RANGE];
    const int sendfile_before = CopyFake::calls[CopyFake::SENDFILE];
    ASSERT_TRUE(vesk::std::fs::copy(P(at("src")), P(at("dst"))).is_ok());
    EXPECT_EQ(read_file(at("dst")), contents);
    if (c.copy_file_range_state == kc::UNAVAILABLE) {
      EXPECT_EQ(CopyFake::calls[CopyFake::COPY_FILE_RANGE], before);
    }
    if (!c.sendfile_available) {
      EXPECT_EQ(CopyFake::calls[CopyFake::SENDFILE], sendfile_before);
    }
  }
}

TEST_F(Copy, AnErrorAfterSomeBytesIsReportedWithTheirCount) {
  // The engine's primitives themselves: a refusal that comes after bytes
  // moved is an error with the count, never a fallback that would copy
  // them twice, and the call stays in use.
  const ::std::string contents = pattern_bytes(50000);
  write_file(at("src"), contents);
  struct Case {
    const char* name;
    bool sendfile;
    Step second;
    int code;
  } cases[] = {
      {"copy_file_range EIO", false, fail(EIO), EIO},
      {"copy_file_range EXDEV late", false, fail(EXDEV), EXDEV},
      {"copy_file_range ENOSYS late", false, fail(ENOSYS), ENOSYS},
      {"sendfile EPERM late", true, fail(EPERM), EPERM},
      {"sendfile EINVAL late", true, fail(EINVAL), EINVAL},
      {"sendfile ENOSPC", true, fail(ENOSPC), ENOSPC},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CopyFake fake;
    const int in = ::open(at("src").c_str(), O_RDONLY | O_CLOEXEC);
    const int out = ::open(at("dst").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const auto which = c.sendfile ? CopyFake::SENDFILE : CopyFake::COPY_FILE_RANGE;
    CopyFake::scripts[which] = {pass(1234), c.second};
    kc::KernelCopyOutcome outcome = c.sendfile ? kc::sendfile_splice(kc::SpliceMode::Sendfile, in, out, 1 << 20)
                                               : kc::copy_regular_files(in, out, 1 << 20);
    EXPECT_EQ(outcome.kind(), kc::KernelCopyOutcome::Kind::Error);
    EXPECT_EQ(outcome.written(), 1234u);
    ASSERT_TRUE(outcome.error().is_some());
    EXPECT_EQ(outcome.error()->raw_os_error(), Some(c.code));
    EXPECT_TRUE(kc::HAS_SENDFILE.load(core::sync::atomic::Ordering::Relaxed));
    EXPECT_EQ(CopyFake::probes, 0);
    ::close(in);
    ::close(out);
  }
  // And through fs::copy, the error reaches the caller.
  CopyFake fake;
  CopyFake::scripts[CopyFake::COPY_FILE_RANGE] = {pass(100), fail(EIO)};
  const auto copied = vesk::std::fs::copy(P(at("src")), P(at("dst")));
  ASSERT_TRUE(copied.is_err());
  EXPECT_EQ(copied.error().raw_os_error(), Some(EIO));
}

TEST_F(Copy, RequestsAreCutToTheChunkSizes) {
  // A fake kernel that reports every request as done: 3 GiB + 5 bytes take
  // three 1 GiB copy_file_range calls and one of 5; sendfile asks at most
  // 0x7FFFF000 at a time.
  CopyFake fake;
  const u64 total = 3ull * kc::COPY_FILE_RANGE_CHUNK + 5;
  for (int i = 0; i < 3; ++i) CopyFake::scripts[CopyFake::COPY_FILE_RANGE].push_back(report(kc::COPY_FILE_RANGE_CHUNK));
  CopyFake::scripts[CopyFake::COPY_FILE_RANGE].push_back(report(5));
  kc::KernelCopyOutcome outcome = kc::copy_regular_files(100, 101, total);
  EXPECT_EQ(outcome.kind(), kc::KernelCopyOutcome::Kind::Ended);
  EXPECT_EQ(outcome.written(), total);
  EXPECT_EQ(
      CopyFake::lengths[CopyFake::COPY_FILE_RANGE],
      (::std::vector<size_t>{kc::COPY_FILE_RANGE_CHUNK, kc::COPY_FILE_RANGE_CHUNK, kc::COPY_FILE_RANGE_CHUNK, 5}));

  CopyFake::scripts[CopyFake::SENDFILE] = {report(kc::SENDFILE_CHUNK), report(10), report(0)};
  outcome = kc::sendfile_splice(kc::SpliceMode::Sendfile, 100, 101, ~u64{0});
  EXPECT_EQ(outcome.kind(), kc::KernelCopyOutcome::Kind::Ended);
  EXPECT_EQ(outcome.written(), kc::SENDFILE_CHUNK + 10u);
  EXPECT_EQ(CopyFake::lengths[CopyFake::SENDFILE][0], kc::SENDFILE_CHUNK);
}

TEST_F(Copy, SpliceMovesThroughAPipeAndLearnsWhenItIsMissing) {
  const ::std::string contents = pattern_bytes(30000);
  write_file(at("src"), contents);
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  const int in = ::open(at("src").c_str(), O_RDONLY | O_CLOEXEC);
  ::std::string got;
  ::std::thread reader([&] {
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0) got.append(buf, static_cast<size_t>(n));
  });
  {
    CopyFake fake;
    kc::KernelCopyOutcome outcome = kc::sendfile_splice(kc::SpliceMode::Splice, in, fds[1], contents.size());
    EXPECT_EQ(outcome.kind(), kc::KernelCopyOutcome::Kind::Ended);
    EXPECT_EQ(outcome.written(), contents.size());
    ::close(fds[1]);
    reader.join();
    EXPECT_EQ(got, contents);

    CopyFake::scripts[CopyFake::SPLICE] = {fail(ENOSYS)};
    outcome = kc::sendfile_splice(kc::SpliceMode::Splice, in, fds[0], 10);
    EXPECT_EQ(outcome.kind(), kc::KernelCopyOutcome::Kind::Fallback);
    EXPECT_EQ(outcome.written(), 0u);
    EXPECT_FALSE(kc::HAS_SPLICE.load(core::sync::atomic::Ordering::Relaxed));
    const int calls = CopyFake::calls[CopyFake::SPLICE];
    EXPECT_EQ(kc::sendfile_splice(kc::SpliceMode::Splice, in, fds[0], 10).kind(),
              kc::KernelCopyOutcome::Kind::Fallback);
    EXPECT_EQ(CopyFake::calls[CopyFake::SPLICE], calls);
  }
  ::close(fds[0]);
  ::close(in);
}

TEST_F(Copy, AProbeThatSucceedsPanics) {
  CopyFake fake;
  CopyFake::probe_errno = 0;
  CopyFake::scripts[CopyFake::COPY_FILE_RANGE] = {fail(ENOSYS)};
  VESK_EXPECT_PANIC((void)kc::copy_regular_files(100, 101, 10), "unexpected copy_file_range probe success");
}

TEST_F(Copy, PermissionsFollowTheSourceAndTheSourceMustBeAFile) {
  umask(022);
  write_file(at("src"), "data", 0604);
  write_file(at("old"), "previous, longer contents", 0666);
  ASSERT_EQ(::chmod(at("old").c_str(), 0666), 0);
  ASSERT_TRUE(vesk::std::fs::copy(P(at("src")), P(at("old"))).is_ok());
  struct stat st;
  ASSERT_EQ(::stat(at("old").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0604u);
  EXPECT_EQ(read_file(at("old")), "data");

  // A new file gets the source's mode through the umask... and then the
  // source's mode itself, as every regular destination does.
  ASSERT_TRUE(vesk::std::fs::copy(P(at("src")), P(at("new"))).is_ok());
  ASSERT_EQ(::stat(at("new").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0604u);

  ASSERT_EQ(::mkdir(at("d").c_str(), 0755), 0);
  const auto of_dir = vesk::std::fs::copy(P(at("d")), P(at("x")));
  ASSERT_TRUE(of_dir.is_err());
  EXPECT_EQ(of_dir.error().kind(), ErrorKind::InvalidInput);
  EXPECT_EQ(vesk::testing::message(of_dir.error()),
            "the source path is neither a regular file nor a symlink to a regular file");
  EXPECT_FALSE(exists(at("x")));

  // A FIFO source is refused at once, even without a writer (a blocking
  // open would wait for one for ever).
  ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0600), 0);
  const auto fifo = vesk::std::fs::copy(P(at("fifo")), P(at("from_fifo")));
  ASSERT_TRUE(fifo.is_err());
  EXPECT_EQ(fifo.error().kind(), ErrorKind::InvalidInput);

  // Following a link to a regular file is fine; an empty source gives an
  // empty destination and 0.
  ASSERT_EQ(::symlink(at("src").c_str(), at("link").c_str()), 0);
  EXPECT_EQ(vesk::std::fs::copy(P(at("link")), P(at("via"))).unwrap(), 4u);
  write_file(at("empty"), "");
  EXPECT_EQ(vesk::std::fs::copy(P(at("empty")), P(at("empty2"))).unwrap(), 0u);
  EXPECT_EQ(read_file(at("empty2")), "");
  const auto missing = vesk::std::fs::copy(P(at("nothing")), P(at("y")));
  ASSERT_TRUE(missing.is_err());
  EXPECT_EQ(missing.error().kind(), ErrorKind::NotFound);
}

TEST_F(Copy, OntoItselfThroughAnyNameChangesNothing) {
  const ::std::string contents = pattern_bytes(10000);
  write_file(at("f"), contents, 0600);
  ASSERT_EQ(::symlink(at("f").c_str(), at("link").c_str()), 0);
  ASSERT_EQ(::link(at("f").c_str(), at("hard").c_str()), 0);
  ASSERT_EQ(::mkdir(at("d").c_str(), 0755), 0);
  for (const ::std::string& to : {at("f"), at("link"), at("hard"), at("d/../f"), dir + "//f"}) {
    SCOPED_TRACE(to);
    const auto r = vesk::std::fs::copy(P(at("f")), P(to));
    ASSERT_TRUE(r.is_err());
    EXPECT_EQ(r.error().kind(), ErrorKind::InvalidInput);
    EXPECT_EQ(read_file(at("f")), contents);
  }
  struct stat st;
  ASSERT_EQ(::stat(at("f").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST_F(Copy, IntoAFifoTheBufferedLoopWrites) {
  const ::std::string contents = pattern_bytes(70000);
  write_file(at("src"), contents);
  ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0600), 0);
  ::std::string got;
  ::std::thread reader([&] { got = read_file(at("fifo")); });
  CopyFake fake;
  const auto copied = vesk::std::fs::copy(P(at("src")), P(at("fifo")));
  reader.join();
  ASSERT_TRUE(copied.is_ok()) << vesk::testing::message(copied.error());
  EXPECT_EQ(copied.value(), contents.size());
  EXPECT_EQ(got, contents);
  // Neither kernel copy was tried for a FIFO.
  EXPECT_EQ(CopyFake::calls[CopyFake::COPY_FILE_RANGE], 0);
  EXPECT_EQ(CopyFake::calls[CopyFake::SENDFILE], 0);
}

TEST_F(Copy, AProcFileOfSizeZeroIsCopiedWhole) {
  // /proc/self/mountinfo reads with size 0 in its metadata yet has
  // content; it is stable while nothing mounts.
  const auto copied = vesk::std::fs::copy(P("/proc/self/mountinfo"), P(at("m")));
  ASSERT_TRUE(copied.is_ok()) << vesk::testing::message(copied.error());
  const ::std::string expected = read_file("/proc/self/mountinfo");
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(read_file(at("m")), expected);
  EXPECT_EQ(copied.value(), expected.size());
}

TEST_F(Copy, AcrossFileSystems) {
  const ::std::string shm = vesk::testing::make_temp_dir("/dev/shm");
  if (shm.empty()) GTEST_SKIP() << "no /dev/shm";
  const ::std::string contents = pattern_bytes(300000);
  write_file(shm + "/src", contents);
  const auto there = vesk::std::fs::copy(P(shm + "/src"), P(at("dst")));
  ASSERT_TRUE(there.is_ok());
  EXPECT_EQ(read_file(at("dst")), contents);
  const auto back = vesk::std::fs::copy(P(at("dst")), P(shm + "/back"));
  ASSERT_TRUE(back.is_ok());
  EXPECT_EQ(read_file(shm + "/back"), contents);
  vesk::testing::remove_tree(shm);
}

} // namespace
