// The processor feature detector: on this processor against the compiler
// runtime's own reading of cpuid and xgetbv, and on fabricated processors
// whose answers a table gives, for the rules that gate features on the
// operating system's saved state, the vendor and the highest leaf.

#include "core/src/arch/cpu_features.h"
#include "core/src/arch/detect/cache.h"
#include "support/panic.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <utility>

namespace {

using vesk::core::arch::detect::CpuidRegisters;
using vesk::core::arch::detect::CpuidSource;
using vesk::core::arch::detect::Feature;
using vesk::core::arch::detect::FeatureWords;
namespace detect = vesk::core::arch::detect;

TEST(CpuFeatures, Avx2AgreesWithTheCompilerRuntime) {
  // Fills the compiler runtime's feature table, which __builtin_cpu_supports reads.
  __builtin_cpu_init();
  const bool expected = __builtin_cpu_supports("avx2");
  EXPECT_EQ(vesk::core::arch::has_avx2(), expected);
  // The cached answer is the same.
  EXPECT_EQ(vesk::core::arch::has_avx2(), expected);
}

TEST(CpuFeatures, ThisProcessorAgreesWithTheCompilerRuntime) {
  __builtin_cpu_init();
  // The builtin returns an int that is nonzero for a supported feature, not necessarily 1, hence
  // the `!= 0`. The compiler's names differ in places: "pclmul" for pclmulqdq, "bmi" for bmi1.
  const struct {
    Feature feature;
    bool expected;
  } rows[] = {
      {Feature::sse2, __builtin_cpu_supports("sse2") != 0},
      {Feature::sse3, __builtin_cpu_supports("sse3") != 0},
      {Feature::ssse3, __builtin_cpu_supports("ssse3") != 0},
      {Feature::sse4_1, __builtin_cpu_supports("sse4.1") != 0},
      {Feature::sse4_2, __builtin_cpu_supports("sse4.2") != 0},
      {Feature::popcnt, __builtin_cpu_supports("popcnt") != 0},
      {Feature::aes, __builtin_cpu_supports("aes") != 0},
      {Feature::pclmulqdq, __builtin_cpu_supports("pclmul") != 0},
      {Feature::avx, __builtin_cpu_supports("avx") != 0},
      {Feature::avx2, __builtin_cpu_supports("avx2") != 0},
      {Feature::fma, __builtin_cpu_supports("fma") != 0},
      {Feature::bmi1, __builtin_cpu_supports("bmi") != 0},
      {Feature::bmi2, __builtin_cpu_supports("bmi2") != 0},
      {Feature::avx512f, __builtin_cpu_supports("avx512f") != 0},
      {Feature::avx512bw, __builtin_cpu_supports("avx512bw") != 0},
      {Feature::avx512vl, __builtin_cpu_supports("avx512vl") != 0},
  };
  // The words returned and the answers of is_detected are both checked, so a fault in storing or
  // reading the cached words shows up even when the detection is right.
  const FeatureWords words = detect::detect_and_initialize();
  for (const auto& row : rows) {
    EXPECT_EQ(words.has(row.feature), row.expected) << detect::to_str(row.feature).char_data();
    EXPECT_EQ(detect::is_detected(row.feature), row.expected) << detect::to_str(row.feature).char_data();
  }
  // Each cached word carries the DETECTED mark, so that a word without a single feature still
  // differs from one not yet filled.
  for (const auto& word : detect::CACHE)
    EXPECT_NE(word.load(vesk::core::sync::atomic::Ordering::Relaxed) & detect::DETECTED, 0u);
}

TEST(CpuFeatures, NamesAndTheEndMarker) {
  const std::pair<Feature, const char*> rows[] = {
      {Feature::aes, "aes"},           {Feature::sse4_1, "sse4.1"}, {Feature::avx512vp2intersect, "avx512vp2intersect"},
      {Feature::amx_tile, "amx-tile"}, {Feature::apxf, "apxf"},     {Feature::avx10_2, "avx10.2"},
      {Feature::xsaveopt, "xsaveopt"}, {Feature::xop, "xop"},
  };
  for (const auto& [feature, name] : rows)
    EXPECT_EQ(detect::to_str(feature), vesk::Str::from_utf8_unchecked(name, __builtin_strlen(name)));
  // Pins the numeric value: an enumerator added before apxf would shift it, and with it the
  // feature's bit in the words.
  EXPECT_EQ(static_cast<int>(Feature::apxf), 51);
  // End marks the end of the enumeration and is no feature, so asking for its name panics.
  VESK_EXPECT_PANIC((void)detect::to_str(Feature::End), "internal error: entered unreachable code");
}

// A processor described by its leaves; records every leaf asked for.
struct FakeCpu {
  // Keyed by leaf and subleaf.
  std::map<std::pair<unsigned, unsigned>, CpuidRegisters> leaves;
  vesk::u64 xcr0 = 0;
  // Mutable because the callbacks reach the object through a pointer to const. The record adds up
  // over several detections on the same object.
  mutable std::set<unsigned> asked;
  mutable bool xgetbv_asked = false;

  // Static, since CpuidSource takes plain function pointers; the object arrives through `context`.
  // A leaf missing from the table answers with zeros, so a test describes just the leaves it
  // needs.
  static CpuidRegisters cpuid(unsigned leaf, unsigned subleaf, const void* context) {
    const auto& self = *static_cast<const FakeCpu*>(context);
    self.asked.insert(leaf);
    const auto found = self.leaves.find({leaf, subleaf});
    return found == self.leaves.end() ? CpuidRegisters{0, 0, 0, 0} : found->second;
  }
  static vesk::u64 xgetbv0(const void* context) {
    const auto& self = *static_cast<const FakeCpu*>(context);
    self.xgetbv_asked = true;
    return self.xcr0;
  }
  // The source holds `this` for the length of the call, so the detection runs on this object's
  // table and leaves its record here.
  FeatureWords detect() const { return detect::detect(CpuidSource{&cpuid, &xgetbv0, this}); }

  // Leaf 0 with a highest leaf and a 12-byte vendor name.
  void vendor(unsigned max_leaf, const char (&name)[13]) {
    // The name is packed four bytes to a register, lowest byte first: "Genu" becomes 0x756e6547.
    // The 13th character of the array is the terminating null and is left out.
    unsigned parts[3] = {0, 0, 0};
    for (int i = 0; i < 12; ++i)
      parts[i / 4] |= static_cast<unsigned>(static_cast<unsigned char>(name[i])) << (8 * (i % 4));
    // cpuid returns the name in the order EBX, EDX, ECX, while the struct lists EAX, EBX, ECX,
    // EDX. So the third part comes before the second here.
    leaves[{0, 0}] = CpuidRegisters{max_leaf, parts[0], parts[2], parts[1]};
  }
};

constexpr unsigned bit(unsigned n) { return 1u << n; }
// Leaf 1 ECX: fma, xsave, osxsave, avx, f16c; EDX: sse, sse2.
constexpr unsigned LEAF1_ECX_AVX = bit(12) | bit(26) | bit(27) | bit(28) | bit(29);
constexpr unsigned LEAF1_EDX_SSE = bit(25) | bit(26);
// Leaf 7 EBX: bmi1, avx2, bmi2, avx512f.
constexpr unsigned LEAF7_EBX = bit(3) | bit(5) | bit(8) | bit(16);

// The announced features are the same for each caller; the vendor and `xcr0`, the state the system
// saves, make the difference. The highest leaf 0xd takes in leaf 7 but not 0x19 or 0x24.
FakeCpu avx_capable(const char (&vendor)[13], vesk::u64 xcr0) {
  FakeCpu cpu;
  cpu.vendor(0xd, vendor);
  cpu.leaves[{1, 0}] = CpuidRegisters{0, 0, LEAF1_ECX_AVX, LEAF1_EDX_SSE};
  cpu.leaves[{7, 0}] = CpuidRegisters{0, LEAF7_EBX, 0, 0};
  cpu.xcr0 = xcr0;
  return cpu;
}

TEST(CpuFeatures, StateTheSystemDoesNotSaveHidesTheFeatures) {
  // SSE state only: the processor announces AVX, AVX2, FMA and AVX-512.
  const FeatureWords words = avx_capable("GenuineIntel", 0x3).detect();
  // 0x3 sets the x87 and SSE bits of XCR0. SSE2 does not wait for the AVX state, so it stays.
  EXPECT_TRUE(words.has(Feature::sse2));
  for (Feature f : {Feature::avx, Feature::avx2, Feature::fma, Feature::f16c, Feature::avx512f, Feature::xsave})
    EXPECT_FALSE(words.has(f)) << detect::to_str(f).char_data();
  // And without AVX, this vendor's BMI bits are not trusted.
  EXPECT_FALSE(words.has(Feature::bmi1));
  EXPECT_FALSE(words.has(Feature::bmi2));

  // SSE and AVX state, no AVX-512 state.
  const FeatureWords avx = avx_capable("GenuineIntel", 0x7).detect();
  // 0x7 adds bit 2, the AVX state. The BMI features come back with it, though their bits in leaf 7
  // are the same as before.
  EXPECT_TRUE(avx.has(Feature::avx2));
  EXPECT_TRUE(avx.has(Feature::bmi1));
  // AVX-512 needs bits 5 to 7 of XCR0 as well, which 0xe7 below adds.
  EXPECT_FALSE(avx.has(Feature::avx512f));

  // Everything saved.
  EXPECT_TRUE(avx_capable("GenuineIntel", 0xe7).detect().has(Feature::avx512f));
}

TEST(CpuFeatures, WithoutXsaveTheOperatingSystemIsNotAsked) {
  FakeCpu cpu = avx_capable("AuthenticAMD", 0xe7);
  // Leaf 1 still announces AVX and `xcr0` would allow it; just the bit saying that the system has
  // enabled xgetbv is gone. On a real processor xgetbv faults without it, so the bit has to be
  // tested first.
  cpu.leaves[{1, 0}].ecx &= ~bit(27); // no OSXSAVE
  const FeatureWords words = cpu.detect();
  EXPECT_FALSE(cpu.xgetbv_asked);
  EXPECT_FALSE(words.has(Feature::avx));
  // Another vendor's BMI bits stand without AVX.
  EXPECT_TRUE(words.has(Feature::bmi1));
}

TEST(CpuFeatures, VendorOnlyFeatures) {
  // The first element is spelled as a std::pair to fix the type of the list; the others follow
  // from it.
  for (const auto& [vendor, expected] :
       {std::pair{"AuthenticAMD", true}, {"HygonGenuine", true}, {"GenuineIntel", false}}) {
    FakeCpu cpu;
    // `vendor` takes an array of exactly 13 characters, so the name is copied out of the pointer;
    // the last one stays null.
    char name[13] = {};
    for (int i = 0; i < 12; ++i) name[i] = vendor[i];
    cpu.vendor(1, name);
    // Leaf 0x80000000 reports the highest extended leaf, which must reach 0x80000001 for the next
    // line to be read.
    cpu.leaves[{0x8000'0000, 0}] = CpuidRegisters{0x8000'0001, 0, 0, 0};
    // ECX bits: 5 is lzcnt, 6 is sse4a, 11 is xop and 21 is tbm. The processors announce the same
    // four, so the vendor name alone decides the last three.
    cpu.leaves[{0x8000'0001, 0}] = CpuidRegisters{0, 0, bit(5) | bit(6) | bit(11) | bit(21), 0};
    const FeatureWords words = cpu.detect();
    EXPECT_TRUE(words.has(Feature::lzcnt)) << vendor;
    EXPECT_EQ(words.has(Feature::sse4a), expected) << vendor;
    EXPECT_EQ(words.has(Feature::xop), expected) << vendor;
    EXPECT_EQ(words.has(Feature::tbm), expected) << vendor;
  }
}

TEST(CpuFeatures, LeavesBeyondTheHighestAreNeverRead) {
  // Key Locker and AVX10 announced, but the highest leaf stops short of
  // the leaves that would describe them.
  FakeCpu cpu = avx_capable("GenuineIntel", 0xe7);
  cpu.leaves[{7, 0}].ecx |= bit(23); // Key Locker
  cpu.leaves[{7, 1}].edx |= bit(19); // AVX10
  cpu.leaves[{0x19, 0}] = CpuidRegisters{0, bit(0) | bit(2), 0, 0};
  // The low byte of EBX is the AVX10 version; 2 implies both avx10_1 and avx10_2 once the leaf may
  // be read.
  cpu.leaves[{0x24, 0}] = CpuidRegisters{0, 2, 0, 0};
  const FeatureWords short_words = cpu.detect();
  // Checks the requests and not just the result: a detector that read the leaf and dropped the
  // answer would fail here.
  EXPECT_EQ(cpu.asked.count(0x19), 0u);
  EXPECT_EQ(cpu.asked.count(0x24), 0u);
  EXPECT_FALSE(short_words.has(Feature::kl));
  EXPECT_FALSE(short_words.has(Feature::avx10_1));

  // Raises the highest leaf and changes nothing else, so the features that now appear were held
  // back by that limit alone.
  cpu.vendor(0x24, "GenuineIntel");
  const FeatureWords words = cpu.detect();
  EXPECT_TRUE(words.has(Feature::kl));
  EXPECT_TRUE(words.has(Feature::widekl));
  EXPECT_TRUE(words.has(Feature::avx10_1));
  EXPECT_TRUE(words.has(Feature::avx10_2));
}

TEST(CpuFeatures, NoLeavesMeansNoFeaturesButDetected) {
  FakeCpu cpu;
  cpu.vendor(0, "GenuineIntel");
  const FeatureWords words = cpu.detect();
  // Equality, not a bit test: the words must hold the mark and no feature bit beside it.
  for (vesk::u64 word : words.words) EXPECT_EQ(word, detect::DETECTED);
}

TEST(CpuFeatures, Avx512AndTheWidestVectorAgreeWithTheCompilerRuntime) {
  __builtin_cpu_init();
  // Both parts are required: a processor with avx512f but without avx512bw counts as not having
  // it, and its widest vector is then 32 bytes if it has avx2.
  const bool avx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
  EXPECT_EQ(vesk::core::arch::has_avx512bw(), avx512);
  using vesk::core::arch::VectorWidth;
  const VectorWidth expected = avx512                           ? VectorWidth::Bytes64
                               : __builtin_cpu_supports("avx2") ? VectorWidth::Bytes32
                                                                : VectorWidth::Bytes16;
  EXPECT_EQ(vesk::core::arch::widest_vector(), expected);
}

} // namespace
