// The reader of a frame's language-specific data area (LSDA): the
// call-site table that the compiler emits for every function with cleanups
// or catch clauses, in the Itanium exception-handling format.
//
// `find_eh_action` tells, for one instruction address of one frame, what
// unwinding must do there: nothing, run a cleanup, enter a catching landing
// pad, enter an exception-specification pad, or stop because the address
// is a call site that may not unwind. It never looks at exception types:
// the language's catch points are catch-alls.
//
// The reader allocates nothing and keeps nothing; it only reads the table
// (and, for an indirect landing-pad base, the pointer the table names). An
// LSDA carries no length, so every read is confined to a readable range
// given by the caller: the personality routine passes the whole address
// space (the tables come from the compiler and are trusted), tests and the
// fuzzer pass the exact buffer. Whatever the range, the call-site walk
// never reads past the call-site table's own declared length and no
// address computation wraps around, so a malformed table yields an error,
// never a crash or an endless walk.
#pragma once

#include "core/src/primitive/int.h"
#include "core/src/result/result.h"

namespace vesk::std::sys::personality {

// Pointer encodings of the table's fields: the low nibble is the value
// format, bits 4 to 6 the application, bit 7 the indirection.
namespace encoding {
inline constexpr u8 absptr = 0x00;
inline constexpr u8 uleb128 = 0x01;
inline constexpr u8 udata2 = 0x02;
inline constexpr u8 udata4 = 0x03;
inline constexpr u8 udata8 = 0x04;
inline constexpr u8 sleb128 = 0x09;
inline constexpr u8 sdata2 = 0x0A;
inline constexpr u8 sdata4 = 0x0B;
inline constexpr u8 sdata8 = 0x0C;
inline constexpr u8 pcrel = 0x10;
inline constexpr u8 textrel = 0x20;
inline constexpr u8 datarel = 0x30;
inline constexpr u8 funcrel = 0x40;
inline constexpr u8 aligned = 0x50;
inline constexpr u8 indirect = 0x80;
inline constexpr u8 omit = 0xFF;
} // namespace encoding

// What the frame is, and how to reach the unwinder's bases.
struct LsdaContext {
  // The address being looked up: inside the call instruction, i.e. the
  // return address minus one unless the unwinder reports it as already
  // before the instruction.
  usize ip;
  // The start of the code the frame's unwind entry covers.
  usize region_start;
  // The text and data bases of the frame's object, asked for only when the
  // landing-pad base is encoded relative to one. A null function stands
  // for a base of 0. `unwinder` is passed to both unchanged.
  usize (*text_base)(void* unwinder) = nullptr;
  usize (*data_base)(void* unwinder) = nullptr;
  void* unwinder = nullptr;
  // Every byte the reader touches lies in [readable_begin, readable_end).
  // The default is the whole address space but its last byte.
  usize readable_begin = 0;
  usize readable_end = ~usize{0};
};

// The reader's verdict for the frame.
struct LsdaAction {
  enum class Kind : u8 {
    // Nothing to do in this frame; unwinding continues.
    NoAction = 0,
    // A landing pad that runs destructors and resumes unwinding.
    RunCleanup = 1,
    // A landing pad that catches.
    CatchHandler = 2,
    // A landing pad of an exception specification (a region that must not
    // be left by unwinding).
    ExceptionSpec = 3,
    // The address is a call site that may not unwind at all.
    NoUnwindSite = 4,
  };
  Kind kind;
  // The landing pad's address for RunCleanup, CatchHandler and
  // ExceptionSpec; 0 otherwise.
  usize landing_pad = 0;

  friend constexpr bool operator==(const LsdaAction&, const LsdaAction&) = default;
};

// How a table is malformed.
enum class LsdaError : u8 {
  // A read would pass the end of the call-site table or of the readable
  // range, or a computed table address wraps around.
  Truncated,
  // A value format nibble that is none of the nine (absptr, uleb128,
  // udata2/4/8, sleb128, sdata2/4/8), or the omit encoding, where a value
  // must be read.
  BadValueFormat,
  // A pointer application other than absptr, pcrel, textrel, datarel,
  // funcrel or aligned.
  BadApplication,
  // An absolute pointer (absptr application, or textrel/datarel with a zero
  // base) whose value format is not the 8-byte absptr.
  AbsptrNotPointer,
  // A function-relative landing-pad base in a frame whose region start is 0.
  FuncrelWithoutRegion,
  // A call-site encoding with an application, indirection or omit (any of
  // its upper four bits) in front of a non-empty call-site table.
  CallSiteApplication,
};

// Looks `context.ip` up in the LSDA at `lsda` (null: a frame without one,
// which gives NoAction). Reads the header (landing-pad base, skipped
// type-table offset, call-site encoding and table length) and walks the
// call-site records up to the first that starts beyond the ip:
//   - a record covering the ip with landing-pad offset 0 gives NoAction;
//   - with a landing pad and action index 0, RunCleanup;
//   - with an action record whose displacement to the next record is not 0
//     (several clauses), CatchHandler; else by the record's type index:
//     0 RunCleanup, positive CatchHandler, negative ExceptionSpec.
// An ip that no record covers gives NoUnwindSite, and so does an empty
// call-site table whatever its encoding. Every error is a LsdaError above.
[[gnu::visibility("default")]] Result<LsdaAction, LsdaError> find_eh_action(const u8* lsda, const LsdaContext& context);

} // namespace vesk::std::sys::personality
