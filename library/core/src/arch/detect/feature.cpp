/*
 * Maps each feature number to its printable name through a table indexed by the enumerator's
 * value, with a bounds check in front of the lookup.
 */
#include "core/src/arch/detect/feature.h"

#include "core/src/panic/location.h"
#include "core/src/panicking/panicking.h"

namespace vesk::core::arch::detect {

namespace {

// The order must match `Feature` entry for entry: `sse4_1` has value 10, so "sse4.1" stands at
// index 10. Too many names fail to compile, but two swapped ones do not, so insert or move an
// entry in both places together.
constexpr str::Str NAMES[FEATURE_COUNT] = {
    "aes",
    "pclmulqdq",
    "rdrand",
    "rdseed",
    "tsc",
    "mmx",
    "sse",
    "sse2",
    "sse3",
    "ssse3",
    "sse4.1",
    "sse4.2",
    "sse4a",
    "sha",
    "avx",
    "avx2",
    "sha512",
    "sm3",
    "sm4",
    "avx512f",
    "avx512cd",
    "avx512er",
    "avx512pf",
    "avx512bw",
    "avx512dq",
    "avx512vl",
    "avx512ifma",
    "avx512vbmi",
    "avx512vpopcntdq",
    "avx512vbmi2",
    "gfni",
    "vaes",
    "vpclmulqdq",
    "avx512vnni",
    "avx512bitalg",
    "avx512bf16",
    "avx512vp2intersect",
    "avx512fp16",
    "avxifma",
    "avxneconvert",
    "avxvnni",
    "avxvnniint16",
    "avxvnniint8",
    "amx-tile",
    "amx-int8",
    "amx-bf16",
    "amx-fp16",
    "amx-complex",
    "amx-avx512",
    "amx-fp8",
    "amx-movrs",
    "apxf",
    "avx10.1",
    "avx10.2",
    "f16c",
    "fma",
    "bmi1",
    "bmi2",
    "lzcnt",
    "tbm",
    "popcnt",
    "fxsr",
    "xsave",
    "xsaveopt",
    "xsaves",
    "xsavec",
    "cmpxchg16b",
    "clflushopt",
    "kl",
    "widekl",
    "adx",
    "rtm",
    "movbe",
    "movrs",
    "ermsb",
    "xop",
};

} // namespace

str::Str to_str(Feature feature) {
  const auto index = static_cast<usize>(feature);
  // `Feature::End` equals the count and stops here, as does any larger value cast to the enum.
  if (index >= FEATURE_COUNT) [[unlikely]]
    panicking::panic("internal error: entered unreachable code", panic::Location::caller());
  return NAMES[index];
}

} // namespace vesk::core::arch::detect
