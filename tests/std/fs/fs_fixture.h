// A fresh directory under TMPDIR (default /tmp) per test, removed with
// everything in it afterwards by plain POSIX calls (never through the code
// under test), and a few helpers to make and read files the same way.
#pragma once

#include "alloc/src/ffi/os_str.h"
#include "core/src/fmt/format_args.h"
#include "core/src/io/error/error.h"
#include "std/src/path/path.h"
#include "support/sink.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace vesk::testing {

// Gives each test a scratch directory and converts between standard strings and the library's
// paths and byte slices. SetUp joins temp_root and make_temp_dir to fill `dir`, tests name things
// below it with at(), and TearDown passes it to remove_tree. The conversions carry an explicit
// length, so a name with a NUL inside, such as "a\0b", keeps its 3 bytes.
inline std::path::Path P(const ::std::string& s) {
  return std::path::Path::from_bytes(Slice<u8>(reinterpret_cast<const u8*>(s.data()), s.size()));
}
inline ::std::string text_of(Slice<u8> bytes) {
  return ::std::string(reinterpret_cast<const char*>(bytes.data()), bytes.len());
}
inline ::std::string message(const core::io::Error& e) { return format(format_args<"{}">(e)); }

inline void remove_tree(const ::std::string& path) {
  struct stat st;
  // lstat reports a link itself, so a link to a directory is unlinked below and never entered. A
  // missing or empty path ends here, which covers TearDown after a failed SetUp.
  if (::lstat(path.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode)) {
    ::chmod(path.c_str(), 0700);
    if (DIR* d = ::opendir(path.c_str())) {
      while (dirent* e = ::readdir(d)) {
        const ::std::string name = e->d_name;
        // Following ".." would climb out of the tree and delete its parent.
        if (name != "." && name != "..") remove_tree(path + "/" + name);
      }
      ::closedir(d);
    }
    ::rmdir(path.c_str());
  } else {
    ::unlink(path.c_str());
  }
}

inline ::std::string make_temp_dir(const char* base) {
  ::std::string pattern = ::std::string(base) + "/vesk-dirs-XXXXXX";
  // mkdtemp replaces the X's in place, so it needs a writable buffer.
  if (::mkdtemp(pattern.data()) == nullptr) return "";
  return pattern;
}

inline ::std::string temp_root() {
  const char* tmp = ::getenv("TMPDIR");
  // An empty TMPDIR counts as unset; otherwise the directory would land in "/".
  return tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
}

class TempDirTest : public ::testing::Test {
protected:
  void SetUp() override {
    dir = make_temp_dir(temp_root().c_str());
    ASSERT_FALSE(dir.empty());
  }
  void TearDown() override { remove_tree(dir); }
  ::std::string at(const ::std::string& name) const { return dir + "/" + name; }
  static void write_file(const ::std::string& path, const ::std::string& contents, mode_t mode = 0644) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    // A failed assertion returns from this helper only; the calling test runs on.
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(::write(fd, contents.data(), contents.size()), static_cast<ssize_t>(contents.size()));
    ::close(fd);
  }
  static ::std::string read_file(const ::std::string& path) {
    ::std::string out;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "<missing>";
    char buf[65536];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    ::close(fd);
    return out;
  }
  static bool exists(const ::std::string& path) {
    struct stat st;
    // A dangling link counts as existing.
    return ::lstat(path.c_str(), &st) == 0;
  }
  ::std::string dir;
};

} // namespace vesk::testing
