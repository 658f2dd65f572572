// find_eh_action over hand-built tables: every call-site value format and
// encoding, every landing-pad base, the action records, and the ways a
// table can be malformed or cut short.

#include "std/personality/lsda_bytes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using vesk::i64;
using vesk::u64;
using vesk::u8;
using vesk::usize;
using vesk::testing::action;
using vesk::testing::call_sites;
using vesk::testing::error;
using vesk::testing::LsdaAction;
using vesk::testing::LsdaBytes;
using vesk::testing::LsdaContext;
using vesk::testing::LsdaError;
using vesk::testing::Outcome;
using Kind = LsdaAction::Kind;
namespace encoding = vesk::testing::encoding;

constexpr usize region = 0x400000;

Outcome find(const LsdaBytes& bytes, usize lsda_offset, const LsdaContext& context) {
  return Outcome::of(vesk::std::sys::personality::find_eh_action(bytes.at(lsda_offset), context));
}

TEST(FindEhAction, NoTableIsNoAction) {
  const LsdaContext context{.ip = region + 0x10, .region_start = region};
  EXPECT_EQ(Outcome::of(vesk::std::sys::personality::find_eh_action(nullptr, context)), action(Kind::NoAction));
}

// The same three records (a cleanup, a site without landing pad, a catch)
// and a gap, in every value format. Signed formats reach their pads through
// negative offsets from a landing-pad base above them; the type-table
// offset, present in every other row, must be skipped.
TEST(FindEhAction, CallSiteValueFormats) {
  const struct {
    const char* name;
    u8 encoding;
    bool negative_pads;
    bool type_table;
  } formats[] = {
      {"absptr", encoding::absptr, false, true}, {"uleb128", encoding::uleb128, false, false},
      {"udata2", encoding::udata2, false, true}, {"udata4", encoding::udata4, false, false},
      {"udata8", encoding::udata8, false, true}, {"sleb128", encoding::sleb128, true, false},
      {"sdata2", encoding::sdata2, true, true},  {"sdata4", encoding::sdata4, true, false},
      {"sdata8", encoding::sdata8, true, true},
  };
  const struct {
    usize offset;
    Outcome expected;
  } queries[] = {
      {0x0F, action(Kind::NoUnwindSite)},
      {0x10, action(Kind::RunCleanup, region + 0x100)},
      {0x1F, action(Kind::RunCleanup, region + 0x100)},
      {0x20, action(Kind::NoAction)},
      {0x2F, action(Kind::NoAction)},
      {0x30, action(Kind::NoUnwindSite)}, // the gap
      {0x40, action(Kind::CatchHandler, region + 0x200)},
      {0x47, action(Kind::CatchHandler, region + 0x200)},
      {0x48, action(Kind::NoUnwindSite)}, // beyond the last record
  };
  for (const auto& format : formats) {
    SCOPED_TRACE(format.name);
    LsdaBytes bytes;
    i64 pad_bias = 0;
    if (format.negative_pads) {
      bytes.byte(encoding::absptr);
      bytes.fixed(region + 0x1000, 8);
      pad_bias = -0x1000;
    } else {
      bytes.byte(encoding::omit);
    }
    if (format.type_table) {
      bytes.byte(encoding::indirect | encoding::pcrel | encoding::sdata4);
      bytes.uleb(0x1234);
    } else {
      bytes.byte(encoding::omit);
    }
    call_sites(bytes, format.encoding,
               {{0x10, 0x10, 0x100 + pad_bias, 0}, {0x20, 0x10, 0, 0}, {0x40, 0x08, 0x200 + pad_bias, 1}});
    bytes.sleb(1); // a catch clause
    bytes.sleb(0);
    for (const auto& query : queries) {
      SCOPED_TRACE(query.offset);
      EXPECT_EQ(find(bytes, 0, bytes.context(region + query.offset, region)), query.expected);
    }
  }
}

// All 256 call-site encodings, with one record and with an empty table.
// Offsets take no application: any of the upper four bits (including the
// omit encoding) is an error in front of records and harmless without any.
TEST(FindEhAction, EveryCallSiteEncoding) {
  const auto valid_format = [](unsigned format) { return format <= 4 || (format >= 9 && format <= 0xC); };
  for (unsigned e = 0; e < 256; ++e) {
    SCOPED_TRACE(e);
    const u8 call_site_encoding = static_cast<u8>(e);
    LsdaBytes bytes;
    bytes.byte(encoding::omit);
    bytes.byte(encoding::omit);
    call_sites(bytes, call_site_encoding, {{0, 0x100, 0x40, 0}});
    Outcome expected = action(Kind::RunCleanup, region + 0x40);
    if ((e & 0xF0) != 0)
      expected = error(LsdaError::CallSiteApplication);
    else if (!valid_format(e & 0x0F))
      expected = error(LsdaError::BadValueFormat);
    EXPECT_EQ(find(bytes, 0, bytes.context(region + 0x10, region)), expected);

    LsdaBytes empty;
    empty.byte(encoding::omit);
    empty.byte(encoding::omit);
    empty.byte(call_site_encoding);
    empty.uleb(0);
    EXPECT_EQ(find(empty, 0, empty.context(region + 0x10, region)), action(Kind::NoUnwindSite));
  }
}

// How the landing-pad base is written and what it becomes. The table's one
// record has its pad at base + 0x10. An 8-byte slot at the start of the
// buffer is the target of the indirect rows.
TEST(FindEhAction, LandingPadBase) {
  enum class Written { Nothing, Absolute, Offset, PcrelTo, PcrelToSlot, AbsoluteSlot, DatarelToSlot, AlignedAbsolute };
  constexpr usize text = 0x600000, data = 0x700000;
  constexpr u64 pointer = 0x5000'0000, slot_pointer = 0x51'0700'0000;
  struct Frame {
    usize text_base, data_base, region_start;
  };
  constexpr Frame usual{text, data, region}, no_text{0, data, region}, no_data{text, 0, region},
      no_region{text, data, 0};
  const auto at = [](usize base) { return action(Kind::RunCleanup, base + 0x10); };
  const auto fails = [](LsdaError e) { return error(e); };
  constexpr u8 pcrel = encoding::pcrel, textrel = encoding::textrel, datarel = encoding::datarel,
               funcrel = encoding::funcrel, aligned = encoding::aligned, indirect = encoding::indirect;
  const struct Row {
    const char* name;
    u8 encoding;
    Written written;
    u64 value; // the pointer, the offset or the pc-relative target
    Frame frame;
    Outcome expected;
    int text_calls, data_calls;
    usize misalign = 0; // the LSDA's address modulo 8
  } rows[] = {
      {"omitted: the region start", encoding::omit, Written::Nothing, 0, usual, at(region), 0, 0},
      {"absptr", encoding::absptr, Written::Absolute, pointer, usual, at(pointer), 0, 0},
      {"absptr in udata4", encoding::udata4, Written::Offset, 0x50, usual, fails(LsdaError::AbsptrNotPointer), 0, 0},
      {"absptr in sleb128", encoding::sleb128, Written::Offset, 0x50, usual, fails(LsdaError::AbsptrNotPointer), 0, 0},
      {"pcrel udata8", pcrel | encoding::udata8, Written::PcrelTo, pointer, usual, at(pointer), 0, 0},
      {"pcrel sdata8", pcrel | encoding::sdata8, Written::PcrelTo, pointer, usual, at(pointer), 0, 0},
      {"pcrel sleb128", pcrel | encoding::sleb128, Written::PcrelTo, pointer, usual, at(pointer), 0, 0},
      {"pcrel uleb128", pcrel | encoding::uleb128, Written::PcrelTo, pointer, usual, at(pointer), 0, 0},
      {"pcrel sdata4 indirect", indirect | pcrel | encoding::sdata4, Written::PcrelToSlot, 0, usual, at(slot_pointer),
       0, 0},
      {"pcrel, format 5", pcrel | 0x05, Written::Offset, 0, usual, fails(LsdaError::BadValueFormat), 0, 0},
      {"pcrel, format 0xF", pcrel | 0x0F, Written::Offset, 0, usual, fails(LsdaError::BadValueFormat), 0, 0},
      {"textrel udata4", textrel | encoding::udata4, Written::Offset, 0x80, usual, at(text + 0x80), 1, 0},
      {"textrel, 8-byte offset", textrel, Written::Offset, 0x40, usual, at(text + 0x40), 1, 0},
      {"textrel, base 0: absolute", textrel, Written::Absolute, pointer, no_text, at(pointer), 1, 0},
      {"textrel, base 0, udata4", textrel | encoding::udata4, Written::Offset, 0x80, no_text,
       fails(LsdaError::AbsptrNotPointer), 1, 0},
      {"datarel sdata4, negative", datarel | encoding::sdata4, Written::Offset, static_cast<u64>(-0x100), usual,
       at(data - 0x100), 0, 1},
      {"datarel, base 0: absolute", datarel, Written::Absolute, pointer, no_data, at(pointer), 0, 1},
      {"datarel, base 0, udata2", datarel | encoding::udata2, Written::Offset, 0x80, no_data,
       fails(LsdaError::AbsptrNotPointer), 0, 1},
      {"datarel sdata8 indirect", indirect | datarel | encoding::sdata8, Written::DatarelToSlot, 0, usual,
       at(slot_pointer), 0, 1},
      {"funcrel uleb128", funcrel | encoding::uleb128, Written::Offset, 0x300, usual, at(region + 0x300), 0, 0},
      {"funcrel without a region start", funcrel | encoding::uleb128, Written::Offset, 0x300, no_region,
       fails(LsdaError::FuncrelWithoutRegion), 0, 0},
      {"funcrel, format 0xF", funcrel | 0x0F, Written::Offset, 0, usual, fails(LsdaError::BadValueFormat), 0, 0},
      {"aligned, padded", aligned, Written::AlignedAbsolute, pointer, usual, at(pointer), 0, 0, 0},
      {"aligned, already aligned", aligned, Written::AlignedAbsolute, pointer, usual, at(pointer), 0, 0, 7},
      {"aligned ignores the format", aligned | encoding::sdata4, Written::AlignedAbsolute, pointer, usual, at(pointer),
       0, 0, 3},
      {"absptr indirect", indirect, Written::AbsoluteSlot, 0, usual, at(slot_pointer), 0, 0},
      {"indirect outside the readable range", indirect, Written::Absolute, 0x10, usual, fails(LsdaError::Truncated), 0,
       0},
      {"application 0x60", 0x60, Written::Absolute, pointer, usual, fails(LsdaError::BadApplication), 0, 0},
      {"application 0x70", 0x73, Written::Offset, 0, usual, fails(LsdaError::BadApplication), 0, 0},
      {"application 0x60 indirect", 0xE0, Written::Absolute, pointer, usual, fails(LsdaError::BadApplication), 0, 0},
  };
  struct Bases {
    usize text, data;
    int text_calls = 0, data_calls = 0;
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    LsdaBytes bytes;
    bytes.fixed(slot_pointer, 8);
    const usize slot = bytes.address(0);
    for (usize k = 0; k < row.misalign; ++k) bytes.byte(0xEE);
    const usize lsda = bytes.size();
    ASSERT_EQ(bytes.here() % 8, row.misalign);
    bytes.byte(row.encoding);
    const i64 value = static_cast<i64>(row.value);
    switch (row.written) {
    case Written::Nothing: break;
    case Written::Absolute: bytes.fixed(row.value, 8); break;
    case Written::Offset: bytes.value(row.encoding, value); break;
    case Written::PcrelTo: bytes.value(row.encoding, value - static_cast<i64>(bytes.here())); break;
    case Written::PcrelToSlot: bytes.value(row.encoding, static_cast<i64>(slot - bytes.here())); break;
    case Written::AbsoluteSlot: bytes.fixed(slot, 8); break;
    case Written::DatarelToSlot: bytes.value(row.encoding, static_cast<i64>(slot - row.frame.data_base)); break;
    case Written::AlignedAbsolute:
      bytes.align(8);
      bytes.fixed(row.value, 8);
      break;
    }
    bytes.byte(encoding::omit);
    call_sites(bytes, encoding::udata4, {{0, 0x100, 0x10, 0}});

    Bases bases{row.frame.text_base, row.frame.data_base};
    LsdaContext context = bytes.context(row.frame.region_start + 0x20, row.frame.region_start);
    context.unwinder = &bases;
    context.text_base = [](void* unwinder) {
      auto* b = static_cast<Bases*>(unwinder);
      ++b->text_calls;
      return b->text;
    };
    context.data_base = [](void* unwinder) {
      auto* b = static_cast<Bases*>(unwinder);
      ++b->data_calls;
      return b->data;
    };
    EXPECT_EQ(find(bytes, lsda, context), row.expected);
    // The bases are asked for only by the application that needs them.
    EXPECT_EQ(bases.text_calls, row.text_calls);
    EXPECT_EQ(bases.data_calls, row.data_calls);
  }
}

// The action record an index names (action table + index - 1) decides the
// kind; a record chained to another always catches. Single-byte and
// two-byte signed numbers around the sign bit of a LEB128 byte.
TEST(FindEhAction, ActionRecords) {
  LsdaBytes bytes;
  bytes.byte(encoding::omit);
  bytes.byte(encoding::indirect | encoding::pcrel | encoding::sdata4);
  bytes.uleb(0x81); // two bytes of type-table offset
  const struct {
    u64 action;
    i64 landing_pad;
    Outcome expected;
  } rows[] = {
      {0, 0x50, action(Kind::RunCleanup, region + 0x50)},
      {1, 0x50, action(Kind::RunCleanup, region + 0x50)},     // type 0: a cleanup clause
      {3, 0x50, action(Kind::CatchHandler, region + 0x50)},   // type 1
      {5, 0x50, action(Kind::ExceptionSpec, region + 0x50)},  // type -1
      {7, 0x50, action(Kind::CatchHandler, region + 0x50)},   // cleanup chained to more clauses
      {9, 0x50, action(Kind::CatchHandler, region + 0x50)},   // exception specification chained
      {11, 0x50, action(Kind::CatchHandler, region + 0x50)},  // type 200
      {14, 0x50, action(Kind::ExceptionSpec, region + 0x50)}, // type -200
      {17, 0x50, action(Kind::ExceptionSpec, region + 0x50)}, // type -64: one byte, 0x40
      {19, 0x50, action(Kind::CatchHandler, region + 0x50)},  // type 64: two bytes, 0xC0 0x00
      {3, 0, action(Kind::NoAction)},                         // no landing pad: nothing to do
  };
  LsdaBytes table;
  for (usize k = 0; k < sizeof rows / sizeof rows[0]; ++k) {
    table.uleb(0x10 * k);
    table.uleb(0x10);
    table.uleb(static_cast<u64>(rows[k].landing_pad));
    table.uleb(rows[k].action);
  }
  bytes.byte(encoding::uleb128);
  bytes.uleb(table.size());
  bytes.append(table);
  // The action table, at the offsets the indices above name.
  const i64 records[][2] = {{0, 0}, {1, 0}, {-1, 0}, {0, -7}, {-1, -3}, {200, 0}, {-200, 0}, {-64, 0}, {64, 0}};
  const usize action_table = bytes.size();
  const usize offsets[] = {0, 2, 4, 6, 8, 10, 13, 16, 18};
  for (usize k = 0; k < sizeof records / sizeof records[0]; ++k) {
    ASSERT_EQ(bytes.size() - action_table, offsets[k]) << "record " << k;
    bytes.sleb(records[k][0]);
    bytes.sleb(records[k][1]);
  }
  for (usize k = 0; k < sizeof rows / sizeof rows[0]; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(find(bytes, 0, bytes.context(region + 0x10 * k + 4, region)), rows[k].expected);
  }
}

// The walk stops at the first record that starts beyond the ip, even when a
// later (unsorted) record would cover it.
TEST(FindEhAction, SortedTableStopsAtALaterStart) {
  LsdaBytes bytes;
  bytes.byte(encoding::omit);
  bytes.byte(encoding::omit);
  call_sites(bytes, encoding::udata4, {{0x40, 0x10, 0x100, 0}, {0x00, 0x10, 0x200, 0}});
  EXPECT_EQ(find(bytes, 0, bytes.context(region + 0x05, region)), action(Kind::NoUnwindSite));
  EXPECT_EQ(find(bytes, 0, bytes.context(region + 0x45, region)), action(Kind::RunCleanup, region + 0x100));
}

// Assemblers may pad LEB128 numbers with continuation bytes; bits beyond
// the 64th are dropped, not rejected.
TEST(FindEhAction, PaddedLeb128) {
  LsdaBytes bytes;
  bytes.byte(encoding::omit);
  bytes.byte(encoding::indirect | encoding::pcrel | encoding::sdata4);
  bytes.raw({0x85, 0x80, 0x00}); // type-table offset 5
  bytes.byte(encoding::uleb128);
  const u8 record[] = {
      0x90, 0x80, 0x00,                                                       // start 0x10
      0x90, 0x00,                                                             // length 0x10
      0xC0, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00, // landing pad 0x40, 12 bytes
      0x81, 0x80, 0x00,                                                       // action 1
  };
  bytes.byte(static_cast<u8>(0x80 | sizeof record));
  bytes.byte(0x00);
  for (u8 b : record) bytes.byte(b);
  bytes.raw({0xFF, 0xFF, 0x7F}); // type index -1
  bytes.raw({0x80, 0x00});       // displacement 0
  EXPECT_EQ(find(bytes, 0, bytes.context(region + 0x18, region)), action(Kind::ExceptionSpec, region + 0x40));
}

// Every prefix of a table: reads stop at the readable end. The ip needs
// the last action record, so only the whole table answers; an ip in the
// first record needs no action record, so any prefix holding the call-site
// table does.
TEST(FindEhAction, EveryPrefixOfATable) {
  LsdaBytes bytes;
  bytes.byte(encoding::absptr);
  bytes.fixed(region + 0x1000, 8);
  bytes.byte(encoding::indirect | encoding::pcrel | encoding::sdata4);
  bytes.uleb(0x200);
  call_sites(bytes, encoding::uleb128, {{0x10, 0x10, 0x100, 0}, {0x30, 0x10, 0x200, 3}});
  const usize call_sites_end = bytes.size();
  bytes.sleb(0);
  bytes.sleb(0);
  bytes.sleb(-1);
  bytes.sleb(0);
  for (usize n = 0; n <= bytes.size(); ++n) {
    SCOPED_TRACE(n);
    LsdaContext context = bytes.context(region + 0x35, region);
    context.readable_end = bytes.address(n);
    EXPECT_EQ(find(bytes, 0, context),
              n == bytes.size() ? action(Kind::ExceptionSpec, region + 0x1200) : error(LsdaError::Truncated));
    context.ip = region + 0x15;
    EXPECT_EQ(find(bytes, 0, context),
              n >= call_sites_end ? action(Kind::RunCleanup, region + 0x1100) : error(LsdaError::Truncated));
  }
}

// Tables that lie about their own sizes, with plenty of readable bytes
// after them: the declared call-site length bounds the walk, and no
// length or index wraps an address around.
TEST(FindEhAction, MalformedSizes) {
  const auto with_trailer = [](LsdaBytes& bytes) {
    for (int k = 0; k < 64; ++k) bytes.byte(0x00);
  };
  {
    SCOPED_TRACE("call-site length shorter than its record");
    LsdaBytes bytes;
    bytes.byte(encoding::omit);
    bytes.byte(encoding::omit);
    bytes.byte(encoding::udata4);
    bytes.uleb(3);
    bytes.value(encoding::udata4, 0);
    bytes.value(encoding::udata4, 0x100);
    bytes.value(encoding::udata4, 0x10);
    bytes.uleb(0);
    with_trailer(bytes);
    EXPECT_EQ(find(bytes, 0, bytes.context(region + 0x20, region)), error(LsdaError::Truncated));
  }
  {
    SCOPED_TRACE("second record cut by the call-site length");
    LsdaBytes bytes;
    bytes.byte(encoding::omit);
    bytes.byte(encoding::omit);
    bytes.byte(encoding::uleb128);
    bytes.uleb(7); // the second record's action index lies outside
    bytes.raw({0x10, 0x10, 0x40, 0x00, 0x30, 0x10, 0x50, 0x00});
    with_trailer(bytes);
    EXPECT_EQ(find(bytes, 0, bytes.context(region + 0x18, region)), action(Kind::RunCleanup, region + 0x40));
    EXPECT_EQ(find(bytes, 0, bytes.context(region + 0x38, region)), error(LsdaError::Truncated));
  }
  const u64 huge[] = {u64{1} << 62, ~u64{0}, ~u64{0} - 16};
  for (u64 length : huge) {
    SCOPED_TRACE("call-site length " + ::std::to_string(length));
    LsdaBytes bytes;
    bytes.byte(encoding::omit);
    bytes.byte(encoding::omit);
    bytes.byte(encoding::uleb128);
    bytes.uleb(length);
    bytes.raw({0x10, 0x10, 0x40, 0x00});
    with_trailer(bytes);
    EXPECT_EQ(find(bytes, 0, bytes.context(region + 0x18, region)), error(LsdaError::Truncated));
  }
  for (u64 index : {~u64{0}, u64{1} << 63, u64{64 + 1}, u64{64}}) {
    // The action table is the 64-byte trailer: index 65 is just past it,
    // index 64 its last byte, whose record has no displacement.
    SCOPED_TRACE("action index " + ::std::to_string(index));
    LsdaBytes bytes;
    bytes.byte(encoding::omit);
    bytes.byte(encoding::omit);
    call_sites(bytes, encoding::uleb128, {{0x10, 0x10, 0x40, index}});
    with_trailer(bytes);
    EXPECT_EQ(find(bytes, 0, bytes.context(region + 0x18, region)), error(LsdaError::Truncated));
  }
  {
    SCOPED_TRACE("an unterminated LEB128 number at the end");
    LsdaBytes bytes;
    bytes.byte(encoding::omit);
    bytes.byte(encoding::omit);
    bytes.byte(encoding::uleb128);
    for (int k = 0; k < 20; ++k) bytes.byte(0x80);
    EXPECT_EQ(find(bytes, 0, bytes.context(region + 0x18, region)), error(LsdaError::Truncated));
  }
}

TEST(FindEhAction, TableOutsideTheReadableRange) {
  LsdaBytes bytes;
  bytes.byte(encoding::omit);
  bytes.byte(encoding::omit);
  call_sites(bytes, encoding::uleb128, {{0x10, 0x10, 0x40, 0}});
  LsdaContext context = bytes.context(region + 0x18, region);
  ASSERT_EQ(find(bytes, 0, context), action(Kind::RunCleanup, region + 0x40));
  context.readable_begin = bytes.address(1); // starts inside the table
  EXPECT_EQ(find(bytes, 0, context), error(LsdaError::Truncated));
  context = bytes.context(region + 0x18, region);
  context.readable_end = bytes.address(0); // nothing readable
  EXPECT_EQ(find(bytes, 0, context), error(LsdaError::Truncated));
  context = bytes.context(region + 0x18, region);
  EXPECT_EQ(find(bytes, bytes.size() + 1, context), error(LsdaError::Truncated));
}

} // namespace
