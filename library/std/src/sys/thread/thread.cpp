#include "std/src/sys/thread/thread.h"

#include "core/src/fmt/format_args.h"
#include "core/src/panicking/assert_failed.h"
#include "core/src/panicking/panicking.h"
#include "std/src/panic/catch_unwind.h"
#include "std/src/sys/io/error/unix.h"
#include "std/src/sys/pal/unix/stack_overflow.h"
#include "std/src/sys/stdio/raw_stderr.h"
#include "std/src/thread/current.h"

#include <dlfcn.h>
#include <errno.h>
#include <pthread.h>
#include <unistd.h>

#include <limits>
#include <type_traits>

namespace vesk::std::sys::thread {

static_assert(::std::is_same_v<pthread_t, unsigned long>, "a Thread keeps the pthread_t as it is");

namespace min_stack_size {

constinit core::sync::atomic::Atomic<usize> DLSYM{1};

namespace {

// glibc's PTHREAD_STACK_MIN, for a glibc without the function.
constexpr usize FALLBACK = 16384;

using GetMinstackFn = usize (*)(const pthread_attr_t*);

usize min_stack_size(const pthread_attr_t* attr) {
  usize found = DLSYM.load(core::sync::atomic::memory_order_relaxed);
  if (found == 1) {
    found = reinterpret_cast<usize>(::dlsym(RTLD_DEFAULT, "__pthread_get_minstack"));
    DLSYM.store(found, core::sync::atomic::memory_order_relaxed);
  }
  if (found == 0) return FALLBACK;
  return reinterpret_cast<GetMinstackFn>(found)(attr);
}

} // namespace

} // namespace min_stack_size

namespace {

constexpr core::io::StaticErrorMessage INVALID_STACK_SIZE{"invalid stack size", core::io::ErrorKind::InvalidInput};

void assert_zero(int result, Location at = Location::caller()) {
  if (result != 0) [[unlikely]]
    core::panicking::assert_failed(core::panicking::AssertKind::Eq, result, 0, nullptr, at);
}

// Rounds up to a whole number of pages; a size within a page of the
// largest usize saturates at the largest whole page instead of wrapping.
usize round_up_to_page(usize size) {
  const usize page = static_cast<usize>(::sysconf(_SC_PAGESIZE));
  usize rounded;
  if (__builtin_add_overflow(size, page - 1, &rounded)) rounded = ::std::numeric_limits<usize>::max();
  return rounded / page * page;
}

// The OS name of the calling thread: at most 15 bytes of `name` (the
// kernel keeps 16 with the terminator); cut by bytes, not characters.
void set_os_name(Str name) {
  char buffer[16] = {};
  const usize length = name.len() < 15 ? name.len() : 15;
  __builtin_memcpy(buffer, name.data(), length);
  (void)::pthread_setname_np(::pthread_self(), buffer);
}

void run_thread(ThreadInit* raw) {
  alloc::boxed::Box<ThreadInit> init = alloc::boxed::Box<ThreadInit>::from_raw(raw);
  std::thread::Thread handle = init->handle.clone();
  // The spawner made the handle without a kernel id; one already there
  // means the handle was installed somewhere before.
  const bool os_id_was_set = handle.os_id().is_some();
  if (std::thread::set_current(::std::move(handle)).is_err())
    sys::stdio::abort_with_message(
        format_args<"fatal runtime error: current thread handle already set during thread spawn, aborting\n">());
  if (os_id_was_set)
    sys::stdio::abort_with_message(format_args<"fatal runtime error: thread OS id already set, aborting\n">());
  const Option<Str> name = init->handle.name();
  if (name.is_some()) set_os_name(*name);
  alloc::boxed::BoxFnOnce<void()> main = ::std::move(init->main);
  {
    // The init block and its reference to the handle go now; the current
    // thread slot keeps its own.
    const alloc::boxed::Box<ThreadInit> released = ::std::move(init);
  }
  const pal::stack_overflow::Handler handler = pal::stack_overflow::make_handler(false);
  ::std::move(main).call_once();
}

void* thread_start(void* init) {
  std::panic::abort_on_unwind([init] { run_thread(static_cast<ThreadInit*>(init)); });
  return nullptr;
}

} // namespace

core::io::Result<Thread> Thread::make(usize stack, alloc::boxed::Box<ThreadInit> init) {
  pthread_attr_t attr;
  assert_zero(::pthread_attr_init(&attr));
  const usize minimum = min_stack_size::min_stack_size(&attr);
  usize size = stack > minimum ? stack : minimum;
  int result = ::pthread_attr_setstacksize(&attr, size);
  if (result != 0) {
    if (result != EINVAL) core::panicking::assert_failed(core::panicking::AssertKind::Eq, result, EINVAL, nullptr);
    // Some platforms want whole pages.
    size = round_up_to_page(size);
    if (::pthread_attr_setstacksize(&attr, size) != 0) {
      assert_zero(::pthread_attr_destroy(&attr));
      return Err(core::io::Error::from_static_message(INVALID_STACK_SIZE));
    }
  }
  ThreadInit* raw = init.into_raw();
  pthread_t id;
  result = ::pthread_create(&id, &attr, &thread_start, raw);
  // The attributes go in either case (a failed creation would otherwise
  // leak what they hold).
  const int destroyed = ::pthread_attr_destroy(&attr);
  if (result != 0) {
    alloc::boxed::Box<ThreadInit> released = alloc::boxed::Box<ThreadInit>::from_raw(raw);
    assert_zero(destroyed);
    return Err(io::error::from_raw_os_error(result));
  }
  assert_zero(destroyed);
  return Ok(Thread(id));
}

Thread::~Thread() {
  if (live_) (void)::pthread_detach(id_);
}

void Thread::join() && {
  live_ = false;
  const int result = ::pthread_join(id_, nullptr);
  if (result != 0) {
    const core::io::Error error = io::error::from_raw_os_error(result);
    core::panicking::panic_fmt(format_args<"failed to join thread: {}">(error), Location::caller());
  }
}

} // namespace vesk::std::sys::thread
