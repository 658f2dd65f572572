// Hand-built LSDAs for the reader's and the personality routine's tests.
#pragma once

#include "std/src/sys/personality/lsda.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>

namespace vesk::testing {

using std::sys::personality::LsdaAction;
using std::sys::personality::LsdaContext;
using std::sys::personality::LsdaError;
namespace encoding = std::sys::personality::encoding;

// Little-endian bytes in a buffer that never moves, so that a table can
// hold addresses of its own bytes (pc-relative values, indirect slots).
class LsdaBytes {
public:
  LsdaBytes() = default;
  LsdaBytes(const LsdaBytes&) = delete;
  LsdaBytes& operator=(const LsdaBytes&) = delete;

  usize size() const { return size_; }
  usize address(usize offset) const { return reinterpret_cast<usize>(storage_) + offset; }
  // The address the next byte is written at.
  usize here() const { return address(size_); }
  const u8* at(usize offset) const { return storage_ + offset; }
  u8* at(usize offset) { return storage_ + offset; }

  void byte(u8 value) {
    EXPECT_LT(size_, sizeof storage_) << "test table too large";
    if (size_ < sizeof storage_) storage_[size_++] = value;
  }
  void fixed(u64 value, usize width) {
    for (usize k = 0; k < width; ++k) byte(static_cast<u8>(value >> (8 * k)));
  }
  void uleb(u64 value) {
    do {
      const u8 low = static_cast<u8>(value & 0x7F);
      value >>= 7;
      byte(value != 0 ? static_cast<u8>(low | 0x80) : low);
    } while (value != 0);
  }
  void sleb(i64 value) {
    for (;;) {
      const u8 low = static_cast<u8>(value) & 0x7F;
      value >>= 7; // arithmetic: the sign is kept
      const bool done = (value == 0 && (low & 0x40) == 0) || (value == -1 && (low & 0x40) != 0);
      byte(done ? low : static_cast<u8>(low | 0x80));
      if (done) return;
    }
  }
  // `value` in the value format of `encoding`'s low nibble.
  void value(u8 encoding, i64 value) {
    const u64 bits = static_cast<u64>(value);
    switch (encoding & 0x0F) {
    case encoding::absptr:
    case encoding::udata8:
    case encoding::sdata8: return fixed(bits, 8);
    case encoding::udata2:
    case encoding::sdata2: return fixed(bits, 2);
    case encoding::udata4:
    case encoding::sdata4: return fixed(bits, 4);
    case encoding::uleb128: return uleb(bits);
    case encoding::sleb128: return sleb(value);
    default:
      // Not a format the reader accepts: some bytes, which it must not use.
      return fixed(bits, 4);
    }
  }
  void raw(::std::initializer_list<u8> list) {
    for (u8 b : list) byte(b);
  }
  void append(const LsdaBytes& other) {
    for (usize k = 0; k < other.size(); ++k) byte(*other.at(k));
  }
  // Filler up to the next multiple of `alignment` of the address.
  void align(usize alignment) {
    while (here() % alignment != 0) byte(0xEE);
  }

  // A context that may read exactly the bytes written so far.
  LsdaContext context(usize ip, usize region_start) const {
    LsdaContext context{.ip = ip, .region_start = region_start};
    context.readable_begin = address(0);
    context.readable_end = address(size_);
    return context;
  }

private:
  alignas(16) u8 storage_[1024] = {};
  usize size_ = 0;
};

// One call-site record, its offsets in the table's value format.
struct Site {
  i64 start;
  i64 length;
  i64 landing_pad;
  u64 action;
};

// The call-site encoding, the table's length and its records.
inline void call_sites(LsdaBytes& out, u8 call_site_encoding, ::std::initializer_list<Site> sites) {
  LsdaBytes table;
  for (const Site& site : sites) {
    table.value(call_site_encoding, site.start);
    table.value(call_site_encoding, site.length);
    table.value(call_site_encoding, site.landing_pad);
    table.uleb(site.action);
  }
  out.byte(call_site_encoding);
  out.uleb(table.size());
  out.append(table);
}

inline const char* kind_name(LsdaAction::Kind kind) {
  switch (kind) {
  case LsdaAction::Kind::NoAction: return "NoAction";
  case LsdaAction::Kind::RunCleanup: return "RunCleanup";
  case LsdaAction::Kind::CatchHandler: return "CatchHandler";
  case LsdaAction::Kind::ExceptionSpec: return "ExceptionSpec";
  case LsdaAction::Kind::NoUnwindSite: return "NoUnwindSite";
  }
  return "?";
}

inline const char* error_name(LsdaError error) {
  switch (error) {
  case LsdaError::Truncated: return "Truncated";
  case LsdaError::BadValueFormat: return "BadValueFormat";
  case LsdaError::BadApplication: return "BadApplication";
  case LsdaError::AbsptrNotPointer: return "AbsptrNotPointer";
  case LsdaError::FuncrelWithoutRegion: return "FuncrelWithoutRegion";
  case LsdaError::CallSiteApplication: return "CallSiteApplication";
  }
  return "?";
}

// The reader's result as one comparable, printable value.
struct Outcome {
  bool ok;
  LsdaAction action;
  LsdaError error;

  static Outcome of(const Result<LsdaAction, LsdaError>& result) {
    if (result.is_ok()) return {true, result.value(), LsdaError::Truncated};
    return {false, {}, result.error()};
  }
  friend bool operator==(const Outcome& a, const Outcome& b) {
    return a.ok == b.ok && (a.ok ? a.action == b.action : a.error == b.error);
  }
  friend ::std::ostream& operator<<(::std::ostream& out, const Outcome& o) {
    if (!o.ok) return out << "Err(" << error_name(o.error) << ")";
    return out << kind_name(o.action.kind) << "(0x" << ::std::hex << o.action.landing_pad << ::std::dec << ")";
  }
};

inline Outcome action(LsdaAction::Kind kind, usize pad = 0) { return {true, {kind, pad}, LsdaError::Truncated}; }
inline Outcome error(LsdaError e) { return {false, {}, e}; }

} // namespace vesk::testing
