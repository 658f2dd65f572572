// The buffered adapters: when BufWriter buffers and when it writes through,
// that no accepted byte is written twice or lost when the inner writer
// fails or panics, LineWriter's line rules, and BufReader's refills,
// bypass and draining reads.
//
// A scripted writer stands in for the stream: each call takes the next
// step of its script (accept up to a count, fail with a kind, accept 0,
// panic), and every call is recorded with the bytes it was offered and the
// bytes it took, in a log that outlives the writer (the adapters own it).

#include "alloc/src/io/buffered/buf_reader.h"
#include "alloc/src/io/buffered/buf_writer.h"
#include "alloc/src/io/buffered/line_writer.h"
#include "alloc/src/io/slice_reader.h"
#include "core/src/fmt/format_args.h"
#include "core/src/io/io_slice.h"
#include "std/src/panic/catch_unwind.h"
#include "std/src/panicking/panicking.h"
#include "support/panic.h"
#include "support/sink.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace {

using namespace vesk;
using alloc::io::BufReader;
using alloc::io::BufWriter;
using alloc::io::LineWriter;
using core::io::Error;
using core::io::ErrorKind;
using core::io::IoSlice;
using vesk::testing::format;
template <class T> using IoResult = core::io::Result<T>;

::std::string text(Slice<u8> bytes) { return ::std::string(reinterpret_cast<const char*>(bytes.data()), bytes.len()); }
Slice<u8> bytes_of(const ::std::string& s) { return Slice<u8>(reinterpret_cast<const u8*>(s.data()), s.size()); }
::std::string message_of(const Error& e) { return format(format_args<"{}">(e)); }

struct Step {
  enum Kind { Accept, Fail, Zero, Panic } kind = Accept;
  usize limit = 0; // Accept: at most this many (0 = all)
  ErrorKind error = ErrorKind::Other;
};
Step accept(usize limit = 0) { return {Step::Accept, limit, ErrorKind::Other}; }
Step fail(ErrorKind kind) { return {Step::Fail, 0, kind}; }
Step zero() { return {Step::Zero, 0, ErrorKind::Other}; }
Step panics() { return {Step::Panic, 0, ErrorKind::Other}; }

struct Log {
  ::std::deque<Step> script;          // when empty, everything is accepted
  ::std::vector<::std::string> calls; // "w:<offered>" or "v:<offered, joined>"
  ::std::string accepted;             // every byte taken, in order
  int flushes = 0;
};

class ScriptedWriter final : public core::io::Write {
public:
  ScriptedWriter(Log& log, bool vectored = false) : log_(&log), vectored_(vectored) {}

  IoResult<usize> write(Slice<u8> bytes) override {
    log_->calls.push_back("w:" + text(bytes));
    return take(text(bytes));
  }
  IoResult<usize> write_vectored(Slice<IoSlice> slices) override {
    if (!vectored_) return Write::write_vectored(slices);
    ::std::string joined;
    for (const IoSlice& s : slices) joined += text(s.as_slice());
    log_->calls.push_back("v:" + joined);
    return take(joined);
  }
  bool is_write_vectored() const override { return vectored_; }
  IoResult<void> flush() override {
    ++log_->flushes;
    return Ok();
  }

private:
  IoResult<usize> take(const ::std::string& offered) {
    Step step = accept();
    if (!log_->script.empty()) {
      step = log_->script.front();
      log_->script.pop_front();
    }
    switch (step.kind) {
    case Step::Fail: return Err(Error(step.error));
    case Step::Zero: return Ok(usize{0});
    case Step::Panic: vesk::std::panicking::begin_panic("inner writer panicked");
    case Step::Accept: break;
    }
    const usize count = step.limit != 0 && step.limit < offered.size() ? step.limit : offered.size();
    log_->accepted += offered.substr(0, count);
    return Ok(count);
  }

  Log* log_;
  bool vectored_;
};

using Calls = ::std::vector<::std::string>;

// --- BufWriter: buffer or write through ------------------------------------

TEST(BufWriter, BuffersBelowTheCapacityAndWritesThroughAtIt) {
  struct Case {
    const char* name;
    usize already; // bytes buffered before the write
    usize input;
    Calls calls;          // what the inner writer sees (by length)
    usize buffered_after; // what stays buffered
  };
  const Case cases[] = {
      {"into an empty buffer, exactly the capacity: through", 0, 1024, {"1024"}, 0},
      {"into an empty buffer, one below: buffered", 0, 1023, {}, 1023},
      {"exactly the spare room of a non-empty buffer: buffered", 10, 1014, {}, 1024},
      {"one past the spare room: the buffer goes out first", 10, 1015, {"10"}, 1015},
      {"the capacity behind buffered bytes: both go out", 10, 1024, {"10", "1024"}, 0},
  };
  for (const bool whole : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::std::string(c.name) + (whole ? " (write_all)" : " (write)"));
      Log log;
      {
        BufWriter<ScriptedWriter> writer(1024, ScriptedWriter(log));
        ASSERT_TRUE(writer.write_all(bytes_of(::std::string(c.already, 'a'))).is_ok());
        const ::std::string input(c.input, 'b');
        if (whole) {
          ASSERT_TRUE(writer.write_all(bytes_of(input)).is_ok());
        } else {
          auto written = writer.write(bytes_of(input));
          ASSERT_TRUE(written.is_ok());
          EXPECT_EQ(written.value(), c.input);
        }
        Calls lengths;
        for (const ::std::string& call : log.calls) lengths.push_back(::std::to_string(call.size() - 2));
        EXPECT_EQ(lengths, c.calls);
        EXPECT_EQ(writer.buffer().len(), c.buffered_after);
        EXPECT_EQ(writer.capacity(), 1024u) << "the buffer grew";
      }
      // Destroying the writer wrote out the rest, in order, once.
      EXPECT_EQ(log.accepted, ::std::string(c.already, 'a') + ::std::string(c.input, 'b'));
    }
  }
}

// --- BufWriter: failures lose nothing and repeat nothing -------------------

TEST(BufWriter, FlushBufKeepsExactlyTheBytesNotAccepted) {
  Log log;
  BufWriter<ScriptedWriter> writer(64, ScriptedWriter(log));
  ASSERT_TRUE(writer.write_all(bytes_of("0123456789")).is_ok());
  // Three bytes, an interruption (retried), two bytes, then a failure.
  log.script = {accept(3), fail(ErrorKind::Interrupted), accept(2), fail(ErrorKind::BrokenPipe)};
  auto flushed = writer.flush();
  ASSERT_TRUE(flushed.is_err());
  EXPECT_EQ(flushed.error().kind(), ErrorKind::BrokenPipe);
  EXPECT_EQ(text(writer.buffer()), "56789");
  EXPECT_EQ(log.flushes, 0) << "the inner writer was flushed after a failed write-out";
  // A second attempt writes only the rest.
  ASSERT_TRUE(writer.flush().is_ok());
  EXPECT_EQ(log.accepted, "0123456789");
  EXPECT_EQ(log.calls, (Calls{"w:0123456789", "w:3456789", "w:3456789", "w:56789", "w:56789"}));
  EXPECT_EQ(log.flushes, 1);
}

TEST(BufWriter, InnerWriterTakingNothingFailsTheFlushAndKeepsEveryByte) {
  Log log;
  BufWriter<ScriptedWriter> writer(64, ScriptedWriter(log));
  ASSERT_TRUE(writer.write(bytes_of("abc")).is_ok());
  log.script = {zero()};
  auto flushed = writer.flush();
  ASSERT_TRUE(flushed.is_err());
  EXPECT_EQ(flushed.error().kind(), ErrorKind::WriteZero);
  EXPECT_EQ(message_of(flushed.error()), "failed to write the buffered data");
  EXPECT_EQ(text(writer.buffer()), "abc");
  EXPECT_EQ(log.accepted, "");
}

TEST(BufWriter, PanickingInnerWriterKeepsWhatItHadNotTakenAndIsNotWrittenAgainOnDrop) {
  Log log;
  auto* writer = new BufWriter<ScriptedWriter>(64, ScriptedWriter(log));
  ASSERT_TRUE(writer->write_all(bytes_of("abcdef")).is_ok());
  log.script = {accept(2), panics()};
  const auto caught = vesk::testing::catch_panic([&] { (void)writer->flush_buf(); });
  EXPECT_TRUE(caught.panicked);
  EXPECT_EQ(log.accepted, "ab");
  // The two bytes taken left the buffer even though the loop unwound.
  EXPECT_EQ(text(writer->buffer()), "cdef");

  auto parts = ::std::move(*writer).into_parts();
  delete writer;
  ASSERT_TRUE(parts.buffer.is_err()) << "the panicked mark was lost";
  const alloc::io::WriterPanicked& lost = parts.buffer.error();
  EXPECT_EQ(text(lost.buffer()), "cdef");
  EXPECT_EQ(format(format_args<"{}">(lost)),
            "BufWriter inner writer panicked, what data remains unwritten is not known");
  EXPECT_EQ(format(format_args<"{:?}">(lost)), "WriterPanicked { buffer: 4/64 }");
  EXPECT_EQ(log.accepted, "ab") << "bytes were written after the panic";
}

TEST(BufWriter, DropAfterAPanicWritesNothingAndDropOtherwiseIgnoresErrors) {
  Log log;
  {
    BufWriter<ScriptedWriter> writer(64, ScriptedWriter(log));
    ASSERT_TRUE(writer.write_all(bytes_of("xyz")).is_ok());
    log.script = {panics()};
    EXPECT_TRUE(vesk::testing::catch_panic([&] { (void)writer.flush_buf(); }).panicked);
  }
  EXPECT_EQ(log.calls, (Calls{"w:xyz"})) << "a panicked writer wrote again when dropped";

  Log failing;
  {
    BufWriter<ScriptedWriter> writer(64, ScriptedWriter(failing));
    ASSERT_TRUE(writer.write_all(bytes_of("xyz")).is_ok());
    failing.script = {fail(ErrorKind::Other)};
  }
  EXPECT_EQ(failing.calls, (Calls{"w:xyz"}));
}

TEST(BufWriter, IntoInnerWritesOutOrHandsTheWriterBackWhole) {
  Log log;
  BufWriter<ScriptedWriter> writer(64, ScriptedWriter(log));
  ASSERT_TRUE(writer.write_all(bytes_of("hello")).is_ok());
  log.script = {accept(1), fail(ErrorKind::StorageFull)};
  auto first = ::std::move(writer).into_inner();
  ASSERT_TRUE(first.is_err());
  auto error = first.release_error();
  EXPECT_EQ(error.error().kind(), ErrorKind::StorageFull);
  BufWriter<ScriptedWriter> back = ::std::move(error).into_inner();
  EXPECT_EQ(text(back.buffer()), "ello");
  auto second = ::std::move(back).into_inner();
  ASSERT_TRUE(second.is_ok());
  EXPECT_EQ(log.accepted, "hello");
}

TEST(BufWriter, VectoredWritesBufferTogetherOrGoThroughInOneCall) {
  const ::std::string a(20, 'a'), b(20, 'b'), c(30, 'c');
  const IoSlice small[] = {IoSlice(bytes_of(a)), IoSlice(bytes_of(b))};
  const IoSlice large[] = {IoSlice(bytes_of(a)), IoSlice(bytes_of(b)), IoSlice(bytes_of(c))};
  {
    Log log;
    BufWriter<ScriptedWriter> writer(64, ScriptedWriter(log, true));
    auto written = writer.write_vectored(Slice<IoSlice>(small, 2));
    ASSERT_TRUE(written.is_ok());
    EXPECT_EQ(written.value(), 40u);
    EXPECT_TRUE(log.calls.empty());
    // 40 buffered + 20 + 20 passes the spare room: the buffer goes out,
    // then 70 reaches the capacity and the list goes through whole.
    written = writer.write_vectored(Slice<IoSlice>(large, 3));
    ASSERT_TRUE(written.is_ok());
    EXPECT_EQ(written.value(), 70u);
    EXPECT_EQ(log.calls, (Calls{"w:" + a + b, "v:" + a + b + c}));
  }
  {
    // Without a native vectored path the count covers only what was
    // buffered: the third slice does not fit and is not counted.
    Log log;
    BufWriter<ScriptedWriter> writer(64, ScriptedWriter(log, false));
    auto written = writer.write_vectored(Slice<IoSlice>(large, 3));
    ASSERT_TRUE(written.is_ok());
    EXPECT_EQ(written.value(), 40u);
    EXPECT_EQ(text(writer.buffer()), a + b);
    EXPECT_TRUE(log.calls.empty());
  }
}

// --- LineWriter --------------------------------------------------------------

TEST(LineWriter, CompleteLinesGoOutPromptlyAndTheRestIsBuffered) {
  struct Op {
    ::std::string data;
    bool whole; // write_all rather than write
  };
  struct Case {
    const char* name;
    ::std::vector<Op> ops;
    Calls calls;
    ::std::string buffered;
  };
  const Case cases[] = {
      {"three bytes, then two ending a line: the buffer, then the new line",
       {{"abc", false}, {"d\n", false}},
       {"w:abc", "w:d\n"},
       ""},
      {"a tail, then a line: the tail goes out first",
       {{"one\ntw", false}, {"o\n", false}, {"x", false}},
       {"w:one\n", "w:tw", "w:o\n"},
       "x"},
      {"lines and a tail: the lines through, the tail buffered", {{"a\nb\nc", false}}, {"w:a\nb\n"}, "c"},
      {"write_all without buffered bytes writes the lines directly", {{"l1\nl2\nrest", true}}, {"w:l1\nl2\n"}, "rest"},
      {"write_all behind buffered bytes joins them in one write", {{"ab", true}, {"c\nd", true}}, {"w:abc\n"}, "d"},
      {"no newline at all is only buffered", {{"abc", true}, {"def", false}}, {}, "abcdef"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Log log;
    LineWriter<ScriptedWriter> writer(64, ScriptedWriter(log));
    for (const Op& op : c.ops) {
      if (op.whole) {
        ASSERT_TRUE(writer.write_all(bytes_of(op.data)).is_ok());
      } else {
        auto written = writer.write(bytes_of(op.data));
        ASSERT_TRUE(written.is_ok());
        EXPECT_EQ(written.value(), op.data.size());
      }
    }
    EXPECT_EQ(log.calls, c.calls);
    EXPECT_EQ(text(writer.buffer()), c.buffered);
  }
}

TEST(LineWriter, ShortWriteOfTheLinesBuffersOnlyWhatCanBeTakenWhole) {
  struct Case {
    const char* name;
    ::std::string data;
    usize inner_takes;
    usize reported;
    ::std::string buffered;
  };
  const ::std::string long_lines =
      ::std::string(10, 'a') + "\n" + ::std::string(5, 'b') + "\n" + ::std::string(20, 'c') + "\n";
  const Case cases[] = {
      // The rest of the lines fits in the buffer: this call takes it all.
      {"rest of the lines fits", "abcdef\nxyz", 4, 7, "ef\n"},
      // The rest of the lines (33 bytes) exceeds the 16-byte buffer: up to
      // the last newline within 16 bytes of it.
      {"rest too long, newline within reach", long_lines, 4, 4 + 13, ::std::string(6, 'a') + "\n" + "bbbbb\n"},
      // No newline within reach: a whole buffer's worth.
      {"rest too long, no newline within reach", ::std::string(40, 'z') + "\n", 4, 4 + 16, ::std::string(16, 'z')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Log log;
    LineWriter<ScriptedWriter> writer(16, ScriptedWriter(log));
    log.script = {accept(c.inner_takes)};
    auto written = writer.write(bytes_of(c.data));
    ASSERT_TRUE(written.is_ok());
    EXPECT_EQ(written.value(), c.reported);
    EXPECT_EQ(text(writer.buffer()), c.buffered);
    // What was reported is exactly what was taken or buffered.
    EXPECT_EQ(log.accepted + text(writer.buffer()), c.data.substr(0, c.reported));
    // A buffer that ends a line goes out before a write without a newline
    // is buffered behind it.
    const ::std::string before = text(writer.buffer());
    ASSERT_TRUE(writer.write(bytes_of("x")).is_ok());
    EXPECT_EQ(log.calls.back(), "w:" + before);
    EXPECT_EQ(text(writer.buffer()), "x");
  }
}

TEST(LineWriter, ErrorIsReportedOnlyWhenNothingOfTheCallWasTaken) {
  Log log;
  LineWriter<ScriptedWriter> writer(64, ScriptedWriter(log));
  ASSERT_TRUE(writer.write(bytes_of("ab")).is_ok());
  log.script = {accept(), fail(ErrorKind::BrokenPipe)};
  auto written = writer.write(bytes_of("c\n"));
  ASSERT_TRUE(written.is_err());
  EXPECT_EQ(written.error().kind(), ErrorKind::BrokenPipe);
  EXPECT_EQ(log.accepted, "ab");
  EXPECT_EQ(text(writer.buffer()), "");
  // An inner writer that takes nothing of the lines reports 0, not an error.
  log.script = {zero()};
  written = writer.write(bytes_of("d\n"));
  ASSERT_TRUE(written.is_ok());
  EXPECT_EQ(written.value(), 0u);
}

TEST(LineWriter, VectoredWriteSendsThroughTheLastSliceWithANewline) {
  Log log;
  LineWriter<ScriptedWriter> writer(64, ScriptedWriter(log, true));
  const ::std::string parts[] = {"ab", "c\nd", "", "ef", "gh"};
  IoSlice slices[5];
  for (int i = 0; i < 5; ++i) slices[i] = IoSlice(bytes_of(parts[i]));
  auto written = writer.write_vectored(Slice<IoSlice>(slices, 5));
  ASSERT_TRUE(written.is_ok());
  EXPECT_EQ(written.value(), 9u);
  EXPECT_EQ(log.calls, (Calls{"v:abc\nd"}));
  EXPECT_EQ(text(writer.buffer()), "efgh");

  // A short vectored write stops the count where the inner writer stopped.
  log.script = {accept(), accept(1)};
  written = writer.write_vectored(Slice<IoSlice>(slices, 2));
  ASSERT_TRUE(written.is_ok());
  EXPECT_EQ(written.value(), 1u);
  EXPECT_EQ(log.accepted, "abc\ndefgha");
}

// --- BufReader -----------------------------------------------------------

// A reader over a string that records the size of every range it is
// offered and can fail on a chosen call.
struct ReadLog {
  ::std::vector<usize> offered;
  int fail_at = -1;
};
class RecordingReader final : public alloc::io::Read {
public:
  RecordingReader(::std::string data, ReadLog& log, usize chunk = 0)
      : data_(::std::move(data)), log_(&log), chunk_(chunk) {}
  IoResult<usize> read(SliceMut<u8> bytes) override {
    if (static_cast<int>(log_->offered.size()) == log_->fail_at) {
      log_->offered.push_back(bytes.len());
      return Err(Error(ErrorKind::ConnectionReset));
    }
    log_->offered.push_back(bytes.len());
    usize count = data_.size() - position_ < bytes.len() ? data_.size() - position_ : bytes.len();
    if (chunk_ != 0 && count > chunk_) count = chunk_;
    __builtin_memcpy(bytes.data(), data_.data() + position_, count);
    position_ += count;
    return Ok(count);
  }

private:
  ::std::string data_;
  ReadLog* log_;
  usize chunk_;
  usize position_ = 0;
};

TEST(BufReader, SmallReadsComeFromOneRefillAndLargeOnesBypassTheBuffer) {
  ReadLog log;
  ::std::string data;
  for (int i = 0; i < 200; ++i) data += static_cast<char>('a' + i % 26);
  BufReader<RecordingReader> reader(16, RecordingReader(data, log));
  u8 small[5];
  ASSERT_TRUE(reader.read(SliceMut<u8>(small, 5)).is_ok());
  ASSERT_TRUE(reader.read(SliceMut<u8>(small, 5)).is_ok());
  ASSERT_TRUE(reader.read(SliceMut<u8>(small, 5)).is_ok());
  EXPECT_EQ(log.offered, (::std::vector<usize>{16}));
  // One byte is buffered: a large read takes just that byte.
  u8 large[40];
  auto got = reader.read(SliceMut<u8>(large, 40));
  ASSERT_TRUE(got.is_ok());
  EXPECT_EQ(got.value(), 1u);
  EXPECT_EQ(log.offered.size(), 1u);
  // Now empty: a read of at least the capacity reaches the inner reader
  // directly and leaves the buffer empty.
  got = reader.read(SliceMut<u8>(large, 40));
  ASSERT_TRUE(got.is_ok());
  EXPECT_EQ(got.value(), 40u);
  EXPECT_EQ(log.offered, (::std::vector<usize>{16, 40}));
  EXPECT_TRUE(reader.buffer().is_empty());
  EXPECT_EQ(::std::string(reinterpret_cast<char*>(large), 40), data.substr(16, 40));
}

TEST(BufReader, CursorReadsBypassTooAndBackshiftKeepsTheUnreadBytes) {
  ReadLog log;
  BufReader<RecordingReader> reader(8, RecordingReader("0123456789abcdefghijklmnop", log));
  u8 room[16];
  core::io::BorrowedBuf large(SliceMut<u8>(room, 16));
  ASSERT_TRUE(reader.read_buf(large.unfilled()).is_ok());
  EXPECT_EQ(text(large.filled()), "0123456789abcdef");
  EXPECT_EQ(log.offered, (::std::vector<usize>{16})) << "a large read into an empty buffer was buffered";
  core::io::BorrowedBuf small(SliceMut<u8>(room, 3));
  ASSERT_TRUE(reader.read_buf(small.unfilled()).is_ok());
  EXPECT_EQ(text(small.filled()), "ghi");
  reader.backshift();
  EXPECT_EQ(text(reader.buffer()), "jklmn");
  u8 rest[5];
  ASSERT_TRUE(reader.read_exact(SliceMut<u8>(rest, 5)).is_ok());
  EXPECT_EQ(text(Slice<u8>(rest, 5)), "jklmn");
  EXPECT_EQ(log.offered, (::std::vector<usize>{16, 8}));
}

TEST(BufReader, FailedRefillEmptiesTheBufferAndReadsResumeAfterIt) {
  ReadLog log;
  log.fail_at = 1;
  BufReader<RecordingReader> reader(4, RecordingReader("abcdefgh", log));
  auto first = reader.fill_buf();
  ASSERT_TRUE(first.is_ok());
  EXPECT_EQ(text(first.value()), "abcd");
  reader.consume(100); // more than buffered: clamps
  auto failed = reader.fill_buf();
  ASSERT_TRUE(failed.is_err());
  EXPECT_EQ(failed.error().kind(), ErrorKind::ConnectionReset);
  EXPECT_TRUE(reader.buffer().is_empty());
  auto next = reader.fill_buf();
  ASSERT_TRUE(next.is_ok());
  EXPECT_EQ(text(next.value()), "efgh");
}

TEST(BufReader, LineAndDelimiterReadsSpanRefills) {
  ReadLog log;
  BufReader<RecordingReader> reader(4, RecordingReader("first line\nsecond\nlast", log, 3));
  alloc::string::String line;
  const char* expected[] = {"first line\n", "second\n", "last", ""};
  for (const char* want : expected) {
    line.clear();
    auto got = reader.read_line(line);
    ASSERT_TRUE(got.is_ok());
    EXPECT_EQ(text(line.as_str().as_bytes<u8>()), want);
    EXPECT_EQ(got.value(), ::std::string(want).size());
  }
}

TEST(BufReader, ReadExactAndReadToEndTakeTheBufferedBytesFirst) {
  ReadLog log;
  BufReader<RecordingReader> reader(8, RecordingReader("0123456789abcdefghij", log));
  u8 two[2];
  ASSERT_TRUE(reader.read_exact(SliceMut<u8>(two, 2)).is_ok());
  ASSERT_TRUE(reader.read_exact(SliceMut<u8>(two, 2)).is_ok());
  EXPECT_EQ(log.offered, (::std::vector<usize>{8})) << "read_exact refilled with enough buffered";
  EXPECT_EQ(::std::string(reinterpret_cast<char*>(two), 2), "23");
  // Past what is buffered: the loop takes the buffer, then reads on.
  u8 ten[10];
  ASSERT_TRUE(reader.read_exact(SliceMut<u8>(ten, 10)).is_ok());
  EXPECT_EQ(::std::string(reinterpret_cast<char*>(ten), 10), "456789abcd");
  Vec<u8> rest = Vec<u8>::from_slice(bytes_of(">"));
  auto got = reader.read_to_end(rest);
  ASSERT_TRUE(got.is_ok());
  EXPECT_EQ(text(rest.as_slice()), ">efghij");
  EXPECT_EQ(got.value(), 6u);
}

TEST(BufReader, ReadToStringValidatesTheWholeTextAcrossTheBufferedTail) {
  // "é" is two bytes; a 3-byte buffer holds "ab" and its first byte.
  {
    ReadLog log;
    BufReader<RecordingReader> reader(3, RecordingReader("ab\xC3\xA9z", log));
    ASSERT_TRUE(reader.fill_buf().is_ok());
    alloc::string::String s = alloc::string::String::from("prefix:");
    auto got = reader.read_to_string(s);
    ASSERT_TRUE(got.is_ok());
    EXPECT_EQ(got.value(), 5u);
    EXPECT_EQ(text(s.as_str().as_bytes<u8>()), "prefix:ab\xC3\xA9z");
  }
  for (const char* start : {"", "kept"}) {
    SCOPED_TRACE(start);
    ReadLog log;
    BufReader<RecordingReader> reader(3, RecordingReader("ab\xC3z", log));
    ASSERT_TRUE(reader.fill_buf().is_ok());
    alloc::string::String s = alloc::string::String::from(Str::from_utf8_unchecked(start, __builtin_strlen(start)));
    auto got = reader.read_to_string(s);
    ASSERT_TRUE(got.is_err());
    EXPECT_EQ(got.error().kind(), ErrorKind::InvalidData);
    EXPECT_EQ(message_of(got.error()), "stream did not contain valid UTF-8");
    EXPECT_EQ(text(s.as_str().as_bytes<u8>()), start) << "the string changed";
  }
}

TEST(BufReader, FallibleConstructionReportsTheAllocationFailure) {
  ReadLog log;
  auto reader =
      BufReader<RecordingReader>::try_with_capacity((static_cast<usize>(1) << 63) + 1, RecordingReader("", log));
  ASSERT_TRUE(reader.is_err());
  EXPECT_EQ(reader.error().kind(), ErrorKind::OutOfMemory);
  EXPECT_EQ(message_of(reader.error()), "failed to allocate read buffer");
  auto fine = BufReader<RecordingReader>::try_new(RecordingReader("x", log));
  ASSERT_TRUE(fine.is_ok());
  EXPECT_EQ(fine.value().capacity(), 8192u);
}

} // namespace
