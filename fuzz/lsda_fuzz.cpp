// find_eh_action on arbitrary bytes. The first four bytes choose the frame
// (the ip's offset from the region start, the region start, the text and
// data bases); the rest is the table, copied into a heap buffer of exactly
// its size and given as the readable range, so that any read past it is an
// AddressSanitizer report. No peer exists to compare against; the checks
// are the reader's own promises:
//   - it returns (the walk ends) without touching memory outside the range;
//   - the bound only ever turns a result into Truncated: the same bytes with
//     more readable bytes after them give the same Ok result;
//   - a verdict without landing pad carries none.

#include "std/src/sys/personality/lsda.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using vesk::u16;
using vesk::u8;
using vesk::usize;
using vesk::std::sys::personality::find_eh_action;
using vesk::std::sys::personality::LsdaAction;
using vesk::std::sys::personality::LsdaContext;
using Kind = LsdaAction::Kind;

[[noreturn]] void fail(const char* what, int line) {
  std::fprintf(stderr, "lsda_fuzz:%d: check failed: %s\n", line, what);
  std::abort();
}
#define CHECK(condition)                                                                                               \
  do {                                                                                                                 \
    if (!(condition)) fail(#condition, __LINE__);                                                                      \
  } while (0)

// A base chosen by two bits: none, the table's own address (so that
// relative and indirect values can land inside it), or two constants.
usize choose_base(unsigned bits, usize table) {
  switch (bits & 3) {
  case 0: return 0;
  case 1: return table;
  case 2: return 0x600000;
  default: return ~usize{0} - 0x1000;
  }
}

struct Bases {
  usize text, data;
};

LsdaContext context_for(const u8* params, const u8* table, usize size) {
  const auto address = reinterpret_cast<usize>(table);
  const usize ip_offset = static_cast<u16>(params[0] | params[1] << 8);
  usize region_start = 0;
  switch (params[2] & 3) {
  case 0: region_start = 0; break;
  case 1: region_start = address; break;
  case 2: region_start = 0x400000; break;
  default: region_start = ~usize{0} - 0x100; break; // the sums wrap
  }
  LsdaContext context{.ip = region_start + ip_offset, .region_start = region_start};
  context.readable_begin = address;
  context.readable_end = address + size;
  return context;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const u8* params = data;
  const usize length = size - 4;

  // Exactly the table's bytes; malloc(0) may return null, and the reader
  // takes null for "no table", so keep one byte of room but not of range.
  u8* exact = static_cast<u8*>(std::malloc(length == 0 ? 1 : length));
  std::memcpy(exact, data + 4, length);
  Bases bases{choose_base(params[3], reinterpret_cast<usize>(exact)),
              choose_base(params[3] >> 2, reinterpret_cast<usize>(exact))};
  LsdaContext context = context_for(params, exact, length);
  context.unwinder = &bases;
  context.text_base = [](void* b) { return static_cast<Bases*>(b)->text; };
  context.data_base = [](void* b) { return static_cast<Bases*>(b)->data; };
  const auto found = find_eh_action(exact, context);
  if (found.is_ok()) {
    const LsdaAction action = found.value();
    CHECK(static_cast<unsigned>(action.kind) <= static_cast<unsigned>(Kind::NoUnwindSite));
    if (action.kind == Kind::NoAction || action.kind == Kind::NoUnwindSite) CHECK(action.landing_pad == 0);
  }
  std::free(exact);

  // The same table followed by readable bytes it must not need.
  constexpr usize slack = 64;
  u8* roomy = static_cast<u8*>(std::malloc(length + slack));
  std::memcpy(roomy, data + 4, length);
  std::memset(roomy + length, 0xA5, slack);
  bases = {choose_base(params[3], reinterpret_cast<usize>(roomy)),
           choose_base(params[3] >> 2, reinterpret_cast<usize>(roomy))};
  LsdaContext tight = context_for(params, roomy, length);
  tight.unwinder = &bases;
  tight.text_base = context.text_base;
  tight.data_base = context.data_base;
  LsdaContext wide = tight;
  wide.readable_end += slack;
  const auto bounded = find_eh_action(roomy, tight);
  const auto unbounded = find_eh_action(roomy, wide);
  if (bounded.is_ok()) {
    CHECK(unbounded.is_ok());
    CHECK(bounded.value() == unbounded.value());
  } else if (unbounded.is_err()) {
    CHECK(bounded.error() == unbounded.error() || bounded.error() == vesk::std::sys::personality::LsdaError::Truncated);
  }
  std::free(roomy);
  return 0;
}
