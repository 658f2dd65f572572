// Directories: listing (names, types from the record and from metadata
// where the record has none, the shared stream closed once after its last
// entry, read errors), creation one by one and recursively (racing
// itself), recursive removal that never follows a link (links to outside
// the tree, a directory replaced by a link while the removal runs, entries
// deleted meanwhile, hostile names, 10,000 files), and the directory
// handle.

#include "alloc/src/string/string.h"
#include "core/src/fmt/format_args.h"
#include "std/fs/fs_fixture.h"
#include "std/src/fs/dir.h"
#include "std/src/fs/dir_builder.h"
#include "std/src/fs/fs.h"
#include "std/src/fs/read_dir.h"
#include "std/src/fs/remove.h"
#include "std/src/sys/fd/syscalls.h"
#include "std/src/sys/fs/syscalls.h"
#include "support/fake_syscalls.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace vesk;
using core::io::ErrorKind;
using vesk::std::fs::DirBuilder;
using vesk::testing::P;
using vesk::testing::text_of;
namespace fs = vesk::std::fs;
namespace sysfs = vesk::std::sys::fs;

// The directory calls of the seam, with hooks that tests set.
struct DirFake {
  static inline int closedir_calls = 0;
  static inline int mkdir_calls = 0;
  static inline bool unknown_types = false;
  static inline int readdir_fail_after = -1;
  // Called before each openat64 of the removal with the name; may change
  // the tree under it.
  static inline void (*before_openat)(int dirfd, const char* name) = nullptr;
  static inline void (*before_unlinkat)(int dirfd, const char* name) = nullptr;
  sysfs::Syscalls table = sysfs::DEFAULT_SYSCALLS;
  const sysfs::Syscalls* previous;
  DirFake() {
    table.closedir = [](DIR* d) {
      ++closedir_calls;
      return sysfs::DEFAULT_SYSCALLS.closedir(d);
    };
    table.mkdir = [](const char* path, mode_t mode) {
      ++mkdir_calls;
      return sysfs::DEFAULT_SYSCALLS.mkdir(path, mode);
    };
    table.readdir64 = [](DIR * d) -> struct dirent64* {
      if (readdir_fail_after == 0) return errno = EIO, nullptr;
      if (readdir_fail_after > 0) --readdir_fail_after;
      struct dirent64* e = sysfs::DEFAULT_SYSCALLS.readdir64(d);
      if (e != nullptr && unknown_types) e->d_type = DT_UNKNOWN;
      return e;
    };
    table.openat64 = [](int dirfd, const char* name, int flags, mode_t mode) {
      if (before_openat != nullptr) before_openat(dirfd, name);
      return sysfs::DEFAULT_SYSCALLS.openat64(dirfd, name, flags, mode);
    };
    table.unlinkat = [](int dirfd, const char* name, int flags) {
      if (before_unlinkat != nullptr) before_unlinkat(dirfd, name);
      return sysfs::DEFAULT_SYSCALLS.unlinkat(dirfd, name, flags);
    };
    previous = sysfs::replace_syscalls(&table);
  }
  ~DirFake() {
    sysfs::replace_syscalls(previous);
    closedir_calls = mkdir_calls = 0;
    unknown_types = false;
    readdir_fail_after = -1;
    before_openat = nullptr;
    before_unlinkat = nullptr;
  }
};

class Dirs : public vesk::testing::TempDirTest {
protected:
  // name -> type bits of everything directly in `path`, by readdir(3).
  static ::std::map<::std::string, unsigned> listing_by_libc(const ::std::string& path) {
    ::std::map<::std::string, unsigned> out;
    DIR* d = ::opendir(path.c_str());
    while (dirent* e = ::readdir(d)) {
      const ::std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      struct stat st;
      ::lstat((path + "/" + name).c_str(), &st);
      out[name] = st.st_mode & S_IFMT;
    }
    ::closedir(d);
    return out;
  }
  static ::std::map<::std::string, unsigned> listing(const ::std::string& path) {
    ::std::map<::std::string, unsigned> out;
    fs::ReadDir rd = fs::read_dir(P(path)).unwrap();
    for (auto item : rd) {
      EXPECT_TRUE(item.is_ok());
      const fs::DirEntry& entry = item.value();
      const ::std::string name = text_of(entry.file_name_ref().as_bytes());
      EXPECT_EQ(text_of(entry.path().as_path().as_bytes()), path + "/" + name);
      const fs::Metadata m = entry.metadata().unwrap();
      struct stat st;
      ::lstat((path + "/" + name).c_str(), &st);
      EXPECT_EQ(m.ino(), st.st_ino) << name;
      EXPECT_EQ(entry.ino(), st.st_ino) << name;
      EXPECT_EQ(m.file_type().bits(), entry.file_type().unwrap().bits()) << name;
      out[name] = entry.file_type().unwrap().bits();
    }
    return out;
  }
  // Every kind of name the listing must give back byte for byte, and every
  // file type that can be made without privileges.
  void make_varied_tree() {
    write_file(at("t/file"), "x");
    ASSERT_EQ(::mkdir(at("t/sub").c_str(), 0755), 0);
    ASSERT_EQ(::symlink("file", at("t/link").c_str()), 0);
    ASSERT_EQ(::symlink("nowhere", at("t/dangling").c_str()), 0);
    ASSERT_EQ(::mkfifo(at("t/fifo").c_str(), 0600), 0);
    write_file(at("t/new\nline"), "");
    write_file(at("t/bad\xff\xfe utf8"), "");
    write_file(at("t/.hidden"), "");
    write_file(at("t/..dots"), "");
    // Names of every length kept inside the entry (each copied in pieces
    // that overlap differently), and names on the heap; no two bytes of a
    // short name alike, so a misplaced piece shows.
    ::std::vector<size_t> lengths;
    for (size_t len = 1; len <= 50; ++len) lengths.push_back(len);
    lengths.push_back(255);
    for (const size_t len : lengths) {
      ::std::string name;
      for (size_t i = 0; i < len; ++i) name += static_cast<char>('A' + i % 58);
      write_file(at("t/" + name), ""); // 'A' to 'z': no '/'.
    }
    const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    struct sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    const ::std::string sock = at("t/sock");
    if (sock.size() < sizeof addr.sun_path) {
      ::memcpy(addr.sun_path, sock.c_str(), sock.size() + 1);
      ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    }
    ::close(s);
  }
};

TEST_F(Dirs, ListingAgreesWithReaddirInNamesAndTypes) {
  ASSERT_EQ(::mkdir(at("t").c_str(), 0755), 0);
  make_varied_tree();
  const auto expected = listing_by_libc(at("t"));
  EXPECT_EQ(listing(at("t")), expected);
  // The same when the file system gives no type in its records: the type
  // comes from each entry's metadata.
  DirFake fake;
  DirFake::unknown_types = true;
  EXPECT_EQ(listing(at("t")), expected);
}

TEST_F(Dirs, ReadDirOfWhatIsNotADirectory) {
  write_file(at("f"), "");
  const struct {
    ::std::string path;
    ErrorKind kind;
  } cases[] = {
      {at("missing"), ErrorKind::NotFound},
      {at("f"), ErrorKind::NotADirectory},
      {at("f/below"), ErrorKind::NotADirectory},
  };
  for (const auto& c : cases) {
    const auto r = fs::read_dir(P(c.path));
    ASSERT_TRUE(r.is_err()) << c.path;
    EXPECT_EQ(r.error().kind(), c.kind) << c.path;
  }
  const ::std::string with_nul("a\0b", 3);
  EXPECT_EQ(fs::read_dir(P(with_nul)).is_err(), true);
}

TEST_F(Dirs, EntriesKeepTheStreamUntilTheLastIsGone) {
  ASSERT_EQ(::mkdir(at("t").c_str(), 0755), 0);
  write_file(at("t/a"), "abc");
  DirFake fake;
  Option<fs::DirEntry> kept;
  {
    fs::ReadDir rd = fs::read_dir(P(at("t"))).unwrap();
    auto e = rd.next();
    ASSERT_TRUE(e.is_some());
    kept = ::std::move(e->value());
    EXPECT_TRUE(rd.next().is_none());
    EXPECT_TRUE(rd.next().is_none());
  }
  EXPECT_EQ(DirFake::closedir_calls, 0);
  EXPECT_EQ(text_of(kept->path().as_path().as_bytes()), at("t/a"));
  EXPECT_EQ(kept->metadata().unwrap().len(), 3u);
  kept = None;
  EXPECT_EQ(DirFake::closedir_calls, 1);
}

TEST_F(Dirs, AReadErrorEndsTheListing) {
  ASSERT_EQ(::mkdir(at("t").c_str(), 0755), 0);
  for (int i = 0; i < 5; ++i) write_file(at("t/f" + ::std::to_string(i)), "");
  DirFake fake;
  fs::ReadDir rd = fs::read_dir(P(at("t"))).unwrap();
  DirFake::readdir_fail_after = 1;
  int entries = 0, errors = 0;
  for (auto item : rd) {
    if (item.is_ok())
      ++entries;
    else {
      ++errors;
      EXPECT_EQ(item.error().raw_os_error(), Some(EIO));
    }
  }
  EXPECT_EQ(errors, 1);
  EXPECT_LE(entries, 1);
  EXPECT_TRUE(rd.next().is_none());
}

TEST_F(Dirs, CreateOneAndAllAndTheirErrors) {
  ASSERT_TRUE(fs::create_dir(P(at("one"))).is_ok());
  const auto again = fs::create_dir(P(at("one")));
  ASSERT_TRUE(again.is_err());
  EXPECT_EQ(again.error().kind(), ErrorKind::AlreadyExists);
  const auto deep = fs::create_dir(P(at("x/y")));
  ASSERT_TRUE(deep.is_err());
  EXPECT_EQ(deep.error().kind(), ErrorKind::NotFound);

  // a exists: b then c are made.
  ASSERT_TRUE(fs::create_dir_all(P(at("one/b/c"))).is_ok());
  struct stat st;
  ASSERT_EQ(::stat(at("one/b/c").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_TRUE(fs::create_dir_all(P(at("one/b/c"))).is_ok());
  EXPECT_TRUE(fs::create_dir_all(P(at("one/b/c/"))).is_ok());
  ASSERT_TRUE(fs::create_dir_all(P(at("p/q/r/s/t/"))).is_ok());
  ASSERT_EQ(::stat(at("p/q/r/s/t").c_str(), &st), 0);

  write_file(at("file"), "");
  const auto onto = fs::create_dir_all(P(at("file")));
  ASSERT_TRUE(onto.is_err());
  EXPECT_EQ(onto.error().kind(), ErrorKind::AlreadyExists);
  const auto below = fs::create_dir_all(P(at("file/a/b")));
  ASSERT_TRUE(below.is_err());
  EXPECT_EQ(below.error().kind(), ErrorKind::NotADirectory);

  // Nothing to make, and no call made, for a path without a parent.
  DirFake fake;
  EXPECT_TRUE(fs::create_dir_all(P("")).is_ok());
  EXPECT_TRUE(fs::create_dir_all(P("/")).is_ok());
  EXPECT_EQ(DirFake::mkdir_calls, 0);
}

TEST_F(Dirs, BuilderModeReachesMkdir) {
  const mode_t old = ::umask(0);
  ASSERT_TRUE(DirBuilder().mode(0710).create(P(at("m"))).is_ok());
  ASSERT_TRUE(DirBuilder().mode(0750).recursive(true).create(P(at("r/s"))).is_ok());
  ::umask(old);
  struct stat st;
  ASSERT_EQ(::stat(at("m").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0710u);
  ASSERT_EQ(::stat(at("r").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0750u);
  ASSERT_EQ(::stat(at("r/s").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0750u);
}

TEST_F(Dirs, CreateDirAllRacingItself) {
  // Many threads make overlapping chains at once: every one succeeds,
  // since a directory that another made counts as made.
  for (int round = 0; round < 20; ++round) {
    const ::std::string base = at("race" + ::std::to_string(round));
    ::std::atomic<int> go{0};
    ::std::atomic<int> failures{0};
    ::std::vector<::std::thread> threads;
    for (int t = 0; t < 8; ++t)
      threads.emplace_back([&, t] {
        while (go.load() == 0) {
        }
        const ::std::string path = base + "/a/b/c/d" + (t % 2 == 0 ? "/e" : "");
        if (fs::create_dir_all(P(path)).is_err()) ++failures;
      });
    go = 1;
    for (auto& t : threads) t.join();
    EXPECT_EQ(failures.load(), 0);
    struct stat st;
    EXPECT_EQ(::stat((base + "/a/b/c/d/e").c_str(), &st), 0);
  }
}

TEST_F(Dirs, RemoveFileAndRemoveDir) {
  write_file(at("f"), "");
  ASSERT_EQ(::mkdir(at("d").c_str(), 0755), 0);
  write_file(at("d/inner"), "");
  ASSERT_EQ(::symlink(at("d").c_str(), at("link").c_str()), 0);
  EXPECT_EQ(fs::remove_dir(P(at("f"))).error().kind(), ErrorKind::NotADirectory);
  EXPECT_EQ(fs::remove_dir(P(at("d"))).error().kind(), ErrorKind::DirectoryNotEmpty);
  EXPECT_EQ(fs::remove_file(P(at("d"))).error().kind(), ErrorKind::IsADirectory);
  EXPECT_TRUE(fs::remove_file(P(at("link"))).is_ok());
  EXPECT_TRUE(exists(at("d/inner")));
  EXPECT_TRUE(fs::remove_file(P(at("f"))).is_ok());
  EXPECT_EQ(fs::remove_file(P(at("f"))).error().kind(), ErrorKind::NotFound);
  EXPECT_TRUE(fs::remove_file(P(at("d/inner"))).is_ok());
  EXPECT_TRUE(fs::remove_dir(P(at("d"))).is_ok());
  EXPECT_FALSE(exists(at("d")));
}

class RemoveDirAll : public Dirs {
protected:
  // A directory outside the tree, with content that must survive.
  void make_outside() {
    ASSERT_EQ(::mkdir(at("outside").c_str(), 0755), 0);
    write_file(at("outside/keep"), "precious");
    ASSERT_EQ(::mkdir(at("outside/sub").c_str(), 0755), 0);
    write_file(at("outside/sub/keep"), "precious too");
  }
  void expect_outside_intact() {
    EXPECT_EQ(read_file(at("outside/keep")), "precious");
    EXPECT_EQ(read_file(at("outside/sub/keep")), "precious too");
  }
};

TEST_F(RemoveDirAll, ATreeWithLinksOutsideLeavesTheirTargets) {
  make_outside();
  ASSERT_EQ(::mkdir(at("t").c_str(), 0755), 0);
  make_varied_tree();
  ASSERT_EQ(::mkdir(at("t/sub/deeper").c_str(), 0700), 0);
  write_file(at("t/sub/deeper/f"), "");
  ASSERT_EQ(::symlink(at("outside").c_str(), at("t/to_outside").c_str()), 0);
  ASSERT_EQ(::symlink(at("outside").c_str(), at("t/sub/deeper/to_outside").c_str()), 0);
  ASSERT_EQ(::symlink("../../outside/sub", at("t/sub/relative").c_str()), 0);
  ASSERT_TRUE(fs::remove_dir_all(P(at("t"))).is_ok());
  EXPECT_FALSE(exists(at("t")));
  expect_outside_intact();
}

TEST_F(RemoveDirAll, ThePathItselfAndItsForms) {
  make_outside();
  ASSERT_EQ(::symlink(at("outside").c_str(), at("link").c_str()), 0);
  // A link to a directory: only the link goes, with or without a "/".
  ASSERT_TRUE(fs::remove_dir_all(P(at("link"))).is_ok());
  EXPECT_FALSE(exists(at("link")));
  expect_outside_intact();
  ASSERT_EQ(::symlink(at("outside").c_str(), at("link").c_str()), 0);
  ASSERT_TRUE(fs::remove_dir_all(P(at("link/"))).is_ok());
  EXPECT_FALSE(exists(at("link")));
  ASSERT_EQ(::symlink(at("outside").c_str(), at("link").c_str()), 0);
  ASSERT_TRUE(fs::remove_dir_all(P(at("link//"))).is_ok());
  EXPECT_FALSE(exists(at("link")));
  expect_outside_intact();

  write_file(at("file"), "");
  const auto file = fs::remove_dir_all(P(at("file")));
  ASSERT_TRUE(file.is_err());
  EXPECT_EQ(file.error().kind(), ErrorKind::NotADirectory);
  EXPECT_TRUE(exists(at("file")));
  EXPECT_EQ(fs::remove_dir_all(P(at("missing"))).error().kind(), ErrorKind::NotFound);

  // A final "." or ".." is refused before anything is touched.
  ASSERT_EQ(::mkdir(at("d").c_str(), 0755), 0);
  write_file(at("d/f"), "");
  for (const ::std::string& p :
       {at("d/."), at("d/./"), at("d/.."), at("d/sub/.."), ::std::string("."), ::std::string("..")}) {
    const auto r = fs::remove_dir_all(P(p));
    ASSERT_TRUE(r.is_err()) << p;
    EXPECT_EQ(r.error().kind(), ErrorKind::InvalidInput) << p;
  }
  EXPECT_TRUE(exists(at("d/f")));
  expect_outside_intact();
  // A trailing "/" on a directory is fine.
  ASSERT_TRUE(fs::remove_dir_all(P(at("d/"))).is_ok());
  EXPECT_FALSE(exists(at("d")));
}

// The directory that the removal is about to open is swapped for a link
// to the outside directory: the removal must unlink the link and never
// enter it.
::std::string swap_dir;
::std::string swap_outside;
bool swapped = false;
void swap_for_link(int, const char* name) {
  if (swapped || ::std::string(name) != "victim") return;
  swapped = true;
  ::rename((swap_dir + "/t/victim").c_str(), (swap_dir + "/moved").c_str());
  ::symlink(swap_outside.c_str(), (swap_dir + "/t/victim").c_str());
}

TEST_F(RemoveDirAll, ADirectoryReplacedByALinkMeanwhileIsNotFollowed) {
  make_outside();
  ASSERT_EQ(::mkdir(at("t").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(at("t/victim").c_str(), 0755), 0);
  write_file(at("t/victim/f"), "");
  swap_dir = dir;
  swap_outside = at("outside");
  swapped = false;
  DirFake fake;
  DirFake::before_openat = &swap_for_link;
  ASSERT_TRUE(fs::remove_dir_all(P(at("t"))).is_ok());
  EXPECT_TRUE(swapped);
  EXPECT_FALSE(exists(at("t")));
  expect_outside_intact();
  EXPECT_TRUE(exists(at("moved/f")));
}

// Another process deletes entries while the removal runs: each unlink
// finds the next entry gone first.
::std::string vanish_dir;
void delete_everything_first(int, const char*) {
  // Removes every remaining plain file of t/ behind the removal's back.
  vesk::testing::remove_tree(vanish_dir + "/t/sub");
  for (int i = 0; i < 50; ++i) ::unlink((vanish_dir + "/t/f" + ::std::to_string(i)).c_str());
}

TEST_F(RemoveDirAll, EntriesDeletedMeanwhileAreSkipped) {
  ASSERT_EQ(::mkdir(at("t").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(at("t/sub").c_str(), 0755), 0);
  write_file(at("t/sub/x"), "");
  for (int i = 0; i < 50; ++i) write_file(at("t/f" + ::std::to_string(i)), "");
  vanish_dir = dir;
  DirFake fake;
  DirFake::before_unlinkat = &delete_everything_first;
  DirFake::before_openat = &delete_everything_first;
  ASSERT_TRUE(fs::remove_dir_all(P(at("t"))).is_ok());
  EXPECT_FALSE(exists(at("t")));
}

TEST_F(RemoveDirAll, RacingAnotherRemoverOfTheSameTree) {
  // Two removals of one tree at once: whichever comes second meets
  // vanishing entries; neither fails, except that the later one may find
  // the root gone entirely (NotFound).
  for (int round = 0; round < 5; ++round) {
    ASSERT_EQ(::mkdir(at("t").c_str(), 0755), 0);
    for (int d = 0; d < 10; ++d) {
      ASSERT_EQ(::mkdir(at("t/d" + ::std::to_string(d)).c_str(), 0755), 0);
      for (int f = 0; f < 50; ++f) write_file(at("t/d" + ::std::to_string(d) + "/f" + ::std::to_string(f)), "");
    }
    ::std::atomic<int> go{0};
    ::std::vector<::std::thread> threads;
    ::std::atomic<int> hard_failures{0};
    for (int t = 0; t < 2; ++t)
      threads.emplace_back([&] {
        while (go.load() == 0) {
        }
        const auto r = fs::remove_dir_all(P(at("t")));
        if (r.is_err() && r.error().kind() != ErrorKind::NotFound) ++hard_failures;
      });
    go = 1;
    for (auto& t : threads) t.join();
    EXPECT_EQ(hard_failures.load(), 0);
    EXPECT_FALSE(exists(at("t")));
  }
}

TEST_F(RemoveDirAll, TenThousandFilesAndHostileNames) {
  ASSERT_EQ(::mkdir(at("t").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(at("t/many").c_str(), 0755), 0);
  for (int i = 0; i < 10000; ++i) {
    const int fd = ::open(at("t/many/" + ::std::to_string(i)).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
  }
  make_varied_tree();
  ASSERT_EQ(::mkdir(at("t/new\nline dir").c_str(), 0755), 0);
  write_file(at("t/new\nline dir/\xc3\x28"), "");
  // A name longer than the stack buffer of the name conversion.
  const ::std::string long_name(250, 'n');
  ASSERT_EQ(::mkdir(at("t/" + long_name).c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(at("t/" + long_name + "/" + long_name).c_str(), 0755), 0);
  ASSERT_TRUE(fs::remove_dir_all(P(at("t"))).is_ok());
  EXPECT_FALSE(exists(at("t")));
}

TEST_F(RemoveDirAll, ATreeDeeperThanTheDescriptorLimitFailsCleanly) {
  // Each level holds one descriptor: a tree deeper than the limit is an
  // error (EMFILE), not a crash, and a second attempt with a higher limit
  // finishes it.
  ::std::string path = at("deep");
  ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
  // 300 levels of "d", made with relative descriptors.
  int cur = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (int i = 0; i < 300; ++i) {
    ::mkdirat(cur, "d", 0755);
    const int next = ::openat(cur, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(cur);
    cur = next;
  }
  ::close(cur);
  struct rlimit old;
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
  struct rlimit low = old;
  low.rlim_cur = 100;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
  const auto r = fs::remove_dir_all(P(path));
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &old), 0);
  ASSERT_TRUE(r.is_err());
  EXPECT_EQ(r.error().raw_os_error(), Some(EMFILE));
  EXPECT_TRUE(exists(path));
  ASSERT_TRUE(fs::remove_dir_all(P(path)).is_ok());
  EXPECT_FALSE(exists(path));
}

TEST_F(Dirs, DirHandleNamesRelativeToItself) {
  ASSERT_EQ(::mkdir(at("d").c_str(), 0755), 0);
  fs::Dir d = fs::Dir::open(P(at("d"))).unwrap();
  // Write, append, create and truncate are refused before any call.
  {
    vesk::testing::FakeSyscalls fake;
    for (const fs::OpenOptions& o :
         {fs::OpenOptions().read(true).write(true), fs::OpenOptions().append(true),
          fs::OpenOptions().read(true).create(true).write(true), fs::OpenOptions().write(true).truncate(true)}) {
      const auto r = fs::Dir::open(P(at("d")), o);
      ASSERT_TRUE(r.is_err());
      EXPECT_EQ(r.error().kind(), ErrorKind::InvalidInput);
      EXPECT_TRUE(d.open_dir(P("x"), o).is_err());
    }
    EXPECT_EQ(fake.calls(vesk::testing::Call::open64), 0);
  }
  fs::File f = d.open_file(P("file"), fs::OpenOptions().write(true).create(true)).unwrap();
  ASSERT_TRUE(f.write_all(Slice<u8>(reinterpret_cast<const u8*>("hello"), 5)).is_ok());
  EXPECT_EQ(read_file(at("d/file")), "hello");
  ASSERT_TRUE(d.create_dir(P("sub")).is_ok());
  EXPECT_EQ(d.create_dir(P("sub")).error().kind(), ErrorKind::AlreadyExists);
  fs::Dir sub = d.open_dir(P("sub"), fs::OpenOptions().read(true)).unwrap();
  ASSERT_TRUE(d.rename(P("file"), sub, P("moved")).is_ok());
  EXPECT_EQ(read_file(at("d/sub/moved")), "hello");
  // Renaming the directory itself does not change what the handle names.
  ASSERT_EQ(::rename(at("d").c_str(), at("renamed").c_str()), 0);
  EXPECT_TRUE(sub.remove_file(P("moved")).is_ok());
  EXPECT_EQ(d.remove_dir(P("nothing")).error().kind(), ErrorKind::NotFound);
  EXPECT_TRUE(d.remove_dir(P("sub")).is_ok());
  EXPECT_TRUE(d.metadata().unwrap().is_dir());
  EXPECT_FALSE(exists(at("renamed/sub")));
  const ::std::string text = vesk::testing::format(format_args<"{:?}">(d));
  EXPECT_EQ(text.rfind("Dir { fd: ", 0), 0u) << text;
  EXPECT_NE(text.find("renamed"), ::std::string::npos) << text;

  fs::Dir path_only = fs::Dir::open_for_traversal(P(at("renamed"))).unwrap();
  EXPECT_TRUE(path_only.metadata().unwrap().is_dir());
  write_file(at("renamed/through"), "x");
  EXPECT_TRUE(path_only.open_file(P("through"), fs::OpenOptions().read(true)).is_ok());
  EXPECT_EQ(fs::Dir::open(P(at("renamed/through"))).error().kind(), ErrorKind::NotADirectory);
}

} // namespace
