// Context: the record of one thread that blocks on a channel, shared
// (atomically counted) between the thread and the operations that may
// select it.
//
// Fields, in order: the thread's Thread handle; `selected`, 0 while the
// thread waits and otherwise the operation chosen for it; `handoff`, null
// at first, through which a rendezvous message can be handed over;
// `thread_key`, the address of a thread-local dummy object, a cheap
// identity of the thread that made the context (compare it with
// `current_thread_key()`).
//
// - `make()`: a fresh context for the calling thread. The handle is the
//   thread's current one (created if needed); once the thread's local data
//   is destroyed, a fresh unnamed handle with the thread's id instead. The
//   shared object is 48 bytes with alignment 8 (two counts, four words),
//   from the library allocator; a failure goes to the allocation-failure
//   handler for that layout.
// - `cached()`: the context this thread keeps in its thread-local slot
//   (made on first use), reset to its waiting state; `make()` when the
//   slot is already destroyed, or when an earlier operation still holds
//   the cached one (resetting it would change that operation's claim).
// - `try_select(operation)`: claims the context for `operation` (non-zero)
//   if nothing has claimed it yet; whether this call did. `selected()`
//   reads the claim (acquire, pairing with the claim's release).
// - `store_handoff(p)` / `handoff()`: the rendezvous pointer (release and
//   acquire). `reset()`: back to `selected` 0 and `handoff` null.
//
// Move-only; `clone()` adds an owner. Nothing here blocks: a thread waits
// for its claim through the lock and condition variable of the channel it
// waits on.
#pragma once

#include "alloc/src/sync/arc.h"
#include "core/src/primitive/int.h"
#include "core/src/sync/atomic.h"
#include "std/src/thread/thread.h"

namespace vesk::std::sync::mpsc {

class [[gnu::visibility("default")]] Context {
public:
  static Context make();
  static Context cached();

  [[nodiscard]] Context clone() const { return Context(inner_.clone()); }

  const thread::Thread& thread() const { return inner_->thread; }
  usize thread_key() const { return inner_->thread_key; }

  bool try_select(usize operation) const {
    usize expected = 0;
    return inner_->selected.compare_exchange_strong(expected, operation, core::sync::atomic::memory_order_acq_rel,
                                                    core::sync::atomic::memory_order_acquire);
  }
  usize selected() const { return inner_->selected.load(core::sync::atomic::memory_order_acquire); }

  void store_handoff(void* packet) const { inner_->handoff.store(packet, core::sync::atomic::memory_order_release); }
  void* handoff() const { return inner_->handoff.load(core::sync::atomic::memory_order_acquire); }

  void reset() const {
    inner_->selected.store(0, core::sync::atomic::memory_order_release);
    inner_->handoff.store(nullptr, core::sync::atomic::memory_order_release);
  }

  // The calling thread's key: what `thread_key()` holds for a context it made.
  static usize current_thread_key();

private:
  struct Inner {
    Inner(thread::Thread handle, usize key)
        : thread(::std::move(handle)), selected(0), handoff(nullptr), thread_key(key) {}
    thread::Thread thread;
    // Shared among owners, changed through the atomics only.
    mutable core::sync::atomic::Atomic<usize> selected;
    mutable core::sync::atomic::Atomic<void*> handoff;
    usize thread_key;
  };
  static_assert(sizeof(Inner) == 32, "the context's fields are four words");

  explicit Context(alloc::sync::Arc<Inner> inner) : inner_(::std::move(inner)) {}

  alloc::sync::Arc<Inner> inner_;
};

} // namespace vesk::std::sync::mpsc
