// AtomicCounting: the counting policy of Arc, whose owners may live in any
// threads.
//
// The two counts are atomic words (core/src/sync/atomic.h). Increments are
// relaxed: a new handle is made from an existing one, which already keeps
// the block alive. Every decrement releases, so that a handle's uses of the
// value happen before its destruction, and the handle that takes a count to
// 0 acquires before the value is destroyed or the block freed.
// ThreadSanitizer does not model fences, so under it that acquire is an
// acquiring load of the same count, which orders the same way.
//
// `is_unique` and `downgrade` agree through the weak count: the uniqueness
// check locks it (1 becomes the largest word) while it reads the strong
// count, and `downgrade` waits while it is locked, so no Weak can appear
// between the two reads.
//
// Every increment panics "Arc counter overflow" (sync/arc_overflow.h, at
// the Location it is given) once a count has passed the largest isize: only
// leaked handles get there, and the check keeps the count from wrapping.
//
// The operations, which the counted pointer (rc/counted_ptr.h) asks every
// policy for:
//   add_strong, add_weak   one more strong owner / Weak handle, made from an
//                          existing one
//   downgrade              one more Weak handle, made from a strong owner
//   upgrade                one more strong owner while one lives; false
//                          (and no change) once the strong count is 0
//   drop_strong, drop_weak one handle less; true for the one that took the
//                          count to 0, after the acquire
//   strong_count, weak_count, weak_count_from_weak
//                          the counts at the time of the call; the weak
//                          counts leave out the strong owners' reference
//                          (and are 0 from a Weak once the value is gone)
//   is_unique              the only handle, strong or weak
//   claim_only_strong      the only strong owner: the strong count becomes
//                          0, so no Weak upgrades, and the other owners'
//                          writes are seen (acquire); false otherwise
//   has_weak_handles       after a claim: Weak handles remain
//   restore_only_strong    undoes a claim (release)
#pragma once

#include "alloc/src/raw_vec/raw_vec.h"
#include "alloc/src/sync/arc_overflow.h"
#include "core/src/panic/location.h"
#include "core/src/primitive/int.h"
#include "core/src/sync/atomic.h"

#if defined(__SANITIZE_THREAD__)
#define VESK_ARC_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VESK_ARC_TSAN 1
#endif
#endif

namespace vesk::alloc::sync::detail {

struct AtomicCounting {
  using Count = core::sync::atomic::Atomic<usize>;
  using Ordering = core::sync::atomic::Ordering;

  struct Counts {
    Count strong;
    Count weak;
  };

  // The weak count while a uniqueness check reads the strong count.
  static constexpr usize WEAK_LOCKED = raw_vec::USIZE_MAX;
  static constexpr usize MAX_COUNT = raw_vec::ISIZE_MAX;

  static void add_strong(Counts* counts, const Location& at) {
    if (counts->strong.fetch_add(1, Ordering::Relaxed) > MAX_COUNT) [[unlikely]]
      panic_arc_overflow(at);
  }
  static void add_weak(Counts* counts, const Location& at) {
    if (counts->weak.fetch_add(1, Ordering::Relaxed) > MAX_COUNT) [[unlikely]]
      panic_arc_overflow(at);
  }
  static void downgrade(Counts* counts, const Location& at) {
    usize current = counts->weak.load(Ordering::Relaxed);
    for (;;) {
      if (current == WEAK_LOCKED) {
        // A uniqueness check holds the count for two loads.
        __builtin_ia32_pause();
        current = counts->weak.load(Ordering::Relaxed);
        continue;
      }
      if (current > MAX_COUNT) [[unlikely]]
        panic_arc_overflow(at);
      // Acquire pairs with the release that ends a uniqueness check.
      if (counts->weak.compare_exchange_weak(current, current + 1, Ordering::Acquire, Ordering::Relaxed)) return;
    }
  }
  static bool upgrade(Counts* counts, const Location& at) {
    usize current = counts->strong.load(Ordering::Relaxed);
    do {
      // Never from 0: once the value is gone it stays gone.
      if (current == 0) return false;
      if (current > MAX_COUNT) [[unlikely]]
        panic_arc_overflow(at);
    } while (!counts->strong.compare_exchange_weak(current, current + 1, Ordering::Acquire, Ordering::Relaxed));
    return true;
  }
  static bool drop_strong(Counts* counts) { return drop(counts->strong); }
  static bool drop_weak(Counts* counts) { return drop(counts->weak); }

  static usize strong_count(const Counts* counts) { return counts->strong.load(Ordering::Acquire); }
  static usize weak_count(const Counts* counts) {
    const usize weak = counts->weak.load(Ordering::Acquire);
    // Locked, the count was 1 (no Weak) when the check began.
    return weak == WEAK_LOCKED ? 0 : weak - 1;
  }
  static usize weak_count_from_weak(const Counts* counts) {
    // A Weak exists, so the count is at least 2 and never locked.
    const usize weak = counts->weak.load(Ordering::Acquire);
    if (counts->strong.load(Ordering::Relaxed) == 0) return 0;
    return weak - 1;
  }

  static bool is_unique(Counts* counts) {
    usize one = 1;
    // Acquire pairs with the release of Weak handles that went.
    if (!counts->weak.compare_exchange_strong(one, WEAK_LOCKED, Ordering::Acquire, Ordering::Relaxed)) return false;
    const bool unique = counts->strong.load(Ordering::Acquire) == 1;
    counts->weak.store(1, Ordering::Release);
    return unique;
  }
  static bool claim_only_strong(Counts* counts) {
    usize one = 1;
    // Acquire: the other owners' writes before their drops are seen.
    return counts->strong.compare_exchange_strong(one, 0, Ordering::Acquire, Ordering::Relaxed);
  }
  static bool has_weak_handles(const Counts* counts) { return counts->weak.load(Ordering::Relaxed) != 1; }
  static void restore_only_strong(Counts* counts) { counts->strong.store(1, Ordering::Release); }

private:
  static bool drop(Count& count) {
    if (count.fetch_sub(1, Ordering::Release) != 1) return false;
#ifdef VESK_ARC_TSAN
    (void)count.load(Ordering::Acquire);
#else
    core::sync::atomic::fence(Ordering::Acquire);
#endif
    return true;
  }
};

} // namespace vesk::alloc::sync::detail

#undef VESK_ARC_TSAN
