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

#include "std/src/thread/available_parallelism.h"
#include "std/src/thread/current.h"
#include "std/src/thread/id.h"
#include "std/src/thread/local.h"
#include "std/src/thread/main_thread.h"
#include "std/src/thread/thread.h"

namespace vesk::thread {
using std::thread::AccessError;
using std::thread::available_parallelism;
using std::thread::current;
using std::thread::current_id;
using std::thread::current_or_unnamed;
using std::thread::DefaultInit;
using std::thread::LocalKey;
using std::thread::main_thread;
using std::thread::Thread;
using std::thread::ThreadId;
using std::thread::ThreadNameString;
using std::thread::with_current_name;
} // namespace vesk::thread
