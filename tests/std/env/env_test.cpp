// The process environment: the argument snapshot against the kernel's own
// record, variables read, set and removed (and the names glibc must never
// see), the listing's entry rules, search-path lists, the well-known
// directories, and environment changes racing reads on other threads.

#include "alloc/src/ffi/os_str.h"
#include "core/src/fmt/format_args.h"
#include "std/src/env/args.h"
#include "std/src/env/dirs.h"
#include "std/src/env/split_paths.h"
#include "std/src/env/vars.h"
#include "std/src/sys/args/unix.h"
#include "std/src/sys/env/unix.h"
#include "std/src/sys/fs/syscalls.h"
#include "support/panic.h"
#include "support/sink.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

// The tests compare the library's view of the process with what the kernel, glibc and the password
// database say when asked directly. Arguments, the environment, the working directory and the
// file-system call table belong to the whole process, so tests that change them put them back, by
// scoped objects or by closing statements. Iterators are snapshots: a test first installs its
// state, then takes the iterator, then drains it from one or both ends. O and S convert between
// standard strings and the library's types on the way in and out.
extern char** environ;

namespace {

using namespace vesk;
using vesk::std::env::VarError;
using vesk::testing::format;

// The result borrows the string's bytes, so a temporary argument lasts only to the end of the full
// expression. The explicit length keeps embedded NULs, which several tests depend on.
OsStr O(const ::std::string& s) {
  return OsStr::from_bytes(Slice<u8>(reinterpret_cast<const u8*>(s.data()), s.size()));
}
::std::string S(OsStr s) { return ::std::string(reinterpret_cast<const char*>(s.data()), s.len()); }
::std::string S(const OsString& s) { return S(s.as_os_str()); }
::std::string S(const vesk::std::path::PathBuf& p) { return S(p.as_os_str()); }
::std::string S(Str s) { return ::std::string(s.char_data(), s.len()); }

// The kernel's record of this process's arguments, NUL-separated.
::std::vector<::std::string> cmdline() {
  ::std::vector<::std::string> args;
  const int fd = ::open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
  // The empty list makes the caller's check for a non-empty record fail, so a missing /proc cannot
  // pass unnoticed.
  if (fd < 0) return args;
  ::std::string all;
  char buffer[4096];
  // One read may return only part of the record, so reading goes on until end of file or an error.
  for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) all.append(buffer, static_cast<size_t>(got));
  ::close(fd);
  // Each argument ends with a NUL, and start moves just past it. The bytes of "a", an empty
  // argument and "b" take up positions 0 to 4 and give three strings, the empty one included.
  for (size_t start = 0; start < all.size();) {
    const size_t end = all.find('\0', start);
    args.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  return args;
}

// The arguments were recorded when the library was loaded, although this
// program never enters through the runtime's start-up. The record is the
// process's own argv array, which GoogleTest edits in place: it removes the
// flags it took (ctest passes --gtest_filter), so those are not expected.
TEST(Args, SnapshotMatchesTheKernelsRecordFromBothEnds) {
  ::std::vector<::std::string> expected;
  for (const ::std::string& arg : cmdline())
    if (arg.rfind("--gtest_", 0) != 0) expected.push_back(arg);
  // Without this, two empty lists would compare equal and prove nothing.
  ASSERT_FALSE(expected.empty());

  vesk::std::env::ArgsOs forward = vesk::std::env::args_os();
  EXPECT_EQ(forward.len(), expected.size());
  ::std::vector<::std::string> got;
  for (OsString arg : forward) got.push_back(S(arg));
  EXPECT_EQ(got, expected);

  vesk::std::env::Args backward = vesk::std::env::args();
  // Here i is the number of arguments still left, so it is both the expected length and one more
  // than the index of the next argument from the back.
  for (size_t i = expected.size(); i != 0; --i) {
    ASSERT_EQ(backward.len(), i);
    Option<alloc::string::String> arg = backward.next_back();
    ASSERT_TRUE(arg.is_some());
    EXPECT_EQ(S(arg->as_str()), expected[i - 1]);
  }
  EXPECT_TRUE(backward.next().is_none());
  EXPECT_TRUE(backward.next_back().is_none());
}

// Replaces the recorded arguments for one test and puts them back.
class RecordedArgs {
public:
  // The initializers save the current count and array before the body replaces them. Only pointers
  // are stored, so the array passed in must outlive this object.
  RecordedArgs(isize argc, const char* const* argv)
      : argc_(vesk::std::sys::args::ARGC.load()), argv_(vesk::std::sys::args::ARGV.load()) {
    vesk::std::sys::args::init(argc, argv);
  }
  ~RecordedArgs() { vesk::std::sys::args::init(argc_, argv_); }

private:
  isize argc_;
  const char* const* argv_;
};

TEST(Args, StopsAtTheCountOrTheFirstNullAndIsEmptyWhenUnknown) {
  // The null at index 2 hides the last entry. A count of 4 therefore yields two arguments and a
  // count of 1 yields one; a zero or negative count, or a null array, yields none.
  const char* const argv[] = {"prog", "one", nullptr, "hidden"};
  const struct {
    isize argc;
    const char* const* argv;
    size_t expected;
  } cases[] = {{4, argv, 2}, {1, argv, 1}, {0, argv, 0}, {-1, argv, 0}, {3, nullptr, 0}};
  for (const auto& c : cases) {
    // The object lives for one pass of the loop, so the real arguments are back before the next
    // case is installed.
    const RecordedArgs recorded(c.argc, c.argv);
    EXPECT_EQ(vesk::std::env::args_os().len(), c.expected) << "argc " << c.argc;
  }
}

TEST(Args, DebugListsTheRemainingArgumentsAndArgsPanicsOnInvalidUtf8) {
  const char* const argv[] = {"prog", "caf\xC3\xA9", "bad\xFF", "last", nullptr};
  const RecordedArgs recorded(4, argv);

  vesk::std::env::ArgsOs os = vesk::std::env::args_os();
  EXPECT_EQ(format(format_args<"{:?}">(os)), "ArgsOs { inner: [\"prog\", \"café\", \"bad\\xff\", \"last\"] }");
  (void)os.next();
  (void)os.next_back();
  // The debug text follows the iterator: once one argument is taken from each end, only the middle
  // two are listed.
  EXPECT_EQ(format(format_args<"{:?}">(os)), "ArgsOs { inner: [\"café\", \"bad\\xff\"] }");

  // ArgsOs yields the invalid argument; Args panics on reaching it, from
  // either end, and not before.
  vesk::std::env::Args args = vesk::std::env::args();
  EXPECT_EQ(format(format_args<"{:?}">(args)), "Args { inner: [\"prog\", \"café\", \"bad\\xff\", \"last\"] }");
  EXPECT_EQ(S(args.next()->as_str()), "prog");
  EXPECT_EQ(S(args.next()->as_str()), "café");
  EXPECT_EQ(S(args.next_back()->as_str()), "last");
  // The expected text is a regular expression inside a C++ literal. Parentheses need a backslash
  // for the expression, and the backslash printed by the debug text needs two, which become four
  // in the source.
  VESK_EXPECT_PANIC(args.next(), "called `Result::unwrap\\(\\)` on an `Err` value: \"bad\\\\xff\"");
  vesk::std::env::Args from_back = vesk::std::env::args();
  (void)from_back.next_back();
  // The pattern also asks for this file's name with a line and column, so the panic must be
  // reported at the caller and not inside the library.
  VESK_EXPECT_PANIC(from_back.next_back(), "env_test\\.cpp:[0-9]+:[0-9]+:\ncalled `Result::unwrap\\(\\)`");
}

// A variable name unique to one test.
::std::string fresh_name(const char* test) { return ::std::string("VESK_ENV_TEST_") + test; }

// The library and glibc must share one environment: whatever is set here has to show up in getenv,
// and whatever is removed has to vanish from it.
TEST(Vars, SetReadAndRemoveAgreeWithGlibc) {
  const ::std::string name = fresh_name("ROUND_TRIP");
  EXPECT_TRUE(vesk::std::env::var_os(O(name)).is_none());
  auto absent = vesk::std::env::var(O(name));
  ASSERT_TRUE(absent.is_err());
  EXPECT_EQ(absent.error().kind(), VarError::NotPresent);
  EXPECT_EQ(format(format_args<"{} / {:?}">(absent.error(), absent.error())),
            "environment variable not found / NotPresent");

  ASSERT_TRUE(vesk::std::env::set_var(O(name), "first value").is_ok());
  EXPECT_STREQ(::getenv(name.c_str()), "first value");
  EXPECT_EQ(S(vesk::std::env::var(O(name)).value().as_str()), "first value");
  ASSERT_TRUE(vesk::std::env::set_var(O(name), "").is_ok()) << "always overwrites";
  // An empty value is still a value; only removal makes the variable absent.
  EXPECT_EQ(S(*vesk::std::env::var_os(O(name))), "");

  ASSERT_TRUE(vesk::std::env::remove_var(O(name)).is_ok());
  EXPECT_EQ(::getenv(name.c_str()), nullptr);
  EXPECT_TRUE(vesk::std::env::remove_var(O(name)).is_ok()) << "removing an absent variable succeeds";
}

TEST(Vars, AValueThatIsNotUtf8IsNotUnicodeWithTheValue) {
  const ::std::string name = fresh_name("NOT_UTF8");
  // The value is stored through glibc directly, so the test depends only on how the library reads
  // it. The literal is split so that the hex escape does not swallow the 'b'.
  ASSERT_EQ(::setenv(name.c_str(),
                     "a\xFF"
                     "b",
                     1),
            0);
  EXPECT_EQ(S(*vesk::std::env::var_os(O(name))), "a\xFF"
                                                 "b");
  auto result = vesk::std::env::var(O(name));
  ASSERT_TRUE(result.is_err());
  EXPECT_EQ(result.error().kind(), VarError::NotUnicode);
  // The error hands back the original bytes, so a caller can still use a value that is not text.
  EXPECT_EQ(S(result.error().value()), "a\xFF"
                                       "b");
  EXPECT_EQ(format(format_args<"{}">(result.error())), "environment variable was not valid unicode: \"a\\xffb\"");
  EXPECT_EQ(format(format_args<"{:?}">(result.error())), "NotUnicode(\"a\\xffb\")");
  ::unsetenv(name.c_str());
}

// glibc's getenv compares a name only up to its length and then expects
// '=': asked for "A=B" it answers from a variable "A" whose value starts
// with "B=". Such names, and names glibc would read shorter than they are,
// must read as absent.
TEST(Vars, NamesNoVariableCanHaveReadAsAbsent) {
  const ::std::string name = fresh_name("HOST");
  ASSERT_TRUE(vesk::std::env::set_var(O(name), "B=tail").is_ok());
  ASSERT_NE(::getenv((name + "=B").c_str()), nullptr) << "glibc's own answer, for the record";
  // Read as a C string, this name would end at the NUL and match the variable that was just set.
  const ::std::string with_nul = name + ::std::string(1, '\0') + "x";
  const ::std::string names[] = {"", name + "=B", "=", with_nul, ::std::string(1, '\0')};
  for (const ::std::string& bad : names) {
    EXPECT_TRUE(vesk::std::env::var_os(O(bad)).is_none()) << "name of " << bad.size() << " bytes";
    // var reports these names as not present, the same answer as for an ordinary unset variable.
    EXPECT_EQ(vesk::std::env::var(O(bad)).error().kind(), VarError::NotPresent);
  }
  ASSERT_TRUE(vesk::std::env::remove_var(O(name)).is_ok());
}

TEST(Vars, RefusedChangesReportTheirErrorAndChangeNothing) {
  const ::std::string name = fresh_name("REFUSED");
  // Cut at the NUL, this would be the plain name, so a careless conversion would set or remove
  // that variable instead.
  const ::std::string nul_name = name + ::std::string(1, '\0');
  const ::std::string nul_value = ::std::string("v") + '\0' + "w";

  const auto nul_in_name = vesk::std::env::set_var(O(nul_name), "v");
  ASSERT_TRUE(nul_in_name.is_err());
  EXPECT_EQ(nul_in_name.error().kind(), core::io::ErrorKind::InvalidInput);
  EXPECT_EQ(format(format_args<"{}">(nul_in_name.error())), "file name contained an unexpected NUL byte");
  const auto nul_in_value = vesk::std::env::set_var(O(name), O(nul_value));
  ASSERT_TRUE(nul_in_value.is_err());
  EXPECT_EQ(nul_in_value.error().kind(), core::io::ErrorKind::InvalidInput);
  // This covers both refused calls above: neither the cut name nor the cut value may have reached
  // the environment.
  EXPECT_EQ(::getenv(name.c_str()), nullptr) << "not cut at the NUL";
  EXPECT_EQ(vesk::std::env::remove_var(O(nul_name)).error().kind(), core::io::ErrorKind::InvalidInput);

  // Neither name contains a NUL, so both are judged by errno: setenv and unsetenv answer EINVAL
  // for an empty name or one that contains '='.
  for (const char* bad : {"", "A=B"}) {
    const auto set = vesk::std::env::set_var(O(bad), "v");
    ASSERT_TRUE(set.is_err()) << bad;
    EXPECT_EQ(set.error().raw_os_error(), Some(EINVAL)) << bad;
    EXPECT_EQ(vesk::std::env::remove_var(O(bad)).error().raw_os_error(), Some(EINVAL)) << bad;
  }
}

// Names of 384 bytes and more no longer fit the stack buffer.
TEST(Vars, LongNamesTakeTheHeapPathWithTheSameResult) {
  // The first two lengths sit on either side of the limit, and the last is far beyond it.
  for (const size_t length : {383u, 384u, 400u, 5000u}) {
    // The prefix is 18 bytes long, so a length of 383 adds 365 letters. The lengths must not be
    // smaller than the prefix, or the unsigned subtraction would wrap.
    const ::std::string name = fresh_name("LONG") + ::std::string(length - fresh_name("LONG").size(), 'N');
    // The value has the same length as the name, so it crosses the limit together with it.
    const ::std::string value(length, 'v');
    ASSERT_TRUE(vesk::std::env::set_var(O(name), O(value)).is_ok()) << length;
    EXPECT_STREQ(::getenv(name.c_str()), value.c_str()) << length;
    EXPECT_EQ(S(vesk::std::env::var(O(name)).value().as_str()), value) << length;
    ASSERT_TRUE(vesk::std::env::remove_var(O(name)).is_ok());
    EXPECT_TRUE(vesk::std::env::var_os(O(name)).is_none()) << length;
  }
}

TEST(Vars, EntriesSplitAtTheFirstEqualsSignAfterTheFirstByte) {
  // The search for '=' starts at the second byte. "=A=1" therefore has the key "=A", and "==" has
  // the key "=" with an empty value, while a lone "=" has no later sign and gives no pair. Later
  // signs stay in the value, as in "K=V=W".
  const struct {
    const char* entry;
    const char* key; // null: no pair
    const char* value;
  } cases[] = {
      {"=A=1", "=A", "1"},     {"B", nullptr, nullptr}, {"C=", "C", ""},       {"", nullptr, nullptr},
      {"=", nullptr, nullptr}, {"==", "=", ""},         {"K=V=W", "K", "V=W"}, {"LONGER=x", "LONGER", "x"},
  };
  for (const auto& c : cases) {
    const ::std::string entry = c.entry; // the parts view it
    const auto parts = vesk::std::sys::env::parse_entry(O(entry).as_bytes());
    // This case must leave the loop before parts is dereferenced, since it holds nothing.
    if (c.key == nullptr) {
      EXPECT_TRUE(parts.is_none()) << c.entry;
      continue;
    }
    ASSERT_TRUE(parts.is_some()) << c.entry;
    EXPECT_EQ(S(OsStr::from_bytes(parts->first)), c.key) << c.entry;
    EXPECT_EQ(S(OsStr::from_bytes(parts->second)), c.value) << c.entry;
  }
}

// Replaces glibc's environment array for one test and puts it back.
class FakeEnviron {
public:
  // Only the pointer is swapped. The array must end with a null, and it and its strings must
  // outlive this object and stay in place while it exists.
  explicit FakeEnviron(char** entries) : saved_(environ) { environ = entries; }
  ~FakeEnviron() { environ = saved_; }

private:
  char** saved_;
};

TEST(Vars, ListingWalksEnvironInOrderFromBothEndsWithItsDebug) {
  // The entries are writable arrays because environ points to char, not const char. "B" has no '='
  // and is skipped, which leaves four variables from five entries.
  char e0[] = "=A=1", e1[] = "B", e2[] = "C=", e3[] = "D=\xFF", e4[] = "E=5";
  char* entries[] = {e0, e1, e2, e3, e4, nullptr};
  {
    const FakeEnviron fake(entries);
    vesk::std::env::VarsOs vars = vesk::std::env::vars_os();
    EXPECT_EQ(vars.len(), 4u);
    EXPECT_EQ(format(format_args<"{:?}">(vars)),
              "VarsOs { inner: [(\"=A\", \"1\"), (\"C\", \"\"), (\"D\", \"\\xff\"), (\"E\", \"5\")] }");
    auto last = vars.next_back();
    EXPECT_EQ(S(last->first) + "=" + S(last->second), "E=5");
    auto first = vars.next();
    EXPECT_EQ(S(first->first) + "=" + S(first->second), "=A=1");
    EXPECT_EQ(vars.len(), 2u);

    // A second listing is taken because the first has already given up both of its ends; both come
    // from the same fake array.
    vesk::std::env::Vars text = vesk::std::env::vars();
    // The first 25 characters reach just past the first pair's value, enough to show the type's
    // name and the start of the list.
    EXPECT_EQ(format(format_args<"{:?}">(text)).substr(0, 25), "Vars { inner: [(\"=A\", \"1\"");
    EXPECT_EQ(S(text.next()->first.as_str()), "=A");
    EXPECT_EQ(S(text.next()->first.as_str()), "C");
    // The third pair is D, whose value is not UTF-8. The two calls before it succeed, so the bad
    // value matters only when it is reached.
    VESK_EXPECT_PANIC(text.next(), "called `Result::unwrap\\(\\)` on an `Err` value: \"\\\\xff\"");
  }
  char* none[] = {nullptr};
  {
    const FakeEnviron fake(none);
    EXPECT_EQ(vesk::std::env::vars_os().len(), 0u);
  }
  {
    // This differs from the case above: there is no array at all, so the listing must not read
    // even a first entry.
    const FakeEnviron fake(nullptr);
    EXPECT_EQ(vesk::std::env::vars_os().len(), 0u) << "a null environ lists nothing";
  }
}

TEST(Vars, ASnapshotDoesNotSeeLaterChanges) {
  const ::std::string name = fresh_name("SNAPSHOT");
  ASSERT_TRUE(vesk::std::env::set_var(O(name), "before").is_ok());
  // The snapshot is taken between the two values, so it must hold "before" and know nothing of the
  // name added later.
  vesk::std::env::VarsOs before = vesk::std::env::vars_os();
  ASSERT_TRUE(vesk::std::env::set_var(O(name), "after").is_ok());
  ASSERT_TRUE(vesk::std::env::set_var(O(name + "_NEW"), "x").is_ok());
  // Counting the matches stops the test from passing when the variable is missing from the
  // snapshot altogether.
  size_t seen = 0;
  for (auto pair : before) {
    EXPECT_NE(S(pair.first), name + "_NEW");
    if (S(pair.first) == name) {
      ++seen;
      EXPECT_EQ(S(pair.second), "before");
    }
  }
  EXPECT_EQ(seen, 1u);
  ASSERT_TRUE(vesk::std::env::remove_var(O(name)).is_ok());
  ASSERT_TRUE(vesk::std::env::remove_var(O(name + "_NEW")).is_ok());
}

// Writers replace and remove variables while readers look them up and
// list the whole environment. Without the lock a reader could walk an
// array or a string that setenv has just replaced; under ThreadSanitizer
// the lock's ordering is what makes this clean. Every value a reader sees
// must be one that a writer stored, whole.
TEST(Vars, ChangesRacingReadsOnOtherThreadsStayConsistent) {
  // Three hundred rounds run through all fifty value lengths six times and remove each writer's
  // variable many times over.
  constexpr int WRITERS = 3, READERS = 3, ROUNDS = 300;
  ::std::atomic<bool> bad{false};
  ::std::atomic<int> writers_left{WRITERS};
  ::std::vector<::std::thread> threads;
  for (int w = 0; w < WRITERS; ++w) {
    // w is captured by value because the loop changes it. The shared flags are captured by
    // reference and stay alive because every thread is joined before the test ends.
    threads.emplace_back([w, &writers_left, &bad] {
      const ::std::string name = fresh_name("RACE") + ::std::to_string(w);
      for (int i = 0; i < ROUNDS; ++i) {
        // Values grow, so that setenv has to allocate new strings.
        const ::std::string value = "value-" + ::std::string(static_cast<size_t>(i % 50), 'x') + "-end";
        if (vesk::std::env::set_var(O(name), O(value)).is_err()) bad = true;
        if (i % 7 == 0 && vesk::std::env::remove_var(O(name)).is_err()) bad = true;
        // New names make the environment array itself grow.
        if (i % 25 == 0 && vesk::std::env::set_var(O(name + "_" + ::std::to_string(i)), "grow").is_err()) bad = true;
      }
      // Counting down comes last, so readers keep going until every writer has finished its
      // rounds.
      --writers_left;
    });
  }
  // A whole value is "value-", any number of x, then "-end", so at least 6 + 4 = 10 bytes. The
  // first byte after the prefix that is not x must be the dash of the ending: in "value-xx-end"
  // that is index 8, which is 12 - 4. A mixture of two values breaks this rule.
  auto well_formed = [](const ::std::string& value) {
    return value.rfind("value-", 0) == 0 && value.size() >= 10 && value.compare(value.size() - 4, 4, "-end") == 0 &&
           value.find_first_not_of('x', 6) == value.size() - 4;
  };
  for (int r = 0; r < READERS; ++r) {
    threads.emplace_back([r, &writers_left, &bad, well_formed] {
      const ::std::string name = fresh_name("RACE") + ::std::to_string(r % WRITERS);
      while (writers_left.load() > 0) {
        const Option<OsString> value = vesk::std::env::var_os(O(name));
        // An absent variable is fine here, since writers also remove it; only a damaged value
        // counts against the test.
        if (value.is_some() && !well_formed(S(*value))) bad = true;
        // The name must match exactly, because the longer names that a writer adds hold "grow" and
        // would not pass the check.
        for (auto pair : vesk::std::env::vars_os())
          if (S(pair.first) == name && !well_formed(S(pair.second))) bad = true;
      }
    });
  }
  // All threads must be finished before the flag is judged and the variables are removed.
  for (auto& thread : threads) thread.join();
  EXPECT_FALSE(bad.load());
  // The listing is a snapshot, so removing variables during the loop does not disturb it.
  for (auto pair : vesk::std::env::vars_os())
    if (S(pair.first).rfind(fresh_name("RACE"), 0) == 0) (void)vesk::std::env::remove_var(pair.first);
}

// A reader that reads again while it holds the read side (an allocation
// failing while a value is copied reports itself, and the report reads
// VESK_BACKTRACE) must not take the lock a second time: with a writer
// queued, a second read would wait behind it, and the writer for ever
// behind the first. Without the thread's own record this test hangs.
TEST(Vars, AReaderReadingAgainDoesNotWaitBehindAQueuedWriter) {
  const ::std::string name = fresh_name("NESTED");
  ASSERT_TRUE(vesk::std::env::set_var(O(name), "outer").is_ok());
  ::std::thread writer;
  // The callback runs while the read side is held, so everything inside it happens before the
  // writer can get in.
  const ::std::string inner = vesk::std::sys::env::with_var(O(name), [&](Option<Slice<u8>> value) {
    EXPECT_EQ(S(OsStr::from_bytes(*value)), "outer");
    // The thread is started but not joined here: it cannot finish until the callback has returned,
    // so a join inside would never end.
    writer = ::std::thread([&name] { (void)vesk::std::env::set_var(O(name), "changed"); });
    // A queued writer turns new readers away.
    while (vesk::std::sys::env::ENV_LOCK.try_read().is_ok()) ::std::this_thread::yield();
    return S(*vesk::std::env::var_os(O(name)));
  });
  // The read side was released when with_var returned, so the writer can now go ahead. The join
  // also keeps name alive for the thread that refers to it.
  writer.join();
  // The nested read still sees the old value because the writer was kept out for the whole
  // callback.
  EXPECT_EQ(inner, "outer");
  EXPECT_EQ(S(*vesk::std::env::var_os(O(name))), "changed");
  ASSERT_TRUE(vesk::std::env::remove_var(O(name)).is_ok());
}

::std::vector<::std::string> split(const ::std::string& text) {
  ::std::vector<::std::string> pieces;
  for (vesk::std::path::PathBuf piece : vesk::std::env::split_paths(O(text))) pieces.push_back(S(piece));
  return pieces;
}

TEST(SplitPaths, EmptyPiecesAreEmptyPaths) {
  using V = ::std::vector<::std::string>;
  // Pieces always number one more than separators: three colons give four pieces, and the last is
  // empty.
  EXPECT_EQ(split("a::b:"), (V{"a", "", "b", ""}));
  EXPECT_EQ(split(""), (V{""}));
  EXPECT_EQ(split(":"), (V{"", ""}));
  EXPECT_EQ(split("/usr/bin:/bin"), (V{"/usr/bin", "/bin"}));
  EXPECT_EQ(split("no separator"), (V{"no separator"}));

  // From both ends the pieces meet without overlap.
  vesk::std::env::SplitPaths both = vesk::std::env::split_paths("a:b:c:d");
  EXPECT_EQ(S(*both.next_back()), "d");
  EXPECT_EQ(S(*both.next()), "a");
  EXPECT_EQ(S(*both.next_back()), "c");
  EXPECT_EQ(S(*both.next()), "b");
  EXPECT_TRUE(both.next().is_none());
  EXPECT_TRUE(both.next_back().is_none());
  vesk::std::env::SplitPaths trailing = vesk::std::env::split_paths("a:");
  // From the back, the empty piece after the final colon comes first and must not be lost.
  EXPECT_EQ(S(*trailing.next_back()), "");
  EXPECT_EQ(S(*trailing.next_back()), "a");
  EXPECT_TRUE(trailing.next().is_none());
  // The debug text is fixed and shows nothing of what remains.
  EXPECT_EQ(format(format_args<"{:?}">(trailing)), "SplitPaths { .. }");
}

TEST(SplitPaths, JoinRefusesASeparatorAndRoundTripsEverythingElse) {
  // The list includes an empty piece, one with a space and one that is not UTF-8, none of which is
  // a reason to refuse.
  const OsStr pieces[] = {"/usr/bin", "", "relative dir", "\xFF"};
  auto joined = vesk::std::env::join_paths(pieces);
  ASSERT_TRUE(joined.is_ok());
  EXPECT_EQ(S(joined.value()), "/usr/bin::relative dir:\xFF");
  EXPECT_EQ(split(S(joined.value())), (::std::vector<::std::string>{"/usr/bin", "", "relative dir", "\xFF"}));

  // C++ has no arrays of length zero, so an empty slice is made from a one-element array. Its
  // result, "", would split into one empty piece, so an empty list does not come back as an empty
  // list.
  const Str none[] = {Str("")};
  EXPECT_EQ(S(vesk::std::env::join_paths(Slice<Str>(none, 0)).value()), "");
  const vesk::std::path::Path with_separator[] = {"ok", "not:ok"};
  auto refused = vesk::std::env::join_paths(with_separator);
  ASSERT_TRUE(refused.is_err());
  EXPECT_EQ(format(format_args<"{}">(refused.error())), "path segment contains separator `:`");
}

// A fresh directory under TMPDIR, removed at the end.
class TempDir {
public:
  TempDir() {
    const char* base = ::getenv("TMPDIR");
    // An empty TMPDIR is treated like an unset one. mkdtemp overwrites the six X characters in
    // place, so path_ must be writable storage of its own.
    path_ = ::std::string(base != nullptr && *base != 0 ? base : "/tmp") + "/vesk-env-XXXXXX";
    // An empty path marks failure; the test checks for it, and the destructor then removes
    // nothing.
    if (::mkdtemp(path_.data()) == nullptr) path_.clear();
  }
  ~TempDir() {
    // rmdir removes only an empty directory, so a test must leave no files in it.
    if (!path_.empty()) ::rmdir(path_.c_str());
  }
  const ::std::string& path() const { return path_; }

private:
  ::std::string path_;
};

::std::string real_cwd() {
  char buffer[8192];
  // Failure gives an empty string rather than an error.
  return ::getcwd(buffer, sizeof buffer) != nullptr ? buffer : "";
}

TEST(Dirs, CurrentDirectoryReadAndChanged) {
  const ::std::string start = real_cwd();
  EXPECT_EQ(S(vesk::std::env::current_dir().value()), start);

  const TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  ASSERT_TRUE(vesk::std::env::set_current_dir(O(dir.path())).is_ok());
  char resolved[8192];
  // getcwd reports the path with symbolic links resolved, and TMPDIR may contain some, so the name
  // has to be resolved before comparing.
  ASSERT_NE(::realpath(dir.path().c_str(), resolved), nullptr);
  EXPECT_EQ(real_cwd(), resolved);
  EXPECT_EQ(S(vesk::std::env::current_dir().value()), resolved);

  const auto missing = vesk::std::env::set_current_dir(O(dir.path() + "/missing"));
  ASSERT_TRUE(missing.is_err());
  EXPECT_EQ(missing.error().kind(), core::io::ErrorKind::NotFound);
  // Cut at the NUL, this would name the existing directory and succeed, so the refusal shows that
  // the path was checked whole.
  const auto nul = vesk::std::env::set_current_dir(O(dir.path() + ::std::string(1, '\0')));
  ASSERT_TRUE(nul.is_err());
  EXPECT_EQ(nul.error().kind(), core::io::ErrorKind::InvalidInput);
  EXPECT_EQ(real_cwd(), resolved) << "a refused change changes nothing";
  // The working directory belongs to the process, so it is restored here, before dir is destroyed
  // and its directory removed.
  ASSERT_EQ(::chdir(start.c_str()), 0);
}

// A file-system table whose readlink fails with a chosen error.
int readlink_errno = 0;
ssize_t failing_readlink(const char*, char*, size_t) {
  errno = readlink_errno;
  return -1;
}

TEST(Dirs, CurrentExeIsTheProcLinkAndExplainsAMissingProc) {
  char target[8192];
  const ssize_t length = ::readlink("/proc/self/exe", target, sizeof target);
  ASSERT_GT(length, 0);
  // readlink writes no terminating NUL, so the text is built from the returned length.
  EXPECT_EQ(S(vesk::std::env::current_exe().value()), ::std::string(target, static_cast<size_t>(length)));

  // Starting from the default table leaves every call but readlink working as usual.
  vesk::std::sys::fs::Syscalls table = vesk::std::sys::fs::DEFAULT_SYSCALLS;
  table.readlink = &failing_readlink;
  // The library is given a pointer to this local table, so the saved one must be put back before
  // the function ends.
  const auto* saved = vesk::std::sys::fs::replace_syscalls(&table);
  readlink_errno = ENOENT;
  const auto no_proc = vesk::std::env::current_exe();
  readlink_errno = EACCES;
  const auto denied = vesk::std::env::current_exe();
  // Restoring comes before the assertions, because a failing ASSERT returns at once and would
  // leave the fake in place.
  vesk::std::sys::fs::replace_syscalls(saved);

  ASSERT_TRUE(no_proc.is_err());
  EXPECT_EQ(no_proc.error().kind(), core::io::ErrorKind::Uncategorized);
  EXPECT_EQ(format(format_args<"{}">(no_proc.error())), "no /proc/self/exe available. Is /proc mounted?");
  ASSERT_TRUE(denied.is_err());
  EXPECT_EQ(denied.error().raw_os_error(), Some(EACCES)) << "other errors pass through";
}

// A link target longer than the first buffer comes back whole.
TEST(Dirs, CurrentExeReadsLongTargetsWhole) {
  // It is static so that the lambda below can use it without a capture; only a lambda without
  // captures converts to a function pointer.
  static ::std::string long_target;
  long_target = "/" + ::std::string(255, 'a') + "/" + ::std::string(700, 'b');
  vesk::std::sys::fs::Syscalls table = vesk::std::sys::fs::DEFAULT_SYSCALLS;
  table.readlink = [](const char*, char* buffer, size_t size) -> ssize_t {
    // Like the real call, this copies at most size bytes and returns how many it copied. A full
    // buffer may therefore mean that the target was cut, and the reader has to try again with more
    // room.
    const size_t n = long_target.size() < size ? long_target.size() : size;
    ::memcpy(buffer, long_target.data(), n);
    return static_cast<ssize_t>(n);
  };
  // Three lengths surround 256, where being off by one would show; the last, 957 bytes, is far
  // longer.
  for (const size_t length : {255u, 256u, 257u, 957u}) {
    // The first pass cuts the string to 255 bytes and later passes extend it with 'c', so the
    // added tail can be told from the start.
    long_target.resize(length, 'c');
    const auto* saved = vesk::std::sys::fs::replace_syscalls(&table);
    const auto exe = vesk::std::env::current_exe();
    vesk::std::sys::fs::replace_syscalls(saved);
    EXPECT_EQ(S(exe.value()), long_target) << length;
  }
}

// Sets or removes a variable for one test and puts it back.
class ScopedVar {
public:
  // The name is kept as a pointer and must outlive the object. A null value means that the
  // variable is to be removed.
  ScopedVar(const char* name, const char* value) : name_(name) {
    const char* old = ::getenv(name);
    had_ = old != nullptr;
    // The old value is copied before any change, because setenv may invalidate what getenv
    // returned. had_ tells an unset variable from an empty one, which must be restored
    // differently.
    if (had_) old_ = old;
    if (value != nullptr)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~ScopedVar() {
    if (had_)
      ::setenv(name_, old_.c_str(), 1);
    else
      ::unsetenv(name_);
  }

private:
  const char* name_;
  bool had_;
  ::std::string old_;
};

// The password database's answer, asked directly.
Option<::std::string> passwd_home() {
  ::std::vector<char> buffer(1 << 16);
  struct passwd record;
  struct passwd* result = nullptr;
  // getpwuid_r returns 0 with a null result when the user has no entry, so both conditions have to
  // be tested.
  if (::getpwuid_r(::getuid(), &record, buffer.data(), buffer.size(), &result) != 0 || result == nullptr) return None;
  // pw_dir points into the local buffer, so the text is copied out before the buffer is gone.
  return ::std::string(record.pw_dir);
}

::std::string opt(Option<vesk::std::path::PathBuf> path) { return path.is_some() ? S(*path) : "<none>"; }

TEST(Dirs, HomeIsHomeUnlessEmptyThenThePasswordDatabase) {
  const Option<::std::string> database = passwd_home();
  // This uses the same marker as opt, so a user without an entry compares equal to an empty
  // answer.
  const ::std::string fallback = database.is_some() ? *database : "<none>";
  {
    const ScopedVar home("HOME", "/somewhere/home");
    EXPECT_EQ(opt(vesk::std::env::home_dir()), "/somewhere/home");
  }
  {
    // An empty HOME counts as unset and leads to the same fallback as a removed one.
    const ScopedVar home("HOME", "");
    EXPECT_EQ(opt(vesk::std::env::home_dir()), fallback);
  }
  {
    const ScopedVar home("HOME", nullptr);
    EXPECT_EQ(opt(vesk::std::env::home_dir()), fallback);
  }
}

TEST(Dirs, TempIsTmpdirEvenWhenEmptyElseTmp) {
  {
    const ScopedVar tmp("TMPDIR", "/my/tmp");
    EXPECT_EQ(S(vesk::std::env::temp_dir()), "/my/tmp");
  }
  {
    // Unlike HOME, an empty TMPDIR is taken as it is; only a missing one gives "/tmp".
    const ScopedVar tmp("TMPDIR", "");
    EXPECT_EQ(S(vesk::std::env::temp_dir()), "");
  }
  {
    const ScopedVar tmp("TMPDIR", nullptr);
    EXPECT_EQ(S(vesk::std::env::temp_dir()), "/tmp");
  }
}

} // namespace
