#pragma once
// Threads: who is running, and values that each thread has its own copy of.
//
//   vesk::thread::current()            the calling thread's Thread handle
//                                      (made on first use; shared, counted)
//   vesk::thread::current_id()         its ThreadId, without making a handle
//   vesk::thread::current_or_unnamed() a handle even while the thread ends
//   Thread::name(), id(), os_id()      "main" names the main thread
//   VESK_THREAD_LOCAL(T, NAME, args)   a thread-local, built on each
//                                      thread's first access:
//                                      NAME.with(f), try_with, set,
//                                      replace, take, get
//   vesk::thread::available_parallelism()  how many threads can usefully
//                                      run: the affinity mask lowered to
//                                      the cgroup CPU quota, at least 1
//
// Thread-local values are destroyed when their thread exits, most recently
// made first; a destructor must not panic. Handles and names are allocated
// from the system allocator and the heap; access after a thread-local was
// destroyed panics (try_with returns AccessError instead).
//
// Spawning, joining, scopes, hooks and parking:
//
//   vesk::thread::spawn(f)             a new thread running f(); returns
//                                      JoinHandle<R> (panics "failed to
//                                      spawn thread: ..." when none can be
//                                      made)
//   Builder().name(s).stack_size(n).spawn(f)   the same with a name and a
//                                      stack size; io::Result<JoinHandle<R>>
//   handle.join()                      Ok(f's result), or Err(the panic
//                                      payload) when f panicked
//   vesk::thread::scope([&](Scope& s) { s.spawn(g); })   threads that may
//                                      borrow locals: the scope returns
//                                      only after all have ended, and
//                                      panics "a scoped thread panicked"
//                                      for a panic nobody joined
//   vesk::thread::add_spawn_hook(h)    h(child) runs in the spawner for
//                                      every later spawn, and what it
//                                      returns runs first in the child;
//                                      children inherit the hooks
//   vesk::thread::park(), park_timeout(d), Thread::unpark()   block until
//                                      a token comes; an unpark before the
//                                      park is never lost
//
// A dropped JoinHandle detaches its thread. The function, its captures
// and its result live on the library's heap until joined; a thread's name
// goes to the OS cut to 15 bytes and appears in its panic reports.

#include "std/src/thread/available_parallelism.h"
#include "std/src/thread/builder.h"
#include "std/src/thread/current.h"
#include "std/src/thread/id.h"
#include "std/src/thread/join_handle.h"
#include "std/src/thread/local.h"
#include "std/src/thread/main_thread.h"
#include "std/src/thread/park.h"
#include "std/src/thread/scope.h"
#include "std/src/thread/spawn_hook.h"
#include "std/src/thread/thread.h"

namespace vesk::thread {
using std::thread::AccessError;
using std::thread::add_spawn_hook;
using std::thread::available_parallelism;
using std::thread::Builder;
using std::thread::current;
using std::thread::current_id;
using std::thread::current_or_unnamed;
using std::thread::DefaultInit;
using std::thread::JoinHandle;
using std::thread::LocalKey;
using std::thread::main_thread;
using std::thread::park;
using std::thread::park_timeout;
using std::thread::park_timeout_ms;
using std::thread::Payload;
using std::thread::Scope;
using std::thread::scope;
using std::thread::ScopedJoinHandle;
using std::thread::spawn;
using std::thread::Thread;
using std::thread::ThreadId;
using std::thread::ThreadNameString;
using std::thread::with_current_name;
} // namespace vesk::thread
