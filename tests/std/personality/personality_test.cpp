// The personality routine: its decision for each phase through a recording
// frame, the exported entry, and the routine on real frames of this test
// program, reached by walking the stack with the unwinder.

#include "std/personality/lsda_bytes.h"
#include "std/src/sys/personality/personality.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using vesk::u64;
using vesk::u8;
using vesk::usize;
using vesk::std::sys::personality::eh_personality;
using vesk::std::sys::personality::UnwindFrame;
using vesk::testing::call_sites;
using vesk::testing::LsdaAction;
using vesk::testing::LsdaBytes;
using vesk::testing::Outcome;
using Kind = LsdaAction::Kind;
namespace encoding = vesk::testing::encoding;

constexpr usize region = 0x400000;

// A frame that answers from its fields and records what is done to it.
class FakeFrame final : public UnwindFrame {
public:
  const u8* lsda = nullptr;
  usize ip_value = 0;
  bool before = false;
  usize region = 0;
  usize text = 0, data = 0;
  int queries = 0;
  ::std::vector<::std::pair<int, usize>> registers;
  ::std::vector<usize> resumes;

  const u8* language_specific_data() override {
    ++queries;
    return lsda;
  }
  usize ip(bool& before_instruction) override {
    ++queries;
    before_instruction = before;
    return ip_value;
  }
  usize region_start() override {
    ++queries;
    return region;
  }
  usize text_rel_base() override {
    ++queries;
    return text;
  }
  usize data_rel_base() override {
    ++queries;
    return data;
  }
  void set_gr(int index, usize value) override { registers.emplace_back(index, value); }
  void set_ip(usize value) override { resumes.push_back(value); }
};

// Sites: a cleanup, one without landing pad, a catch, an exception
// specification, then a gap.
struct Table {
  LsdaBytes bytes;
  Table() {
    bytes.byte(encoding::omit);
    bytes.byte(encoding::omit);
    call_sites(bytes, encoding::uleb128,
               {{0x10, 0x10, 0x100, 0}, {0x20, 0x10, 0, 0}, {0x30, 0x10, 0x200, 1}, {0x40, 0x10, 0x300, 3}});
    bytes.sleb(1);
    bytes.sleb(0);
    bytes.sleb(-1);
    bytes.sleb(0);
  }
};

_Unwind_Exception exception_object{};

// Every site in every phase: the code, and whether (and where) the landing
// pad was installed with the exception in register 0 and 0 in register 1.
TEST(EhPersonality, PhasesAndSites) {
  constexpr _Unwind_Action search = _UA_SEARCH_PHASE, cleanup = _UA_CLEANUP_PHASE,
                           handler = _UA_CLEANUP_PHASE | _UA_HANDLER_FRAME,
                           forced = _UA_CLEANUP_PHASE | _UA_FORCE_UNWIND;
  const struct {
    const char* site;
    usize offset;
    _Unwind_Action actions;
    _Unwind_Reason_Code code;
    usize pad; // 0: nothing installed
  } rows[] = {
      {"cleanup", 0x10, search, _URC_CONTINUE_UNWIND, 0},
      {"cleanup", 0x10, cleanup, _URC_INSTALL_CONTEXT, region + 0x100},
      {"cleanup", 0x10, forced, _URC_INSTALL_CONTEXT, region + 0x100},
      {"no landing pad", 0x20, search, _URC_CONTINUE_UNWIND, 0},
      {"no landing pad", 0x20, cleanup, _URC_CONTINUE_UNWIND, 0},
      {"catch", 0x30, search, _URC_HANDLER_FOUND, 0},
      {"catch", 0x30, handler, _URC_INSTALL_CONTEXT, region + 0x200},
      {"catch", 0x30, forced, _URC_INSTALL_CONTEXT, region + 0x200},
      {"exception specification", 0x40, search, _URC_HANDLER_FOUND, 0},
      {"exception specification", 0x40, handler, _URC_INSTALL_CONTEXT, region + 0x300},
      {"exception specification", 0x40, forced, _URC_CONTINUE_UNWIND, 0},
      {"gap", 0x50, search, _URC_FATAL_PHASE1_ERROR, 0},
      {"gap", 0x50, cleanup, _URC_FATAL_PHASE2_ERROR, 0},
      {"gap", 0x50, forced, _URC_FATAL_PHASE2_ERROR, 0},
  };
  const Table table;
  for (const auto& row : rows) {
    SCOPED_TRACE(::std::string(row.site) + " with actions " + ::std::to_string(row.actions));
    FakeFrame frame;
    frame.lsda = table.bytes.at(0);
    frame.region = region;
    frame.ip_value = region + row.offset + 4; // a return address inside the site
    EXPECT_EQ(eh_personality(1, row.actions, &exception_object, frame), row.code);
    if (row.pad != 0) {
      const ::std::vector<::std::pair<int, usize>> expected = {{0, reinterpret_cast<usize>(&exception_object)}, {1, 0}};
      EXPECT_EQ(frame.registers, expected);
      EXPECT_EQ(frame.resumes, ::std::vector<usize>{row.pad});
    } else {
      EXPECT_TRUE(frame.registers.empty());
      EXPECT_TRUE(frame.resumes.empty());
    }
  }
}

// A return address is one past the call: the byte before it is looked up,
// unless the unwinder says the address is already before the instruction.
TEST(EhPersonality, ReturnAddressIsLookedUpOneByteBack) {
  const Table table;
  FakeFrame frame;
  frame.lsda = table.bytes.at(0);
  frame.region = region;
  frame.ip_value = region + 0x20; // the first byte after the cleanup site
  EXPECT_EQ(eh_personality(1, _UA_CLEANUP_PHASE, &exception_object, frame), _URC_INSTALL_CONTEXT);
  EXPECT_EQ(frame.resumes, ::std::vector<usize>{region + 0x100});

  FakeFrame signal_frame;
  signal_frame.lsda = table.bytes.at(0);
  signal_frame.region = region;
  signal_frame.ip_value = region + 0x20;
  signal_frame.before = true;
  EXPECT_EQ(eh_personality(1, _UA_CLEANUP_PHASE, &exception_object, signal_frame), _URC_CONTINUE_UNWIND);
  EXPECT_TRUE(signal_frame.resumes.empty());
}

TEST(EhPersonality, FrameWithoutTableContinues) {
  for (_Unwind_Action actions : {_UA_SEARCH_PHASE, _UA_CLEANUP_PHASE, _UA_CLEANUP_PHASE | _UA_FORCE_UNWIND}) {
    FakeFrame frame;
    frame.ip_value = region + 0x10;
    frame.region = region;
    EXPECT_EQ(eh_personality(1, actions, &exception_object, frame), _URC_CONTINUE_UNWIND);
    EXPECT_TRUE(frame.registers.empty());
    EXPECT_TRUE(frame.resumes.empty());
  }
}

TEST(EhPersonality, MalformedTableFailsBothPhases) {
  LsdaBytes bytes;
  bytes.byte(encoding::omit);
  bytes.byte(encoding::omit);
  call_sites(bytes, encoding::pcrel | encoding::sdata4, {{0x10, 0x10, 0x100, 0}});
  for (_Unwind_Action actions : {_UA_SEARCH_PHASE, _UA_CLEANUP_PHASE, _UA_CLEANUP_PHASE | _UA_HANDLER_FRAME}) {
    FakeFrame frame;
    frame.lsda = bytes.at(0);
    frame.ip_value = region + 0x14;
    frame.region = region;
    EXPECT_EQ(eh_personality(1, actions, &exception_object, frame), _URC_FATAL_PHASE1_ERROR);
    EXPECT_TRUE(frame.resumes.empty());
  }
}

// Any version but 1 fails before the frame is asked anything; the exported
// entry does not even touch the context.
TEST(EhPersonality, OtherVersionsFailUntouched) {
  const Table table;
  for (int version : {0, 2, -1}) {
    FakeFrame frame;
    frame.lsda = table.bytes.at(0);
    frame.ip_value = region + 0x14;
    frame.region = region;
    EXPECT_EQ(eh_personality(version, _UA_CLEANUP_PHASE, &exception_object, frame), _URC_FATAL_PHASE1_ERROR);
    EXPECT_EQ(frame.queries, 0);
    EXPECT_TRUE(frame.resumes.empty());
    EXPECT_EQ(__veskc::vesk_eh_personality(version, _UA_SEARCH_PHASE, 0, &exception_object, nullptr),
              _URC_FATAL_PHASE1_ERROR);
  }
}

// The text and data bases reach the reader from the frame, each for its
// own application.
TEST(EhPersonality, BasesComeFromTheFrame) {
  for (const u8 application : {encoding::textrel, encoding::datarel}) {
    SCOPED_TRACE(application);
    LsdaBytes bytes;
    bytes.byte(static_cast<u8>(application | encoding::udata4));
    bytes.fixed(0x80, 4);
    bytes.byte(encoding::omit);
    call_sites(bytes, encoding::udata4, {{0x10, 0x10, 0x8, 0}});
    FakeFrame frame;
    frame.lsda = bytes.at(0);
    frame.ip_value = region + 0x14;
    frame.region = region;
    frame.text = 0x1000000;
    frame.data = 0x2000000;
    EXPECT_EQ(eh_personality(1, _UA_CLEANUP_PHASE, &exception_object, frame), _URC_INSTALL_CONTEXT);
    const usize base = application == encoding::textrel ? frame.text : frame.data;
    EXPECT_EQ(frame.resumes, ::std::vector<usize>{base + 0x80 + 0x8});
  }
}

// Real frames. The unwinder's stack walk hands each frame's context to a
// callback; for the frames below (compiled by this compiler, whose tables
// the reader must understand) the callback runs the reader and the exported
// routine's search phase, which only reads the context.

extern "C" _Unwind_Reason_Code _Unwind_Backtrace(_Unwind_Reason_Code (*trace)(_Unwind_Context*, void*), void* state);

struct Observed {
  usize region_start = 0;
  bool seen = false;
  Outcome outcome{};
  _Unwind_Reason_Code search = _URC_NO_REASON;
};

struct Walk {
  Observed cleanup, catching, no_unwind;
};

_Unwind_Reason_Code observe(_Unwind_Context* context, void* state) {
  auto& walk = *static_cast<Walk*>(state);
  const usize start = _Unwind_GetRegionStart(context);
  for (Observed* frame : {&walk.cleanup, &walk.catching, &walk.no_unwind}) {
    if (frame->seen || start != frame->region_start) continue;
    frame->seen = true;
    int before = 0;
    const usize ip = _Unwind_GetIPInfo(context, &before);
    const vesk::testing::LsdaContext lsda_context{.ip = before != 0 ? ip : ip - 1, .region_start = start};
    frame->outcome = Outcome::of(vesk::std::sys::personality::find_eh_action(
        static_cast<const u8*>(_Unwind_GetLanguageSpecificData(context)), lsda_context));
    frame->search = __veskc::vesk_eh_personality(1, _UA_SEARCH_PHASE, 0, &exception_object, context);
  }
  return _URC_NO_REASON;
}

Walk* current_walk = nullptr;
int destructions = 0;
int catches = 0;

[[gnu::noinline]] void walk_the_stack() {
  _Unwind_Backtrace(&observe, current_walk);
  asm volatile("" ::: "memory"); // not a tail call
}

struct Counted {
  ~Counted() { ++destructions; }
};

[[gnu::noinline]] void frame_with_cleanup() {
  Counted counted;
  walk_the_stack();
  asm volatile("" ::: "memory");
}

[[gnu::noinline]] void frame_with_catch() {
  try {
    walk_the_stack();
  } catch (...) {
    ++catches;
  }
  asm volatile("" ::: "memory");
}

[[gnu::noinline]] void frame_that_must_not_unwind() noexcept {
  walk_the_stack();
  asm volatile("" ::: "memory");
}

// A landing pad lies inside its function's code.
bool near(const Observed& frame) {
  return frame.outcome.action.landing_pad > frame.region_start &&
         frame.outcome.action.landing_pad < frame.region_start + 0x10000;
}

TEST(EhPersonality, TablesOfRealFrames) {
  Walk walk;
  walk.cleanup.region_start = reinterpret_cast<usize>(&frame_with_cleanup);
  walk.catching.region_start = reinterpret_cast<usize>(&frame_with_catch);
  walk.no_unwind.region_start = reinterpret_cast<usize>(&frame_that_must_not_unwind);
  current_walk = &walk;
  frame_with_cleanup();
  frame_with_catch();
  frame_that_must_not_unwind();
  current_walk = nullptr;

  ASSERT_TRUE(walk.cleanup.seen);
  EXPECT_EQ(walk.cleanup.outcome.action.kind, Kind::RunCleanup) << walk.cleanup.outcome;
  EXPECT_TRUE(walk.cleanup.outcome.ok && near(walk.cleanup)) << walk.cleanup.outcome;
  EXPECT_EQ(walk.cleanup.search, _URC_CONTINUE_UNWIND);

  ASSERT_TRUE(walk.catching.seen);
  EXPECT_EQ(walk.catching.outcome.action.kind, Kind::CatchHandler) << walk.catching.outcome;
  EXPECT_TRUE(walk.catching.outcome.ok && near(walk.catching)) << walk.catching.outcome;
  EXPECT_EQ(walk.catching.search, _URC_HANDLER_FOUND);

  ASSERT_TRUE(walk.no_unwind.seen);
#if defined(__clang__)
  // clang guards the call with a catch-all pad that terminates.
  EXPECT_EQ(walk.no_unwind.outcome.action.kind, Kind::CatchHandler) << walk.no_unwind.outcome;
  EXPECT_EQ(walk.no_unwind.search, _URC_HANDLER_FOUND);
#else
  // g++ leaves the call out of an empty call-site table.
  EXPECT_EQ(walk.no_unwind.outcome, vesk::testing::action(Kind::NoUnwindSite));
  EXPECT_EQ(walk.no_unwind.search, _URC_FATAL_PHASE1_ERROR);
#endif
  EXPECT_EQ(destructions, 1);
  EXPECT_EQ(catches, 0);
}

} // namespace
