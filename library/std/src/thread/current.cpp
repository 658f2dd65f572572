#include "std/src/thread/current.h"

#include "core/src/fmt/format_args.h"
#include "core/src/panicking/panicking.h"
#include "std/src/sys/stdio/raw_stderr.h"
#include "std/src/sys/thread/os_id.h"
#include "std/src/sys/thread_local/destructors.h"
#include "std/src/thread/main_thread.h"

namespace vesk::std::thread {

namespace {

// The handle slot: NONE, BUSY while the handle is being made, DESTROYED
// after the exit guard, else the raw handle (owning one reference).
constexpr usize NONE = 0, BUSY = 1, DESTROYED = 2;
constinit thread_local usize CURRENT = NONE;
// The id slot: 0 until the thread has an id.
constinit thread_local u64 ID = 0;

[[gnu::cold]] Thread init_current(usize state, const Location& at) {
  if (state == BUSY)
    sys::stdio::abort_with_message(
        format_args<"fatal runtime error: init_current() was re-entrant, which indicates a bug in the Vesk "
                    "threading implementation, aborting\n">());
  if (state == DESTROYED)
    core::panicking::panic(
        "use of std::thread::current() is not possible after the thread's local data has been destroyed", at);
  CURRENT = BUSY;
  Thread thread = Thread::new_current(current_id());
  sys::thread_locals::guard::enable();
  Thread stored = thread.clone();
  CURRENT = reinterpret_cast<usize>(::std::move(stored).into_raw());
  return thread;
}

} // namespace

ThreadId current_id() {
  if (ID != 0) [[likely]]
    return ThreadId::from_u64(ID);
  const ThreadId id = ThreadId::allocate();
  ID = id.as_u64();
  return id;
}

Thread current(Location at) {
  const usize state = CURRENT;
  if (state > DESTROYED) [[likely]]
    return Thread::clone_from_raw(reinterpret_cast<void*>(state));
  return init_current(state, at);
}

Thread current_or_unnamed() {
  const usize state = CURRENT;
  if (state > DESTROYED) [[likely]]
    return Thread::clone_from_raw(reinterpret_cast<void*>(state));
  if (state == DESTROYED) return Thread::new_current(current_id());
  return init_current(state, Location::caller());
}

core::result::Result<void, Thread> set_current(Thread thread) {
  if (CURRENT != NONE) return Err(::std::move(thread));
  if (ID != 0 && ID != thread.id().as_u64()) return Err(::std::move(thread));
  ID = thread.id().as_u64();
  // A handle made by the spawning thread gets its kernel id here, on the
  // thread itself.
  (void)thread.set_os_id(sys::thread::gettid());
  sys::thread_locals::guard::enable();
  CURRENT = reinterpret_cast<usize>(::std::move(thread).into_raw());
  return Ok();
}

namespace detail {

Option<Str> current_name() {
  const usize state = CURRENT;
  if (state > DESTROYED) {
    // Borrowed: the slot keeps its reference while the thread lives.
    Thread borrowed = Thread::from_raw(reinterpret_cast<void*>(state));
    const Option<Str> name = borrowed.name();
    (void)::std::move(borrowed).into_raw();
    return name;
  }
  const Option<ThreadId> main = main_thread();
  if (main.is_some() && ID != 0 && main->as_u64() == ID) return Str("main");
  return None;
}

void release_current() {
  const usize state = CURRENT;
  if (state <= DESTROYED) return;
  CURRENT = DESTROYED;
  Thread released = Thread::from_raw(reinterpret_cast<void*>(state));
}

} // namespace detail

} // namespace vesk::std::thread
