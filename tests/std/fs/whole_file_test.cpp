// Whole-file reads and writes (exact allocation, /proc files of size 0,
// invalid UTF-8), links (a hard link to a symbolic link, stored link text,
// link texts around the first buffer's size), canonical paths against
// realpath(3), renaming, and the running program's path.

#include "alloc/src/string/string.h"
#include "alloc/src/vec/vec.h"
#include "std/fs/fs_fixture.h"
#include "std/src/env/dirs.h"
#include "std/src/fs/links.h"
#include "std/src/fs/whole_file.h"
#include "std/src/sys/fs/syscalls.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace {

using namespace vesk;
using core::io::ErrorKind;
using vesk::testing::P;
using vesk::testing::text_of;
namespace fs = vesk::std::fs;
namespace sysfs = vesk::std::sys::fs;

class WholeFiles : public vesk::testing::TempDirTest {};

// The slice borrows from the string and takes its length from size(), so NUL bytes inside are
// kept. A temporary, as in bytes_of("new"), lives until the end of the full expression, which is
// long enough for the call it is passed to but not for storing the slice.
Slice<u8> bytes_of(const ::std::string& s) { return Slice<u8>(reinterpret_cast<const u8*>(s.data()), s.size()); }

TEST_F(WholeFiles, WriteThenReadBack) {
  for (const size_t size : {size_t{0}, size_t{1}, size_t{8191}, size_t{8192}, size_t{100000}}) {
    ::std::string contents(size, 'q');
    // The letters repeat every 26 bytes, which does not divide 8192: a block written or read 8192
    // bytes out of place would be off by two letters and fail the comparison. A constant fill
    // would hide it.
    for (size_t i = 0; i < size; ++i) contents[i] = static_cast<char>('a' + i % 26);
    ASSERT_TRUE(fs::write(P(at("f")), bytes_of(contents)).is_ok());
    // Checked with the fixture's own reader first, so that a wrong write cannot be masked by a
    // matching error in fs::read.
    EXPECT_EQ(read_file(at("f")), contents);
    const alloc::vec::Vec<u8> bytes = fs::read(P(at("f"))).unwrap();
    EXPECT_EQ(text_of(bytes.as_slice()), contents);
    // Sized once from the metadata: no spare room, no growth.
    EXPECT_EQ(bytes.capacity(), size) << size;
    const alloc::string::String text = fs::read_to_string(P(at("f"))).unwrap();
    EXPECT_EQ(text_of(text.as_bytes()), contents);
  }
  // write truncates a longer file.
  write_file(at("g"), "a much longer previous content");
  ASSERT_TRUE(fs::write(P(at("g")), bytes_of("new")).is_ok());
  EXPECT_EQ(read_file(at("g")), "new");
}

TEST_F(WholeFiles, AProcFileOfSizeZeroReadsWhole) {
  struct stat st;
  ASSERT_EQ(::stat("/proc/self/mountinfo", &st), 0);
  // This confirms the premise: the reported size is 0 although there is content, so a reader that
  // trusted the size would return nothing.
  ASSERT_EQ(st.st_size, 0);
  const alloc::vec::Vec<u8> bytes = fs::read(P("/proc/self/mountinfo")).unwrap();
  EXPECT_EQ(text_of(bytes.as_slice()), read_file("/proc/self/mountinfo"));
  // Without this check, two empty results would also count as equal.
  EXPECT_GT(bytes.len(), 0u);
}

TEST_F(WholeFiles, ErrorsOfTheWholeFileCalls) {
  // The byte 0xff cannot occur in UTF-8. The space after the second escape also ends it: a hex
  // digit there would be taken into the escape.
  write_file(at("bad"), "ok \xff\xfe then");
  const auto text = fs::read_to_string(P(at("bad")));
  ASSERT_TRUE(text.is_err());
  EXPECT_EQ(text.error().kind(), ErrorKind::InvalidData);
  EXPECT_EQ(vesk::testing::message(text.error()), "stream did not contain valid UTF-8");
  EXPECT_EQ(fs::read(P(at("missing"))).error().kind(), ErrorKind::NotFound);
  ASSERT_EQ(::mkdir(at("d").c_str(), 0755), 0);
  // Both calls end in the same kind by different routes: a directory can be opened for reading and
  // fails only at the read, while an open for writing is refused at once.
  EXPECT_EQ(fs::read(P(at("d"))).error().kind(), ErrorKind::IsADirectory);
  EXPECT_EQ(fs::write(P(at("d")), bytes_of("x")).error().kind(), ErrorKind::IsADirectory);
  // The explicit length 2 keeps the NUL in the name. If the path were cut at the NUL, the write
  // would create the file "a", which is what the last check rules out.
  const ::std::string with_nul = at("a") + ::std::string("\0b", 2);
  EXPECT_EQ(vesk::testing::message(fs::write(P(with_nul), bytes_of("x")).error()),
            "file name contained an unexpected NUL byte");
  EXPECT_FALSE(exists(at("a")));
}

TEST_F(WholeFiles, LinksAndRename) {
  write_file(at("f"), "target");
  ASSERT_TRUE(fs::symlink(P("f"), P(at("sym"))).is_ok());
  EXPECT_EQ(text_of(fs::read_link(P(at("sym"))).unwrap().as_path().as_bytes()), "f");
  // A dangling target is stored as given.
  ASSERT_TRUE(fs::soft_link(P("../no/such/thing"), P(at("dangling"))).is_ok());
  EXPECT_EQ(text_of(fs::read_link(P(at("dangling"))).unwrap().as_path().as_bytes()), "../no/such/thing");
  EXPECT_EQ(fs::symlink(P("f"), P(at("sym"))).error().kind(), ErrorKind::AlreadyExists);

  // A hard link to a symbolic link is a second name of the link itself.
  ASSERT_TRUE(fs::hard_link(P(at("sym")), P(at("hard"))).is_ok());
  // lstat is needed on both names, since stat would follow them and report the target. Equal inode
  // numbers and the link type together show that no link to the target was made.
  struct stat a, b;
  ASSERT_EQ(::lstat(at("sym").c_str(), &a), 0);
  ASSERT_EQ(::lstat(at("hard").c_str(), &b), 0);
  EXPECT_TRUE(S_ISLNK(b.st_mode));
  EXPECT_EQ(a.st_ino, b.st_ino);
  EXPECT_EQ(fs::read_link(P(at("f"))).error().kind(), ErrorKind::InvalidInput);

  ASSERT_TRUE(fs::rename(P(at("f")), P(at("g"))).is_ok());
  EXPECT_EQ(read_file(at("g")), "target");
  // The first rename took the name "f" away, so a second one finds nothing. The rename below goes
  // onto the existing "g" and must replace it without an error.
  EXPECT_EQ(fs::rename(P(at("f")), P(at("h"))).error().kind(), ErrorKind::NotFound);
  write_file(at("other"), "replaced");
  ASSERT_TRUE(fs::rename(P(at("other")), P(at("g"))).is_ok());
  EXPECT_EQ(read_file(at("g")), "replaced");
}

TEST_F(WholeFiles, LinkTextsAroundTheFirstBuffer) {
  // 256 bytes exactly fills the first buffer, which must then grow once.
  for (const size_t len : {size_t{1}, size_t{255}, size_t{256}, size_t{257}, size_t{511}, size_t{512}, size_t{4000}}) {
    ::std::string target;
    while (target.size() < len) target += (target.size() % 10 == 9) ? '/' : 'x';
    target.resize(len);
    ::unlink(at("l").c_str());
    ASSERT_EQ(::symlink(target.c_str(), at("l").c_str()), 0);
    const auto got = fs::read_link(P(at("l")));
    ASSERT_TRUE(got.is_ok()) << len;
    // readlink does not say that it cut the text; it just fills the buffer. A result as long as
    // the buffer is therefore ambiguous and calls for a larger one, which is why the lengths sit
    // just below, at and just above 256 and 512.
    EXPECT_EQ(text_of(got.value().as_path().as_bytes()), target) << len;
  }
}

TEST_F(WholeFiles, CanonicalizeAgreesWithRealpath) {
  ASSERT_EQ(::mkdir(at("a").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(at("a/b").c_str(), 0755), 0);
  write_file(at("a/b/f"), "");
  ASSERT_EQ(::symlink("a/b", at("lb").c_str()), 0);
  // The path through lb with ".." tells real resolution from text editing. lb leads to a/b, so
  // ".." is a, and b/f exists there; striking out "lb/.." as text would give b/f directly under
  // the test directory, which does not exist.
  for (const ::std::string& p :
       {at("a/b/f"), at("lb/f"), at("a/./b/../b//f"), at("lb/../b/f"), dir, ::std::string("/")}) {
    // Given no buffer, realpath allocates the result, which has to be freed in each round.
    char* expected = ::realpath(p.c_str(), nullptr);
    ASSERT_NE(expected, nullptr) << p;
    const auto got = fs::canonicalize(P(p));
    ASSERT_TRUE(got.is_ok()) << p;
    EXPECT_EQ(text_of(got.value().as_path().as_bytes()), expected) << p;
    ::free(expected);
  }
  EXPECT_EQ(fs::canonicalize(P(at("a/missing"))).error().kind(), ErrorKind::NotFound);
  EXPECT_EQ(fs::canonicalize(P(at("a/b/f/x"))).error().kind(), ErrorKind::NotADirectory);
}

struct ReadlinkFails {
  // Static for the same reason that the replacement below captures nothing: the table takes a
  // plain function pointer. Only the most recently built object's code is in effect.
  static inline int code = 0;
  sysfs::Syscalls table = sysfs::DEFAULT_SYSCALLS;
  const sysfs::Syscalls* previous;
  explicit ReadlinkFails(int error) {
    code = error;
    table.readlink = [](const char*, char*, size_t) -> ssize_t { return errno = code, -1; };
    // The address of the member is installed, so the object must outlive every call made through
    // it; the destructor then puts the earlier table back.
    previous = sysfs::replace_syscalls(&table);
  }
  ~ReadlinkFails() { sysfs::replace_syscalls(previous); }
};

TEST_F(WholeFiles, CurrentExeIsTheRunningProgram) {
  char expected[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", expected, sizeof expected);
  ASSERT_GT(n, 0);
  const auto exe = vesk::std::env::current_exe();
  ASSERT_TRUE(exe.is_ok());
  // readlink adds no terminating NUL, so the expected text is built from the returned length.
  EXPECT_EQ(text_of(exe.value().as_path().as_bytes()), ::std::string(expected, static_cast<size_t>(n)));
  {
    // Without /proc the link is missing: a message that says so.
    ReadlinkFails fake(ENOENT);
    const auto missing = vesk::std::env::current_exe();
    ASSERT_TRUE(missing.is_err());
    // ENOENT is rewritten here: the kind is not NotFound, which could suggest that the program
    // itself is gone.
    EXPECT_EQ(missing.error().kind(), ErrorKind::Uncategorized);
    EXPECT_EQ(vesk::testing::message(missing.error()), "no /proc/self/exe available. Is /proc mounted?");
  }
  ReadlinkFails fake(EACCES);
  // Other errors keep their own kind; only the missing link gets the special message. The first
  // fake has left its scope by now, so this one is installed over the real table.
  EXPECT_EQ(vesk::std::env::current_exe().error().kind(), ErrorKind::PermissionDenied);
}

} // namespace
