// Atomic<T>: one word shared between threads, for integers, enumerations
// and pointers, over the compiler's __atomic builtins.
//
// The library's headers use this instead of <atomic> where they need one
// atomic word: <atomic> pulls some 250 headers into every unit that
// includes it, and a shared word needs none of them. The layout is T's own
// (so a constinit Atomic of a pointer is one pointer in .data or .bss), the
// constructor is constexpr, and every operation takes its memory order
// explicitly; the orders mean what the C++ memory model says. Nothing here
// allocates or fails.
//
// Operations: `load`, `store`, `swap`, `compare_exchange` (strong: fails
// only when the value differed, and then returns the value seen as the
// error), and for integers `fetch_add`, `fetch_sub`, `fetch_and`, `fetch_or`,
// `fetch_xor`, each returning the previous value. `as_ptr` hands the word
// to a system call (a futex) that needs its address. The C++ standard
// library's spellings `compare_exchange_strong`/`_weak` (with the expected
// value by reference; the weak form may fail spuriously, for retry loops)
// and `exchange` are there too, every order defaults to SeqCst as there, and the orders have
// the standard names as constants (`memory_order_relaxed`, ...), so code
// written against <atomic> moves over by changing the type.
#pragma once

#include "core/src/result/result.h"

#include <type_traits>

namespace vesk::core::sync::atomic {

enum class Ordering : int {
  Relaxed = __ATOMIC_RELAXED,
  Acquire = __ATOMIC_ACQUIRE,
  Release = __ATOMIC_RELEASE,
  AcqRel = __ATOMIC_ACQ_REL,
  SeqCst = __ATOMIC_SEQ_CST,
};

inline constexpr Ordering memory_order_relaxed = Ordering::Relaxed;
inline constexpr Ordering memory_order_acquire = Ordering::Acquire;
inline constexpr Ordering memory_order_release = Ordering::Release;
inline constexpr Ordering memory_order_acq_rel = Ordering::AcqRel;
inline constexpr Ordering memory_order_seq_cst = Ordering::SeqCst;

namespace detail {
// The order a failed compare-exchange may use: the success order without
// its release half, since nothing was written.
constexpr int failure_order(Ordering success) {
  switch (success) {
  case Ordering::Release: return __ATOMIC_RELAXED;
  case Ordering::AcqRel: return __ATOMIC_ACQUIRE;
  default: return static_cast<int>(success);
  }
}
} // namespace detail

template <class T> class Atomic {
  static_assert(::std::is_integral_v<T> || ::std::is_enum_v<T> || ::std::is_pointer_v<T>,
                "Atomic holds an integer, an enumeration or a pointer");
  static_assert(sizeof(T) <= 8, "Atomic holds at most one 64-bit word"); // NOLINT(bugprone-sizeof-expression)

public:
  constexpr Atomic() : value_() {}
  constexpr Atomic(T value) : value_(value) {}
  Atomic(const Atomic&) = delete;
  Atomic& operator=(const Atomic&) = delete;

  // The generic builtins (not the `_n` forms, which clang refuses for an
  // enumeration) compile to the same single instructions.
  T load(Ordering order = Ordering::SeqCst) const {
    T seen;
    __atomic_load(&value_, &seen, static_cast<int>(order));
    return seen;
  }
  void store(T value, Ordering order = Ordering::SeqCst) { __atomic_store(&value_, &value, static_cast<int>(order)); }
  T swap(T value, Ordering order = Ordering::SeqCst) {
    T previous;
    __atomic_exchange(&value_, &value, &previous, static_cast<int>(order));
    return previous;
  }

  // Ok(previous) when the value was `expected` and is now `desired`;
  // Err(the value seen) otherwise.
  result::Result<T, T> compare_exchange(T expected, T desired, Ordering success) {
    if (__atomic_compare_exchange(&value_, &expected, &desired, false, static_cast<int>(success),
                                  detail::failure_order(success)))
      return Ok(expected);
    return Err(expected);
  }

  // The forms of the C++ standard library's atomics, for code written
  // against them: `expected` receives the value seen on failure.
  bool compare_exchange_strong(T& expected, T desired, Ordering success, Ordering failure) {
    return __atomic_compare_exchange(&value_, &expected, &desired, false, static_cast<int>(success),
                                     static_cast<int>(failure));
  }
  bool compare_exchange_strong(T& expected, T desired, Ordering order = Ordering::SeqCst) {
    return __atomic_compare_exchange(&value_, &expected, &desired, false, static_cast<int>(order),
                                     detail::failure_order(order));
  }
  bool compare_exchange_weak(T& expected, T desired, Ordering success, Ordering failure) {
    return __atomic_compare_exchange(&value_, &expected, &desired, true, static_cast<int>(success),
                                     static_cast<int>(failure));
  }
  bool compare_exchange_weak(T& expected, T desired, Ordering order = Ordering::SeqCst) {
    return __atomic_compare_exchange(&value_, &expected, &desired, true, static_cast<int>(order),
                                     detail::failure_order(order));
  }
  T exchange(T value, Ordering order = Ordering::SeqCst) { return swap(value, order); }

  T fetch_add(T delta, Ordering order = Ordering::SeqCst) requires ::std::is_integral_v<T> {
    return __atomic_fetch_add(&value_, delta, static_cast<int>(order));
  }
  T fetch_sub(T delta, Ordering order = Ordering::SeqCst) requires ::std::is_integral_v<T> {
    return __atomic_fetch_sub(&value_, delta, static_cast<int>(order));
  }
  T fetch_and(T bits, Ordering order = Ordering::SeqCst) requires ::std::is_integral_v<T> {
    return __atomic_fetch_and(&value_, bits, static_cast<int>(order));
  }
  T fetch_or(T bits, Ordering order = Ordering::SeqCst) requires ::std::is_integral_v<T> {
    return __atomic_fetch_or(&value_, bits, static_cast<int>(order));
  }
  T fetch_xor(T bits, Ordering order = Ordering::SeqCst) requires ::std::is_integral_v<T> {
    return __atomic_fetch_xor(&value_, bits, static_cast<int>(order));
  }

  T* as_ptr() { return &value_; }

private:
  alignas(sizeof(T)) T value_; // NOLINT(bugprone-sizeof-expression): a pointer is a word too
};

// A fence of the given order (std::atomic_thread_fence).
inline void fence(Ordering order) { __atomic_thread_fence(static_cast<int>(order)); }

} // namespace vesk::core::sync::atomic
