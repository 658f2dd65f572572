/*
 * Turns the integer error kinds into text for messages and for debug output. One constant table
 * holds a name and a message per kind, and the kind's numeric value is the index into it. The
 * Debug output of a kind takes the name, while the Display output of a conversion error takes the
 * message.
 */
#include "core/src/num/int_error.h"

#include "core/src/fmt/builders.h"
#include "core/src/panic/location.h"
#include "core/src/panicking/panicking.h"

namespace vesk::core::num {

namespace {
struct KindText {
  str::Str name;
  str::Str message;
};
// In the order of IntErrorKind.
constexpr KindText KIND_TEXTS[] = {
    {"Empty", "cannot parse integer from empty string"},
    {"InvalidDigit", "invalid digit found in string"},
    {"PosOverflow", "number too large to fit in target type"},
    {"NegOverflow", "number too small to fit in target type"},
    {"Zero", "number would be zero for non-zero type"},
    {"NotAPowerOfTwo", "number is not a power of two"},
};
// This ties the number of rows to the last enumerator, but not their order: a new kind needs its
// row at the matching position, and if it goes last, its name here.
static_assert(sizeof KIND_TEXTS / sizeof KIND_TEXTS[0] == static_cast<usize>(IntErrorKind::NotAPowerOfTwo) + 1);

// The index is not checked, so kind must hold one of the enumerators.
const KindText& texts_of(IntErrorKind kind) { return KIND_TEXTS[static_cast<u8>(kind)]; }
} // namespace

str::Str int_error_message(IntErrorKind kind) { return texts_of(kind).message; }

} // namespace vesk::core::num

namespace vesk::core::fmt {

Result Debug<core::num::IntErrorKind>::fmt(const core::num::IntErrorKind& kind, Formatter& f) {
  return f.write_str(core::num::texts_of(kind).name);
}

Result Debug<core::num::ParseIntError>::fmt(const core::num::ParseIntError& error, Formatter& f) {
  return f.debug_struct_field1_finish("ParseIntError", "kind", DebugRef(error.kind()));
}

Result Display<core::num::TryFromIntError>::fmt(const core::num::TryFromIntError& error, Formatter& f) {
  switch (error.kind()) {
  case core::num::IntErrorKind::PosOverflow:
  case core::num::IntErrorKind::NegOverflow:
  case core::num::IntErrorKind::Zero:
  case core::num::IntErrorKind::NotAPowerOfTwo: return f.pad(core::num::int_error_message(error.kind()));
  case core::num::IntErrorKind::Empty:
  // These two kinds leave the switch and end in the panic below.
  case core::num::IntErrorKind::InvalidDigit: break;
  }
  // A conversion never fails for a reason that only text can have.
  panicking::panic("internal error: entered unreachable code", panic::Location::caller());
}

Result Debug<core::num::TryFromIntError>::fmt(const core::num::TryFromIntError& error, Formatter& f) {
  return f.debug_tuple_field1_finish("TryFromIntError", DebugRef(error.kind()));
}

} // namespace vesk::core::fmt
