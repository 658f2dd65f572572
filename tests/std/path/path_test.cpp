// Paths: components both ways against each other, equality, ordering and
// hashing against a component-list reference, the file-name pieces, the
// buffer operations, lexical normalisation, `absolute`, the NUL-terminated
// conversion, and the platform strings' boundaries and text forms.

#include "alloc/src/ffi/os_str.h"
#include "core/src/fmt/format_args.h"
#include "core/src/fmt/num.h"
#include "std/src/path/path.h"
#include "std/src/sys/helpers/small_c_string.h"
#include "support/panic.h"
#include "support/sink.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace vesk;
using vesk::std::path::Component;
using vesk::std::path::Components;
using vesk::std::path::NormalizeError;
using vesk::std::path::Path;
using vesk::std::path::PathBuf;
using vesk::testing::format;

// Views, so the bytes must outlive the Path.
Path P(const char* s) { return Path::from_bytes(Slice<u8>(reinterpret_cast<const u8*>(s), ::std::strlen(s))); }
// The length comes from the string, not from strlen, so a NUL byte inside would be kept. A
// temporary string must not be passed if the Path is used after the statement.
Path P(const ::std::string& s) { return Path::from_bytes(Slice<u8>(reinterpret_cast<const u8*>(s.data()), s.size())); }
::std::string S(OsStr s) { return ::std::string(reinterpret_cast<const char*>(s.data()), s.len()); }
::std::string S(Path p) { return S(p.as_os_str()); }
::std::string S(const PathBuf& p) { return S(p.as_os_str()); }
::std::string opt(Option<OsStr> s) { return s.is_some() ? S(*s) : "<none>"; }
::std::string opt(Option<Path> p) { return p.is_some() ? S(*p) : "<none>"; }

// Each component as its Debug text.
::std::vector<::std::string> forwards(Path p) {
  ::std::vector<::std::string> out;
  Components c = p.components();
  for (auto x = c.next(); x.is_some(); x = c.next()) out.push_back(format(format_args<"{:?}">(*x)));
  return out;
}
::std::vector<::std::string> backwards(Path p) {
  ::std::vector<::std::string> out;
  Components c = p.components();
  // Inserting at the front undoes the backward walk, so the result can be held against the same
  // expected list as `forwards`.
  for (auto x = c.next_back(); x.is_some(); x = c.next_back()) out.insert(out.begin(), format(format_args<"{:?}">(*x)));
  return out;
}

// A `.` counts only as the very first component: `./a` yields CurDir, while `a/.` and `/./a` drop
// it. A `..` is kept as ParentDir and does not cancel the name before it, as in `a/./../b`.
TEST(Components, ForwardsAndBackwardsAgreeOnEveryShape) {
  const struct {
    const char* path;
    ::std::vector<::std::string> components;
  } cases[] = {
      {"/a//b/./c/", {"RootDir", "Normal(\"a\")", "Normal(\"b\")", "Normal(\"c\")"}},
      {"./a", {"CurDir", "Normal(\"a\")"}},
      {"a/.", {"Normal(\"a\")"}},
      {"../a", {"ParentDir", "Normal(\"a\")"}},
      {"", {}},
      {"/", {"RootDir"}},
      {"///", {"RootDir"}},
      {".", {"CurDir"}},
      {"./", {"CurDir"}},
      {"./.", {"CurDir"}},
      {"..", {"ParentDir"}},
      {"a/./../b", {"Normal(\"a\")", "ParentDir", "Normal(\"b\")"}},
      {"/./a", {"RootDir", "Normal(\"a\")"}},
      {".a/.b", {"Normal(\".a\")", "Normal(\".b\")"}},
      {"a\xff/b", {"Normal(\"a\\xff\")", "Normal(\"b\")"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(forwards(P(c.path)), c.components) << c.path;
    EXPECT_EQ(backwards(P(c.path)), c.components) << c.path;
  }
}

// One iterator is consumed from both ends. With the root taken from the front and `c` from the
// back, `as_path` gives `a/b`, without the leading or the trailing separator.
TEST(Components, MixedEndsMeetWithoutRepeatingAndAsPathIsTheRest) {
  Components c = Path("/a/b/c/").components();
  EXPECT_EQ(format(format_args<"{:?}">(*c.next())), "RootDir");
  EXPECT_EQ(format(format_args<"{:?}">(*c.next_back())), "Normal(\"c\")");
  EXPECT_EQ(S(c.as_path()), "a/b");
  // Printing shows what is left and consumes nothing: the next call still returns `a`.
  EXPECT_EQ(format(format_args<"{:?}">(c)), "Components([Normal(\"a\"), Normal(\"b\")])");
  EXPECT_EQ(format(format_args<"{:?}">(*c.next())), "Normal(\"a\")");
  EXPECT_EQ(format(format_args<"{:?}">(*c.next_back())), "Normal(\"b\")");
  // Both ends have met between `a` and `b`, so neither direction may hand out a component that the
  // other already took.
  EXPECT_TRUE(c.next().is_none());
  EXPECT_TRUE(c.next_back().is_none());
  EXPECT_EQ(format(format_args<"{:?}">(Path("./x/y").iter())), "Iter([\".\", \"x\", \"y\"])");
}

// The reference: a path as its list of (kind, bytes) components.
::std::vector<::std::pair<int, ::std::string>> reference(Path p) {
  ::std::vector<::std::pair<int, ::std::string>> out;
  Components c = p.components();
  // The kind comes first in the pair, so the lists compare by kind and then by bytes. std::string
  // compares its chars as unsigned, which puts 0xC3 after the letters.
  for (auto x = c.next(); x.is_some(); x = c.next()) out.emplace_back(static_cast<int>(x->kind()), S(x->as_os_str()));
  return out;
}

// The reference walks the same Components iterator, so this test checks comparison and hashing,
// not parsing; the Components tests above cover that.
TEST(PathOrder, EqualityOrderingAndHashAgreeWithComponentLists) {
  // Random short paths over the bytes that matter to the parser; the byte
  // fast paths (equal bytes, restart at the last common separator) must
  // give the answer of a plain comparison of the component lists.
  ::std::mt19937 rng(7);
  // A brace list of chars has no terminating NUL, so `sizeof alphabet` is exactly the five
  // choices. The lone 0xC3 is never followed by a continuation byte, so paths holding it are not
  // valid UTF-8.
  const char alphabet[] = {'/', '.', 'a', 'b', '\xc3'};
  auto random_path = [&] {
    ::std::string s;
    // Lengths run from 0 to 8, so the empty path is drawn too.
    const int n = static_cast<int>(rng() % 9);
    for (int i = 0; i < n; ++i) s += alphabet[rng() % sizeof alphabet];
    return s;
  };
  for (int i = 0; i < 200000; ++i) {
    ::std::string a = random_path(), b = random_path();
    // Independent random paths are seldom equal, so every fourth pair is `a` with a suffix that
    // normally adds no component. An empty `a` is the exception: it becomes `/` or `/.`, which has
    // a root, and the two must then differ.
    if (i % 4 == 0) b = a + (rng() % 2 ? "/" : "/.");
    const auto ra = reference(P(a)), rb = reference(P(b));
    const auto order = P(a) <=> P(b);
    const auto expected = ra <=> rb;
    // The two checks on `order` fix its sign. Equality is checked on its own as well, because `==`
    // and `<=>` have to agree with each other.
    ASSERT_EQ(order == 0, expected == 0) << a << " vs " << b;
    ASSERT_EQ(order < 0, expected < 0) << a << " vs " << b;
    ASSERT_EQ(P(a) == P(b), ra == rb) << a << " vs " << b;
    if (ra == rb) {
      // Only equal paths are held to equal hashes; different paths may collide.
      ASSERT_EQ(P(a).hash(), P(b).hash()) << a << " vs " << b;
    }
  }
}

TEST(PathOrder, SpelledCases) {
  EXPECT_EQ(Path("a/b"), Path("a//b/"));
  EXPECT_EQ(Path("a/b"), Path("a/./b"));
  EXPECT_TRUE((Path("a/b") <=> Path("a/./b")) == 0);
  EXPECT_LT(Path("a/b"), Path("a/b/c"));
  EXPECT_NE(Path("/a"), Path("a"));
  EXPECT_NE(Path("./a"), Path("a"));
  // Without its separator `a/b` has the same bytes as `ab`, so the hash has to take in where a
  // component ends.
  EXPECT_NE(Path("a/b").hash(), Path("ab").hash());
  // Components order RootDir < CurDir < ParentDir < Normal.
  EXPECT_LT(Path("/"), Path("."));
  EXPECT_LT(Path("./x"), Path("../x"));
  EXPECT_LT(Path("../x"), Path("x"));
}

// The stem and extension part at the last dot, the prefix ends at the first, and a leading dot
// counts for neither: `a.tar.gz` gives stem `a.tar`, extension `gz`, prefix `a`. An empty
// extension, as in `foo.`, differs from none. A path ending in `..` has a parent but no file name.
TEST(PathQueries, ParentAndFileNamePieces) {
  const struct {
    const char *path, *parent, *name, *stem, *extension, *prefix;
  } cases[] = {
      {"a/b/", "a", "b", "b", "<none>", "b"},
      {"/", "<none>", "<none>", "<none>", "<none>", "<none>"},
      {"", "<none>", "<none>", "<none>", "<none>", "<none>"},
      {"a", "", "a", "a", "<none>", "a"},
      {"/a", "/", "a", "a", "<none>", "a"},
      {".bashrc", "", ".bashrc", ".bashrc", "<none>", ".bashrc"},
      {"foo.", "", "foo.", "foo", "", "foo"},
      {"d/a.tar.gz", "d", "a.tar.gz", "a.tar", "gz", "a"},
      {"..", "", "<none>", "<none>", "<none>", "<none>"},
      {"x/..", "x", "<none>", "<none>", "<none>", "<none>"},
      {".", "", "<none>", "<none>", "<none>", "<none>"},
      {"/a/./b/.", "/a", "b", "b", "<none>", "b"},
      {".x.y", "", ".x.y", ".x", "y", ".x"},
  };
  for (const auto& c : cases) {
    const Path p = P(c.path);
    EXPECT_EQ(opt(p.parent()), c.parent) << c.path;
    EXPECT_EQ(opt(p.file_name()), c.name) << c.path;
    EXPECT_EQ(opt(p.file_stem()), c.stem) << c.path;
    EXPECT_EQ(opt(p.extension()), c.extension) << c.path;
    EXPECT_EQ(opt(p.file_prefix()), c.prefix) << c.path;
  }
  // The pieces are views into the path: nothing was copied.
  const Path p("dir/file.txt");
  // `dir/file.txt` has its last dot at offset 8, so the extension must start at byte 9 of the same
  // memory.
  EXPECT_EQ(p.extension()->data(), p.as_bytes().data() + 9);
}

// Only whole components match, so `/e` is no prefix of `/etc/passwd`. A null `rest` means that
// strip_prefix must fail, and an empty one that nothing is left.
TEST(PathQueries, PrefixesAndSuffixesGoByComponents) {
  const struct {
    const char *path, *base;
    bool starts;
    const char* rest;
    bool ends;
  } cases[] = {
      {"/etc/passwd", "/etc", true, "passwd", false},
      {"/etc/passwd", "/etc/", true, "passwd", false},
      {"/etc/passwd", "/e", false, nullptr, false},
      {"/etc/passwd", "passwd", false, nullptr, true},
      {"/etc/passwd", "etc/passwd", false, nullptr, true},
      {"/etc/passwd", "/etc/passwd", true, "", true},
      {"a/b/c", "", true, "a/b/c", true},
      {"a//b/./c/", "a/b", true, "c", false},
  };
  for (const auto& c : cases) {
    const Path p = P(c.path), base = P(c.base);
    EXPECT_EQ(p.starts_with(base), c.starts) << c.path << " " << c.base;
    EXPECT_EQ(p.ends_with(base), c.ends) << c.path << " " << c.base;
    const auto stripped = p.strip_prefix(base);
    EXPECT_EQ(stripped.is_ok(), c.rest != nullptr) << c.path << " " << c.base;
    // EXPECT carries on after a failure, so both conditions are needed: one guards `value()` on an
    // error, the other a comparison with a null pointer.
    if (stripped.is_ok() && c.rest != nullptr) {
      EXPECT_EQ(S(stripped.value()), c.rest);
    }
  }
  const auto error = Path("a").strip_prefix("b");
  ASSERT_TRUE(error.is_err());
  EXPECT_EQ(format(format_args<"{}">(error.error())), "prefix not found");
  EXPECT_EQ(format(format_args<"{:?}">(error.error())), "StripPrefixError(())");
}

// An absolute argument replaces the base. Otherwise a separator is added only where the base is
// non-empty and lacks one, so pushing an empty path onto `a` gives `a/`.
TEST(PathBufOps, PushPopAndFileNames) {
  const struct {
    const char *base, *pushed, *result;
  } pushes[] = {
      {"usr", "/etc", "/etc"}, {"a/", "b", "a/b"}, {"a", "", "a/"}, {"", "a", "a"}, {"a", "b/c", "a/b/c"},
  };
  for (const auto& c : pushes) {
    PathBuf p = P(c.base).to_path_buf();
    p.push(P(c.pushed));
    EXPECT_EQ(S(p), c.result) << c.base << " + " << c.pushed;
    EXPECT_EQ(S(P(c.base).join(P(c.pushed))), c.result);
  }
  PathBuf p = Path("/a/b/").to_path_buf();
  EXPECT_TRUE(p.pop());
  EXPECT_EQ(S(p), "/a");
  EXPECT_TRUE(p.pop());
  EXPECT_EQ(S(p), "/");
  // The root has no parent, so pop reports false and must leave the buffer as it was.
  EXPECT_FALSE(p.pop());
  EXPECT_EQ(S(p), "/");
  // The root has no file name to replace, so the name is appended; the next call finds `x` and
  // replaces it.
  p.set_file_name("x");
  EXPECT_EQ(S(p), "/x");
  p.set_file_name("y.txt");
  EXPECT_EQ(S(p), "/y.txt");
  EXPECT_EQ(S(Path("a/b").with_file_name("c")), "a/c");
  // A trailing `..` is not a file name, so it stays and the new name goes after it.
  EXPECT_EQ(S(Path("a/..").with_file_name("c")), "a/../c");
  PathBuf q = Path("dir").to_path_buf();
  // A root component acts like the absolute path `/` and replaces the whole buffer.
  q.push(Component::RootDir());
  EXPECT_EQ(S(q), "/");
}

TEST(PathBufOps, ArgumentsThatViewTheBufferItself) {
  // Growing the buffer would free what the argument points at; under the
  // address sanitizer a missed copy is a use after free.
  PathBuf p = Path("dir/name.ext").to_path_buf();
  // The 12 bytes grow to 25, the separator included, while the argument still points at the first
  // 12.
  p.push(p.as_path());
  EXPECT_EQ(S(p), "dir/name.ext/dir/name.ext");
  PathBuf q = Path("dir/name.ext").to_path_buf();
  // The argument starts in the middle of the buffer, at offset 4. If the view were wrong, `?`
  // would be pushed and the next check would fail.
  q.push(q.as_path().file_name()->data()[0] == 'n' ? Path(*q.as_path().file_name()) : Path("?"));
  EXPECT_EQ(S(q), "dir/name.ext/name.ext");
  PathBuf r = Path("/abs/name.txt").to_path_buf();
  // An absolute argument takes the replacing branch, where the old content is dropped although it
  // is also the source.
  r.push(r.as_path());
  EXPECT_EQ(S(r), "/abs/name.txt");
  PathBuf s = Path("a/b.c").to_path_buf();
  // The new name is the directory `a` at the start of the buffer, while the `b.c` behind it is
  // being cut off.
  s.set_file_name(*s.as_path().parent()->file_name());
  EXPECT_EQ(S(s), "a/a");
  PathBuf t = Path("x.y").to_path_buf();
  EXPECT_TRUE(t.add_extension(*t.as_path().file_name()));
  EXPECT_EQ(S(t), "x.y.x.y");
  // The stem of `x.y.x.y` is `x.y.x`. It replaces the final `y`, so the same bytes serve as the
  // kept part and as the new extension.
  EXPECT_TRUE(t.set_extension(*t.as_path().file_stem()));
  EXPECT_EQ(S(t), "x.y.x.x.y.x");
}

// The bool tells whether there was a file name to work on; `/`, `..` and the empty path have none
// and stay unchanged. An empty extension removes the dot as well, and a trailing separator is
// dropped, so `dir/` becomes `dir.ext`.
TEST(PathBufOps, Extensions) {
  const struct {
    const char *path, *extension;
    bool changed;
    const char* result;
  } sets[] = {
      {"dir/", "ext", true, "dir.ext"},
      {"/", "ext", false, "/"},
      {"a.txt", "md", true, "a.md"},
      {"a.txt", "", true, "a"},
      {"a.tar.gz", "xz", true, "a.tar.xz"},
      {".bashrc", "bak", true, ".bashrc.bak"},
      {"foo.", "c", true, "foo.c"},
      {"..", "x", false, ".."},
      {"", "x", false, ""},
  };
  for (const auto& c : sets) {
    PathBuf p = P(c.path).to_path_buf();
    EXPECT_EQ(p.set_extension(P(c.extension).as_os_str()), c.changed) << c.path;
    EXPECT_EQ(S(p), c.result) << c.path;
    const PathBuf w = P(c.path).with_extension(P(c.extension).as_os_str());
    EXPECT_EQ(S(w), c.result) << c.path;
  }
  // with_extension allocates once, exactly.
  EXPECT_EQ(Path("long/name.txt").with_extension("markdown").capacity(), ::std::strlen("long/name.markdown"));
  EXPECT_EQ(Path("name").with_extension("rs").capacity(), 7u);
  PathBuf a = Path("x.tar/").to_path_buf();
  EXPECT_TRUE(a.add_extension("gz"));
  EXPECT_EQ(S(a), "x.tar.gz");
  // Adding an empty extension succeeds but appends nothing, not even a dot.
  EXPECT_TRUE(a.add_extension(""));
  EXPECT_EQ(S(a), "x.tar.gz");
  PathBuf root = Path("/").to_path_buf();
  EXPECT_FALSE(root.add_extension("x"));
  // A separator in the extension would split the file name into two components, so it panics
  // instead of returning false.
  VESK_EXPECT_PANIC(Path("a").with_extension("b/c"), "extension cannot contain path separators: \"b/c\"");
  VESK_EXPECT_PANIC(a.add_extension("/"), "extension cannot contain path separators: \"/\"");
}

// The root's own separators do not count as trailing, so `///` survives removal while `a///` loses
// all three. The empty path gets no separator, since that would turn it into the root.
TEST(PathBufOps, TrailingSeparators) {
  const struct {
    const char *path, *popped, *pushed;
  } cases[] = {
      {"///", "///", "///"}, {"a///", "a", "a///"}, {"a", "a", "a/"}, {"", "", ""}, {"/a/", "/a", "/a/"},
  };
  for (const auto& c : cases) {
    PathBuf p = P(c.path).to_path_buf();
    p.set_trailing_sep(false);
    EXPECT_EQ(S(p), c.popped) << c.path;
    PathBuf q = P(c.path).to_path_buf();
    q.set_trailing_sep(true);
    EXPECT_EQ(S(q), c.pushed) << c.path;
  }
  EXPECT_TRUE(Path("a/").has_trailing_sep());
  EXPECT_FALSE(Path("a").has_trailing_sep());
}

// A `..` with no name left to cancel is an error, even directly under the root. A leading `./` is
// kept, and `a/..` leaves an empty path.
TEST(PathBufOps, NormalizeLexically) {
  const struct {
    const char *path, *result; // null: NormalizeError
  } cases[] = {
      {"a/../..", nullptr}, {"/a/../b", "/b"},   {"../a", nullptr}, {"./a/./b/..", "./a"}, {"", ""},
      {"/..", nullptr},     {"a/b/../c", "a/c"}, {"a/..", ""},      {"/a//b/", "/a/b"},
  };
  for (const auto& c : cases) {
    const auto r = P(c.path).normalize_lexically();
    ASSERT_EQ(r.is_ok(), c.result != nullptr) << c.path;
    if (c.result != nullptr) {
      EXPECT_EQ(S(r.value()), c.result) << c.path;
    }
  }
  EXPECT_EQ(format(format_args<"{}">(NormalizeError{})), "parent reference `..` points outside of base directory");
}

// Exactly two leading slashes are kept, while three or more collapse to one, as POSIX path rules
// allow. `.` components go, but `..` and a trailing separator stay.
TEST(Absolute, SeparatorsDotsAndTheCurrentDirectory) {
  char cwd[4096];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  const ::std::string here = cwd;
  const struct {
    const char* path;
    ::std::string result;
  } cases[] = {
      {"//x", "//x"},       {"///x", "/x"},       {"/a/./b/../c/", "/a/b/../c/"},
      {"a/", here + "/a/"}, {"./a", here + "/a"}, {"", here},
      {".", here},          {"//", "//"},         {"/", "/"},
  };
  for (const auto& c : cases) {
    const auto r = vesk::std::path::absolute(P(c.path));
    ASSERT_TRUE(r.is_ok()) << c.path;
    EXPECT_EQ(S(r.value()), c.result) << c.path;
  }
}

TEST(SmallCString, StackHeapAndTheNulRule) {
  using vesk::std::sys::helpers::run_with_cstr;
  // Returns the name as the callback saw it, or the error's message and kind joined by a space.
  // `<not called>` remains if the call succeeds without running the callback.
  auto length_seen = [](const ::std::string& name) -> ::std::string {
    ::std::string seen = "<not called>";
    const auto r = run_with_cstr(Slice<u8>(reinterpret_cast<const u8*>(name.data()), name.size()),
                                 [&](core::ffi::CStr c) -> core::io::Result<void> {
                                   // This reads up to the first NUL, so a truncated copy or a
                                   // misplaced terminator shows up as a different string.
                                   seen = ::std::string(c.as_ptr());
                                   return Ok();
                                 });
    if (r.is_err()) return format(format_args<"{}">(r.error())) + format(format_args<" {:?}">(r.error().kind()));
    return seen;
  };
  // Both sides of the 384-byte buffer, and long names on the heap.
  for (const usize n : {0ul, 1ul, 383ul, 384ul, 385ul, 5000ul}) {
    // A name of 383 bytes and its terminator just fill the buffer; 384 bytes no longer fit.
    const ::std::string name(n, 'x');
    EXPECT_EQ(length_seen(name), name) << n;
  }
  const ::std::string refused = "file name contained an unexpected NUL byte InvalidInput";
  for (const usize n : {1ul, 10ul, 383ul, 384ul, 1000ul}) {
    ::std::string last(n, 'y');
    // A NUL at the very end is refused too: it is not accepted as the terminator.
    last.back() = '\0';
    EXPECT_EQ(length_seen(last), refused) << "NUL as the last of " << n;
    ::std::string interior(n + 1, 'y');
    // For n = 1 the NUL is the first of two bytes; for n = 383 it is at index 191 of 384.
    interior[n / 2] = '\0';
    EXPECT_EQ(length_seen(interior), refused) << "NUL inside " << n + 1;
  }
}

// An index is a boundary at either end of the string, or where a whole UTF-8 character ends just
// before it or starts just after it. Between 0xFF and 0xFE neither holds, and an index past the
// end is refused.
TEST(OsStrs, BoundariesOfSplitAt) {
  const struct {
    const char* bytes;
    usize index;
    bool boundary;
  } cases[] = {
      {"a\xc3\xa9", 1, true},         {"a\xc3\xa9", 2, false},           {"a\xc3\xa9", 3, true},
      {"\xff\xfe", 1, false},         {"\xc3\xa9\xff", 2, true},         {"\xff\xc3\xa9", 1, true},
      {"\xf0\x9f\x98\x80", 2, false}, {"\xf0\x9f\x98\x80\xff", 4, true}, {"ab", 3, false},
  };
  for (const auto& c : cases) {
    const OsStr s = OsStr::from_bytes(Slice<u8>(reinterpret_cast<const u8*>(c.bytes), ::std::strlen(c.bytes)));
    EXPECT_EQ(s.split_at_checked(c.index).is_some(), c.boundary) << c.index;
  }
  const OsStr s("a\xc3\xa9");
  const auto halves = s.split_at(1);
  EXPECT_EQ(S(halves.first), "a");
  EXPECT_EQ(S(halves.second), "\xc3\xa9");
  VESK_EXPECT_PANIC(s.split_at(2), "byte index 2 is not an OsStr boundary");
}

TEST(OsStrs, TextFormsAndConversions) {
  // The `z` also ends the hex escape: a hex digit in its place would be read as part of `\xff`.
  const OsStr odd("a\xffz\xc3\xa9");
  // Display puts U+FFFD in place of the bad byte, while Debug shows it as an escape, so only Debug
  // tells which byte it was.
  EXPECT_EQ(format(format_args<"{}">(odd.display())), "a\xef\xbf\xbdz\xc3\xa9");
  EXPECT_EQ(format(format_args<"{:?}">(odd)), "\"a\\xffz\xc3\xa9\"");
  EXPECT_EQ(format(format_args<"{:?}">(Path("a\"b\n"))), "\"a\\\"b\\n\"");
  EXPECT_EQ(S(OsStr("aB\xff").to_ascii_uppercase()), "AB\xff");
  EXPECT_EQ(S(OsStr("aB\xff").to_ascii_lowercase()), "ab\xff");
  EXPECT_TRUE(OsStr("Make").eq_ignore_ascii_case("mAKE"));
  EXPECT_TRUE(odd.to_str().is_none());
  PathBuf bad = Path(odd).to_path_buf();
  // The address is kept to show that a failed conversion hands back the same allocation, not a
  // copy.
  const u8* block = bad.as_bytes().data();
  auto back = bad.into_string();
  ASSERT_TRUE(back.is_err());
  EXPECT_EQ(back.error().as_bytes().data(), block);
  EXPECT_EQ(S(back.error()), S(odd));
  auto good = Path("fine").to_path_buf().into_string();
  ASSERT_TRUE(good.is_ok());
  EXPECT_EQ(vesk::testing::view(good.value().as_str()), "fine");
  OsString text;
  (void)text.write_fmt(format_args<"{}-{}">(1, 25));
  EXPECT_EQ(S(text.as_os_str()), "1-25");
  // The buffer has far more capacity than content; the boxed string must hold just the three bytes
  // written.
  OsString spare = OsString::with_capacity(64);
  spare.push("abc");
  const auto boxed = spare.into_boxed_os_str();
  EXPECT_EQ(S(boxed.get()), "abc");
}

} // namespace
