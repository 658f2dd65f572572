// The allocator entry points against the calls a program would otherwise
// make: __vesk_alloc/__vesk_dealloc against malloc/free for blocks of 16
// bytes to 4 KiB, and 64-byte-aligned requests against aligned_alloc.
//
// Each iteration allocates a batch of blocks and frees them in reverse
// order. The batch fits glibc's per-thread cache (7 blocks per size class),
// so every variant gets the same blocks back each time and the heap's
// state cannot favour whichever ran first; time is per block (one
// allocation and one free).
#include "alloc/src/alloc/global.h"
#include "support/check.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace vesk::bench {
namespace {

constexpr int BATCH = 6;

struct VeskAllocator {
  static void* alloc(usize size, usize align) { return __veskc::__vesk_alloc(size, align); }
  static void free(void* p, usize size, usize align) { __veskc::__vesk_dealloc(static_cast<u8*>(p), size, align); }
};
struct Malloc {
  static void* alloc(usize size, usize) { return std::malloc(size); }
  static void free(void* p, usize, usize) { std::free(p); }
};
struct AlignedAlloc {
  static void* alloc(usize size, usize align) { return std::aligned_alloc(align, size); }
  static void free(void* p, usize, usize) { std::free(p); }
};

template <class A, usize Size, usize Align> void alloc_free(benchmark::State& state) {
  void* blocks[BATCH];
  for (auto _ : state) {
    for (void*& block : blocks) {
      block = A::alloc(Size, Align);
      benchmark::DoNotOptimize(block);
    }
    for (int i = BATCH; i-- > 0;) A::free(blocks[i], Size, Align);
  }
  state.SetItemsProcessed(state.iterations() * BATCH);
}

#define VESK_ALLOC_PAIR(size)                                                                                          \
  BENCHMARK(alloc_free<VeskAllocator, size, 8>)->Name("alloc_free_" #size "/vesk");                                    \
  BENCHMARK(alloc_free<Malloc, size, 8>)->Name("alloc_free_" #size "/malloc");
VESK_ALLOC_PAIR(16)
VESK_ALLOC_PAIR(64)
VESK_ALLOC_PAIR(256)
VESK_ALLOC_PAIR(1024)
VESK_ALLOC_PAIR(4096)
#undef VESK_ALLOC_PAIR

#define VESK_ALIGNED_PAIR(size)                                                                                        \
  BENCHMARK(alloc_free<VeskAllocator, size, 64>)->Name("alloc_aligned64_" #size "/vesk");                              \
  BENCHMARK(alloc_free<AlignedAlloc, size, 64>)->Name("alloc_aligned64_" #size "/aligned_alloc");
VESK_ALIGNED_PAIR(64)
VESK_ALIGNED_PAIR(1024)
#undef VESK_ALIGNED_PAIR

// Every variant hands out distinct, writable blocks at the alignment asked.
template <class A> std::string check_one(usize size, usize align, const char* name) {
  void* a = A::alloc(size, align);
  void* b = A::alloc(size, align);
  std::string problem;
  if (a == nullptr || b == nullptr || a == b)
    problem = std::string(name) + ": no two distinct blocks";
  else if (reinterpret_cast<std::uintptr_t>(a) % align != 0 || reinterpret_cast<std::uintptr_t>(b) % align != 0)
    problem = std::string(name) + ": misaligned block";
  if (a != nullptr) A::free(a, size, align);
  if (b != nullptr) A::free(b, size, align);
  return problem;
}

std::string check_alloc() {
  for (const usize size : {usize{16}, usize{64}, usize{256}, usize{1024}, usize{4096}}) {
    std::string problem = check_one<VeskAllocator>(size, 8, "vesk");
    if (problem.empty()) problem = check_one<Malloc>(size, 8, "malloc");
    if (problem.empty()) problem = check_one<VeskAllocator>(size, 64, "vesk aligned");
    if (problem.empty()) problem = check_one<AlignedAlloc>(size, 64, "aligned_alloc");
    if (!problem.empty()) return problem;
  }
  return {};
}

[[maybe_unused]] const bool registered = register_check("alloc_free", check_alloc);

} // namespace
} // namespace vesk::bench
