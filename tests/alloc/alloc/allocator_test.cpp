// The allocator entry points over glibc, and the allocation-failure reports
// (in child processes: they abort).

#include "alloc/src/alloc/global.h"
#include "std/src/alloc/alloc.h"
#include "support/child.h"
#include "support/sanitizer.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// A request that cannot be served returns null under the sanitizers too.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
extern "C" const char* __tsan_default_options() { return "allocator_may_return_null=1"; }

// The sanitizers own the allocator (support/sanitizer.h): a posix_memalign
// of the test's own would hand their free a block from glibc's heap.

#ifndef VESK_TEST_SANITIZER
namespace {

// Records the posix_memalign calls the library makes while armed. The
// sanitizer runtimes interpose posix_memalign themselves, so the recorder
// exists only in plain builds.
struct MemalignCall {
  size_t alignment;
  size_t size;
};
bool armed = false;
::std::vector<MemalignCall>* memalign_calls = nullptr;

} // namespace

extern "C" int posix_memalign(void** out, size_t alignment, size_t size) {
  using Real = int (*)(void**, size_t, size_t);
  static Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "posix_memalign"));
  if (armed && memalign_calls != nullptr) memalign_calls->push_back({alignment, size});
  return real(out, alignment, size);
}
#endif

namespace vesk {
namespace {

using __veskc::__vesk_alloc;
using __veskc::__vesk_alloc_zeroed;
using __veskc::__vesk_dealloc;
using __veskc::__vesk_realloc;

constexpr usize HUGE = static_cast<usize>(PTRDIFF_MAX) - 4095;

bool aligned(const void* p, usize align) { return reinterpret_cast<uintptr_t>(p) % align == 0; }

// Which requests take posix_memalign and at what alignment: only a request
// whose alignment is at most 16 and at most its size may use malloc/calloc.
TEST(SystemAllocator, ChoosesPosixMemalignExactlyWhenMallocCannotAlign) {
#ifdef VESK_TEST_SANITIZER
  GTEST_SKIP() << "the sanitizer owns posix_memalign";
#else
  struct Case {
    usize size, align;
    bool memalign;
    usize memalign_alignment;
  };
  const Case cases[] = {
      {1, 1, false, 0},   {16, 16, false, 0}, {100, 8, false, 0}, {8, 16, true, 16},
      {1, 2, true, 8},    {4, 4, false, 0},   {3, 4, true, 8},    {4096, 4096, true, 4096},
      {64, 32, true, 32}, {15, 16, true, 16}, {17, 16, false, 0}, {1 << 20, 64, true, 64},
  };
  for (const bool zeroed : {false, true}) {
    for (const Case& c : cases) {
      ::std::vector<MemalignCall> calls;
      memalign_calls = &calls;
      armed = true;
      u8* p = zeroed ? __vesk_alloc_zeroed(c.size, c.align) : __vesk_alloc(c.size, c.align);
      armed = false;
      memalign_calls = nullptr;
      ASSERT_NE(p, nullptr);
      EXPECT_TRUE(aligned(p, c.align)) << c.size << " at " << c.align;
      ASSERT_EQ(calls.size(), c.memalign ? 1u : 0u) << c.size << " at " << c.align << " zeroed " << zeroed;
      if (c.memalign) {
        EXPECT_EQ(calls[0].alignment, c.memalign_alignment) << c.size << " at " << c.align;
        EXPECT_EQ(calls[0].size, c.size);
      }
      __vesk_dealloc(p, c.size, c.align);
    }
  }
#endif
}

TEST(SystemAllocator, ResultsAreAlignedAndWritable) {
  for (usize align = 1; align <= 65536; align *= 2) {
    for (const usize size : {usize{1}, usize{7}, align, 3 * align + 1}) {
      u8* p = __vesk_alloc(size, align);
      ASSERT_NE(p, nullptr);
      EXPECT_TRUE(aligned(p, align)) << size << " at " << align;
      ::std::memset(p, 0x5A, size);
      __vesk_dealloc(p, size, align);
    }
  }
}

TEST(SystemAllocator, ZeroedBlocksAreZeroAtEveryAlignment) {
  for (const usize align : {usize{1}, usize{16}, usize{64}, usize{4096}}) {
    const usize size = 3 * 4096 + 40;
    // Dirty blocks of the same layout first, so that a reused one would show.
    for (int round = 0; round < 4; ++round) {
      u8* dirty = __vesk_alloc(size, align);
      ASSERT_NE(dirty, nullptr);
      ::std::memset(dirty, 0xAB, size);
      __vesk_dealloc(dirty, size, align);
    }
    u8* p = __vesk_alloc_zeroed(size, align);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(aligned(p, align));
    usize nonzero = 0;
    for (usize i = 0; i < size; ++i) nonzero += p[i] != 0;
    EXPECT_EQ(nonzero, 0u) << "at " << align;
    __vesk_dealloc(p, size, align);
  }
}

// Growing and shrinking keeps the first min(old, new) bytes and the
// alignment, on both the realloc path and the over-aligned fallback.
TEST(SystemAllocator, ReallocKeepsContentsAndAlignment) {
  struct Case {
    usize align, old_size, new_size;
  };
  const Case cases[] = {{1, 10, 1000},   {8, 1000, 24},    {16, 32, 100000}, {64, 100, 5000},
                        {4096, 4096, 3}, {4096, 5, 70000}, {32, 64, 16}};
  for (const Case& c : cases) {
    u8* p = __vesk_alloc(c.old_size, c.align);
    ASSERT_NE(p, nullptr);
    for (usize i = 0; i < c.old_size; ++i) p[i] = static_cast<u8>(i * 7 + 1);
    u8* q = __vesk_realloc(p, c.old_size, c.align, c.new_size);
    ASSERT_NE(q, nullptr);
    EXPECT_TRUE(aligned(q, c.align)) << c.align;
    const usize keep = c.old_size < c.new_size ? c.old_size : c.new_size;
    usize wrong = 0;
    for (usize i = 0; i < keep; ++i) wrong += q[i] != static_cast<u8>(i * 7 + 1);
    EXPECT_EQ(wrong, 0u) << c.align << ": " << c.old_size << " -> " << c.new_size;
    ::std::memset(q, 0, c.new_size);
    __vesk_dealloc(q, c.new_size, c.align);
  }
}

TEST(SystemAllocator, FailedReallocLeavesTheOldBlockValid) {
  for (const usize align : {usize{8}, usize{64}}) {
    u8* p = __vesk_alloc(64, align);
    ASSERT_NE(p, nullptr);
    ::std::memset(p, 0x11, 64);
    EXPECT_EQ(__vesk_realloc(p, 64, align, HUGE), nullptr) << align;
    usize wrong = 0;
    for (usize i = 0; i < 64; ++i) wrong += p[i] != 0x11;
    EXPECT_EQ(wrong, 0u);
    __vesk_dealloc(p, 64, align);
  }
}

TEST(SystemAllocator, ImpossibleRequestsGiveNull) {
  EXPECT_EQ(__vesk_alloc(HUGE, 1), nullptr);
  EXPECT_EQ(__vesk_alloc(HUGE, 4096), nullptr);
  EXPECT_EQ(__vesk_alloc_zeroed(HUGE, 8), nullptr);
  EXPECT_EQ(__vesk_alloc_zeroed(HUGE, 64), nullptr);
  __veskc::__vesk_no_alloc_shim_is_unstable_v2();
}

// A child's standard error without the line in which AddressSanitizer
// announces that it refused a request (it then returns null, as glibc does).
::std::string without_sanitizer_notes(::std::string err) {
#ifdef VESK_TEST_SANITIZER
  for (usize at; (at = err.find("WARNING: AddressSanitizer failed to allocate")) != ::std::string::npos;) {
    const usize start = err.rfind('\n', at) == ::std::string::npos ? 0 : err.rfind('\n', at) + 1;
    err.erase(start, err.find('\n', at) + 1 - start);
  }
#endif
  return err;
}

// The whole report, byte for byte, and the death by SIGABRT.
TEST(AllocationFailure, ReportsAndAborts) {
  const ::std::string note = "note: run with `VESK_BACKTRACE=1` environment variable to display a backtrace\n";
  const ::std::string skipping = "skipping backtrace printing to avoid potential recursion\n";
  struct Case {
    const char* program_case;
    const char* backtrace; // VESK_BACKTRACE, or null for unset
    ::std::string expected;
  };
  const Case cases[] = {
      {"handle_alloc_error", nullptr, "memory allocation of 1234 bytes failed\n" + note},
      {"handle_alloc_error", "0", "memory allocation of 1234 bytes failed\n" + note},
      {"vec_with_capacity", nullptr,
       "memory allocation of " + ::std::to_string((static_cast<usize>(PTRDIFF_MAX) - 4095) / 8 * 8) +
           " bytes failed\n" + note},
      // From capacity 4, amortised growth asks for exactly len + additional.
      {"vec_reserve", "0",
       "memory allocation of " + ::std::to_string(((static_cast<usize>(PTRDIFF_MAX) - 4095) / 8 + 1) * 8) +
           " bytes failed\n" + note},
      {"failure_in_hook", nullptr,
       "memory allocation of 1000 bytes failed\n" + note + "memory allocation of 77 bytes failed\n" + skipping},
      {"custom_hook", nullptr, "custom hook: 4096 bytes at 64\n"},
  };
  for (const Case& c : cases) {
    ::std::vector<::std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
      if (::std::strncmp(*e, "VESK_BACKTRACE=", 15) != 0) env.emplace_back(*e);
    if (c.backtrace != nullptr) env.push_back(::std::string("VESK_BACKTRACE=") + c.backtrace);
    const testing::ChildResult result = testing::run_program("alloc_failure", {c.program_case}, &env);
    EXPECT_EQ(without_sanitizer_notes(result.err), c.expected) << c.program_case;
    EXPECT_TRUE(result.killed_by(SIGABRT)) << c.program_case << " status " << result.status;
  }
}

// With backtraces on, the size line comes first and the note never.
TEST(AllocationFailure, BacktraceStylesOtherThanOffPrintNoNote) {
  for (const char* value : {"1", "full", ""}) {
    ::std::vector<::std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
      if (::std::strncmp(*e, "VESK_BACKTRACE=", 15) != 0) env.emplace_back(*e);
    env.push_back(::std::string("VESK_BACKTRACE=") + value);
    const testing::ChildResult result = testing::run_program("alloc_failure", {"handle_alloc_error"}, &env);
    EXPECT_EQ(result.err.rfind("memory allocation of 1234 bytes failed\n", 0), 0u) << value << ": " << result.err;
    EXPECT_EQ(result.err.find("note: run with"), ::std::string::npos) << value;
    EXPECT_TRUE(result.killed_by(SIGABRT)) << value;
  }
}

} // namespace
} // namespace vesk

// Outside namespace vesk, where `std` is the C++ library again, as the
// death-test macros expect.
namespace {

// The handler for builds without this runtime's is a panic that may not
// unwind.
TEST(AllocErrorHandlerDeathTest, TheFallbackHandlerPanics) {
  EXPECT_DEATH(__veskc::__vdl_alloc_error_handler(5, 1), "memory allocation of 5 bytes failed");
}

} // namespace
