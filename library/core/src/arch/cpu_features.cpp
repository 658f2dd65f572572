#include "core/src/arch/cpu_features.h"

#include "core/src/primitive/int.h"

#include <atomic>

namespace vesk::core::arch {

namespace {

struct CpuidRegisters {
  u32 eax, ebx, ecx, edx;
};

CpuidRegisters cpuid(u32 leaf, u32 subleaf) {
  CpuidRegisters r;
  asm("cpuid" : "=a"(r.eax), "=b"(r.ebx), "=c"(r.ecx), "=d"(r.edx) : "a"(leaf), "c"(subleaf));
  return r;
}

// The low word of XCR0: which register states the operating system saves.
// Only valid when cpuid reports OSXSAVE.
u32 xcr0_low() {
  u32 low, high;
  asm("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  return low;
}

bool detect_avx2() {
  if (cpuid(0, 0).eax < 7) return false;
  constexpr u32 OSXSAVE = 1u << 27, AVX = 1u << 28;
  if ((cpuid(1, 0).ecx & (OSXSAVE | AVX)) != (OSXSAVE | AVX)) return false;
  constexpr u32 SSE_AND_AVX_STATE = 0x6;
  if ((xcr0_low() & SSE_AND_AVX_STATE) != SSE_AND_AVX_STATE) return false;
  constexpr u32 AVX2 = 1u << 5;
  return (cpuid(7, 0).ebx & AVX2) != 0;
}

bool detect_avx512bw() {
  if (!detect_avx2()) return false;
  constexpr u32 AVX512_STATE = 0xE6; // SSE, AVX, opmask, ZMM_Hi256, Hi16_ZMM
  if ((xcr0_low() & AVX512_STATE) != AVX512_STATE) return false;
  constexpr u32 AVX512F = 1u << 16, AVX512BW = 1u << 30;
  return (cpuid(7, 0).ebx & (AVX512F | AVX512BW)) == (AVX512F | AVX512BW);
}

enum : u8 { UNKNOWN, ABSENT, PRESENT };
constinit ::std::atomic<u8> AVX2_STATE{UNKNOWN};
constinit ::std::atomic<u8> AVX512BW_STATE{UNKNOWN};

} // namespace

bool has_avx2() {
  u8 state = AVX2_STATE.load(::std::memory_order_relaxed);
  if (state == UNKNOWN) [[unlikely]] {
    state = detect_avx2() ? PRESENT : ABSENT;
    AVX2_STATE.store(state, ::std::memory_order_relaxed);
  }
  return state == PRESENT;
}

bool has_avx512bw() {
  u8 state = AVX512BW_STATE.load(::std::memory_order_relaxed);
  if (state == UNKNOWN) [[unlikely]] {
    state = detect_avx512bw() ? PRESENT : ABSENT;
    AVX512BW_STATE.store(state, ::std::memory_order_relaxed);
  }
  return state == PRESENT;
}

VectorWidth widest_vector() {
  if (has_avx512bw()) return VectorWidth::Bytes64;
  if (has_avx2()) return VectorWidth::Bytes32;
  return VectorWidth::Bytes16;
}

} // namespace vesk::core::arch
