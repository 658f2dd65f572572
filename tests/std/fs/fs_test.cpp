// Files: the open-option rules and their errors (checked before any system
// call), the flags that reach open64, reading, writing and seeking,
// metadata against stat(2), the statx fallback under a kernel that refuses
// statx, timestamps, permissions, locks between two open files, the path
// operations and their error kinds, and the Debug forms.
//
// Every test works in its own directory under TMPDIR (default /tmp). The
// permission-denied case skips as root, which may open anything.

#include "alloc/src/string/string.h"
#include "alloc/src/vec/vec.h"
#include "core/src/fmt/format_args.h"
#include "core/src/fmt/num.h"
#include "std/fs/fs_fixture.h"
#include "std/src/fs/file.h"
#include "std/src/fs/fs.h"
#include "std/src/sys/fs/file_attr.h"
#include "std/src/sys/fs/syscalls.h"
#include "support/fake_syscalls.h"
#include "support/sink.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stddef.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace vesk;
using core::io::ErrorKind;
using vesk::std::fs::File;
using vesk::std::fs::FileTimestamps;
using vesk::std::fs::OpenOptions;
using vesk::std::fs::Permissions;
using vesk::std::path::Path;
using vesk::std::time::SystemTime;
using vesk::testing::format;
using vesk::testing::message;
using vesk::testing::P;

// The slice borrows the text and leaves out its terminating NUL. Its length comes from strlen, so
// a literal with a NUL inside would be cut short there.
Slice<u8> bytes(const char* text) { return Slice<u8>(reinterpret_cast<const u8*>(text), ::std::strlen(text)); }

class Files : public vesk::testing::TempDirTest {};

TEST_F(Files, InvalidOptionsFailBeforeAnySystemCall) {
  // The cases also pin which error wins. With create or truncate and no access at all, the message
  // is the one about write or append access; the one about missing access comes only when nothing
  // is set. Append with truncate is refused even when write is set too, as in the last case.
  const struct {
    OpenOptions options;
    const char* message;
  } cases[] = {
      {OpenOptions().create(true), "creating or truncating a file requires write or append access"},
      {OpenOptions().truncate(true), "creating or truncating a file requires write or append access"},
      {OpenOptions(), "must specify at least one of read, write, or append access"},
      {OpenOptions().read(true).create(true), "creating or truncating a file requires write or append access"},
      {OpenOptions().read(true).create_new(true), "creating or truncating a file requires write or append access"},
      {OpenOptions().append(true).truncate(true), "append and truncate cannot both be enabled"},
      {OpenOptions().write(true).append(true).truncate(true).create(true),
       "append and truncate cannot both be enabled"},
  };
  // The fake stands before the loop, so its one count of open64 covers every case. A single option
  // set that slipped through to the kernel would make the count below non-zero.
  vesk::testing::FakeSyscalls fake;
  for (const auto& c : cases) {
    const auto r = c.options.open(P(at("never")));
    ASSERT_TRUE(r.is_err()) << c.message;
    EXPECT_EQ(r.error().kind(), ErrorKind::InvalidInput);
    EXPECT_EQ(message(r.error()), c.message);
  }
  EXPECT_EQ(fake.calls(vesk::testing::Call::open64), 0);
  EXPECT_NE(::access(at("never").c_str(), F_OK), 0);
}

TEST_F(Files, FlagsThatReachOpen) {
  // Two groupings are easy to break. Append decides over write, so write with append gives the
  // same flags as append alone. And create_new overrides both create and truncate: the result is
  // O_CREAT | O_EXCL without O_TRUNC, which also makes append with truncate acceptable, although
  // it is an error without create_new.
  const struct {
    OpenOptions options;
    int flags;
  } cases[] = {
      {OpenOptions().read(true), O_RDONLY},
      {OpenOptions().write(true), O_WRONLY},
      {OpenOptions().read(true).write(true), O_RDWR},
      {OpenOptions().append(true), O_WRONLY | O_APPEND},
      {OpenOptions().write(true).append(true), O_WRONLY | O_APPEND},
      {OpenOptions().read(true).append(true), O_RDWR | O_APPEND},
      {OpenOptions().write(true).create(true).truncate(true), O_WRONLY | O_CREAT | O_TRUNC},
      {OpenOptions().write(true).truncate(true), O_WRONLY | O_TRUNC},
      {OpenOptions().append(true).truncate(true).create_new(true), O_WRONLY | O_APPEND | O_CREAT | O_EXCL},
      {OpenOptions().write(true).create(true).truncate(true).create_new(true), O_WRONLY | O_CREAT | O_EXCL},
      // The custom flags' access bits and O_CLOEXEC are not theirs to set.
      {OpenOptions().read(true).custom_flags(O_RDWR | O_NOFOLLOW), O_RDONLY | O_NOFOLLOW},
  };
  for (const auto& c : cases) {
    // A fresh fake for each case, so that last() can only report the open made by this case.
    vesk::testing::FakeSyscalls fake;
    // The scripted failure stands in for the kernel's answer. The table can then hold options that
    // need an existing file without one being made, and the result of the open does not matter.
    fake.script(vesk::testing::Call::open64, {vesk::testing::fail(ENOENT)});
    (void)c.options.open(P(at("f")));
    EXPECT_EQ(fake.last(vesk::testing::Call::open64).length, c.flags | O_CLOEXEC) << c.flags;
    // The mode is handed over as 0666 even for opens that create nothing, since the kernel looks
    // at it only when a file is created.
    EXPECT_EQ(fake.last(vesk::testing::Call::open64).argument, 0666);
  }
  // Interrupted opens are retried.
  vesk::testing::FakeSyscalls fake;
  // Two interruptions are scripted and the third call goes through, hence the count of 3 below. An
  // open that gave up on EINTR would return an error here.
  fake.script(vesk::testing::Call::open64, {vesk::testing::fail(EINTR), vesk::testing::fail(EINTR)});
  auto file = OpenOptions().write(true).create(true).mode(0600).open(P(at("made")));
  ASSERT_TRUE(file.is_ok());
  EXPECT_EQ(fake.calls(vesk::testing::Call::open64), 3);
  // The umask can only be read by setting it, so the expected mode is built from the old mask that
  // umask returns. The file already exists by now and its mode no longer depends on the mask, so
  // it does not matter which argument of the comparison is evaluated first.
  EXPECT_EQ(file.value().metadata().unwrap().permissions().mode() & 0777, 0600u & ~static_cast<u32>(::umask(022)));
  ::umask(022);
}

TEST_F(Files, ReadWriteSeekAndPositionedIo) {
  // create_new must give read as well as write access: the same File is written to and read back
  // below.
  File f = File::create_new(P(at("data"))).unwrap();
  EXPECT_NE(::fcntl(f.as_raw_fd(), F_GETFD) & FD_CLOEXEC, 0);
  ASSERT_TRUE(f.write_all(bytes("hello world")).is_ok());
  EXPECT_EQ(f.stream_position().unwrap(), 11u);
  EXPECT_EQ(f.seek(core::io::SeekOrigin::Start(6)).unwrap(), 6u);
  u8 word[5];
  ASSERT_TRUE(f.read_exact(SliceMut<u8>(word, 5)).is_ok());
  EXPECT_EQ(::std::string(reinterpret_cast<char*>(word), 5), "world");
  // The file has 11 bytes, so End(-5) lands on 11 - 5 = 6, and Current(-6) then goes from 6 to 0.
  // Each seek returns the new absolute position, not the distance moved.
  EXPECT_EQ(f.seek(core::io::SeekOrigin::End(-5)).unwrap(), 6u);
  EXPECT_EQ(f.seek(core::io::SeekOrigin::Current(-6)).unwrap(), 0u);
  // Positioned calls leave the cursor alone. It stands at 0 before this write of five bytes, so a
  // version that moved it would show 5 in the next check.
  ASSERT_TRUE(f.write_all_at(bytes("HELLO"), 0).is_ok());
  EXPECT_EQ(f.stream_position().unwrap(), 0u);
  ASSERT_TRUE(f.read_exact_at(SliceMut<u8>(word, 5), 0).is_ok());
  EXPECT_EQ(::std::string(reinterpret_cast<char*>(word), 5), "HELLO");
  // Only three of the 11 bytes lie at offset 8 and beyond, so a request for five cannot be met. A
  // short read is not passed off as success; it becomes UnexpectedEof.
  const auto eof = f.read_exact_at(SliceMut<u8>(word, 5), 8);
  ASSERT_TRUE(eof.is_err());
  EXPECT_EQ(eof.error().kind(), ErrorKind::UnexpectedEof);
  EXPECT_EQ(f.stream_len().unwrap(), 11u);
  alloc::string::String all;
  // A second open has its own cursor, starting at 0, so the whole text is read wherever f's cursor
  // stands.
  File again = File::open(P(at("data"))).unwrap();
  EXPECT_EQ(again.read_to_string(all).unwrap(), 11u);
  EXPECT_EQ(vesk::testing::view(all.as_str()), "HELLO world");
  // Read-only: writing is refused by the kernel, not the library.
  const auto refused = again.write(bytes("x"));
  ASSERT_TRUE(refused.is_err());
  EXPECT_EQ(refused.error().raw_os_error(), Some(EBADF));
}

TEST_F(Files, StreamLenOfAFileReportingSizeZeroSeeks) {
  // A size of 0 from the metadata is not taken as the length: the seeking
  // default runs. This kernel's /proc files answer SEEK_END with EINVAL,
  // so the answer is that error, not a length of 0.
  File f = File::open(P("/proc/self/stat")).unwrap();
  // This guards the premise: if the kernel gave this file a size, the seeking path would not be
  // exercised.
  ASSERT_EQ(f.metadata().unwrap().len(), 0u);
  const auto len = f.stream_len();
  ASSERT_TRUE(len.is_err());
  EXPECT_EQ(len.error().raw_os_error(), Some(EINVAL));
  // A regular file's non-zero size is the answer, and the position stays.
  write_file(at("sized"), "abcdef");
  File g = File::open(P(at("sized"))).unwrap();
  (void)g.seek(core::io::SeekOrigin::Start(2)).unwrap();
  // The cursor was put at 2 beforehand so that a length found by seeking to the end without
  // returning would show up as position 6 in the next check.
  EXPECT_EQ(g.stream_len().unwrap(), 6u);
  EXPECT_EQ(g.stream_position().unwrap(), 2u);
  // Reading to the end with the metadata's hint still reads everything.
  alloc::vec::Vec<u8> contents;
  EXPECT_GT(f.read_to_end(contents).unwrap(), 0u);
}

TEST(FileTimes, ImpossibleNanosecondsAndMissingBirthTimes) {
  // The value-initialised attributes hold no statx extras, which is the state after a plain
  // stat64. The test walks through the outcomes of created(): no extras at all, extras without a
  // birth time, a birth time with impossible nanoseconds, and a good one.
  vesk::std::sys::fs::FileAttr attr{};
  attr.stat.st_mode = S_IFREG | 0644;
  // One thousand million is the first nanosecond count out of range, while 999'999'999 in the
  // access time below is the last one allowed. The bad value spoils only the time it belongs to:
  // accessed() still succeeds on the same Metadata.
  attr.stat.st_mtim.tv_nsec = 1'000'000'000;
  attr.stat.st_atim.tv_sec = 7;
  attr.stat.st_atim.tv_nsec = 999'999'999;
  const vesk::std::fs::Metadata from_stat(attr);
  ASSERT_TRUE(from_stat.modified().is_err());
  EXPECT_EQ(from_stat.modified().error().kind(), ErrorKind::InvalidData);
  EXPECT_EQ(message(from_stat.modified().error()), "invalid timestamp");
  EXPECT_EQ(from_stat.accessed().unwrap().as_timespec().tv_nsec, 999'999'999);
  EXPECT_EQ(message(from_stat.created().error()), "creation time is not available on this platform currently");
  EXPECT_EQ(from_stat.created().error().kind(), ErrorKind::Unsupported);
  // Debug leaves out what is not available.
  EXPECT_EQ(format(format_args<"{:?}">(from_stat)).find("modified"), ::std::string::npos);

  // The mask lacks STATX_BTIME, so the 5 seconds beside it are not to be believed. The message now
  // blames the file system, because statx itself did answer.
  attr.statx_extra_fields = vesk::std::sys::fs::StatxExtraFields{STATX_BASIC_STATS, 5, 0};
  EXPECT_EQ(message(vesk::std::fs::Metadata(attr).created().error()),
            "creation time is not available for the filesystem");
  // With STATX_BTIME set the time counts as reported, and its nanoseconds go through the same
  // range check as the stat times.
  attr.statx_extra_fields = vesk::std::sys::fs::StatxExtraFields{STATX_BASIC_STATS | STATX_BTIME, 5, 1'000'000'000};
  EXPECT_EQ(message(vesk::std::fs::Metadata(attr).created().error()), "invalid timestamp");
  attr.statx_extra_fields = vesk::std::sys::fs::StatxExtraFields{STATX_BASIC_STATS | STATX_BTIME, 5, 6};
  EXPECT_EQ(vesk::std::fs::Metadata(attr).created().unwrap(), SystemTime::UNIX_EPOCH + core::time::Duration(5, 6));
}

TEST(FileAttrs, DeviceNumbersUseTheSixtyFourBitLayout) {
  // glibc's makedev: the high halves of major and minor go above bit 32.
  EXPECT_EQ(vesk::std::sys::fs::make_dev(8, 1), ::makedev(8, 1));
  // Here both numbers are split. Of 0xABCDE the low 0xCDE goes to bit 8 and the rest, 0xAB, to bit
  // 44; of 0x123456 the low 0x56 goes to bit 0 and the rest, 0x1234, to bit 20. The pair (8, 1)
  // above would pass even if the upper parts were lost.
  EXPECT_EQ(vesk::std::sys::fs::make_dev(0xABCDE, 0x123456), ::makedev(0xABCDE, 0x123456));
  // With all bits set in both numbers, a shift done in 32 bits or an overlapping mask would leave
  // a gap in the result.
  EXPECT_EQ(vesk::std::sys::fs::make_dev(0xFFFFFFFF, 0xFFFFFFFF), ::makedev(0xFFFFFFFFu, 0xFFFFFFFFu));
}

TEST_F(Files, SetLenSyncAndTheTooLargeSize) {
  File f = OpenOptions().read(true).write(true).create(true).open(P(at("sized"))).unwrap();
  // set_len works in both directions: it extends the empty file to 4096 bytes without a write,
  // then cuts it to 3. The second size is read with stat(2) instead of the library, so that a
  // fault shared by set_len and metadata cannot hide.
  ASSERT_TRUE(f.set_len(4096).is_ok());
  EXPECT_EQ(f.metadata().unwrap().len(), 4096u);
  ASSERT_TRUE(f.set_len(3).is_ok());
  struct stat st;
  ASSERT_EQ(::stat(at("sized").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 3);
  EXPECT_TRUE(f.sync_all().is_ok());
  EXPECT_TRUE(f.sync_data().is_ok());
  // 2^63 is one more than the largest signed 64-bit offset. The length has to be refused at the
  // conversion; wrapped around, it would reach ftruncate64 as a negative number.
  const auto big = f.set_len(u64{1} << 63);
  ASSERT_TRUE(big.is_err());
  EXPECT_EQ(big.error().kind(), ErrorKind::InvalidInput);
  EXPECT_EQ(message(big.error()), "number too large to fit in target type");
}

// A table of the file system calls whose entries a test may replace.
struct FsFake {
  // The knobs are static because the table holds plain function pointers: the lambdas below
  // capture nothing and cannot reach a particular FsFake. Two of these objects alive at once would
  // therefore share their settings. A value of 0 means that calls pass straight through.
  static inline int ftruncate_failures = 0;
  static inline int flock_failures = 0;
  static inline int fchmodat_error = 0;
  static inline int statx_error = 0;
  static inline int statx_calls = 0;
  // This starts as a copy of the default table, so entries that are not replaced keep working as
  // usual. Its address is what gets installed, so the object has to stay where it is until the
  // destructor has put the previous table back.
  vesk::std::sys::fs::Syscalls table = vesk::std::sys::fs::DEFAULT_SYSCALLS;
  const vesk::std::sys::fs::Syscalls* previous;
  FsFake() {
    table.ftruncate64 = [](int fd, off64_t length) {
      // Each failing call uses up one failure, so a test can look at what is left to see how many
      // calls were made. The test for > 0 comes first to keep the counter from going below zero.
      // The comma expression sets errno and then returns -1, as a failing system call does.
      if (ftruncate_failures > 0 && ftruncate_failures--) return errno = EINTR, -1;
      return ::ftruncate64(fd, length);
    };
    table.flock = [](int fd, int operation) {
      if (flock_failures > 0 && flock_failures--) return errno = EINTR, -1;
      return vesk::std::sys::fs::DEFAULT_SYSCALLS.flock(fd, operation);
    };
    table.fchmodat = [](int dirfd, const char* path, mode_t mode, int flags) {
      if (fchmodat_error != 0) return errno = fchmodat_error, -1;
      return ::fchmodat(dirfd, path, mode, flags);
    };
    table.statx = [](int dirfd, const char* path, int flags, unsigned mask, struct ::statx* buffer) {
      // Counted before the error check, so that refused calls are counted too.
      ++statx_calls;
      if (statx_error != 0) return errno = statx_error, -1;
      return vesk::std::sys::fs::DEFAULT_SYSCALLS.statx(dirfd, path, flags, mask, buffer);
    };
    previous = vesk::std::sys::fs::replace_syscalls(&table);
  }
  ~FsFake() {
    // The previous table goes back before the knobs are cleared. The clearing is needed because
    // statics outlive the object: without it, the next FsFake would start with this one's
    // failures.
    vesk::std::sys::fs::replace_syscalls(previous);
    ftruncate_failures = flock_failures = fchmodat_error = statx_error = statx_calls = 0;
  }
};

TEST_F(Files, RetriesFollowEachOperation) {
  // Opened before the fake is installed, so the scripted failures can only meet the calls under
  // test.
  File f = File::create(P(at("retry"))).unwrap();
  FsFake fake;
  // With two failures, set_len must call three times: two calls are interrupted and the third
  // succeeds. The counter at 0 afterwards proves that both interruptions were met and not
  // bypassed.
  FsFake::ftruncate_failures = 2;
  EXPECT_TRUE(f.set_len(10).is_ok());
  EXPECT_EQ(FsFake::ftruncate_failures, 0);
  FsFake::flock_failures = 1;
  // Locking differs from set_len: one interruption ends the call and is handed to the caller. A
  // caller waiting for a lock can thus be woken by a signal; a retry added here would change that
  // behaviour.
  const auto interrupted = f.lock();
  ASSERT_TRUE(interrupted.is_err());
  EXPECT_EQ(interrupted.error().kind(), ErrorKind::Interrupted);
}

TEST_F(Files, MetadataAgreesWithStat) {
  write_file(at("m"), "12345");
  ASSERT_EQ(::symlink("m", at("link").c_str()), 0);
  ASSERT_EQ(::mkdir(at("d").c_str(), 0755), 0);
  struct stat st;
  // The reference values come from stat(2) on the same unchanged file, so the fields can be
  // compared exactly, down to the nanoseconds.
  ASSERT_EQ(::stat(at("m").c_str(), &st), 0);
  const auto m = vesk::std::fs::metadata(P(at("m"))).unwrap();
  EXPECT_TRUE(m.is_file());
  EXPECT_FALSE(m.is_dir());
  EXPECT_EQ(m.len(), 5u);
  EXPECT_EQ(m.ino(), st.st_ino);
  EXPECT_EQ(m.dev(), st.st_dev);
  EXPECT_EQ(m.mode(), st.st_mode);
  EXPECT_EQ(m.nlink(), st.st_nlink);
  EXPECT_EQ(m.uid(), st.st_uid);
  EXPECT_EQ(m.mtime(), st.st_mtim.tv_sec);
  EXPECT_EQ(m.mtime_nsec(), st.st_mtim.tv_nsec);
  EXPECT_EQ(m.blocks(), static_cast<u64>(st.st_blocks));
  EXPECT_EQ(m.modified().unwrap().as_timespec().tv_sec, st.st_mtim.tv_sec);
  const auto created = m.created();
  // Whether a birth time exists depends on the file system under TMPDIR, so both outcomes pass. If
  // it is missing, the message must blame the file system and not the platform.
  if (created.is_err()) {
    EXPECT_EQ(message(created.error()), "creation time is not available for the filesystem");
  }
  // metadata looks through the link and sees the regular file, while symlink_metadata describes
  // the link itself. The Path helpers divide the same way: is_symlink does not follow.
  EXPECT_TRUE(vesk::std::fs::metadata(P(at("link"))).unwrap().is_file());
  EXPECT_TRUE(vesk::std::fs::symlink_metadata(P(at("link"))).unwrap().is_symlink());
  EXPECT_TRUE(vesk::std::fs::metadata(P(at("d"))).unwrap().is_dir());
  EXPECT_TRUE(P(at("d")).is_dir());
  EXPECT_TRUE(P(at("link")).is_symlink());
  EXPECT_FALSE(P(at("nothing")).is_file());
  File f = File::open(P(at("m"))).unwrap();
  EXPECT_EQ(f.metadata().unwrap().ino(), st.st_ino);
  const ::std::string debug = format(format_args<"{:?}">(m));
  // The times differ from run to run, so only the fixed head and tail of the text are compared.
  // rfind with position 0 can match only at the start, which makes it a prefix test; the 6 below
  // is the length of the closing text.
  EXPECT_EQ(debug.rfind("Metadata { file_type: FileType { is_file: true, is_dir: false, is_symlink: false, .. }, "
                        "permissions: Permissions(FilePermissions { mode: 0o100644 (-rw-r--r--) }), len: 5, "
                        "modified: SystemTime { tv_sec: ",
                        0),
            0u)
      << debug;
  EXPECT_EQ(debug.substr(debug.size() - 6), ", .. }") << debug;
  EXPECT_EQ(vesk::std::sys::fs::STATX_SAVED_STATE.load(), vesk::std::sys::fs::StatxState::Present);
}

TEST(FileMode, DebugLetters) {
  // The special bits share a column with execute. Setuid and setgid show as s over an execute bit
  // and as S without one. The sticky bit shows as t or T, but only for directories: a regular file
  // with 01777 ends in a plain x. Where the type is a socket, or no type bits are set, the letters
  // are left out and only the six octal digits remain.
  const struct {
    u32 mode;
    const char* text;
  } cases[] = {
      {S_IFREG | 0644, "0o100644 (-rw-r--r--)"},
      {S_IFDIR | 01777, "0o041777 (drwxrwxrwt)"},
      {S_IFDIR | 01776, "0o041776 (drwxrwxrwT)"},
      {S_IFREG | 01777, "0o101777 (-rwxrwxrwx)"},
      {S_IFREG | 04755, "0o104755 (-rwsr-xr-x)"},
      {S_IFREG | 04644, "0o104644 (-rwSr--r--)"},
      {S_IFREG | 02750, "0o102750 (-rwxr-s---)"},
      {S_IFREG | 02740, "0o102740 (-rwxr-S---)"},
      {S_IFLNK | 0777, "0o120777 (lrwxrwxrwx)"},
      {S_IFIFO | 0600, "0o010600 (prw-------)"},
      {S_IFCHR | 0666, "0o020666 (crw-rw-rw-)"},
      {S_IFBLK | 0660, "0o060660 (brw-rw----)"},
      {S_IFSOCK | 0755, "0o140755"},
      {0644, "0o000644"},
  };
  for (const auto& c : cases) EXPECT_EQ(format(format_args<"{:?}">(vesk::std::fs::Mode{c.mode})), c.text) << c.mode;
  EXPECT_EQ(format(format_args<"{:?}">(Permissions::from_mode(S_IFREG | 0600))),
            "Permissions(FilePermissions { mode: 0o100600 (-rw-------) })");
  Permissions p = Permissions::from_mode(0644);
  p.set_readonly(true);
  // Making it read-only clears every write bit, 0644 to 0444. Undoing it sets every write bit,
  // 0444 to 0666, so the two calls do not restore the original mode: group and others end up with
  // write access they did not have.
  EXPECT_EQ(p.mode(), 0444u);
  EXPECT_TRUE(p.readonly());
  p.set_readonly(false);
  EXPECT_EQ(p.mode(), 0666u);
}

// A process whose kernel refuses statx with `error`, by a seccomp filter
// installed in a child: metadata still works through stat64, and `created`
// says the platform cannot tell. Returns the child's exit status.
int run_without_statx(int error, const ::std::string& file) {
  // A seccomp filter cannot be taken off again once installed, so it has to live in a process that
  // ends with the check. The child leaves through _exit, which skips the exit handlers and stream
  // buffers inherited from the parent.
  const pid_t pid = ::fork();
  if (pid == 0) {
    // The filter loads the call number. If it equals SYS_statx, the jump of 0 goes on to the next
    // statement, which fails the call with `error`; otherwise the jump of 1 skips that statement
    // and the call is allowed.
    struct sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_statx, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (static_cast<u32>(error) & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    struct sock_fprog program = {static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    // An unprivileged process may install a filter only after setting PR_SET_NO_NEW_PRIVS, so the
    // order of the two calls matters. Each step of the child has its own exit status, from 3 to 7,
    // which tells the parent's assertion where it stopped.
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
      ::_exit(3);
    // The fork copied the parent's state; this child learns afresh.
    vesk::std::sys::fs::STATX_SAVED_STATE.store(vesk::std::sys::fs::StatxState::Undetermined);
    const auto m = vesk::std::fs::metadata(P(file));
    if (m.is_err() || m.value().len() != 5) ::_exit(4);
    const auto created = m.value().created();
    if (created.is_ok() || message(created.error()) != "creation time is not available on this platform currently")
      ::_exit(5);
    // The refusal has to be remembered as Unavailable, so that later calls can go to stat64
    // directly.
    if (vesk::std::sys::fs::STATX_SAVED_STATE.load() != vesk::std::sys::fs::StatxState::Unavailable) ::_exit(6);
    // The same must hold for metadata taken through an open descriptor, which is asked after the
    // state is already settled.
    File f = File::open(P(file)).unwrap();
    if (f.metadata().unwrap().len() != 5 || f.metadata().unwrap().created().is_ok()) ::_exit(7);
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child killed by a signal is reported as 100 plus the signal number, which keeps it apart
  // from the child's own statuses: an abort, signal 6, gives 106.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

TEST_F(Files, WithoutStatxMetadataComesFromStat64) {
  write_file(at("five"), "12345");
  // ENOSYS is the answer of a kernel that does not know statx; EPERM is what a sandbox's filter
  // may give instead. Both have to lead to stat64, although EPERM could also pass for a genuine
  // refusal.
  EXPECT_EQ(run_without_statx(ENOSYS, at("five")), 0);
  EXPECT_EQ(run_without_statx(EPERM, at("five")), 0);
}

TEST_F(Files, AKnownStatxReportsItsOwnErrors) {
  // Once statx is known to be present, its failure is the answer; stat64
  // is not asked.
  (void)vesk::std::fs::metadata(P("/"));
  ASSERT_EQ(vesk::std::sys::fs::STATX_SAVED_STATE.load(), vesk::std::sys::fs::StatxState::Present);
  // Installed only after the state is known to be Present. With the state still undetermined, the
  // failure below could be taken as part of finding out whether statx exists.
  FsFake fake;
  FsFake::statx_error = EACCES;
  const auto m = vesk::std::fs::metadata(P("/"));
  ASSERT_TRUE(m.is_err());
  EXPECT_EQ(m.error().kind(), ErrorKind::PermissionDenied);
  // Exactly one call: the failure is neither retried nor followed by another probe of statx.
  EXPECT_EQ(FsFake::statx_calls, 1);
}

TEST_F(Files, TimesSetAndReadBack) {
  write_file(at("t"), "x");
  // The nanoseconds are chosen to expose rounding: 123'456'789 would lose its last digits in
  // microseconds, and the 5 below would vanish altogether.
  const SystemTime modified = SystemTime::UNIX_EPOCH + core::time::Duration(1'000'000'000, 123'456'789);
  const SystemTime accessed = SystemTime::UNIX_EPOCH + core::time::Duration(900'000'000, 5);
  {
    File f = OpenOptions().write(true).open(P(at("t"))).unwrap();
    ASSERT_TRUE(f.set_times(FileTimestamps().set_modified(modified).set_accessed(accessed)).is_ok());
  }
  auto m = vesk::std::fs::metadata(P(at("t"))).unwrap();
  EXPECT_EQ(m.modified().unwrap(), modified);
  EXPECT_EQ(m.accessed().unwrap(), accessed);
  // An absent time is left alone.
  const SystemTime later = modified + core::time::Duration::from_secs(60);
  ASSERT_TRUE(vesk::std::fs::set_times(P(at("t")), FileTimestamps().set_modified(later)).is_ok());
  // Metadata is a snapshot taken at the call, so it has to be fetched again after each change; the
  // old value would still show the earlier times.
  m = vesk::std::fs::metadata(P(at("t"))).unwrap();
  EXPECT_EQ(m.modified().unwrap(), later);
  EXPECT_EQ(m.accessed().unwrap(), accessed);
  // Without following, the link's own times change and the target's do not.
  ASSERT_EQ(::symlink("t", at("tl").c_str()), 0);
  ASSERT_TRUE(vesk::std::fs::set_times_nofollow(P(at("tl")), FileTimestamps().set_modified(modified)).is_ok());
  EXPECT_EQ(vesk::std::fs::symlink_metadata(P(at("tl"))).unwrap().modified().unwrap(), modified);
  EXPECT_EQ(vesk::std::fs::metadata(P(at("t"))).unwrap().modified().unwrap(), later);
}

TEST_F(Files, PermissionsByFileAndByPath) {
  write_file(at("p"), "x");
  // A read-only descriptor is enough, since changing the mode depends on owning the file and not
  // on how it was opened. Keeping f open lets the checks below see changes made through the path,
  // because both lead to the same inode.
  File f = File::open(P(at("p"))).unwrap();
  ASSERT_TRUE(f.set_permissions(Permissions::from_mode(0640)).is_ok());
  // The mask 07777 drops the file type bits that the stored mode also carries.
  EXPECT_EQ(f.metadata().unwrap().permissions().mode() & 07777, 0640u);
  ASSERT_TRUE(vesk::std::fs::set_permissions(P(at("p")), Permissions::from_mode(0600)).is_ok());
  EXPECT_EQ(f.metadata().unwrap().permissions().mode() & 07777, 0600u);
  ASSERT_TRUE(vesk::std::fs::set_permissions_nofollow(P(at("p")), Permissions::from_mode(0604)).is_ok());
  EXPECT_EQ(f.metadata().unwrap().permissions().mode() & 07777, 0604u);
  // A link's own mode cannot be changed: the error is reported and the
  // target keeps its mode.
  ASSERT_EQ(::symlink("p", at("pl").c_str()), 0);
  const auto link = vesk::std::fs::set_permissions_nofollow(P(at("pl")), Permissions::from_mode(0600));
  ASSERT_TRUE(link.is_err());
  EXPECT_EQ(link.error().kind(), ErrorKind::Unsupported);
  EXPECT_EQ(f.metadata().unwrap().permissions().mode() & 07777, 0604u);
}

TEST_F(Files, NoFollowFallbackOpensAFifoWithoutBlocking) {
  // Where fchmodat cannot work without following, the mode is set through
  // a descriptor; a FIFO without a writer must not block that open.
  ASSERT_TRUE(vesk::std::fs::mkfifo(P(at("fifo")), 0600).is_ok());
  EXPECT_TRUE(vesk::std::fs::symlink_metadata(P(at("fifo"))).unwrap().file_type().is_fifo());
  FsFake fake;
  // From here on every fchmodat fails, so a changed mode can only have come from the descriptor
  // route.
  FsFake::fchmodat_error = EOPNOTSUPP;
  ::alarm(10);
  // The alarm set just before bounds the wait. If the open did block, SIGALRM would end the
  // process after ten seconds instead of leaving the run hanging; alarm(0) cancels it afterwards.
  ASSERT_TRUE(vesk::std::fs::set_permissions_nofollow(P(at("fifo")), Permissions::from_mode(0640)).is_ok());
  ::alarm(0);
  struct stat st;
  ASSERT_EQ(::stat(at("fifo").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // For a link the fallback's open meets ELOOP, and fchmodat's own error
  // is what the caller sees.
  ASSERT_EQ(::symlink("fifo", at("fl").c_str()), 0);
  const auto link = vesk::std::fs::set_permissions_nofollow(P(at("fl")), Permissions::from_mode(0600));
  ASSERT_TRUE(link.is_err());
  EXPECT_EQ(link.error().raw_os_error(), Some(EOPNOTSUPP));
}

TEST_F(Files, PermissionDeniedMapsToItsKind) {
  if (::geteuid() == 0) GTEST_SKIP() << "root opens files whatever their mode";
  write_file(at("secret"), "x");
  ASSERT_EQ(::chmod(at("secret").c_str(), 0), 0);
  const auto r = File::open(P(at("secret")));
  ASSERT_TRUE(r.is_err());
  EXPECT_EQ(r.error().kind(), ErrorKind::PermissionDenied);
}

TEST_F(Files, OpenAndStatErrorsMapToTheirKinds) {
  write_file(at("plain"), "x");
  // The 300-letter name exceeds the usual limit of 255 bytes for one component. The last path is
  // built with an explicit length of 3 to keep its NUL: such a name cannot be passed on as a C
  // string, and is reported as invalid input instead of being shortened to "a".
  const struct {
    ::std::string path;
    ErrorKind kind;
  } cases[] = {
      {at("missing"), ErrorKind::NotFound},
      {at("plain") + "/below", ErrorKind::NotADirectory},
      {dir + "/" + ::std::string(300, 'n'), ErrorKind::InvalidFilename},
      {::std::string("a\0b", 3), ErrorKind::InvalidInput},
  };
  for (const auto& c : cases) {
    const auto opened = File::open(P(c.path));
    ASSERT_TRUE(opened.is_err());
    EXPECT_EQ(opened.error().kind(), c.kind) << c.path;
    const auto m = vesk::std::fs::metadata(P(c.path));
    ASSERT_TRUE(m.is_err());
    EXPECT_EQ(m.error().kind(), c.kind) << c.path;
  }
  ASSERT_EQ(::mkdir(at("d").c_str(), 0755), 0);
  // Write access matters here: Linux lets a directory be opened for reading, and only an open for
  // writing fails with this kind.
  const auto written = OpenOptions().write(true).open(P(at("d")));
  ASSERT_TRUE(written.is_err());
  EXPECT_EQ(written.error().kind(), ErrorKind::IsADirectory);
  const auto existing = File::create_new(P(at("plain")));
  ASSERT_TRUE(existing.is_err());
  EXPECT_EQ(existing.error().kind(), ErrorKind::AlreadyExists);
  // create_new does not follow a dangling link to create its target.
  ASSERT_EQ(::symlink("target", at("dangling").c_str()), 0);
  EXPECT_EQ(File::create_new(P(at("dangling"))).error().kind(), ErrorKind::AlreadyExists);
  EXPECT_NE(::access(at("target").c_str(), F_OK), 0);
}

TEST_F(Files, ExistsTellsMissingFromUnknown) {
  write_file(at("here"), "x");
  EXPECT_TRUE(vesk::std::fs::exists(P(at("here"))).unwrap());
  EXPECT_FALSE(vesk::std::fs::exists(P(at("gone"))).unwrap());
  // Only a path known to be missing yields false. Here a regular file stands where a directory is
  // needed, and that comes back as an error. The dangling link below gives false because exists
  // follows it to the missing target.
  const auto below = vesk::std::fs::exists(P(at("here") + "/x"));
  ASSERT_TRUE(below.is_err());
  EXPECT_EQ(below.error().kind(), ErrorKind::NotADirectory);
  ASSERT_EQ(::symlink("gone", at("dangling").c_str()), 0);
  EXPECT_FALSE(vesk::std::fs::exists(P(at("dangling"))).unwrap());
}

TEST_F(Files, LocksBetweenTwoOpenFiles) {
  write_file(at("lock"), "");
  // The file is opened twice on purpose. An flock lock belongs to the open file and not to the
  // process, so a and b can conflict inside one process; a duplicated descriptor would share a's
  // lock.
  File a = File::open(P(at("lock"))).unwrap();
  File b = File::open(P(at("lock"))).unwrap();
  ASSERT_TRUE(a.lock().is_ok());
  auto blocked = b.try_lock_shared();
  ASSERT_TRUE(blocked.is_err());
  EXPECT_TRUE(blocked.error().is_would_block());
  EXPECT_EQ(format(format_args<"{}">(blocked.error())), "lock acquisition failed because the operation would block");
  EXPECT_EQ(format(format_args<"{:?}">(blocked.error())), "\"WouldBlock\"");
  ASSERT_TRUE(a.unlock().is_ok());
  ASSERT_TRUE(a.lock_shared().is_ok());
  EXPECT_TRUE(b.try_lock_shared().is_ok());
  // Turning a's shared lock into an exclusive one fails while b still holds its own. Such a
  // conversion is not atomic in flock, so the last try_lock is made only after b has let go, and
  // succeeds whether or not a kept its shared lock.
  auto exclusive = a.try_lock();
  ASSERT_TRUE(exclusive.is_err());
  EXPECT_TRUE(exclusive.error().is_would_block());
  ASSERT_TRUE(b.unlock().is_ok());
  EXPECT_TRUE(a.try_lock().is_ok());
  // A lock call on a descriptor that is not a file's is an I/O error.
  File dev_null = File::open(P("/dev/null")).unwrap();
  const int raw = dev_null.as_raw_fd();
  // The duplicate gives stale a descriptor of its own, which is then closed behind its back.
  // Nothing may open a file between that close and try_lock, or the number could be reused and the
  // lock succeed. Releasing the raw number afterwards keeps the destructor from closing it a
  // second time.
  File stale(vesk::std::os::fd::OwnedFd::from_raw_fd(::dup(raw)));
  const int stale_fd = stale.as_raw_fd();
  ::close(stale_fd);
  auto bad = stale.try_lock();
  (void)::std::move(stale).into_owned_fd().into_raw_fd();
  ASSERT_TRUE(bad.is_err());
  EXPECT_FALSE(bad.error().is_would_block());
  EXPECT_EQ(format(format_args<"{}">(bad.error())), "lock acquisition failed due to I/O error");
  // Its Debug is the io::Error's own.
  EXPECT_EQ(format(format_args<"{:?}">(bad.error())).rfind("Os { code: 9, ", 0), 0u);
}

TEST_F(Files, SharedFileAndFirstMetadataFromSeveralThreads) {
  // Each test runs in a fresh process, so the statx state is still
  // undetermined here and the threads' first calls race to settle it; the
  // positioned reads share one File through const references.
  write_file(at("shared"), "0123456789");
  const File f = File::open(P(at("shared"))).unwrap();
  const ::std::string name = at("shared");
  ::std::vector<::std::thread> threads;
  ::std::vector<int> failures(4, 0);
  // Each thread writes only to its own element of failures, so no lock is needed, and the counts
  // are read after all threads have been joined.
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        const auto m = vesk::std::fs::metadata(P(name));
        u8 byte = 0;
        // The digit stored at offset k is k itself, so the expected byte follows from the offset:
        // t = 3 and i = 9 read offset 2 and must find '2'. Reads that went through the shared
        // cursor would mix the threads' positions and return other digits.
        const auto n = f.read_at(SliceMut<u8>(&byte, 1), static_cast<u64>((t + i) % 10));
        if (m.is_err() || m.value().len() != 10 || n.is_err() || byte != '0' + (t + i) % 10) ++failures[t];
      }
    });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures, ::std::vector<int>(4, 0));
  // Which state the race settles on depends on the kernel, so the check asks only that it was
  // settled.
  EXPECT_NE(vesk::std::sys::fs::STATX_SAVED_STATE.load(), vesk::std::sys::fs::StatxState::Undetermined);
}

TEST_F(Files, DebugForms) {
  write_file(at("dbg"), "x");
  File f = OpenOptions().read(true).write(true).open(P(at("dbg"))).unwrap();
  EXPECT_EQ(format(format_args<"{:?}">(f)), "File { fd: " + ::std::to_string(f.as_raw_fd()) + ", path: \"" + at("dbg") +
                                                "\", read: true, write: true }");
  File r = File::open(P(at("dbg"))).unwrap();
  EXPECT_EQ(format(format_args<"{:?}">(r)), "File { fd: " + ::std::to_string(r.as_raw_fd()) + ", path: \"" + at("dbg") +
                                                "\", read: true, write: false }");
  // The mode is printed in decimal here, unlike in the Debug of Permissions: 0600 is 6 * 64 = 384.
  EXPECT_EQ(format(format_args<"{:?}">(OpenOptions().read(true).mode(0600))),
            "OpenOptions { read: true, write: false, append: false, truncate: false, create: false, create_new: false, "
            "custom_flags: 0, mode: 384 }");
}

TEST_F(Files, OwnershipAndRoot) {
  write_file(at("own"), "x");
  // Absent ids leave both unchanged, which every user may ask for.
  EXPECT_TRUE(vesk::std::fs::chown(P(at("own")), None, None).is_ok());
  // The owner of a file may give it to a group of their own, so passing the effective group id
  // needs no privilege; the same goes for the effective user id below.
  EXPECT_TRUE(vesk::std::fs::lchown(P(at("own")), None, Some(static_cast<u32>(::getegid()))).is_ok());
  File f = File::open(P(at("own"))).unwrap();
  EXPECT_TRUE(vesk::std::fs::fchown(f.as_fd(), Some(static_cast<u32>(::geteuid())), None).is_ok());
  // Even with nothing to change the path is still looked up, so a missing file is reported.
  EXPECT_EQ(vesk::std::fs::chown(P(at("nobody")), None, None).error().kind(), ErrorKind::NotFound);
  // chroot into a directory that does not exist fails for root too.
  EXPECT_EQ(vesk::std::fs::chroot(P(at("no-such-dir"))).error().kind(), ErrorKind::NotFound);
}

} // namespace
