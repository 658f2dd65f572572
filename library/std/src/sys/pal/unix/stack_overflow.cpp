#include "std/src/sys/pal/unix/stack_overflow.h"

#include "alloc/src/collections/btree/map.h"
#include "core/src/fmt/format_args.h"
#include "core/src/fmt/num.h"
#include "core/src/panicking/assert_failed.h"
#include "core/src/panicking/panicking.h"
#include "std/src/sys/pal/unix/abort.h"
#include "std/src/sys/pal/unix/cvt.h"
#include "std/src/sys/stdio/raw_stderr.h"
#include "std/src/sys/sync/mutex/futex.h"
#include "std/src/sys/thread/os_id.h"
#include "std/src/thread/current.h"

#include <errno.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/auxv.h>
#include <sys/mman.h>
#include <unistd.h>

#include <new>

namespace vesk::std::sys::pal::stack_overflow {

using core::sync::atomic::memory_order_acquire;
using core::sync::atomic::memory_order_relaxed;
using core::sync::atomic::memory_order_release;

constinit core::sync::atomic::Atomic<usize> PAGE_SIZE{0};
constinit core::sync::atomic::Atomic<bool> NEED_ALTSTACK{false};

namespace {

// The calling thread's key in the registry.
usize current_key() { return reinterpret_cast<usize>(::__errno_location()); }

usize page_size() {
  usize page = PAGE_SIZE.load(memory_order_relaxed);
  if (page == 0) {
    page = static_cast<usize>(::sysconf(_SC_PAGESIZE));
    PAGE_SIZE.store(page, memory_order_relaxed);
  }
  return page;
}

// S, the signal stack's size without its guard page. Every thread computes
// the same value, so racing first calls agree.
core::sync::atomic::Atomic<usize> SIGSTACK_SIZE{0};

usize sigstack_size() {
  usize size = SIGSTACK_SIZE.load(memory_order_relaxed);
  if (size != 0) return size;
  // The kernel's minimum for this processor's signal frame (AVX-512 state
  // makes it large) plus room for the handler's own frames, which format
  // the report.
  size = static_cast<usize>(::getauxval(AT_MINSIGSTKSZ)) + 8192;
  const long suggested = ::sysconf(_SC_SIGSTKSZ);
  if (suggested > 0 && static_cast<usize>(suggested) > size) size = static_cast<usize>(suggested);
  const usize page = page_size();
  size = (size + page - 1) / page * page;
  SIGSTACK_SIZE.store(size, memory_order_relaxed);
  return size;
}

} // namespace

namespace thread_info {

namespace {

using Registry = alloc::collections::btree::BTreeMap<usize, ThreadInfo>;

// The registry lives for the whole process and is never destroyed: a
// thread may fault while exit handlers run. Constant-initialised (an empty
// map owns nothing).
union RegistryStorage {
  constexpr RegistryStorage() : map() {}
  ~RegistryStorage() {}
  Registry map;
};
constinit RegistryStorage THREAD_INFO;

// Serialises the writers; the signal handler never takes it.
constinit sync::Mutex LOCK;
// 0 when free, else the key of the thread that holds it. Every access to
// THREAD_INFO holds it, the signal handler's included.
constinit core::sync::atomic::Atomic<usize> SPIN_LOCK{0};

// Runs `update` on the registry with LOCK and SPIN_LOCK held.
template <class F> void with_registry_locked(F&& update) {
  const usize key = current_key();
  // Re-entered on this thread (from within an update): LOCK is ours too and
  // would never be free again, so this is checked before taking it.
  if (SPIN_LOCK.load(memory_order_relaxed) == key)
    core::panicking::panic("internal error: entered unreachable code: the thread info setup logic isn't recursive",
                           Location::caller());
  LOCK.lock();
  while (true) {
    usize expected = 0;
    if (SPIN_LOCK.compare_exchange_strong(expected, key, memory_order_acquire, memory_order_relaxed)) break;
    // Only a thread inside the signal handler holds the word without LOCK;
    // its outcome ends the process, or it lets go within its bounded spin.
    (void)::sched_yield();
  }
  struct Unlock {
    ~Unlock() {
      SPIN_LOCK.store(0, memory_order_release);
      LOCK.unlock();
    }
  } unlock;
  update(THREAD_INFO.map, key);
}

} // namespace

void set_current_info(usize start, usize end) {
  // Everything that allocates or asks other modules happens before the
  // locks are taken.
  const u64 tid = sys::thread::gettid();
  Option<alloc::string::String> name = std::thread::with_current_name([](Option<Str> current) {
    return current.is_some() ? Option<alloc::string::String>(alloc::string::String::from(*current))
                             : Option<alloc::string::String>();
  });
  ThreadInfo info{tid, ::std::move(name), core::ops::Range{start, end}};
  with_registry_locked([&](Registry& map, usize key) { (void)map.insert(key, ::std::move(info)); });
}

void delete_current_info() {
  with_registry_locked([](Registry& map, usize key) { (void)map.remove(key); });
}

Option<Snapshot> current_info() {
  Option<Snapshot> out;
  with_registry_locked([&](Registry& map, usize key) {
    const Option<const ThreadInfo&> found = map.get(key);
    if (found.is_none()) return;
    const ThreadInfo& info = *found;
    Snapshot snapshot{};
    snapshot.tid = info.tid;
    snapshot.has_name = info.name.is_some();
    if (info.name.is_some()) {
      const Str name = info.name->as_str();
      const usize n = name.len() < sizeof snapshot.name - 1 ? name.len() : sizeof snapshot.name - 1;
      __builtin_memcpy(snapshot.name, name.data(), n);
    }
    snapshot.guard_start = info.guard_page_range.start;
    snapshot.guard_end = info.guard_page_range.end;
    out = snapshot;
  });
  return out;
}

// The handler's side: no LOCK, a bounded spin, no allocation.
namespace detail {

enum class Lookup { Overflow, NotOverflow, Deadlock };

// Whether `address` lies in the calling thread's guard range. On an
// overflow the spin word stays held: the process is ending.
Lookup classify(usize address, Str& name, u64& tid) {
  const usize key = current_key();
  for (u32 attempt = 0;; ++attempt) {
    usize expected = 0;
    if (SPIN_LOCK.compare_exchange_strong(expected, key, memory_order_acquire, memory_order_relaxed)) break;
    if (expected == key)
      sys::stdio::abort_with_message(format_args<"fatal runtime error: a thread received SIGSEGV while modifying its "
                                                 "stack overflow information, aborting\n">());
    if (attempt == 10'000'000) return Lookup::Deadlock;
    __builtin_ia32_pause();
  }
  const Option<const ThreadInfo&> found = THREAD_INFO.map.get(key);
  if (found.is_some() && found->guard_page_range.start <= address && address < found->guard_page_range.end) {
    name = found->name.is_some() ? found->name->as_str() : Str("<unknown>");
    tid = found->tid;
    return Lookup::Overflow;
  }
  SPIN_LOCK.store(0, memory_order_release);
  return Lookup::NotOverflow;
}

} // namespace detail

} // namespace thread_info

void signal_handler(int signal, siginfo_t* info, void*) {
  // A signal that was sent (kill, sigqueue, tgkill: si_code <= 0) is no
  // fault: its address field is the sender's pid. Returning would lose it,
  // and nothing would fault again, so it is raised again under the default
  // action (delivered once this handler returns).
  const bool sent = info->si_code <= 0;
  const usize address = reinterpret_cast<usize>(info->si_addr);
  if (!sent && address != 0) {
    Str name;
    u64 tid = 0;
    switch (thread_info::detail::classify(address, name, tid)) {
    case thread_info::detail::Lookup::Overflow:
      sys::stdio::write_stderr(format_args<"\nthread '{}' ({}) has overflowed its stack\n">(name, tid));
      sys::stdio::abort_with_message(format_args<"fatal runtime error: stack overflow, aborting\n">());
    case thread_info::detail::Lookup::Deadlock:
      sys::stdio::write_stderr(format_args<"deadlock in SIGSEGV handler">());
      break;
    case thread_info::detail::Lookup::NotOverflow: break;
    }
  }
  // The default action from now on: the faulting instruction runs again
  // and faults for good.
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  (void)::sigaction(signal, &action, nullptr);
  if (sent) (void)::raise(signal);
}

namespace {

// [low - guard, low + guard) around the low end of the calling thread's
// stack, which covers the guard wherever the platform placed it relative
// to the reported stack; none when the attributes cannot be read.
Option<core::ops::Range> spawned_thread_guard_range() {
  pthread_attr_t attr;
  if (::pthread_getattr_np(::pthread_self(), &attr) != 0) return None;
  size_t guard = 0;
  const int got_guard = ::pthread_attr_getguardsize(&attr, &guard);
  if (got_guard != 0) core::panicking::assert_failed(core::panicking::AssertKind::Eq, got_guard, 0, nullptr);
  if (guard == 0) {
    (void)::pthread_attr_destroy(&attr);
    core::panicking::panic("there is no guard page", Location::caller());
  }
  void* low = nullptr;
  size_t size = 0;
  const int got_stack = ::pthread_attr_getstack(&attr, &low, &size);
  if (got_stack != 0) core::panicking::assert_failed(core::panicking::AssertKind::Eq, got_stack, 0, nullptr);
  const int destroyed = ::pthread_attr_destroy(&attr);
  if (destroyed != 0) core::panicking::assert_failed(core::panicking::AssertKind::Eq, destroyed, 0, nullptr);
  const usize start = reinterpret_cast<usize>(low);
  return core::ops::Range{start - guard, start + guard};
}

// The page below the main thread's stack, whose low end the platform
// reports from the stack limit; none when the attributes cannot be read.
Option<core::ops::Range> main_thread_guard_range() {
  pthread_attr_t attr;
  if (::pthread_getattr_np(::pthread_self(), &attr) != 0) return None;
  void* low = nullptr;
  size_t size = 0;
  const int got_stack = ::pthread_attr_getstack(&attr, &low, &size);
  if (got_stack != 0) core::panicking::assert_failed(core::panicking::AssertKind::Eq, got_stack, 0, nullptr);
  const int destroyed = ::pthread_attr_destroy(&attr);
  if (destroyed != 0) core::panicking::assert_failed(core::panicking::AssertKind::Eq, destroyed, 0, nullptr);
  const usize page = page_size();
  const usize base = (reinterpret_cast<usize>(low) + page - 1) / page * page;
  return core::ops::Range{base - page, base};
}

// The alternate stack's usable area, or null when the thread already has
// an enabled one (somebody else's, which is kept).
void* make_alternate_stack() {
  stack_t current{};
  if (::sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0) return nullptr;
  const usize page = page_size();
  const usize size = sigstack_size();
  void* mapping = ::mmap(nullptr, page + size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (mapping == MAP_FAILED) {
    const core::io::Error error = last_os_error();
    core::panicking::panic_fmt(format_args<"failed to allocate an alternative stack: {}">(error), Location::caller());
  }
  if (::mprotect(mapping, page, PROT_NONE) != 0) {
    const core::io::Error error = last_os_error();
    (void)::munmap(mapping, page + size);
    core::panicking::panic_fmt(format_args<"failed to set up alternative stack guard page: {}">(error),
                               Location::caller());
  }
  void* usable = static_cast<u8*>(mapping) + page;
  stack_t stack{};
  stack.ss_sp = usable;
  stack.ss_flags = 0;
  stack.ss_size = size;
  (void)::sigaltstack(&stack, nullptr);
  return usable;
}

} // namespace

Handler make_handler(bool main_thread) {
  if (!NEED_ALTSTACK.load(memory_order_relaxed)) return Handler::null();
  if (!main_thread) {
    const Option<core::ops::Range> guard = spawned_thread_guard_range();
    if (guard.is_some()) thread_info::set_current_info(guard->start, guard->end);
  }
  return Handler(make_alternate_stack(), true);
}

Handler::~Handler() {
  if (data_ != nullptr) {
    const usize page = page_size();
    const usize size = sigstack_size();
    stack_t disable{};
    disable.ss_sp = nullptr;
    disable.ss_flags = SS_DISABLE;
    // The kernel checks the size even when disabling.
    disable.ss_size = size;
    (void)::sigaltstack(&disable, nullptr);
    (void)::munmap(static_cast<u8*>(data_) - page, size + page);
  }
  if (armed_) thread_info::delete_current_info();
}

namespace {

// The main thread's Handler, made once and never destroyed.
union MainHandler {
  constexpr MainHandler() : unused(0) {}
  ~MainHandler() {}
  u8 unused;
  Handler handler;
};
constinit MainHandler MAIN_HANDLER;
bool MAIN_HANDLER_MADE = false;

// Installs the handler for `signal` when its disposition is the default;
// the main thread's stack and registration come with the first one.
void install_for(int signal) {
  struct sigaction current {};
  if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL ||
      (current.sa_flags & SA_SIGINFO) != 0)
    return;
  if (!MAIN_HANDLER_MADE) {
    // Set first: make_handler creates nothing without it.
    NEED_ALTSTACK.store(true, memory_order_relaxed);
    const Option<core::ops::Range> guard = main_thread_guard_range();
    if (guard.is_some()) thread_info::set_current_info(guard->start, guard->end);
    ::new (&MAIN_HANDLER.handler) Handler(make_handler(true));
    MAIN_HANDLER_MADE = true;
  }
  struct sigaction action {};
  action.sa_sigaction = &signal_handler;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  (void)::sigemptyset(&action.sa_mask);
  (void)::sigaction(signal, &action, nullptr);
}

} // namespace

void init() {
  PAGE_SIZE.store(static_cast<usize>(::sysconf(_SC_PAGESIZE)), memory_order_relaxed);
  install_for(SIGSEGV);
  install_for(SIGBUS);
}

} // namespace vesk::std::sys::pal::stack_overflow
