// PlainCounting: the counting policy of Rc, whose owners live in one thread.
//
// The two counts are plain words and every change is an ordinary increment
// or decrement. They are not checked for wrapping: one thread would need
// 2^64 live handles to get there, so the Location each operation takes (for
// the atomic policy's overflow report) goes unused.
//
// The operations are the ones the counted pointer (rc/counted_ptr.h) asks
// every policy for; sync/atomic_counting.h documents their contracts.
#pragma once

#include "core/src/panic/location.h"
#include "core/src/primitive/int.h"

namespace vesk::alloc::rc::detail {

struct PlainCounting {
  struct Counts {
    usize strong;
    usize weak;
  };

  static void add_strong(Counts* counts, const Location&) { ++counts->strong; }
  static void add_weak(Counts* counts, const Location&) { ++counts->weak; }
  static void downgrade(Counts* counts, const Location&) { ++counts->weak; }
  static bool upgrade(Counts* counts, const Location&) {
    if (counts->strong == 0) return false;
    ++counts->strong;
    return true;
  }
  static bool drop_strong(Counts* counts) { return --counts->strong == 0; }
  static bool drop_weak(Counts* counts) { return --counts->weak == 0; }

  static usize strong_count(const Counts* counts) { return counts->strong; }
  static usize weak_count(const Counts* counts) { return counts->weak - 1; }
  static usize weak_count_from_weak(const Counts* counts) { return counts->strong == 0 ? 0 : counts->weak - 1; }

  static bool is_unique(Counts* counts) { return counts->strong == 1 && counts->weak == 1; }
  static bool claim_only_strong(Counts* counts) {
    if (counts->strong != 1) return false;
    counts->strong = 0;
    return true;
  }
  static bool has_weak_handles(const Counts* counts) { return counts->weak != 1; }
  static void restore_only_strong(Counts* counts) { counts->strong = 1; }
};

} // namespace vesk::alloc::rc::detail
