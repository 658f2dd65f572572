/*
 * Builds, shares and frees the block behind a Thread handle. make starts it with one strong
 * reference, clone adds one, and the release that drops the last calls destroy, which must give
 * the block back with the allocator and layout that make used. Handles point at the inner fields,
 * so the counts are reached by stepping back from there.
 */
#include "std/src/thread/thread.h"

#include "alloc/src/alloc/global.h"
#include "core/src/fmt/builders.h"
#include "core/src/fmt/format_args.h"
#include "core/src/panicking/panicking.h"
#include "std/src/sys/alloc/unix.h"
#include "std/src/sys/pal/unix/abort.h"
#include "std/src/sys/stdio/raw_stderr.h"
#include "std/src/sys/thread/os_id.h"
#include "std/src/thread/main_thread.h"

#include <new>

namespace vesk::std::thread {

namespace {

constexpr alloc::alloc::Layout BLOCK_LAYOUT{sizeof(detail::Block), alignof(detail::Block)};

// Counts above this are treated as overflowed: far below the wrap, so that
// no number of racing increments can wrap before one of them sees it.
constexpr usize MAX_REFCOUNT = static_cast<usize>(-1) >> 1;

} // namespace

Thread Thread::make(ThreadId id, Option<alloc::string::String> name, Location at) {
  Option<ThreadNameString> converted;
  // Converted before the allocation, so that a name that panics leaves no raw block behind.
  if (name.is_some()) converted = ThreadNameString::from(::std::move(*name), at);
  void* memory = sys::alloc::alloc(BLOCK_LAYOUT);
  if (memory == nullptr) alloc::alloc::handle_alloc_error(BLOCK_LAYOUT);
  auto* block = static_cast<detail::Block*>(memory);
  ::new (&block->strong) core::sync::atomic::Atomic<usize>(1);
  ::new (&block->weak) core::sync::atomic::Atomic<usize>(1);
  ::new (&block->inner) detail::Inner{id, ::std::move(converted), {}, {0}};
  return Thread(&block->inner);
}

Thread Thread::new_current(ThreadId id) {
  Thread thread = make(id, None);
  if (thread.inner_->os_id.try_insert(sys::thread::gettid()).is_err())
    sys::stdio::abort_with_message(format_args<"fatal runtime error: thread OS id already set, aborting\n">());
  return thread;
}

Thread Thread::clone() const {
  // Relaxed is enough: the new reference is made from one that already keeps the block alive.
  // fetch_add returns the count before the addition.
  if (block()->strong.fetch_add(1, core::sync::atomic::memory_order_relaxed) > MAX_REFCOUNT) [[unlikely]]
    sys::pal::abort_internal();
  return Thread(inner_);
}

Thread Thread::clone_from_raw(void* raw) {
  // Adopts the raw pointer's reference without counting it. From a count of 1, clone makes 2, and
  // it stays 2 because into_raw leaves borrowed null, with nothing to release.
  Thread borrowed(static_cast<detail::Inner*>(raw));
  Thread copy = borrowed.clone();
  // The borrowed handle gives its reference back to the raw pointer.
  (void)::std::move(borrowed).into_raw();
  return copy;
}

bool Thread::set_os_id(u64 os_id) const { return inner_->os_id.try_insert(os_id).is_ok(); }

Option<Str> Thread::name() const {
  // The view points into the name the block owns, so it must not outlive the last handle.
  if (inner_->name.is_some()) return (*inner_->name).as_str();
  const Option<ThreadId> main = main_thread();
  if (main.is_some() && *main == inner_->id) return Str("main");
  return None;
}

void Thread::destroy() {
  detail::Block* const dying = block();
  // The block is raw memory, so its fields are destroyed by hand, while their storage still
  // exists.
  dying->inner.~Inner();
  sys::alloc::dealloc(reinterpret_cast<u8*>(dying), BLOCK_LAYOUT);
  inner_ = nullptr;
}

} // namespace vesk::std::thread

namespace vesk::core::fmt {

Result Debug<std::thread::Thread>::fmt(const std::thread::Thread& thread, Formatter& f) {
  const std::thread::ThreadId id = thread.id();
  const Option<Str> name = thread.name();
  DebugStruct builder = f.debug_struct("Thread");
  builder.field("id", id);
  builder.field("name", name);
  return builder.finish_non_exhaustive();
}

} // namespace vesk::core::fmt
