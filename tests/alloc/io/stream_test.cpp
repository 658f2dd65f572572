// The byte-stream machinery: the window rules of read_to_end, the retry and
// error rules of the whole-buffer operations, the append-to-string rule,
// the delimiter reads, the slice advances, formatted writing, and the
// in-memory streams.
//
// Scripted readers and writers stand in for the operating system: each
// step of a script delivers bytes, fails with a kind, or ends the stream,
// and every range a stream is offered is recorded.

#include "alloc/src/io/buf_read.h"
#include "alloc/src/io/cursor.h"
#include "alloc/src/io/read.h"
#include "alloc/src/io/repeat.h"
#include "alloc/src/io/slice_reader.h"
#include "alloc/src/io/vec_writer.h"
#include "core/src/fmt/format_args.h"
#include "core/src/fmt/num.h"
#include "core/src/io/borrowed_buf.h"
#include "core/src/io/cursor.h"
#include "core/src/io/io_slice.h"
#include "core/src/io/write.h"
#include "support/panic.h"
#include "support/sink.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace {

using namespace vesk;
using core::io::BorrowedBuf;
using core::io::BorrowedBufCursor;
using core::io::Error;
using core::io::ErrorKind;
using core::io::IoSlice;
using core::io::IoSliceMut;
using core::io::SeekOrigin;
using vesk::testing::format;
template <class T> using IoResult = core::io::Result<T>;

static_assert(offsetof(struct iovec, iov_base) == 0 && offsetof(struct iovec, iov_len) == 8 &&
              sizeof(struct iovec) == sizeof(IoSlice));

::std::string text(Slice<u8> bytes) { return ::std::string(reinterpret_cast<const char*>(bytes.data()), bytes.len()); }
Slice<u8> bytes_of(const ::std::string& s) { return Slice<u8>(reinterpret_cast<const u8*>(s.data()), s.size()); }
::std::string message_of(const Error& e) { return format(format_args<"{}">(e)); }

// A source of `total` bytes (byte i is i % 251) delivered by a script.
// A step with `fail` set fails with that kind; otherwise it delivers at most
// `limit` bytes (0 meaning as many as fit). When the script runs out, the
// last step repeats. Every range offered is recorded: "r<len>" for a plain
// read, "b<capacity>" for a read into a cursor.
struct Step {
  usize limit = 0;
  Option<ErrorKind> fail = None;
};

class ScriptedReader final : public alloc::io::Read {
public:
  enum class Mode {
    // Reads into a cursor go through the default read_buf: the window is
    // initialised first, as for a reader that only has `read`.
    Initialising,
    // Reads into a cursor write straight into it, as descriptors do.
    Direct,
  };
  ScriptedReader(usize total, ::std::vector<Step> script, Mode mode = Mode::Initialising)
      : total_(total), script_(::std::move(script)), mode_(mode) {}

  IoResult<usize> read(SliceMut<u8> bytes) override {
    offered.push_back("r" + ::std::to_string(bytes.len()));
    return deliver(bytes.data(), bytes.len());
  }
  IoResult<void> read_buf(BorrowedBufCursor cursor) override {
    if (mode_ == Mode::Initialising) return Read::read_buf(cursor);
    offered.push_back("b" + ::std::to_string(cursor.capacity()));
    const usize count = VESK_TRY(deliver(cursor.as_mut(), cursor.capacity()));
    cursor.advance(count);
    return Ok();
  }

  ::std::vector<::std::string> offered;
  usize position = 0;

private:
  IoResult<usize> deliver(u8* out, usize room) {
    const Step step = script_[next_ < script_.size() ? next_ : script_.size() - 1];
    ++next_;
    if (step.fail.is_some()) return Err(Error(*step.fail));
    usize count = total_ - position;
    if (count > room) count = room;
    if (step.limit != 0 && count > step.limit) count = step.limit;
    for (usize i = 0; i < count; ++i) out[i] = static_cast<u8>((position + i) % 251);
    position += count;
    return Ok(count);
  }

  usize total_;
  ::std::vector<Step> script_;
  Mode mode_;
  usize next_ = 0;
};

// Whether `v` holds exactly the first `count` bytes of a scripted source.
::testing::AssertionResult holds_source_prefix(const Vec<u8>& v, usize count) {
  if (v.len() != count) return ::testing::AssertionFailure() << "length " << v.len() << ", expected " << count;
  for (usize i = 0; i < count; ++i)
    if (v.as_ptr()[i] != static_cast<u8>(i % 251)) return ::testing::AssertionFailure() << "byte " << i << " differs";
  return ::testing::AssertionSuccess();
}

::std::vector<::std::string> repeated(const ::std::string& entry, usize times) {
  return ::std::vector<::std::string>(times, entry);
}

// --- read_to_end: the windows -------------------------------------------

TEST(ReadToEnd, EmptyStreamIntoVectorWithoutSpareAllocatesNothing) {
  ScriptedReader reader(0, {{}});
  Vec<u8> v;
  auto result = reader.read_to_end(v);
  ASSERT_TRUE(result.is_ok());
  EXPECT_EQ(result.value(), 0u);
  EXPECT_EQ(v.capacity(), 0u);
  EXPECT_EQ(reader.offered, (::std::vector<::std::string>{"r32"}));
}

TEST(ReadToEnd, WindowSequences) {
  struct Case {
    const char* name;
    usize total;
    usize start_capacity;
    Option<usize> hint;
    ScriptedReader::Mode mode;
    usize limit;
    ::std::vector<::std::string> expected;
  };
  using Mode = ScriptedReader::Mode;
  ::std::vector<::std::string> direct_uncapped{"b8192"};
  for (usize spare = 99900; spare >= 99000; spare -= 100) direct_uncapped.push_back("b" + ::std::to_string(spare));
  ::std::vector<::std::string> initialised_reuse;
  for (usize window = 8192; window >= 7192; window -= 100) initialised_reuse.push_back("r" + ::std::to_string(window));

  const Case cases[] = {
      // The first read is capped at 8192; once a read leaves its window
      // partly undefined, the whole spare capacity is offered.
      {"direct, no hint", 1000, 100000, None, Mode::Direct, 100, direct_uncapped},
      // With a hint the cap stays, whatever the reader does.
      {"direct, hint", 1000, 100000, usize{1000}, Mode::Direct, 100, repeated("b8192", 11)},
      // A hint of 0 keeps the cap too (only the first probe treats it as
      // no hint).
      {"direct, hint 0", 1000, 100000, usize{0}, Mode::Direct, 100, repeated("b8192", 11)},
      // A reader that initialises its window keeps the cap and is offered
      // exactly the initialised rest of it again.
      {"initialising, partial reads", 1000, 100000, None, Mode::Initialising, 100, initialised_reuse},
      // Each full window doubles the cap; the last window is the rest of
      // the initialised one.
      {"initialising, full reads",
       100000,
       1 << 20,
       None,
       Mode::Initialising,
       0,
       {"r8192", "r16384", "r32768", "r65536", "r22880"}},
      // A hint of 8192 gives windows of 16384.
      {"hint 8192", 40000, 1 << 20, usize{8192}, Mode::Direct, 0, {"b16384", "b16384", "b16384", "b16384"}},
      // A hint of 7168 gives windows of 8192.
      {"hint 7168", 9000, 1 << 20, usize{7168}, Mode::Direct, 0, {"b8192", "b8192", "b8192"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedReader reader(c.total, {{c.limit}}, c.mode);
    Vec<u8> v = Vec<u8>::with_capacity(c.start_capacity);
    auto result = alloc::io::default_read_to_end(reader, v, c.hint);
    ASSERT_TRUE(result.is_ok());
    EXPECT_EQ(result.value(), c.total);
    EXPECT_TRUE(holds_source_prefix(v, c.total));
    EXPECT_EQ(reader.offered, c.expected);
    EXPECT_EQ(v.capacity(), c.start_capacity) << "grew a vector that had room";
  }
}

TEST(ReadToEnd, ExactHintAndSpareEndsWithOneProbeWithoutGrowing) {
  ScriptedReader reader(1000, {{}}, ScriptedReader::Mode::Direct);
  Vec<u8> v = Vec<u8>::with_capacity(1000);
  auto result = alloc::io::default_read_to_end(reader, v, usize{1000});
  ASSERT_TRUE(result.is_ok());
  EXPECT_EQ(result.value(), 1000u);
  EXPECT_EQ(v.capacity(), 1000u);
  EXPECT_EQ(reader.offered, (::std::vector<::std::string>{"b1000", "r32"}));
}

TEST(ReadToEnd, SmallSpareRoomIsProbedUntilTheVectorGrows) {
  // 20 bytes of room: probes of 10 bytes fill it, the third probe's append
  // grows the vector, and from then on windows are offered.
  for (const Option<usize> hint : {Option<usize>(None), Option<usize>(usize{0}), Option<usize>(usize{5})}) {
    ScriptedReader reader(100, {{10}}, ScriptedReader::Mode::Direct);
    Vec<u8> v = Vec<u8>::with_capacity(20);
    ASSERT_TRUE(alloc::io::default_read_to_end(reader, v, hint).is_ok());
    EXPECT_TRUE(holds_source_prefix(v, 100));
    ASSERT_GE(reader.offered.size(), 4u);
    EXPECT_EQ((::std::vector<::std::string>(reader.offered.begin(), reader.offered.begin() + 4)),
              (::std::vector<::std::string>{"r32", "r32", "r32", reader.offered[3]}));
    EXPECT_EQ(reader.offered[3][0], 'b');
  }
}

TEST(ReadToEnd, GrowsFromEmptyByDoublingAndAppendsInOrder) {
  // From an empty vector: probe (32 bytes), then growth to twice the
  // capacity each time the spare room is below 32.
  ScriptedReader reader(300, {{}}, ScriptedReader::Mode::Direct);
  Vec<u8> v;
  ASSERT_TRUE(reader.read_to_end(v).is_ok());
  EXPECT_TRUE(holds_source_prefix(v, 300));
  EXPECT_EQ(reader.offered, (::std::vector<::std::string>{"r32", "b32", "b64", "b128", "b256", "b212"}));
  EXPECT_EQ(v.capacity(), 512u);
}

TEST(ReadToEnd, MaxReadSizeForHint) {
  const usize max = ::std::numeric_limits<usize>::max();
  const struct {
    usize hint, expected;
  } cases[] = {{0, 8192},      {7168, 8192},   {7169, 16384}, {8192, 16384},
               {15360, 16384}, {15361, 24576}, {max, 8192},   {max - 1024, 8192}};
  for (const auto& c : cases) EXPECT_EQ(alloc::io::max_read_size_for_hint(c.hint), c.expected) << c.hint;
}

TEST(ReadToEnd, InterruptionsAreRetriedAndNothingIsLostOrDuplicated) {
  const Step interrupted{0, ErrorKind::Interrupted};
  for (const auto mode : {ScriptedReader::Mode::Direct, ScriptedReader::Mode::Initialising}) {
    // Interrupted probes (the first steps) and interrupted window reads.
    ScriptedReader reader(5000, {interrupted, {7}, interrupted, interrupted, {300}, interrupted, {1000}}, mode);
    Vec<u8> v;
    auto result = reader.read_to_end(v);
    ASSERT_TRUE(result.is_ok());
    EXPECT_EQ(result.value(), 5000u);
    EXPECT_TRUE(holds_source_prefix(v, 5000));
  }
}

TEST(ReadToEnd, OtherErrorsStopAndKeepWhatCameBefore) {
  const Step would_block{0, ErrorKind::WouldBlock};
  ScriptedReader reader(5000, {{100}, {100}, would_block}, ScriptedReader::Mode::Direct);
  Vec<u8> v = Vec<u8>::with_capacity(4096);
  auto result = reader.read_to_end(v);
  ASSERT_TRUE(result.is_err());
  EXPECT_EQ(result.error().kind(), ErrorKind::WouldBlock);
  EXPECT_TRUE(holds_source_prefix(v, 200));
  // The next call continues where the stream stands.
  ScriptedReader again(300, {{}});
  Vec<u8> w;
  ASSERT_TRUE(again.read_to_end(w).is_ok());
  EXPECT_TRUE(holds_source_prefix(w, 300));
}

// Growth failures, in a child process whose address space is capped a
// little above what it already uses, so that a real allocation fails: the
// window's growth (an endless reader fills a vector until doubling it no
// longer fits) and the probe's (a full vector that cannot double). Either
// way the result is OutOfMemory and the vector keeps everything it had,
// including the bytes appended before the failure.
usize address_space_in_use() {
  ::std::ifstream status("/proc/self/status");
  ::std::string line;
  while (::std::getline(status, line))
    if (line.rfind("VmSize:", 0) == 0) return static_cast<usize>(::std::strtoull(line.c_str() + 7, nullptr, 10)) * 1024;
  return 0;
}

// Where the child reports; it writes nothing when every check holds.
int report_fd = -1;

[[noreturn]] void report(const char* failure) {
  if (failure != nullptr) (void)!::write(report_fd, failure, ::std::strlen(failure));
  ::_exit(0);
}

[[noreturn]] void read_to_end_until_memory_runs_out(usize prefix_len, usize headroom) {
  Vec<u8> v = Vec<u8>::zeroed(prefix_len);
  if (prefix_len != 0) v.as_mut_ptr()[0] = 'k';
  const usize cap_before = v.capacity();
  const usize in_use = address_space_in_use();
  if (in_use == 0) report("no VmSize in /proc/self/status");
  const rlimit limit{in_use + headroom, in_use + headroom};
  if (setrlimit(RLIMIT_AS, &limit) != 0) report("setrlimit failed");
  alloc::io::Repeat endless = alloc::io::repeat(u8{'z'});
  auto result = endless.read_to_end(v);
  if (result.is_ok()) report("read_to_end of an endless stream succeeded");
  if (result.error().kind() != ErrorKind::OutOfMemory) report("the error is not OutOfMemory");
  if (v.len() < prefix_len || v.capacity() < cap_before) report("the vector lost bytes");
  if (prefix_len != 0 && v.as_slice().data()[0] != 'k') report("the prefix changed");
  for (usize i = prefix_len; i < v.len(); ++i)
    if (v.as_slice().data()[i] != 'z') report("an appended byte is wrong");
  if (prefix_len == 0 && v.len() < (usize{1} << 20)) report("the window growth failed too early");
  // A full vector fails in the probe's growth, before anything is appended.
  if (prefix_len != 0 && v.len() != prefix_len) report("the probe appended although growing failed");
  report(nullptr);
}

// Runs the case in a forked child; what it reported, or how it died.
::std::string in_child(usize prefix_len, usize headroom) {
  int fds[2];
  if (::pipe(fds) != 0) return "pipe failed";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    report_fd = fds[1];
    read_to_end_until_memory_runs_out(prefix_len, headroom);
  }
  ::close(fds[1]);
  ::std::string reported;
  char chunk[256];
  for (ssize_t n; (n = ::read(fds[0], chunk, sizeof chunk)) > 0;) reported.append(chunk, static_cast<size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) reported += " (the child did not exit cleanly)";
  return reported;
}

TEST(ReadToEnd, GrowthFailureIsOutOfMemoryAndKeepsTheBytes) {
  // The window: from empty, doubling until 64 MiB more no longer fits.
  EXPECT_EQ(in_child(0, usize{64} << 20), "");
  // The probe: a full 64 MiB vector that cannot grow by another 64 MiB.
  EXPECT_EQ(in_child(usize{64} << 20, usize{16} << 20), "");
}

// Reports one byte more than the range it was given.
class OverReportingReader final : public alloc::io::Read {
public:
  IoResult<usize> read(SliceMut<u8> bytes) override { return Ok(bytes.len() + 1); }
};

TEST(ReadToEnd, AReaderThatOverReportsIsCaught) {
  OverReportingReader reader;
  {
    // Through the probe.
    Vec<u8> v;
    VESK_EXPECT_PANIC(reader.read_to_end(v), "number of read bytes exceeds limit");
  }
  {
    // Through a window.
    Vec<u8> v = Vec<u8>::with_capacity(100);
    VESK_EXPECT_PANIC(reader.read_to_end(v), "number of read bytes exceeds limit");
  }
  u8 buffer[8];
  VESK_EXPECT_PANIC(reader.read_exact(SliceMut<u8>(buffer, 8)), "number of read bytes exceeds limit");
}

// --- read_to_string and read_line: the append-to-string rule -----------

// Delivers `data` in pieces of `piece` bytes, then fails with `tail_error`
// if one is set, else ends.
class BytesReader final : public alloc::io::Read {
public:
  BytesReader(::std::string data, usize piece, Option<ErrorKind> tail_error = None)
      : data_(::std::move(data)), piece_(piece), tail_error_(tail_error) {}
  IoResult<usize> read(SliceMut<u8> bytes) override {
    usize count = data_.size() - at_;
    if (count == 0 && tail_error_.is_some()) return Err(Error(*tail_error_));
    if (count > piece_) count = piece_;
    if (count > bytes.len()) count = bytes.len();
    __builtin_memcpy(bytes.data(), data_.data() + at_, count);
    at_ += count;
    return Ok(count);
  }

private:
  ::std::string data_;
  usize piece_;
  Option<ErrorKind> tail_error_;
  usize at_ = 0;
};

TEST(ReadToString, AppendsOnlyValidUtf8) {
  const struct {
    const char* name;
    ::std::string data;
    Option<ErrorKind> tail_error;
    ::std::string expected_text;
    Option<ErrorKind> expected_error;
  } cases[] = {
      {"valid", "h\xC3\xA9llo", None, "ok:h\xC3\xA9llo", None},
      // Ends in the middle of a sequence.
      {"truncated sequence", "abc\xE2\x82", None, "ok:", ErrorKind::InvalidData},
      // A failed read keeps the valid bytes it appended.
      {"valid then error", "abc", ErrorKind::BrokenPipe, "ok:abc", ErrorKind::BrokenPipe},
      // Invalid bytes go, and the read's own error is the result.
      {"invalid then error", "ab\xFF", ErrorKind::BrokenPipe, "ok:", ErrorKind::BrokenPipe},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BytesReader reader(c.data, 2, c.tail_error);
    String s = String::from("ok:");
    auto result = reader.read_to_string(s);
    EXPECT_EQ(::std::string(s.as_str().char_data(), s.len()), c.expected_text);
    if (c.expected_error.is_some()) {
      ASSERT_TRUE(result.is_err());
      EXPECT_EQ(result.error().kind(), *c.expected_error);
      if (*c.expected_error == ErrorKind::InvalidData) {
        EXPECT_EQ(message_of(result.error()), "stream did not contain valid UTF-8");
      }
    } else {
      ASSERT_TRUE(result.is_ok());
      EXPECT_EQ(result.value(), c.data.size());
    }
  }
}

// A buffered reader over `data` that hands out at most `chunk` bytes per
// fill, and whose fills fail first with the scripted kinds.
class ChunkedBufReader final : public alloc::io::BufRead {
public:
  ChunkedBufReader(::std::string data, usize chunk, ::std::vector<ErrorKind> failures = {})
      : data_(::std::move(data)), chunk_(chunk), failures_(::std::move(failures)) {}
  IoResult<Slice<u8>> fill_buf() override {
    ++fills;
    if (!failures_.empty()) {
      const ErrorKind kind = failures_.front();
      failures_.erase(failures_.begin());
      return Err(Error(kind));
    }
    usize count = data_.size() - at_;
    if (count > chunk_) count = chunk_;
    return Ok(Slice<u8>(reinterpret_cast<const u8*>(data_.data()) + at_, count));
  }
  void consume(usize amount) override { at_ += amount; }
  usize fills = 0;

private:
  ::std::string data_;
  usize chunk_;
  ::std::vector<ErrorKind> failures_;
  usize at_ = 0;
};

TEST(ReadUntil, StopsAfterTheDelimiterAcrossFills) {
  // Chunks shorter and longer than 16 bytes exercise both searches.
  for (const usize chunk : {usize{1}, usize{3}, usize{15}, usize{16}, usize{40}, usize{1000}}) {
    SCOPED_TRACE(chunk);
    ChunkedBufReader reader("first line, rather long for one chunk\nsecond\n\nlast", chunk,
                            {ErrorKind::Interrupted, ErrorKind::Interrupted});
    ::std::vector<::std::string> lines;
    for (;;) {
      Vec<u8> line;
      auto result = reader.read_until(u8{'\n'}, line);
      ASSERT_TRUE(result.is_ok());
      EXPECT_EQ(result.value(), line.len());
      if (line.is_empty()) break;
      lines.push_back(text(line.as_slice()));
    }
    EXPECT_EQ(lines,
              (::std::vector<::std::string>{"first line, rather long for one chunk\n", "second\n", "\n", "last"}));
  }
}

TEST(ReadUntil, ErrorsOtherThanInterruptionAreReturned) {
  ChunkedBufReader reader("abc\n", 2, {ErrorKind::WouldBlock});
  Vec<u8> v;
  auto result = reader.read_until(u8{'\n'}, v);
  ASSERT_TRUE(result.is_err());
  EXPECT_EQ(result.error().kind(), ErrorKind::WouldBlock);
  EXPECT_TRUE(v.is_empty());
}

TEST(ReadLine, InvalidUtf8LeavesTheStringUnchanged) {
  ChunkedBufReader reader("ok\n\xC3(\nnext\n", 2);
  String s = String::from(">");
  ASSERT_TRUE(reader.read_line(s).is_ok());
  EXPECT_EQ(s, Str(">ok\n"));
  auto bad = reader.read_line(s);
  ASSERT_TRUE(bad.is_err());
  EXPECT_EQ(message_of(bad.error()), "stream did not contain valid UTF-8");
  EXPECT_EQ(s, Str(">ok\n"));
  // The invalid line was consumed; the next one reads normally.
  ASSERT_TRUE(reader.read_line(s).is_ok());
  EXPECT_EQ(s, Str(">ok\nnext\n"));
}

// --- read_exact and read_buf_exact ---------------------------------------

TEST(ReadExact, RetriesInterruptionsAndFailsAtTheEnd) {
  const Step interrupted{0, ErrorKind::Interrupted};
  {
    ScriptedReader reader(100, {{3}, interrupted, {5}, interrupted, {}});
    u8 buffer[40];
    ASSERT_TRUE(reader.read_exact(SliceMut<u8>(buffer, 40)).is_ok());
    for (usize i = 0; i < 40; ++i) ASSERT_EQ(buffer[i], i) << i;
    EXPECT_EQ(reader.position, 40u);
  }
  {
    ScriptedReader reader(10, {{4}});
    u8 buffer[40];
    auto result = reader.read_exact(SliceMut<u8>(buffer, 40));
    ASSERT_TRUE(result.is_err());
    EXPECT_EQ(result.error().kind(), ErrorKind::UnexpectedEof);
    EXPECT_EQ(message_of(result.error()), "failed to fill whole buffer");
  }
  {
    ScriptedReader reader(10, {{4}, {0, ErrorKind::WouldBlock}});
    u8 buffer[40];
    auto result = reader.read_exact(SliceMut<u8>(buffer, 40));
    ASSERT_TRUE(result.is_err());
    EXPECT_EQ(result.error().kind(), ErrorKind::WouldBlock);
  }
  {
    ScriptedReader reader(10, {{}});
    ASSERT_TRUE(reader.read_exact(SliceMut<u8>()).is_ok());
    EXPECT_TRUE(reader.offered.empty()) << "an empty request read";
  }
}

TEST(ReadBufExact, FillsTheCursorOrFails) {
  u8 storage[64];
  {
    ScriptedReader reader(100, {{7}, {0, ErrorKind::Interrupted}, {}}, ScriptedReader::Mode::Direct);
    BorrowedBuf buf = BorrowedBuf::uninit(storage, 64);
    ASSERT_TRUE(reader.read_buf_exact(buf.unfilled()).is_ok());
    EXPECT_EQ(buf.len(), 64u);
    for (usize i = 0; i < 64; ++i) ASSERT_EQ(storage[i], i) << i;
  }
  {
    ScriptedReader reader(20, {{}}, ScriptedReader::Mode::Direct);
    BorrowedBuf buf = BorrowedBuf::uninit(storage, 64);
    auto result = reader.read_buf_exact(buf.unfilled());
    ASSERT_TRUE(result.is_err());
    EXPECT_EQ(message_of(result.error()), "failed to fill whole buffer");
    EXPECT_EQ(buf.len(), 20u);
  }
}

TEST(BorrowedBuf, DefaultReadBufInitialisesOnceAndDebug) {
  u8 storage[8];
  __builtin_memset(storage, 0xAA, 8);
  BorrowedBuf buf = BorrowedBuf::uninit(storage, 8);
  EXPECT_EQ(format(format_args<"{:?}">(buf)), "BorrowedBuf { init: false, filled: 0, capacity: 8 }");
  ScriptedReader reader(3, {{}});
  ASSERT_TRUE(reader.read_buf(buf.unfilled()).is_ok());
  EXPECT_EQ(format(format_args<"{:?}">(buf)), "BorrowedBuf { init: true, filled: 3, capacity: 8 }");
  // The tail was zeroed before the read.
  EXPECT_EQ(storage[3], 0);
  EXPECT_EQ(text(buf.filled()), ::std::string("\0\1\2", 3));
}

// --- writers ---------------------------------------------------------------

// Takes at most `limit` bytes per write (0: all), failing first with the
// scripted kinds; a limit step of `zero` accepts nothing. The vectored
// form, when native, takes bytes across slices up to the same limit.
class ScriptedWriter final : public core::io::Write {
public:
  struct WStep {
    usize limit = 0;
    Option<ErrorKind> fail = None;
    bool zero = false;
  };
  ScriptedWriter(::std::vector<WStep> script, bool vectored = false)
      : script_(::std::move(script)), vectored_(vectored) {}

  IoResult<usize> write(Slice<u8> bytes) override {
    ++calls;
    const WStep step = next();
    if (step.fail.is_some()) return Err(Error(*step.fail));
    if (step.zero) return Ok(usize{0});
    usize count = bytes.len();
    if (step.limit != 0 && count > step.limit) count = step.limit;
    out.append(reinterpret_cast<const char*>(bytes.data()), count);
    return Ok(count);
  }
  IoResult<usize> write_vectored(Slice<IoSlice> slices) override {
    if (!vectored_) return Write::write_vectored(slices);
    ++calls;
    const WStep step = next();
    if (step.fail.is_some()) return Err(Error(*step.fail));
    if (step.zero) return Ok(usize{0});
    usize total = 0;
    for (const IoSlice& slice : slices) {
      usize count = slice.len();
      if (step.limit != 0 && count > step.limit - total) count = step.limit - total;
      out.append(reinterpret_cast<const char*>(slice.data()), count);
      total += count;
      if (step.limit != 0 && total == step.limit) break;
    }
    return Ok(total);
  }
  bool is_write_vectored() const override { return vectored_; }

  ::std::string out;
  int calls = 0;

private:
  WStep next() {
    const WStep step = script_[next_ < script_.size() ? next_ : script_.size() - 1];
    ++next_;
    return step;
  }
  ::std::vector<WStep> script_;
  bool vectored_;
  usize next_ = 0;
};
using WStep = ScriptedWriter::WStep;

TEST(WriteAll, ShortWritesAndInterruptionsLoseNothing) {
  const ::std::string data = "the quick brown fox jumps over the lazy dog";
  ScriptedWriter w({{5}, {0, ErrorKind::Interrupted}, {1}, {0, ErrorKind::Interrupted}, {7}});
  ASSERT_TRUE(w.write_all(bytes_of(data)).is_ok());
  EXPECT_EQ(w.out, data);
}

TEST(WriteAll, ErrorsAndTheZeroWrite) {
  {
    ScriptedWriter w({{3}, {0, None, true}});
    auto result = w.write_all(bytes_of("abcdef"));
    ASSERT_TRUE(result.is_err());
    EXPECT_EQ(result.error().kind(), ErrorKind::WriteZero);
    EXPECT_EQ(message_of(result.error()), "failed to write whole buffer");
    EXPECT_EQ(w.out, "abc");
  }
  {
    ScriptedWriter w({{2}, {0, ErrorKind::WouldBlock}});
    auto result = w.write_all(bytes_of("abcdef"));
    ASSERT_TRUE(result.is_err());
    EXPECT_EQ(result.error().kind(), ErrorKind::WouldBlock);
    EXPECT_EQ(w.out, "ab");
  }
  {
    ScriptedWriter w({{0, ErrorKind::Other}});
    ASSERT_TRUE(w.write_all(Slice<u8>()).is_ok());
    EXPECT_EQ(w.calls, 0) << "an empty input wrote";
  }
}

TEST(WriteAllVectored, CrossesSlicesWithShortWrites) {
  for (const bool native : {false, true}) {
    SCOPED_TRACE(native);
    const ::std::string a = "", b = "alpha", c = "", d = "beta-gamma", e = "d";
    IoSlice slices[] = {bytes_of(a), bytes_of(b), bytes_of(c), bytes_of(d), bytes_of(e)};
    ScriptedWriter w({{3}, {0, ErrorKind::Interrupted}, {4}, {2}, {0}}, native);
    ASSERT_TRUE(w.write_all_vectored(SliceMut<IoSlice>(slices)).is_ok());
    EXPECT_EQ(w.out, "alphabeta-gammad");
  }
}

TEST(WriteAllVectored, EmptyListsWriteNothingAndZeroFails) {
  const ::std::string empty;
  {
    IoSlice slices[] = {bytes_of(empty), bytes_of(empty)};
    ScriptedWriter w({{0, ErrorKind::Other}}, true);
    ASSERT_TRUE(w.write_all_vectored(SliceMut<IoSlice>(slices)).is_ok());
    EXPECT_EQ(w.calls, 0);
  }
  {
    const ::std::string x = "x";
    IoSlice slices[] = {bytes_of(x)};
    ScriptedWriter w({{0, None, true}}, true);
    auto result = w.write_all_vectored(SliceMut<IoSlice>(slices));
    ASSERT_TRUE(result.is_err());
    EXPECT_EQ(message_of(result.error()), "failed to write whole buffer");
  }
}

TEST(IoSlices, AdvanceSlices) {
  const ::std::string a = "abc", b = "", c = "defg";
  const struct {
    usize n;
    usize left;          // slices left
    ::std::string first; // what the first one left views
  } cases[] = {{0, 3, "abc"}, {2, 3, "c"}, {3, 1, "defg"}, {4, 1, "efg"}, {7, 0, ""}};
  for (const auto& cs : cases) {
    SCOPED_TRACE(cs.n);
    IoSlice slices[] = {bytes_of(a), bytes_of(b), bytes_of(c)};
    SliceMut<IoSlice> list(slices);
    IoSlice::advance_slices(list, cs.n);
    ASSERT_EQ(list.len(), cs.left);
    if (cs.left != 0) {
      EXPECT_EQ(text(list.data()[0].as_slice()), cs.first);
    }
  }
  IoSlice slices[] = {bytes_of(a), bytes_of(c)};
  SliceMut<IoSlice> list(slices);
  VESK_EXPECT_PANIC(IoSlice::advance_slices(list, 8), "advancing io slices beyond their length");
  IoSlice one = bytes_of(a);
  VESK_EXPECT_PANIC(one.advance(4), "advancing IoSlice beyond its length");
  u8 storage[3] = {1, 2, 3};
  IoSliceMut m(SliceMut<u8>(storage, 3));
  m.advance(1);
  EXPECT_EQ(format(format_args<"{:?}">(m)), "[2, 3]");
  EXPECT_EQ(format(format_args<"{:?}">(IoSlice(Slice<u8>(storage, 3)))), "[1, 2, 3]");
}

// --- formatted writing ---------------------------------------------------

struct FailsToFormat {};

} // namespace

template <> struct vesk::core::fmt::Display<FailsToFormat> {
  static Result fmt(const FailsToFormat&, Formatter&) { return Err(Error{}); }
};

namespace {

TEST(WriteFmt, IntoATooSmallFixedBufferFillsItAndFails) {
  u8 storage[8];
  core::io::Cursor<SliceMut<u8>> cursor(SliceMut<u8>(storage, 8));
  auto result = cursor.write_fmt(format_args<"{}-{}">(12345, 67890));
  ASSERT_TRUE(result.is_err());
  EXPECT_EQ(result.error().kind(), ErrorKind::WriteZero);
  EXPECT_EQ(message_of(result.error()), "failed to write whole buffer");
  EXPECT_EQ(text(Slice<u8>(storage, 8)), "12345-67");
  EXPECT_EQ(cursor.position(), 8u);
}

TEST(WriteFmt, KeepsTheStreamErrorAndRetriesInterruptions) {
  ScriptedWriter w({{0, ErrorKind::Interrupted}, {2}, {0}, {0, ErrorKind::BrokenPipe}});
  auto result = w.write_fmt(format_args<"{} and {}">(Str("first"), Str("second")));
  ASSERT_TRUE(result.is_err());
  EXPECT_EQ(result.error().kind(), ErrorKind::BrokenPipe);
  EXPECT_EQ(w.out, "first");
  ScriptedWriter ok({WStep{1}});
  ASSERT_TRUE(ok.write_fmt(format_args<"{:>4}|{}">(7, Char::from_u32_unchecked(0xE9))).is_ok());
  EXPECT_EQ(ok.out, "   7|\xC3\xA9");
}

TEST(WriteFmt, AFormatterErrorWithoutAStreamErrorPanics) {
  ScriptedWriter w({WStep{}});
  VESK_EXPECT_PANIC(w.write_fmt(format_args<"a{}">(FailsToFormat{})),
                    "a formatting trait implementation returned an error when the underlying stream did not");
}

// --- in-memory streams ---------------------------------------------------

TEST(Cursor, WritesAtThePositionAndSeeks) {
  u8 storage[6] = {};
  core::io::Cursor<SliceMut<u8>> cursor(SliceMut<u8>(storage, 6));
  ASSERT_TRUE(cursor.write_all(bytes_of("abcd")).is_ok());
  ASSERT_EQ(cursor.seek(SeekOrigin::Current(-3)).value(), 1u);
  EXPECT_EQ(cursor.write(bytes_of("XYZ0123")).value(), 5u);
  EXPECT_EQ(text(Slice<u8>(storage, 6)), "aXYZ01");
  // Past the end: nothing is written and the position stays.
  cursor.set_position(10);
  EXPECT_EQ(cursor.write(bytes_of("q")).value(), 0u);
  EXPECT_EQ(cursor.position(), 10u);

  const struct {
    SeekOrigin origin;
    Option<u64> expected;
  } seeks[] = {{SeekOrigin::Start(3), u64{3}},   {SeekOrigin::End(-2), u64{4}},
               {SeekOrigin::End(-7), None},      {SeekOrigin::Current(-4), None},
               {SeekOrigin::Current(2), u64{4}}, {SeekOrigin::End(::std::numeric_limits<i64>::min()), None}};
  cursor.set_position(2);
  for (const auto& s : seeks) {
    const u64 before = cursor.position();
    auto result = cursor.seek(s.origin);
    if (s.expected.is_some()) {
      ASSERT_TRUE(result.is_ok());
      EXPECT_EQ(result.value(), *s.expected);
      cursor.set_position(2);
    } else {
      ASSERT_TRUE(result.is_err());
      EXPECT_EQ(result.error().kind(), ErrorKind::InvalidInput);
      EXPECT_EQ(cursor.position(), before);
    }
  }
  cursor.set_position(1);
  EXPECT_EQ(cursor.stream_len().value(), 6u);
  EXPECT_EQ(cursor.position(), 1u);
}

TEST(Cursor, ReadsFromThePosition) {
  const ::std::string data = "hello, world";
  core::io::Cursor<Slice<u8>> cursor(bytes_of(data));
  u8 out[8];
  EXPECT_EQ(cursor.read(SliceMut<u8>(out, 5)).value(), 5u);
  EXPECT_EQ(text(Slice<u8>(out, 5)), "hello");
  EXPECT_EQ(cursor.position(), 5u);
  // A read past what is left copies what is left.
  cursor.set_position(9);
  EXPECT_EQ(cursor.read(SliceMut<u8>(out, 8)).value(), 3u);
  EXPECT_EQ(text(Slice<u8>(out, 3)), "rld");
  EXPECT_EQ(cursor.position(), 12u);
  // At or past the end: 0, the position stays, fill_buf is empty, consume
  // does not move it.
  cursor.set_position(40);
  EXPECT_EQ(cursor.read(SliceMut<u8>(out, 8)).value(), 0u);
  EXPECT_TRUE(cursor.fill_buf().value().is_empty());
  cursor.consume(3);
  EXPECT_EQ(cursor.position(), 40u);
  EXPECT_TRUE(cursor.is_empty());

  // Vectored: slices in order, stopping at the end.
  cursor.set_position(7);
  u8 a[2], b[10];
  IoSliceMut slices[] = {IoSliceMut(SliceMut<u8>(a, 2)), IoSliceMut(SliceMut<u8>(b, 10))};
  EXPECT_EQ(cursor.read_vectored(Slice<IoSliceMut>(slices)).value(), 5u);
  EXPECT_EQ(text(Slice<u8>(a, 2)) + text(Slice<u8>(b, 3)), "world");
  EXPECT_EQ(cursor.position(), 12u);

  // Into a cursor whose bytes are undefined: straight in, no zeroing.
  cursor.set_position(0);
  u8 storage[4];
  BorrowedBuf buf = BorrowedBuf::uninit(storage, 4);
  ASSERT_TRUE(cursor.read_buf(buf.unfilled()).is_ok());
  EXPECT_EQ(text(buf.filled()), "hell");
  EXPECT_EQ(cursor.position(), 4u);

  // fill_buf / consume and the inherited line reads; consume never moves
  // past what fill_buf gave.
  EXPECT_EQ(text(cursor.fill_buf().value()), "o, world");
  cursor.consume(3);
  EXPECT_EQ(cursor.position(), 7u);
  cursor.consume(100);
  EXPECT_EQ(cursor.position(), 12u);
  const ::std::string lines = "one\ntwo";
  core::io::Cursor<Slice<u8>> reader(bytes_of(lines));
  String line;
  EXPECT_EQ(reader.read_line(line).value(), 4u);
  EXPECT_EQ(reader.read_line(line).value(), 3u);
  EXPECT_EQ(reader.read_line(line).value(), 0u);
  EXPECT_EQ(line, Str("one\ntwo"));
}

TEST(Cursor, WholeReadsAndTheOwnedVector) {
  const ::std::string data = "0123456789";
  core::io::Cursor<Slice<u8>> cursor(bytes_of(data));
  cursor.set_position(6);
  u8 out[8];
  ASSERT_TRUE(cursor.read_exact(SliceMut<u8>(out, 3)).is_ok());
  EXPECT_EQ(text(Slice<u8>(out, 3)), "678");
  // Too few left: fails, and the position goes to the end.
  auto short_read = cursor.read_exact(SliceMut<u8>(out, 2));
  ASSERT_TRUE(short_read.is_err());
  EXPECT_EQ(short_read.error().kind(), ErrorKind::UnexpectedEof);
  EXPECT_EQ(message_of(short_read.error()), "failed to fill whole buffer");
  EXPECT_EQ(cursor.position(), 10u);

  cursor.set_position(4);
  Vec<u8> v = Vec<u8>::from_slice(bytes_of("ab"));
  EXPECT_EQ(cursor.read_to_end(v).value(), 6u);
  EXPECT_EQ(text(v.as_slice()), "ab456789");
  EXPECT_EQ(cursor.position(), 10u);
  EXPECT_EQ(cursor.read_to_end(v).value(), 0u);
  cursor.set_position(99);
  EXPECT_EQ(cursor.read_to_end(v).value(), 0u);
  EXPECT_EQ(cursor.position(), 99u);

  // read_to_string: all or nothing on the UTF-8 check.
  const ::std::string mixed = "ok \xC3\xA9 \xC3";
  core::io::Cursor<Slice<u8>> text_cursor(bytes_of(mixed));
  String s = String::from(">");
  auto invalid = text_cursor.read_to_string(s);
  ASSERT_TRUE(invalid.is_err());
  EXPECT_EQ(invalid.error().kind(), ErrorKind::InvalidData);
  EXPECT_EQ(s, Str(">"));
  EXPECT_EQ(text_cursor.position(), 0u);
  u8 one[1];
  ASSERT_TRUE(text_cursor.read_exact(SliceMut<u8>(one, 1)).is_ok());
  text_cursor = core::io::Cursor<Slice<u8>>(Slice<u8>(bytes_of(mixed).data(), mixed.size() - 1));
  EXPECT_EQ(text_cursor.read_to_string(s).value(), mixed.size() - 1);
  EXPECT_EQ(s, Str(">ok \xC3\xA9 "));

  // A cursor owning its vector reads it, seeks over its length and gives
  // it back.
  core::io::Cursor<Vec<u8>> owned(Vec<u8>::from_slice(bytes_of("vector")));
  EXPECT_EQ(owned.seek(SeekOrigin::End(-2)).value(), 4u);
  EXPECT_EQ(owned.read(SliceMut<u8>(out, 8)).value(), 2u);
  EXPECT_EQ(text(Slice<u8>(out, 2)), "or");
  EXPECT_EQ(owned.stream_len().value(), 6u);
  Vec<u8> back = ::std::move(owned).into_inner();
  EXPECT_EQ(text(back.as_slice()), "vector");
}

// Records every seek; the length is 10.
class RecordingSeek final : public core::io::Seek {
public:
  IoResult<u64> seek(SeekOrigin origin) override {
    seeks.push_back(origin);
    position = core::io::detail::seek_target(origin, position, 10).value();
    return Ok(position);
  }
  u64 position = 0;
  ::std::vector<SeekOrigin> seeks;
};

TEST(Seek, StreamLenSeeksBackOnlyWhenNeeded) {
  RecordingSeek s;
  s.position = 4;
  EXPECT_EQ(s.stream_len().value(), 10u);
  EXPECT_EQ(s.position, 4u);
  EXPECT_EQ(s.seeks, (::std::vector<SeekOrigin>{SeekOrigin::Current(0), SeekOrigin::End(0), SeekOrigin::Start(4)}));
  s.position = 10;
  s.seeks.clear();
  EXPECT_EQ(s.stream_len().value(), 10u);
  EXPECT_EQ(s.seeks, (::std::vector<SeekOrigin>{SeekOrigin::Current(0), SeekOrigin::End(0)}));
}

TEST(VecWriter, AppendsAndReservesOncePerVectoredWrite) {
  Vec<u8> v;
  alloc::io::VecWriter w(v);
  const ::std::string a(40, 'a'), b(30, 'b'), c(30, 'c');
  IoSlice slices[] = {bytes_of(a), bytes_of(b), bytes_of(c)};
  EXPECT_EQ(w.write_vectored(Slice<IoSlice>(slices)).value(), 100u);
  // One reservation of the total; growing per slice would have doubled.
  EXPECT_EQ(v.capacity(), 100u);
  EXPECT_EQ(text(v.as_slice()), a + b + c);
  ASSERT_TRUE(w.write_fmt(format_args<"{}">(42)).is_ok());
  EXPECT_EQ(text(v.as_slice()).substr(100), "42");
}

TEST(SliceStreams, ReaderAndWriter) {
  const ::std::string data = "line one\nline two";
  alloc::io::SliceReader reader(bytes_of(data));
  u8 buffer[4];
  ASSERT_TRUE(reader.read_exact(SliceMut<u8>(buffer, 4)).is_ok());
  String s;
  ASSERT_TRUE(reader.read_line(s).is_ok());
  EXPECT_EQ(s, Str(" one\n"));
  Vec<u8> rest;
  EXPECT_EQ(reader.read_to_end(rest).value(), 8u);
  EXPECT_EQ(text(rest.as_slice()), "line two");
  EXPECT_EQ(reader.read_exact(SliceMut<u8>(buffer, 1)).error().kind(), ErrorKind::UnexpectedEof);

  u8 storage[5];
  core::io::SliceWriter writer(SliceMut<u8>(storage, 5));
  auto result = writer.write_all(bytes_of("abcdefg"));
  ASSERT_TRUE(result.is_err());
  EXPECT_EQ(result.error().kind(), ErrorKind::WriteZero);
  EXPECT_EQ(text(Slice<u8>(storage, 5)), "abcde");
  EXPECT_TRUE(writer.remaining().is_empty());
}

TEST(Repeat, FillsEveryRangeAndDebug) {
  alloc::io::Repeat r = alloc::io::repeat(u8{'z'});
  u8 buffer[100];
  ASSERT_TRUE(r.read_exact(SliceMut<u8>(buffer, 100)).is_ok());
  EXPECT_EQ(text(Slice<u8>(buffer, 100)), ::std::string(100, 'z'));
  u8 storage[16];
  BorrowedBuf buf = BorrowedBuf::uninit(storage, 16);
  ASSERT_TRUE(r.read_buf(buf.unfilled()).is_ok());
  EXPECT_EQ(buf.len(), 16u);
  EXPECT_TRUE(buf.is_init());
  EXPECT_EQ(format(format_args<"{:?}">(r)), "Repeat { .. }");
}

} // namespace
