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

} // namespace
