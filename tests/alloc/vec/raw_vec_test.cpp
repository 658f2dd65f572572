// RawVec growth: the capacities, the size limits and the failure kinds.

#include "alloc/src/raw_vec/raw_vec.h"
#include "alloc/src/string/string.h"
#include "alloc/src/vec/vec.h"
#include "core/src/fmt/num.h"
#include "support/panic.h"
#include "support/sink.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

// A request that cannot be served returns null under AddressSanitizer too.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

namespace vesk {
namespace {

using alloc::raw_vec::ISIZE_MAX;
using alloc::raw_vec::USIZE_MAX;

// Elements of a chosen size at alignment 1, that of u8, so the growth tests can vary the size
// alone. As an aggregate it can be made with `T{}`.
template <usize N> struct Bytes { u8 b[N]; };
// Size and alignment are both 64, which shows the alignment in two places below: the address of an
// empty buffer and the layout of a failed request.
struct alignas(64) Aligned64 {
  u8 b[64];
};

// The capacity after each push from empty, against the rule: the first
// growth takes the minimum (8 for 1-byte elements, 4 up to 1024 bytes, 1
// above), every later one doubles.
template <class T> void expect_push_growth(usize minimum, usize pushes) {
  Vec<T> v;
  EXPECT_EQ(v.capacity(), 0u);
  usize expected = 0;
  for (usize i = 0; i < pushes; ++i) {
    // `i` is the number of elements already held, so the expectation changes exactly when they
    // fill the block. With a minimum of 4 it is 4 for pushes 1 to 4, 8 from push 5 (i == 4) and 16
    // from push 9 (i == 8).
    if (i == expected) expected = expected == 0 ? minimum : 2 * expected;
    v.push(T{});
    // A failed ASSERT returns from this helper only, so the calls for the other element sizes
    // still run.
    ASSERT_EQ(v.capacity(), expected) << "element size " << sizeof(T) << ", after push " << i + 1;
  }
}

// Bytes<1024> and Bytes<1025> sit on either side of the size where the minimum drops from 4 to 1.
// The push counts lead through several doublings: 100 one-byte pushes pass through 8, 16, 32, 64
// and 128.
TEST(RawVecGrowth, PushFromEmptyByElementSize) {
  expect_push_growth<u8>(8, 100);
  expect_push_growth<Bytes<2>>(4, 70);
  expect_push_growth<u32>(4, 70);
  expect_push_growth<Bytes<1024>>(4, 20);
  expect_push_growth<Bytes<1025>>(1, 20);
  expect_push_growth<Bytes<2000>>(1, 9);
}

TEST(RawVecGrowth, ReserveTakesTheLargerOfDoubleAndRequired) {
  struct Case {
    usize len, capacity, additional, expected;
  };
  // Vec<u8> built to `len` elements with capacity `capacity`, then reserve.
  const Case cases[] = {
      {9, 16, 100, 109}, // required beats double
      {9, 16, 8, 32},    // double beats required
      {9, 16, 7, 16},    // fits: nothing happens
      {0, 0, 1, 8},      // the minimum
      {0, 0, 9, 9},      {3, 8, 6, 16},
  };
  // The required count is len + additional, not capacity + additional: 9 + 100 = 109 beats 2 * 16
  // = 32, while 9 + 8 = 17 and 3 + 6 = 9 lose to 32 and 16. From empty, 9 beats the minimum of 8.
  for (const Case& c : cases) {
    Vec<u8> v = Vec<u8>::with_capacity(c.capacity);
    for (usize i = 0; i < c.len; ++i) v.push(static_cast<u8>(i));
    // The pushes must have fitted in the given capacity, or the reserve would start from another
    // state than the row describes.
    ASSERT_EQ(v.capacity(), c.capacity);
    v.reserve(c.additional);
    EXPECT_EQ(v.capacity(), c.expected) << c.len << "/" << c.capacity << " + " << c.additional;
    for (usize i = 0; i < c.len; ++i) ASSERT_EQ(v[i], i);
  }
}

TEST(RawVecGrowth, ReserveExactTakesTheRequiredCount) {
  Vec<u32> v = Vec<u32>::with_capacity(8);
  for (u32 i = 0; i < 3; ++i) v.push(i);
  v.reserve_exact(5); // fits
  EXPECT_EQ(v.capacity(), 8u);
  // Counted from the length: 3 + 10 = 13, neither 8 + 10 nor the doubled 16.
  v.reserve_exact(10);
  EXPECT_EQ(v.capacity(), 13u);
  Vec<u32> empty;
  empty.reserve_exact(1);
  EXPECT_EQ(empty.capacity(), 1u); // no minimum for the exact form
}

TEST(RawVecGrowth, WithCapacityIsExactAndZeroAllocatesNothing) {
  EXPECT_EQ(Vec<u8>::with_capacity(5).capacity(), 5u);
  EXPECT_EQ(Vec<Bytes<3000>>::with_capacity(2).capacity(), 2u);
  Vec<u64> none = Vec<u64>::with_capacity(0);
  EXPECT_EQ(none.capacity(), 0u);
  // An empty buffer's pointer is its alignment, a block of nobody's.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(none.as_ptr()), alignof(u64));
  // The temporary vector lives until the end of the statement, and its pointer is compared as a
  // number, not read through.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(Vec<Aligned64>().as_ptr()), 64u);
  Vec<u32> zeroed = Vec<u32>::zeroed(1000);
  usize nonzero = 0;
  // Adds 1 for an element that is not zero, so one check of the total covers all 1000.
  for (const u32 x : zeroed) nonzero += x != 0;
  EXPECT_EQ(nonzero, 0u);
  EXPECT_EQ(zeroed.len(), 1000u);
}

TEST(RawVecGrowth, ShrinkToFit) {
  Vec<u16> v = Vec<u16>::with_capacity(16);
  for (u16 i = 0; i < 3; ++i) v.push(i);
  v.shrink_to_fit();
  EXPECT_EQ(v.capacity(), 3u);
  EXPECT_EQ(v[2], 2);
  // With no elements left, the shrink goes down to capacity 0 and the pointer returns to the
  // alignment, 2.
  v.clear();
  v.shrink_to_fit();
  EXPECT_EQ(v.capacity(), 0u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(v.as_ptr()), alignof(u16));
}

// The largest byte size is isize::MAX - (align - 1): one element more is
// capacity overflow; exactly the limit passes the check and fails in the
// allocator.
TEST(RawVecLimits, TryFormsReportTheKindAndLeaveTheVectorUnchanged) {
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas capture nothing; they can still use
    // `len` since it is a constexpr constant.
    Result<void, TryReserveError> (*attempt)(Vec<u8>&);
    TryReserveErrorKind kind;
    usize layout_size;
  };
  constexpr usize len = 3;
  const Case cases[] = {
      {"additional overflows the length", [](Vec<u8>& v) { return v.try_reserve(USIZE_MAX); },
       TryReserveErrorKind::CapacityOverflow, 0},
      {"one byte past the limit", [](Vec<u8>& v) { return v.try_reserve_exact(ISIZE_MAX - len + 1); },
       TryReserveErrorKind::CapacityOverflow, 0},
      {"amortised past the limit", [](Vec<u8>& v) { return v.try_reserve(ISIZE_MAX); },
       TryReserveErrorKind::CapacityOverflow, 0},
      {"exactly the limit", [](Vec<u8>& v) { return v.try_reserve_exact(ISIZE_MAX - len); },
       TryReserveErrorKind::AllocError, ISIZE_MAX},
      {"amortised to just below the limit", [](Vec<u8>& v) { return v.try_reserve(ISIZE_MAX - 4096 - len); },
       TryReserveErrorKind::AllocError, ISIZE_MAX - 4096},
  };
  // The vector holds 3 elements, so try_reserve_exact(ISIZE_MAX - 2) requires ISIZE_MAX + 1 bytes
  // and fails the size check, while ISIZE_MAX - 3 requires exactly ISIZE_MAX and reaches the
  // allocator. In the last row the required ISIZE_MAX - 4096 far exceeds the doubled 16, so the
  // amortised form asks for just that.
  for (const Case& c : cases) {
    Vec<u8> v = Vec<u8>::with_capacity(8);
    for (usize i = 0; i < len; ++i) v.push(static_cast<u8>(10 + i));
    const u8* before = v.as_ptr();
    auto result = c.attempt(v);
    ASSERT_TRUE(result.is_err()) << c.what;
    EXPECT_EQ(result.error().kind(), c.kind) << c.what;
    // `layout_size` has a meaning for allocator failures alone; the overflow rows set it to 0 and
    // it is not compared.
    if (c.kind == TryReserveErrorKind::AllocError) {
      EXPECT_EQ(result.error().layout(), (Layout{c.layout_size, 1}));
    }
    // A failed request must keep the old block itself, not just equal contents, so that pointers
    // into it stay valid.
    EXPECT_EQ(v.as_ptr(), before) << c.what;
    EXPECT_EQ(v.capacity(), 8u) << c.what;
    ASSERT_EQ(v.len(), len);
    for (usize i = 0; i < len; ++i) EXPECT_EQ(v[i], 10 + i);
  }
}

TEST(RawVecLimits, TheLimitAllowsForTheAlignment) {
  // 64-byte elements at alignment 64: the limit is isize::MAX - 63 bytes,
  // which is 2^57 - 1 elements exactly.
  const usize fits = (ISIZE_MAX - 63) / 64;
  Vec<Aligned64> v;
  // fits * 64 is 2^63 - 64 bytes, the limit itself, so the request goes on to the allocator. One
  // element more makes 2^63 bytes, which is refused as an overflow.
  auto at_limit = v.try_reserve_exact(fits);
  ASSERT_TRUE(at_limit.is_err());
  EXPECT_EQ(at_limit.error().kind(), TryReserveErrorKind::AllocError);
  EXPECT_EQ(at_limit.error().layout(), (Layout{fits * 64, 64}));
  auto past = v.try_reserve_exact(fits + 1);
  ASSERT_TRUE(past.is_err());
  EXPECT_EQ(past.error().kind(), TryReserveErrorKind::CapacityOverflow);
  EXPECT_EQ(v.capacity(), 0u);

  auto with = Vec<Aligned64>::try_with_capacity(fits + 1);
  ASSERT_TRUE(with.is_err());
  EXPECT_EQ(with.error().kind(), TryReserveErrorKind::CapacityOverflow);
  auto ok = Vec<Aligned64>::try_with_capacity(3);
  ASSERT_TRUE(ok.is_ok());
  EXPECT_EQ(ok.value().capacity(), 3u);
}

TEST(RawVecLimits, TryReserveSucceedsLikeReserve) {
  Vec<u8> v;
  ASSERT_TRUE(v.try_reserve(1).is_ok());
  EXPECT_EQ(v.capacity(), 8u);
  // The length is still 0, so the exact form requires 20, not 8 + 20.
  ASSERT_TRUE(v.try_reserve_exact(20).is_ok());
  EXPECT_EQ(v.capacity(), 20u);
}

// Zero-sized elements: the capacity is the largest word, nothing is
// allocated, and asking for more is capacity overflow.
TEST(RawVecZeroSized, CapacityIsTheLargestWordAndNeverAllocates) {
  // Size 0 and alignment 1, hence the address 1 below. The raw buffer is not typed by its element:
  // the calls that reserve, shrink or free it are handed this layout.
  const alloc::raw_vec::ElementLayout zero{0, 1, nullptr};
  alloc::raw_vec::RawVecInner buf = alloc::raw_vec::RawVecInner::dangling(zero);
  EXPECT_EQ(buf.capacity(), USIZE_MAX);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(buf.ptr()), 1u);
  EXPECT_TRUE(buf.try_reserve(1000, 5, zero).is_ok());
  // 5 + USIZE_MAX does not fit in a word, so even a buffer with the largest capacity has to refuse
  // it.
  auto grown = buf.try_reserve(5, USIZE_MAX, zero);
  ASSERT_TRUE(grown.is_err());
  EXPECT_EQ(grown.error().kind(), TryReserveErrorKind::CapacityOverflow);
  // The requested 2^30 elements leave no trace: the result has the same capacity and address as
  // `dangling` gives.
  auto allocated =
      alloc::raw_vec::RawVecInner::try_allocate_in(1 << 30, alloc::raw_vec::AllocInit::Uninitialized, zero);
  ASSERT_TRUE(allocated.is_ok());
  EXPECT_EQ(allocated.value().capacity(), USIZE_MAX);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(allocated.value().ptr()), 1u);
  buf.shrink_to(0, 0, zero);
  EXPECT_EQ(buf.capacity(), USIZE_MAX);
  buf.deallocate(zero); // owns nothing: nothing to free
}

TEST(RawVecLimitsDeathTest, PanickingFormsReportCapacityOverflow) {
  // The newlines in the pattern make the message match as a whole line. With length 0 the sum does
  // not wrap; it is the byte limit that refuses USIZE_MAX.
  VESK_EXPECT_PANIC(Vec<u8>().reserve(USIZE_MAX), "\ncapacity overflow\n");
  VESK_EXPECT_PANIC(Vec<u8>().reserve_exact(ISIZE_MAX + 1), "\ncapacity overflow\n");
  // The count is in range but the byte size is not: with 64-bit words, (2^62 - 1) * 4 = 2^64 - 4
  // does not wrap, yet lies above isize::MAX.
  VESK_EXPECT_PANIC((void)Vec<u32>::with_capacity(ISIZE_MAX / 2), "\ncapacity overflow\n");
  VESK_EXPECT_PANIC(String().reserve(USIZE_MAX), "\ncapacity overflow\n");
  const alloc::raw_vec::ElementLayout zero{0, 1, nullptr};
  // The buffer already reports the largest capacity, so growing by one more has nowhere to go.
  VESK_EXPECT_PANIC((void)alloc::raw_vec::RawVecInner::grow_one(alloc::raw_vec::RawVecInner::dangling(zero), zero),
                    "\ncapacity overflow\n");
}

TEST(TryReserveError, Display) {
  EXPECT_EQ(testing::format(format_args<"{}">(TryReserveError::capacity_overflow())),
            "memory allocation failed because the computed capacity exceeded the collection's maximum");
  // The layout does not appear in the text; the message depends on the kind of failure.
  EXPECT_EQ(testing::format(format_args<"{}">(TryReserveError::alloc_error(Layout{8, 8}))),
            "memory allocation failed because the memory allocator returned an error");
}

} // namespace
} // namespace vesk
