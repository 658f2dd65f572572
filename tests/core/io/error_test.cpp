// io::Error: the one-word encoding, io::Result<void> as that word, every
// kind's text, the Display and Debug of each form, decoding through the OS
// table in force, and the ownership of custom payloads.
//
// The OS layer's own table is tested in tests/std/io; here a test table
// stands in for it, so that the core forms are seen without glibc.

#include "alloc/src/io/error.h"
#include "core/src/fmt/builders.h"
#include "core/src/fmt/format_args.h"
#include "core/src/fmt/num.h"
#include "core/src/io/error/error.h"
#include "support/panic.h"
#include "support/sink.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace vesk;
using core::io::Error;
using core::io::ErrorKind;
using vesk::testing::format;

// A stand-in OS table: "message N"; code 7 is NotFound (from the data
// part, which covers 1 to 8), code 100 is TimedOut (from the function),
// the others are Other; code 9 means interrupted. Installed for the
// duration of a test, then the previous table comes back.
core::fmt::Result fake_format(i32 code, core::fmt::Formatter& f) {
  return f.write_fmt(format_args<"message {}">(code));
}
ErrorKind fake_kind(i32 code) noexcept {
  // Code 7 gives NotFound here as well as in FAKE_KINDS, while code 100 lies beyond the array and
  // gets TimedOut from this function alone.
  return code == 7 ? ErrorKind::NotFound : code == 100 ? ErrorKind::TimedOut : ErrorKind::Other;
}
bool fake_interrupted(i32 code) noexcept { return code == 9; }
// Entry i holds the kind of code i + 1, so code 7 is found at index 6. Code 0 has no entry.
const ErrorKind FAKE_KINDS[8] = {ErrorKind::Other, ErrorKind::Other, ErrorKind::Other,    ErrorKind::Other,
                                 ErrorKind::Other, ErrorKind::Other, ErrorKind::NotFound, ErrorKind::Other};
// The 8 is the length of FAKE_KINDS and has to change with it, because the table holds only a bare
// pointer to the array. The table itself has static storage, so it stays valid for as long as it
// is installed.
const core::io::OsFunctions FAKE_TABLE{&fake_format, &fake_kind, &fake_interrupted, FAKE_KINDS, 8};

class WithFakeTable : public ::testing::Test {
protected:
  void SetUp() override {
    // The load has to come before set_functions, or the fake table itself would be saved and would
    // stay in force after the test.
    saved_ = core::io::OS_FUNCTIONS.load(vesk::core::sync::atomic::Ordering::Relaxed);
    core::io::set_functions(&FAKE_TABLE);
  }
  // GoogleTest runs this even after a failed ASSERT has left the test body, so the fake table does
  // not leak into the next test.
  void TearDown() override { core::io::set_functions(saved_); }
  const core::io::OsFunctions* saved_ = nullptr;
};

// The low two bits tell the forms apart: 0 is the plain address of a static message, 1 the address
// of a custom record plus one, 2 an OS code and 3 a simple kind. The last two keep their number in
// the upper 32 bits.
TEST(IoErrorWord, EachFormIsOneTaggedWord) {
  static_assert(sizeof(Error) == 8);
  static_assert(sizeof(core::io::Result<void>) == 8);
  // An 8-byte alignment keeps the low bits of a message's address zero, so the bare address can't
  // be mistaken for one of the tagged forms.
  static_assert(alignof(core::io::StaticErrorMessage) == 8);

  // OutOfMemory has the value 38, or 0x26, so the word is 0x2600000003. Changing the order of the
  // kinds changes this number.
  EXPECT_EQ(Error(ErrorKind::OutOfMemory).as_word(), (u64{38} << 32) | 3);
  EXPECT_EQ(Error::from_os_code(2).as_word(), (u64{2} << 32) | 2);
  // A negative number keeps its 32 bits in the upper half.
  EXPECT_EQ(Error::from_os_code(-1).as_word(), (u64{0xFFFFFFFF} << 32) | 2);
  // The upper half has to be read back as a signed number: 0xFFFFFFFF must give -1, not
  // 4294967295.
  EXPECT_EQ(Error::from_os_code(-1).raw_os_error(), Option<i32>(-1));
  EXPECT_EQ(Error::from_static_message(core::io::WRITE_ALL_EOF).as_word(),
            reinterpret_cast<u64>(&core::io::WRITE_ALL_EOF));
  const Error custom = alloc::io::new_error(ErrorKind::Other, Str("x"));
  EXPECT_EQ(custom.as_word() & 3, 1u);
  // Taking the tag off again must give the record's address, which is a multiple of 8.
  EXPECT_EQ((custom.as_word() - 1) % 8, 0u);
}

// Makes one result for each way of ending: 0 is success, 1 a simple kind, 2 an OS code, and any
// other number a custom error. Each call with 3 builds a new payload.
core::io::Result<void> fail_with(int which) {
  switch (which) {
  case 0: return Ok();
  case 1: return Err(ErrorKind::WouldBlock);
  case 2: return Err(Error::from_os_code(32));
  default: return Err(alloc::io::new_error(ErrorKind::InvalidData, Str("bad")));
  }
}

core::io::Result<int> propagate(int which) {
  // VESK_TRY returns from this function at once on an error, so the 5 is reached only when which
  // is 0. The error passes from a Result<void> into a Result<int>, which need not have the same
  // layout.
  VESK_TRY(fail_with(which));
  return Ok(5);
}

core::io::Result<void> propagate_void(int which) {
  VESK_TRY(fail_with(which));
  // Reached only when which is 0, since the line above has already returned any error. It shows
  // that VESK_TRY also takes a Result that carries a value inside a function that returns none;
  // the 5 is dropped.
  VESK_TRY(propagate(which));
  return Ok();
}

TEST(IoErrorWord, ResultOfVoidIsZeroOnSuccessAndTheErrorWordOtherwise) {
  // Zero is free to mean success: three of the forms have a non-zero tag, and a static message is
  // the address of a real object.
  EXPECT_EQ(fail_with(0).as_word(), 0u);
  EXPECT_TRUE(fail_with(0).is_ok());
  EXPECT_EQ(fail_with(1).as_word(), Error(ErrorKind::WouldBlock).as_word());
  EXPECT_EQ(fail_with(2).as_word(), Error::from_os_code(32).as_word());
  // No word is compared here, because a second call would build another record at an address of
  // its own.
  EXPECT_TRUE(fail_with(3).is_err());

  // VESK_TRY carries each form out unchanged, into both Result shapes.
  EXPECT_EQ(propagate(0).value(), 5);
  EXPECT_EQ(propagate(1).error().kind(), ErrorKind::WouldBlock);
  EXPECT_EQ(propagate(2).error().raw_os_error(), Option<i32>(32));
  EXPECT_EQ(propagate(3).error().kind(), ErrorKind::InvalidData);
  EXPECT_TRUE(propagate_void(0).is_ok());
  EXPECT_EQ(propagate_void(2).error().raw_os_error(), Option<i32>(32));
  // The text can only come from the payload, so this shows that the custom record itself got
  // through and not just its kind.
  EXPECT_EQ(format(format_args<"{}">(propagate_void(3).error())), "bad");
}

TEST(IoErrorWord, UnwrapOfAnErrorPanicsWithItsDebugForm) {
  fail_with(0).unwrap();
  // The expected text is a regular expression, which is why its parentheses, and the braces in the
  // next check, are escaped.
  VESK_EXPECT_PANIC(fail_with(1).unwrap(), "called `Result::unwrap\\(\\)` on an `Err` value: Kind\\(WouldBlock\\)");
  VESK_EXPECT_PANIC(fail_with(3).expect("reading"), "reading: Custom \\{ kind: InvalidData, error: \"bad\" \\}");
}

TEST(ErrorKindText, EveryKindHasItsNameAndDescription) {
  struct Row {
    const char* name;
    const char* description;
  };
  // The order of the rows is the numeric order of ErrorKind, because the loop below turns each
  // index into a kind. A new kind needs its row at the same position as in the enum.
  const Row rows[] = {
      {"NotFound", "entity not found"},
      {"PermissionDenied", "permission denied"},
      {"ConnectionRefused", "connection refused"},
      {"ConnectionReset", "connection reset"},
      {"HostUnreachable", "host unreachable"},
      {"NetworkUnreachable", "network unreachable"},
      {"ConnectionAborted", "connection aborted"},
      {"NotConnected", "not connected"},
      {"AddrInUse", "address in use"},
      {"AddrNotAvailable", "address not available"},
      {"NetworkDown", "network down"},
      {"BrokenPipe", "broken pipe"},
      {"AlreadyExists", "entity already exists"},
      {"WouldBlock", "operation would block"},
      {"NotADirectory", "not a directory"},
      {"IsADirectory", "is a directory"},
      {"DirectoryNotEmpty", "directory not empty"},
      {"ReadOnlyFilesystem", "read-only filesystem or storage medium"},
      {"FilesystemLoop", "filesystem loop or indirection limit (e.g. symlink loop)"},
      {"StaleNetworkFileHandle", "stale network file handle"},
      {"InvalidInput", "invalid input parameter"},
      {"InvalidData", "invalid data"},
      {"TimedOut", "timed out"},
      {"WriteZero", "write zero"},
      {"StorageFull", "no storage space"},
      {"NotSeekable", "seek on unseekable file"},
      {"QuotaExceeded", "quota exceeded"},
      {"FileTooLarge", "file too large"},
      {"ResourceBusy", "resource busy"},
      {"ExecutableFileBusy", "executable file busy"},
      {"Deadlock", "deadlock"},
      {"CrossesDevices", "cross-device link or rename"},
      {"TooManyLinks", "too many links"},
      {"InvalidFilename", "invalid filename"},
      {"ArgumentListTooLong", "argument list too long"},
      {"Interrupted", "operation interrupted"},
      {"Unsupported", "unsupported"},
      {"UnexpectedEof", "unexpected end of file"},
      {"OutOfMemory", "out of memory"},
      {"InProgress", "in progress"},
      {"TooManyOpenFiles", "too many open files"},
      {"InputOutputError", "input/output error"},
      {"Other", "other error"},
      {"Uncategorized", "uncategorized error"},
  };
  // Stops the build when a kind is added or removed without its row, which also keeps the loop
  // from reading past the end of the table.
  static_assert(sizeof rows / sizeof rows[0] == core::io::ERROR_KIND_COUNT);
  for (u8 value = 0; value < core::io::ERROR_KIND_COUNT; ++value) {
    const auto kind = static_cast<ErrorKind>(value);
    SCOPED_TRACE(rows[value].name);
    // Width and fill do not apply to either form.
    EXPECT_EQ(format(format_args<"{:>70}">(kind)), rows[value].description);
    // Asks for stars up to 30 columns and must get the bare name, so a kind's Debug drops the
    // padding just as its Display does.
    EXPECT_EQ(format(format_args<"{:*<30?}">(kind)), rows[value].name);
    // The simple-kind error displays as its kind, with the width ignored too.
    EXPECT_EQ(format(format_args<"{:>70}">(Error(kind))), rows[value].description);
    EXPECT_EQ(format(format_args<"{:?}">(Error(kind))), ::std::string("Kind(") + rows[value].name + ")");
    EXPECT_EQ(Error(kind).kind(), kind);
  }
}

TEST(IoErrorFormat, SimpleKindDebugIsATuple) {
  // The alternate form puts the field on its own line, indented by four spaces and followed by a
  // comma.
  EXPECT_EQ(format(format_args<"{:#?}">(Error(ErrorKind::NotFound))), "Kind(\n    NotFound,\n)");
}

TEST(IoErrorFormat, StaticMessagePadsAndDebugsAsAStructure) {
  const Error e = Error::from_static_message(core::io::WRITE_ALL_EOF);
  EXPECT_EQ(e.kind(), ErrorKind::WriteZero);
  EXPECT_EQ(format(format_args<"{}">(e)), "failed to write whole buffer");
  // The text has 28 characters, so a width of 32 leaves four stars, two on each side. Unlike a
  // simple kind, a static message honours the width and fill.
  EXPECT_EQ(format(format_args<"[{:*^32}]">(e)), "[**failed to write whole buffer**]");
  // The precision cuts first and the width pads afterwards: "failed" is 6 characters long and gets
  // 4 spaces to reach 10.
  EXPECT_EQ(format(format_args<"[{:<10.6}]">(e)), "[failed    ]");
  EXPECT_EQ(format(format_args<"{:?}">(e)), "Error { kind: WriteZero, message: \"failed to write whole buffer\" }");
  EXPECT_EQ(format(format_args<"{:#?}">(e)),
            "Error {\n    kind: WriteZero,\n    message: \"failed to write whole buffer\",\n}");
}

TEST(IoErrorFormat, StaticMessagesKeepTheirTextAndKind) {
  struct Row {
    // Held by reference, so that the error built from a row points at the library's own record and
    // not at a copy inside this table.
    const core::io::StaticErrorMessage& message;
    const char* text;
    ErrorKind kind;
  };
  const Row rows[] = {
      {core::io::WRITE_ALL_EOF, "failed to write whole buffer", ErrorKind::WriteZero},
      {core::io::READ_EXACT_EOF, "failed to fill whole buffer", ErrorKind::UnexpectedEof},
      {core::io::INVALID_UTF8, "stream did not contain valid UTF-8", ErrorKind::InvalidData},
      {core::io::WRITE_BUFFERED_DATA, "failed to write the buffered data", ErrorKind::WriteZero},
      {core::io::NUL_IN_FILE_NAME, "file name contained an unexpected NUL byte", ErrorKind::InvalidInput},
      {core::io::NUL_IN_DATA, "data provided contains a nul byte", ErrorKind::InvalidInput},
      {core::io::NUL_IN_PROVIDED_DATA, "nul byte found in provided data", ErrorKind::InvalidInput},
      {core::io::CREATION_TIME_NOT_ON_FILESYSTEM, "creation time is not available for the filesystem",
       ErrorKind::Unsupported},
      {core::io::CREATION_TIME_NOT_ON_PLATFORM, "creation time is not available on this platform currently",
       ErrorKind::Unsupported},
      {core::io::NOT_A_REGULAR_FILE, "the source path is neither a regular file nor a symlink to a regular file",
       ErrorKind::InvalidInput},
      {core::io::NO_PIDFD, "no pidfd was created.", ErrorKind::Uncategorized},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    const Error e = Error::from_static_message(row.message);
    EXPECT_EQ(format(format_args<"{}">(e)), row.text);
    EXPECT_EQ(e.kind(), row.kind);
    EXPECT_EQ(e.raw_os_error(), None);
    // A static message has text but no payload object, so there is nothing to refer to, just as
    // there is no OS number.
    EXPECT_TRUE(e.get_ref().is_none());
  }
}

TEST(IoErrorFormat, NulErrorBecomesTheStaticNulMessage) {
  const u8 bytes[] = {'a', 0, 'b'};
  // The bytes are freed with the NulError (the sanitizer build checks for
  // the leak).
  const Error e = alloc::io::from_nul_error(alloc::ffi::NulError(1, Vec<u8>::from_slice(Slice<u8>(bytes, 3))));
  // Equal words mean the same address: the error is the shared NUL_IN_DATA record and keeps
  // nothing of the NulError it was made from.
  EXPECT_EQ(e.as_word(), Error::from_static_message(core::io::NUL_IN_DATA).as_word());
  EXPECT_EQ(e.kind(), ErrorKind::InvalidInput);
  EXPECT_EQ(format(format_args<"{}">(e)), "data provided contains a nul byte");
}

TEST(IoErrorFormat, ConstErrorQuotesAndEscapesItsMessageInDebug) {
  // The space after \x7f is needed. A hex escape takes in every hex digit that follows it, so
  // without the space the c would become part of the escape.
  const Error e = core::io::const_error<ErrorKind::InvalidInput, "a \"b\"\\\n\t\x01\x7f c'">();
  EXPECT_EQ(e.kind(), ErrorKind::InvalidInput);
  EXPECT_EQ(format(format_args<"{}">(e)), "a \"b\"\\\n\t\x01\x7f c'");
  EXPECT_EQ(format(format_args<"{:?}">(e)),
            "Error { kind: InvalidInput, message: \"a \\\"b\\\"\\\\\\n\\t\\u{1}\\u{7f} c'\" }");
  // One record per kind and text, wherever it is built.
  EXPECT_EQ(e.as_word(), (core::io::const_error<ErrorKind::InvalidInput, "a \"b\"\\\n\t\x01\x7f c'">().as_word()));
}

TEST_F(WithFakeTable, OsCodeDecodesThroughTheTableInForce) {
  const Error e = Error::from_os_code(7);
  EXPECT_EQ(e.raw_os_error(), Option<i32>(7));
  EXPECT_EQ(e.kind(), ErrorKind::NotFound);
  EXPECT_FALSE(e.is_interrupted());
  // For an OS code the table's interrupted function decides, not the kind: fake_kind gives Other
  // for 9, yet the error counts as interrupted.
  EXPECT_TRUE(Error::from_os_code(9).is_interrupted());
  // Beyond the data part, and for 0 and negative numbers, the function
  // answers.
  EXPECT_EQ(Error::from_os_code(100).kind(), ErrorKind::TimedOut);
  // Neither 0 nor -7 may be used as an index into the array, whose first entry belongs to code 1.
  // The lookup has to check both ends of the range.
  EXPECT_EQ(Error::from_os_code(0).kind(), ErrorKind::Other);
  EXPECT_EQ(Error::from_os_code(-7).kind(), ErrorKind::Other);
  // The Display ignores width: the message and the number come from the
  // engine's nested format.
  EXPECT_EQ(format(format_args<"{:>40}">(e)), "message 7 (os error 7)");
  EXPECT_EQ(format(format_args<"{:?}">(e)), "Os { code: 7, kind: NotFound, message: \"message 7\" }");
  EXPECT_EQ(format(format_args<"{:#?}">(e)), "Os {\n    code: 7,\n    kind: NotFound,\n    message: \"message 7\",\n}");
}

// Saves and restores the table by hand, since this test doesn't use the fixture. With EXPECT
// checks only, a failed check still lets the last line put the saved table back.
TEST(IoErrorOsTable, TheKindIsDecodedWhenAskedNotWhenBuilt) {
  const core::io::OsFunctions* saved = core::io::OS_FUNCTIONS.load(vesk::core::sync::atomic::Ordering::Relaxed);
  core::io::set_functions(&core::io::DEFAULT_OS_FUNCTIONS);
  const Error e = Error::from_os_code(7);
  // The default table: no text, every number Uncategorized, none interrupted.
  EXPECT_EQ(e.kind(), ErrorKind::Uncategorized);
  EXPECT_FALSE(Error::from_os_code(9).is_interrupted());
  // The default table writes no message, so the text begins with the space that normally separates
  // the message from the number.
  EXPECT_EQ(format(format_args<"{}">(e)), " (os error 7)");
  core::io::set_functions(&FAKE_TABLE);
  // The same error, with its word unchanged, now has another kind, because the word holds just the
  // code 7 and the table is consulted on each call.
  EXPECT_EQ(e.kind(), ErrorKind::NotFound);
  core::io::set_functions(saved);
}

TEST(IoErrorOsTable, BuildingThroughATableInstallsIt) {
  const core::io::OsFunctions* saved = core::io::OS_FUNCTIONS.load(vesk::core::sync::atomic::Ordering::Relaxed);
  // The default table goes in first, so that finding FAKE_TABLE afterwards can only be the work of
  // from_raw_os_error, even if an earlier test had left the fake one in force.
  core::io::set_functions(&core::io::DEFAULT_OS_FUNCTIONS);
  const Error e = Error::from_raw_os_error(7, &FAKE_TABLE);
  EXPECT_EQ(core::io::OS_FUNCTIONS.load(vesk::core::sync::atomic::Ordering::Relaxed), &FAKE_TABLE);
  EXPECT_EQ(e.kind(), ErrorKind::NotFound);
  core::io::set_functions(saved);
}

TEST(IoErrorKinds, InterruptedWithoutAnOsCodeFollowsTheKind) {
  EXPECT_TRUE(Error(ErrorKind::Interrupted).is_interrupted());
  EXPECT_FALSE(Error(ErrorKind::WouldBlock).is_interrupted());
  // The extra parentheses keep the macro from taking the comma between the template arguments as
  // the start of a second macro argument.
  EXPECT_TRUE((core::io::const_error<ErrorKind::Interrupted, "stopped">().is_interrupted()));
  EXPECT_TRUE(alloc::io::new_error(ErrorKind::Interrupted, Str("x")).is_interrupted());
  EXPECT_EQ(Error(ErrorKind::Interrupted).raw_os_error(), None);
}

// Counts the payloads alive and the destructions of payloads that were not
// moved from: each payload must be destroyed exactly once.
struct Census {
  // Counts every Tracked object in existence, moved-from ones included. It therefore returns to
  // zero only when the emptied storage has been destroyed too.
  int alive = 0;
  int dropped = 0;
};

// Reports its construction and destruction to a Census, which has to outlive it. Declaring the
// move constructor removes the implicit copy, so a payload can't be duplicated unnoticed.
struct Tracked {
  Tracked(Census& c, int v) : census(&c), value(v) { ++census->alive; }
  // The source is marked and no longer counts as a payload, though it stays alive until its own
  // destructor runs. Moving a temporary into a record takes alive from 1 to 2 and back to 1, with
  // dropped still at 0.
  Tracked(Tracked&& other) noexcept : census(other.census), value(other.value), moved_from(false) {
    other.moved_from = true;
    ++census->alive;
  }
  ~Tracked() {
    --census->alive;
    if (!moved_from) ++census->dropped;
  }
  Census* census;
  int value;
  bool moved_from = false;
};

} // namespace

// This stands outside the unnamed namespace because a specialization must be declared in a
// namespace that encloses its template. It must also come before the first use that would
// instantiate it.
template <> struct vesk::core::fmt::Display<Tracked> {
  static Result fmt(const Tracked& t, Formatter& f) { return f.write_fmt(format_args<"tracked #{}">(t.value)); }
};
template <> struct vesk::core::fmt::Debug<Tracked> {
  static Result fmt(const Tracked& t, Formatter& f) { return f.debug_tuple_field1_finish("Tracked", t.value); }
};

namespace {

TEST(IoErrorCustom, PayloadIsDestroyedExactlyOnce) {
  // Declared outside the inner block, so that it's still there to count the destructions at the
  // block's end.
  Census census;
  {
    Error e = alloc::io::new_error(ErrorKind::Other, Tracked(census, 1));
    EXPECT_EQ(census.alive, 1);
    EXPECT_EQ(census.dropped, 0);
    EXPECT_EQ(e.kind(), ErrorKind::Other);
    EXPECT_EQ(e.raw_os_error(), None);
    EXPECT_EQ(format(format_args<"{}">(e)), "tracked #1");
    EXPECT_EQ(format(format_args<"{:?}">(e)), "Custom { kind: Other, error: Tracked(1) }");
    EXPECT_EQ(format(format_args<"{:#?}">(e)),
              "Custom {\n    kind: Other,\n    error: Tracked(\n        1,\n    ),\n}");

    // Moving the error moves the word, not the record.
    Error moved = ::std::move(e);
    EXPECT_EQ(census.alive, 1);
    EXPECT_EQ(moved.get_ref()->downcast_ref<Tracked>()->value, 1);
    // Assigning over a custom error frees the old one at once.
    moved = alloc::io::new_error(ErrorKind::InvalidData, Tracked(census, 2));
    EXPECT_EQ(census.dropped, 1);
    EXPECT_EQ(moved.kind(), ErrorKind::InvalidData);
  }
  EXPECT_EQ(census.alive, 0);
  // One drop is payload 1, replaced by the assignment, and the other is payload 2 at the end of
  // the block. If the moved-from e still owned its record, the count would be higher.
  EXPECT_EQ(census.dropped, 2);
}

TEST(IoErrorCustom, TakingThePayloadOutFreesTheRecordOnly) {
  Census census;
  {
    Error e = alloc::io::new_error(ErrorKind::BrokenPipe, Tracked(census, 3));
    // Ownership of the payload passes from the error to the box, so the box alone decides when the
    // payload dies.
    Option<core::io::ErrorBox> payload = ::std::move(e).into_inner();
    ASSERT_TRUE(payload.is_some());
    // The error no longer owns anything: dropping it must not touch the
    // payload, which lives on in the box.
    { Error gone = ::std::move(e); }
    EXPECT_EQ(census.dropped, 0);
    EXPECT_EQ(payload->downcast_ref<Tracked>()->value, 3);
    EXPECT_EQ(format(format_args<"{}">(*payload)), "tracked #3");
  }
  EXPECT_EQ(census.alive, 0);
  // The payload died with the box at the end of the block, and only then.
  EXPECT_EQ(census.dropped, 1);

  {
    // Moving the value out of the box destroys the moved-from storage and
    // hands back the one live payload.
    Option<core::io::ErrorBox> payload = alloc::io::new_error(ErrorKind::Other, Tracked(census, 4)).into_inner();
    // Asking for the wrong type gives nothing and leaves the payload in the box, which the next
    // line relies on.
    EXPECT_TRUE(payload->downcast<Str>().is_none());
    Option<Tracked> value = payload->downcast<Tracked>();
    ASSERT_TRUE(value.is_some());
    EXPECT_EQ(value->value, 4);
    // Still the 1 from the first block: the storage left behind by the move is marked as moved
    // from, so destroying it adds nothing.
    EXPECT_EQ(census.dropped, 1);
  }
  EXPECT_EQ(census.alive, 0);
  EXPECT_EQ(census.dropped, 2);

  // The other forms have no payload to take.
  EXPECT_TRUE(Error(ErrorKind::Other).into_inner().is_none());
  EXPECT_TRUE(Error::from_os_code(2).into_inner().is_none());
}

TEST(IoErrorCustom, MutableAccessReachesThePayload) {
  Census census;
  Error e = alloc::io::new_error(ErrorKind::Other, Tracked(census, 5));
  // A pointer is returned instead of an Option, and null means that the type doesn't match or, as
  // checked at the end, that there's no payload at all.
  ASSERT_NE(e.downcast_mut<Tracked>(), nullptr);
  e.downcast_mut<Tracked>()->value = 6;
  EXPECT_EQ(format(format_args<"{}">(e)), "tracked #6");
  EXPECT_EQ(e.downcast_mut<Str>(), nullptr);
  EXPECT_EQ(Error(ErrorKind::Other).downcast_mut<Tracked>(), nullptr);
}

TEST(IoErrorCustom, TextPayloadDisplaysPlainAndDebugsQuoted) {
  const Error e = alloc::io::new_error(ErrorKind::InvalidInput, Str("bad \"name\"\n"));
  EXPECT_EQ(e.kind(), ErrorKind::InvalidInput);
  EXPECT_EQ(format(format_args<"{}">(e)), "bad \"name\"\n");
  // Text payloads honour the width: "short" has 5 characters and gets 9 spaces in front to reach
  // 14.
  EXPECT_EQ(format(format_args<"[{:>14}]">(alloc::io::other(Str("short")))), "[         short]");
  EXPECT_EQ(format(format_args<"{:?}">(e)), "Custom { kind: InvalidInput, error: \"bad \\\"name\\\"\\n\" }");
  EXPECT_TRUE(e.source().is_none());
  EXPECT_TRUE(e.cause().is_none());
  ASSERT_TRUE(e.get_ref().is_some());
  EXPECT_EQ(vesk::testing::view(e.get_ref()->description()), "description() is deprecated; use Display");
  // A Str handed to new_error is stored as a StringError, so that is the type a downcast has to
  // name.
  ASSERT_NE(e.get_ref()->downcast_ref<alloc::io::StringError>(), nullptr);
  EXPECT_EQ(vesk::testing::view(e.get_ref()->downcast_ref<alloc::io::StringError>()->as_str()), "bad \"name\"\n");
}

// A payload that names its cause: an io::Error it wraps.
struct Wrapper {
  Error inner;
  // Gives the payload of the inner error, not the inner io::Error itself. If inner is a simple
  // kind, an OS code or a static message, there's no payload and so no source.
  Option<core::io::ErrorRef> source() const { return inner.get_ref(); }
};

} // namespace

template <> struct vesk::core::fmt::Display<Wrapper> {
  static Result fmt(const Wrapper& w, Formatter& f) { return f.write_fmt(format_args<"wrapped: {}">(w.inner)); }
};
template <> struct vesk::core::fmt::Debug<Wrapper> {
  static Result fmt(const Wrapper& w, Formatter& f) {
    return f.debug_struct_field1_finish("Wrapper", "inner", w.inner);
  }
};

namespace {

TEST(IoErrorCustom, SourceAndCauseComeFromThePayload) {
  const Error e = alloc::io::other(Wrapper{alloc::io::new_error(ErrorKind::NotFound, Str("leaf"))});
  EXPECT_EQ(format(format_args<"{}">(e)), "wrapped: leaf");
  EXPECT_EQ(format(format_args<"{:?}">(e)), "Custom { kind: Other, error: Wrapper { inner: Custom { kind: NotFound, "
                                            "error: \"leaf\" } } }");
  const Option<core::io::ErrorRef> source = e.source();
  ASSERT_TRUE(source.is_some());
  EXPECT_EQ(format(format_args<"{}">(*source)), "leaf");
  // Without a cause of its own, the payload's cause is its source.
  ASSERT_TRUE(e.cause().is_some());
  // Compares addresses, so cause and source must be the very same object and not merely print the
  // same text.
  EXPECT_EQ(e.cause()->data(), source->data());
  EXPECT_TRUE(source->source().is_none());
  EXPECT_TRUE(Error(ErrorKind::NotFound).source().is_none());
}

} // namespace

namespace {

// A payload that shares more than its text: where it happened by
// reference, its code by value (twice: only the first answer counts), and
// a computed value that is built only when asked for.
struct Detailed {
  core::panic::Location where;
  i32 code;
  // Points to a counter owned by the test. Since provide is const, it could not change a plain int
  // member, but it may write through this pointer.
  int* built;
  void provide(core::error::Request& request) const {
    // Each call offers one answer to a request that wants a single type and form. An i32 request
    // gets code, and the later -1 has to be ignored because the request is already filled.
    request.provide_ref<core::panic::Location>(where).provide_value<i32>(code).provide_value<i32>(-1);
    // The function is passed instead of its result, so its body runs only when a u64 is asked for
    // by value. The counter makes each run visible.
    request.provide_value_with<u64>([this] {
      ++*built;
      return u64{7};
    });
  }
};

} // namespace

template <> struct vesk::core::fmt::Display<Detailed> {
  static Result fmt(const Detailed& d, Formatter& f) { return f.write_fmt(format_args<"failed with {}">(d.code)); }
};
template <> struct vesk::core::fmt::Debug<Detailed> {
  static Result fmt(const Detailed& d, Formatter& f) {
    return f.debug_struct_field1_finish("Detailed", "code", d.code);
  }
};

namespace {

TEST(IoErrorCustom, PayloadAnswersTypedRequestsWithItsFirstMatchingAnswer) {
  int built = 0;
  const core::panic::Location here = core::panic::Location::caller();
  const Error e = alloc::io::other(Detailed{here, 42, &built});
  const core::io::ErrorRef payload = *e.get_ref();

  const Option<const core::panic::Location&> where = payload.request_ref<core::panic::Location>();
  ASSERT_TRUE(where.is_some());
  // The answer must refer to the copy inside the payload, not to the local variable here, so the
  // addresses are compared.
  EXPECT_EQ(&*where, &payload.downcast_ref<Detailed>()->where);
  EXPECT_EQ(built, 0);

  EXPECT_EQ(payload.request_value<i32>(), Option<i32>(42));
  EXPECT_EQ(payload.request_value<u64>(), Option<u64>(7));
  // One build for the one u64 request. The requests for a Location and an i32 also went through
  // provide but did not run the function.
  EXPECT_EQ(built, 1);

  // The wrong form or type finds nothing; so does a payload without
  // `provide`.
  EXPECT_TRUE(payload.request_value<core::panic::Location>().is_none());
  EXPECT_TRUE(payload.request_ref<i32>().is_none());
  // Types must match exactly: the i32 on offer isn't converted to u32, although both have the same
  // size.
  EXPECT_TRUE(payload.request_value<u32>().is_none());
  EXPECT_TRUE(alloc::io::other(Str("plain")).get_ref()->request_value<i32>().is_none());
  EXPECT_EQ(built, 1);
}

TEST(IoErrorCustom, PayloadIsDisplayableThroughItsDisplayOnlyTable) {
  int built = 0;
  const Error e = alloc::io::other(Detailed{core::panic::Location::caller(), 5, &built});
  const core::fmt::DisplayRef shown = e.get_ref()->as_display();
  // The view points at the payload itself. Nothing is copied, so it must not outlive the error
  // that owns the payload.
  EXPECT_EQ(shown.data(), e.get_ref()->data());
  EXPECT_EQ(shown.vtable()->size, sizeof(Detailed));
  EXPECT_EQ(format(format_args<"[{}]">(shown)), "[failed with 5]");
  // The width reaches the value behind the view: "ab" gets 4 spaces to fill 6 columns. The
  // temporary Str lives until the end of the full expression, long enough for the formatting.
  EXPECT_EQ(format(format_args<"[{:>6}]">(core::fmt::DisplayRef::of(Str("ab")))), "[    ab]");
}

} // namespace
