/*
 * Answers which vector widths the byte scans may use from the detector's cached feature bits,
 * testing the widest first so that the first usable one wins.
 */
#include "core/src/arch/cpu_features.h"

#include "core/src/arch/detect/cache.h"

namespace vesk::core::arch {

bool has_avx2() { return detect::is_detected(detect::Feature::avx2); }

bool has_avx512bw() {
  return has_avx2() && detect::is_detected(detect::Feature::avx512f) && detect::is_detected(detect::Feature::avx512bw);
}

VectorWidth widest_vector() {
  if (has_avx512bw()) return VectorWidth::Bytes64;
  if (has_avx2()) return VectorWidth::Bytes32;
  return VectorWidth::Bytes16;
}

} // namespace vesk::core::arch
