// The processor feature answers against the compiler runtime's own reading
// of cpuid and xgetbv, which the test program has at hand.

#include "core/src/arch/cpu_features.h"

#include <gtest/gtest.h>

namespace {

TEST(CpuFeatures, Avx2AgreesWithTheCompilerRuntime) {
  __builtin_cpu_init();
  const bool expected = __builtin_cpu_supports("avx2");
  EXPECT_EQ(vesk::core::arch::has_avx2(), expected);
  // The cached answer is the same.
  EXPECT_EQ(vesk::core::arch::has_avx2(), expected);
}

TEST(CpuFeatures, Avx512AndTheWidestVectorAgreeWithTheCompilerRuntime) {
  __builtin_cpu_init();
  const bool avx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
  EXPECT_EQ(vesk::core::arch::has_avx512bw(), avx512);
  using vesk::core::arch::VectorWidth;
  const VectorWidth expected = avx512                               ? VectorWidth::Bytes64
                               : __builtin_cpu_supports("avx2") ? VectorWidth::Bytes32
                                                                : VectorWidth::Bytes16;
  EXPECT_EQ(vesk::core::arch::widest_vector(), expected);
}

} // namespace
