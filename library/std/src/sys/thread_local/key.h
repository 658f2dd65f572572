// LazyKey: a POSIX thread-specific key created on first use, with its
// destructor.
//
// Key value 0 is the sentinel for "not created yet", so a key that the
// platform numbers 0 is exchanged for a second one. Creation publishes the
// key with a compare-and-swap: racing threads agree on one key and delete
// their own. A LazyKey is a constant-initialised static; it is never
// deleted.
//
// Fatal errors (written to standard error, then abort): "out of TLS keys"
// when no key can be created, "Unexpected TLS failure" when deleting a
// surplus key or setting a value fails, and the sentinel assertion when the
// platform hands out key 0 twice.
#pragma once

#include "core/src/primitive/int.h"
#include "core/src/sync/atomic.h"

namespace vesk::std::sys::thread_locals {

using KeyDtor = void (*)(void*);

class [[gnu::visibility("default")]] LazyKey {
public:
  constexpr explicit LazyKey(KeyDtor dtor) : key_(0), dtor_(dtor) {}

  // The key, created first when needed.
  usize force() {
    const usize key = key_.load(core::sync::atomic::memory_order_acquire);
    if (key != 0) [[likely]]
      return key;
    return lazy_init();
  }

  // Sets the calling thread's value for the key; aborts on failure.
  void set(void* value);

private:
  [[gnu::noinline]] usize lazy_init();

  core::sync::atomic::Atomic<usize> key_;
  KeyDtor dtor_;
};

} // namespace vesk::std::sys::thread_locals
