// Feature: the x86-64 instruction-set extensions the feature detector
// knows, numbered as its cache stores them, with their names.
//
// `to_str(feature)` gives the name ("sse4.1", "avx512f", "apxf", ...);
// `Feature::End` is the end marker, not a feature: naming it panics
// "internal error: entered unreachable code". Nothing here allocates.
#pragma once

#include "core/src/primitive/int.h"
#include "core/src/str/str.h"

namespace vesk::core::arch::detect {

enum class Feature : u8 {
  aes,
  pclmulqdq,
  rdrand,
  rdseed,
  tsc,
  mmx,
  sse,
  sse2,
  sse3,
  ssse3,
  sse4_1,
  sse4_2,
  sse4a,
  sha,
  avx,
  avx2,
  sha512,
  sm3,
  sm4,
  avx512f,
  avx512cd,
  avx512er,
  avx512pf,
  avx512bw,
  avx512dq,
  avx512vl,
  avx512ifma,
  avx512vbmi,
  avx512vpopcntdq,
  avx512vbmi2,
  gfni,
  vaes,
  vpclmulqdq,
  avx512vnni,
  avx512bitalg,
  avx512bf16,
  avx512vp2intersect,
  avx512fp16,
  avxifma,
  avxneconvert,
  avxvnni,
  avxvnniint16,
  avxvnniint8,
  amx_tile,
  amx_int8,
  amx_bf16,
  amx_fp16,
  amx_complex,
  amx_avx512,
  amx_fp8,
  amx_movrs,
  apxf,
  avx10_1,
  avx10_2,
  f16c,
  fma,
  bmi1,
  bmi2,
  lzcnt,
  tbm,
  popcnt,
  fxsr,
  xsave,
  xsaveopt,
  xsaves,
  xsavec,
  cmpxchg16b,
  clflushopt,
  kl,
  widekl,
  adx,
  rtm,
  movbe,
  movrs,
  ermsb,
  xop,
  End, // the end marker: one past the last feature
};

inline constexpr usize FEATURE_COUNT = static_cast<usize>(Feature::End);
static_assert(FEATURE_COUNT == 76);

// The feature's name; panics for the end marker.
[[gnu::visibility("default")]] str::Str to_str(Feature feature);

} // namespace vesk::core::arch::detect
