/*
 * Turns raw `cpuid` and `xgetbv` answers into one bit per feature and keeps the result for the
 * process. `detect` reads only through the source it is given: first the features that need no
 * saved register state, then those gated by XCR0, and last a vendor correction that depends on the
 * AVX result. `detect_and_initialize` runs it on `PROCESSOR` and stores the words in `CACHE`,
 * where `is_detected` looks before it starts a detection.
 */
#include "core/src/arch/detect/cache.h"

namespace vesk::core::arch::detect {

namespace {

// ECX is loaded for every leaf, since leaves such as 7 choose their table by it; the context is
// not needed when the instruction itself answers.
CpuidRegisters processor_cpuid(u32 leaf, u32 subleaf, const void*) {
  CpuidRegisters r;
  asm("cpuid" : "=a"(r.eax), "=b"(r.ebx), "=c"(r.ecx), "=d"(r.edx) : "a"(leaf), "c"(subleaf));
  return r;
}

// The instruction faults unless the operating system has enabled XSAVE, so `detect` calls this
// only after seeing the OSXSAVE bit. The 64-bit result comes back split across EDX (high) and EAX
// (low).
u64 processor_xgetbv0(const void*) {
  u32 low, high;
  asm("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  return u64{high} << 32 | low;
}

constexpr bool bit(u32 value, u32 n) { return (value >> n & 1) != 0; }

// The vendor string of leaf 0 (EBX, EDX, ECX) compared with a 12-byte name.
bool vendor_is(const CpuidRegisters& leaf0, const char (&name)[13]) {
  // Each register holds four characters, lowest byte first: character 5 is in `parts[1]` (EDX),
  // bits 8 to 15, which is the first 'n' of "GenuineIntel".
  const u32 parts[3] = {leaf0.ebx, leaf0.edx, leaf0.ecx};
  for (usize i = 0; i < 12; ++i)
    if (static_cast<char>(parts[i / 4] >> (8 * (i % 4)) & 0xff) != name[i]) return false;
  return true;
}

} // namespace

constinit const CpuidSource PROCESSOR{&processor_cpuid, &processor_xgetbv0, nullptr};

// Constant initialization matters here: no start-up constructor can run later and wipe words that
// an earlier one has already cached.
constinit sync::atomic::Atomic<u64> CACHE[CACHE_WORDS]{};

FeatureWords detect(const CpuidSource& source) {
  // The mark is set before anything is read, so even the early return below yields non-zero words
  // and a processor without features is not detected again on every query.
  FeatureWords out{{DETECTED, DETECTED, DETECTED}};
  const auto cpuid = [&](u32 leaf, u32 subleaf = 0) { return source.cpuid(leaf, subleaf, source.context); };
  const CpuidRegisters leaf0 = cpuid(0);
  const u32 max_leaf = leaf0.eax;
  if (max_leaf == 0) return out;

  const CpuidRegisters leaf1 = cpuid(1);
  const CpuidRegisters zero{0, 0, 0, 0};
  // Intel processors answer a leaf above the maximum with the data of another leaf, so absent
  // leaves are replaced by zeros, which make every bit test below false.
  const CpuidRegisters leaf7 = max_leaf >= 7 ? cpuid(7, 0) : zero;
  const CpuidRegisters leaf7_1 = max_leaf >= 7 ? cpuid(7, 1) : zero;
  // Extended leaves have their own maximum, reported by leaf 0x80000000 and unrelated to
  // `max_leaf`.
  const u32 max_extended = cpuid(0x8000'0000).eax;
  const CpuidRegisters extended1 = max_extended >= 0x8000'0001 ? cpuid(0x8000'0001) : zero;

  const auto set_if = [&](Feature feature, bool present) {
    if (present) out.set(feature);
  };

  // Features that need no operating-system support.
  set_if(Feature::sse3, bit(leaf1.ecx, 0));
  set_if(Feature::pclmulqdq, bit(leaf1.ecx, 1));
  set_if(Feature::ssse3, bit(leaf1.ecx, 9));
  set_if(Feature::cmpxchg16b, bit(leaf1.ecx, 13));
  set_if(Feature::sse4_1, bit(leaf1.ecx, 19));
  set_if(Feature::sse4_2, bit(leaf1.ecx, 20));
  set_if(Feature::movbe, bit(leaf1.ecx, 22));
  set_if(Feature::popcnt, bit(leaf1.ecx, 23));
  set_if(Feature::aes, bit(leaf1.ecx, 25));
  set_if(Feature::rdrand, bit(leaf1.ecx, 30));
  set_if(Feature::tsc, bit(leaf1.edx, 4));
  set_if(Feature::mmx, bit(leaf1.edx, 23));
  set_if(Feature::fxsr, bit(leaf1.edx, 24));
  set_if(Feature::sse, bit(leaf1.edx, 25));
  set_if(Feature::sse2, bit(leaf1.edx, 26));
  set_if(Feature::bmi1, bit(leaf7.ebx, 3));
  set_if(Feature::bmi2, bit(leaf7.ebx, 8));
  set_if(Feature::ermsb, bit(leaf7.ebx, 9));
  set_if(Feature::rtm, bit(leaf7.ebx, 11));
  set_if(Feature::rdseed, bit(leaf7.ebx, 18));
  set_if(Feature::adx, bit(leaf7.ebx, 19));
  set_if(Feature::clflushopt, bit(leaf7.ebx, 23));
  set_if(Feature::sha, bit(leaf7.ebx, 29));
  set_if(Feature::sha512, bit(leaf7_1.eax, 0));
  set_if(Feature::sm3, bit(leaf7_1.eax, 1));
  set_if(Feature::sm4, bit(leaf7_1.eax, 2));
  set_if(Feature::movrs, bit(leaf7_1.eax, 31));
  set_if(Feature::lzcnt, bit(extended1.ecx, 5));
  // Key Locker: leaf 0x19 says which forms are usable.
  if (bit(leaf7.ecx, 23) && max_leaf >= 0x19) {
    const CpuidRegisters leaf19 = cpuid(0x19);
    set_if(Feature::kl, bit(leaf19.ebx, 0));
    set_if(Feature::widekl, bit(leaf19.ebx, 2));
  }

  if (vendor_is(leaf0, "AuthenticAMD") || vendor_is(leaf0, "HygonGenuine")) {
    set_if(Feature::sse4a, bit(extended1.ecx, 6));
    set_if(Feature::xop, bit(extended1.ecx, 11));
    set_if(Feature::tbm, bit(extended1.ecx, 21));
  }

  // The register states the operating system saves.
  const bool xsave = bit(leaf1.ecx, 26), osxsave = bit(leaf1.ecx, 27);
  // Without both bits XCR0 is never read, and every feature set inside this block stays absent
  // whatever cpuid announces.
  if (xsave && osxsave) {
    const u64 xcr0 = source.xgetbv0(source.context);
    const bool tile_state = (xcr0 & (u64{3} << 17)) == (u64{3} << 17);
    const bool apx_state = (xcr0 >> 19 & 1) != 0;
    // Every bit of a mask must be set, as a partly saved state is unusable. With XCR0 = 0x7,
    // `avx_state` holds and `avx512_state` does not; with 0xe7 both hold.
    const bool avx_state = (xcr0 & 0x6) == 0x6;
    const bool avx512_state = (xcr0 & 0xe0) == 0xe0;

    if (tile_state) {
      set_if(Feature::amx_bf16, bit(leaf7.edx, 22));
      set_if(Feature::amx_tile, bit(leaf7.edx, 24));
      set_if(Feature::amx_int8, bit(leaf7.edx, 25));
      set_if(Feature::amx_fp16, bit(leaf7_1.eax, 21));
      set_if(Feature::amx_complex, bit(leaf7_1.edx, 8));
      if (max_leaf >= 0x1e) {
        const CpuidRegisters amx = cpuid(0x1e, 1);
        set_if(Feature::amx_fp8, bit(amx.eax, 4));
        set_if(Feature::amx_avx512, bit(amx.eax, 7));
        set_if(Feature::amx_movrs, bit(amx.eax, 8));
      }
    }
    set_if(Feature::apxf, apx_state && bit(leaf7_1.edx, 21));

    if (avx_state) {
      // Set only under `avx_state`, so a processor with XSAVE whose AVX state is not enabled
      // reports no xsave here.
      out.set(Feature::xsave);
      set_if(Feature::avx, bit(leaf1.ecx, 28));
      set_if(Feature::avx2, bit(leaf7.ebx, 5));
      set_if(Feature::f16c, bit(leaf1.ecx, 29));
      set_if(Feature::fma, bit(leaf1.ecx, 12));
      set_if(Feature::avxvnni, bit(leaf7_1.eax, 4));
      set_if(Feature::avxifma, bit(leaf7_1.eax, 23));
      set_if(Feature::avxvnniint8, bit(leaf7_1.edx, 4));
      set_if(Feature::avxneconvert, bit(leaf7_1.edx, 5));
      set_if(Feature::avxvnniint16, bit(leaf7_1.edx, 10));
      // The same as having leaf 0xd (13), which is read next.
      if (max_leaf > 12) {
        const CpuidRegisters xsave_leaf = cpuid(0xd, 1);
        set_if(Feature::xsaveopt, bit(xsave_leaf.eax, 0));
        set_if(Feature::xsavec, bit(xsave_leaf.eax, 1));
        set_if(Feature::xsaves, bit(xsave_leaf.eax, 3));
      }

      // Bits 12 and 29 are the FMA and F16C bits tested above; AVX-512 counts only with both.
      // gfni, vaes and vpclmulqdq also depend on this condition, so they read as absent without
      // it.
      if (avx512_state && bit(leaf1.ecx, 12) && bit(leaf1.ecx, 29)) {
        set_if(Feature::avx512f, bit(leaf7.ebx, 16));
        set_if(Feature::avx512dq, bit(leaf7.ebx, 17));
        set_if(Feature::avx512ifma, bit(leaf7.ebx, 21));
        set_if(Feature::avx512pf, bit(leaf7.ebx, 26));
        set_if(Feature::avx512er, bit(leaf7.ebx, 27));
        set_if(Feature::avx512cd, bit(leaf7.ebx, 28));
        set_if(Feature::avx512bw, bit(leaf7.ebx, 30));
        set_if(Feature::avx512vl, bit(leaf7.ebx, 31));
        set_if(Feature::avx512vbmi, bit(leaf7.ecx, 1));
        set_if(Feature::avx512vbmi2, bit(leaf7.ecx, 6));
        set_if(Feature::gfni, bit(leaf7.ecx, 8));
        set_if(Feature::vaes, bit(leaf7.ecx, 9));
        set_if(Feature::vpclmulqdq, bit(leaf7.ecx, 10));
        set_if(Feature::avx512vnni, bit(leaf7.ecx, 11));
        set_if(Feature::avx512bitalg, bit(leaf7.ecx, 12));
        set_if(Feature::avx512vpopcntdq, bit(leaf7.ecx, 14));
        set_if(Feature::avx512vp2intersect, bit(leaf7.edx, 8));
        set_if(Feature::avx512fp16, bit(leaf7.edx, 23));
        set_if(Feature::avx512bf16, bit(leaf7_1.eax, 5));
        if (bit(leaf7_1.edx, 19) && max_leaf >= 0x24) {
          // The low byte is the version number, and versions are cumulative: 2 sets both features.
          const u32 version = cpuid(0x24).ebx & 0xff;
          set_if(Feature::avx10_1, version >= 1);
          set_if(Feature::avx10_2, version >= 2);
        }
      }
    }
  }

  // Some processors of this vendor without AVX announce BMI they cannot run.
  if (vendor_is(leaf0, "GenuineIntel") && !out.has(Feature::avx)) {
    // This must follow the XCR0 block, since `avx` is also absent when the operating system does
    // not save its state; BMI is then dropped too.
    out.clear(Feature::bmi1);
    out.clear(Feature::bmi2);
  }
  return out;
}

FeatureWords detect_and_initialize() {
  const FeatureWords words = detect(PROCESSOR);
  // Relaxed order is enough because each word carries its own mark and racing threads store equal
  // values. A reader that finds its word still zero simply detects again.
  for (usize i = 0; i < CACHE_WORDS; ++i) CACHE[i].store(words.words[i], sync::atomic::Ordering::Relaxed);
  return words;
}

} // namespace vesk::core::arch::detect
