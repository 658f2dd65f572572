#include "std/src/sync/mpsc/context.h"

#include "core/src/option/option.h"
#include "std/src/thread/current.h"
#include "std/src/thread/local.h"

namespace vesk::std::sync::mpsc {

namespace {

// Its address is the thread's key; its value is never read.
constinit thread_local u8 THREAD_KEY_DUMMY = 0;

VESK_THREAD_LOCAL(Option<Context>, CACHED_CONTEXT);

} // namespace

usize Context::current_thread_key() { return reinterpret_cast<usize>(&THREAD_KEY_DUMMY); }

Context Context::make() {
  // The current handle, made if needed; after the thread's local data is
  // gone, an unnamed one with the thread's id that nobody registers.
  thread::Thread handle = thread::current_or_unnamed();
  return Context(alloc::sync::Arc<Inner>::make(::std::move(handle), current_thread_key()));
}

Context Context::cached() {
  auto cached = CACHED_CONTEXT.try_with([](Option<Context>& slot) -> Context {
    if (slot.is_none()) slot = make();
    if (slot->inner_.strong_count() > 1) return make();
    Context context = slot->clone();
    context.reset();
    return context;
  });
  if (cached.is_ok()) return ::std::move(cached).release_value();
  return make();
}

} // namespace vesk::std::sync::mpsc
