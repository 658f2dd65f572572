/*
 * Creates a POSIX key the first time a value is set and stores each thread's value under it. `set`
 * goes through `force`, which enters `lazy_init` only while `key_` reads 0. A failing pthread call
 * here aborts the process, so callers get no error to handle.
 */
#include "std/src/sys/thread_local/key.h"

#include "core/src/fmt/format_args.h"
#include "std/src/sys/stdio/raw_stderr.h"

#include <pthread.h>

namespace vesk::std::sys::thread_locals {

namespace {

constexpr usize KEY_SENTVAL = 0;

[[noreturn]] void unexpected_failure() {
  stdio::abort_with_message(format_args<"fatal runtime error: Unexpected TLS failure, aborting\n">());
}

usize create(KeyDtor dtor) {
  pthread_key_t key;
  if (::pthread_key_create(&key, dtor) != 0)
    stdio::abort_with_message(format_args<"fatal runtime error: out of TLS keys, aborting\n">());
  return static_cast<usize>(key);
}

void destroy(usize key) {
  if (::pthread_key_delete(static_cast<pthread_key_t>(key)) != 0) unexpected_failure();
}

} // namespace

usize LazyKey::lazy_init() {
  usize key = create(dtor_);
  if (key == KEY_SENTVAL) {
    // 0 means "not created": take another key and give this one back.
    const usize second = create(dtor_);
    // Key 0 is deleted only after the second creation: while it is still held, pthread_key_create
    // cannot return 0 again.
    destroy(key);
    key = second;
    if (key == KEY_SENTVAL)
      stdio::abort_with_message(
          format_args<"fatal runtime error: assertion failed: key as usize != KEY_SENTVAL, aborting\n">());
  }
  usize expected = KEY_SENTVAL;
  // Release pairs with the acquire load in `force`. On failure `expected` receives the published
  // key: with 5 created here and 4 already stored, 5 is deleted and 4 returned.
  if (key_.compare_exchange_strong(expected, key, core::sync::atomic::memory_order_release,
                                   core::sync::atomic::memory_order_acquire))
    return key;
  // Another thread published first: use its key.
  destroy(key);
  return expected;
}

void LazyKey::set(void* value) {
  if (::pthread_setspecific(static_cast<pthread_key_t>(force()), value) != 0) unexpected_failure();
}

} // namespace vesk::std::sys::thread_locals
