// vesk::sync: locks and one-time initialisation.
//
// - Mutex<T>, RwLock<T>, Condvar: blocking locks on process-private futexes
//   that remember a panic inside a critical section (poisoning: the next
//   holder gets its guard inside a PoisonError). `vesk::sync::nonpoison`
//   has the same locks without the flag, whose `try_` forms fail with
//   WouldBlock.
// - Once, OnceLock<T>, LazyLock<T, F>: code run exactly once, a value
//   written once, a value computed on first use; all constant-initialised,
//   so they can be statics without start-up cost.
// - OnceCell<T>, LazyCell<T, F>: the single-threaded counterparts.
// - ReentrantLock<T>: a lock the holding thread may take again (guards
//   give const access; state inside brings its own cell), owned by the
//   thread's ThreadId; "lock count overflow in reentrant mutex" past
//   4294967295 levels.
//
// Nothing here allocates; every uncontended operation is inline.
#pragma once

#include "core/src/cell/lazy_cell.h"
#include "core/src/cell/once_cell.h"
#include "std/src/sync/sync.h"
#include "std/src/sync/reentrant_lock.h"

namespace vesk::sync {

using std::sync::Condvar;
using std::sync::LazyLock;
using std::sync::LockResult;
using std::sync::Mutex;
using std::sync::MutexGuard;
using std::sync::Once;
using std::sync::OnceLock;
using std::sync::OnceState;
using std::sync::PoisonError;
using std::sync::RwLock;
using std::sync::RwLockReadGuard;
using std::sync::RwLockWriteGuard;
using std::sync::TryLockError;
using std::sync::TryLockResult;
using std::sync::WaitTimeoutResult;
using core::cell::LazyCell;
using core::cell::OnceCell;
using std::sync::ReentrantLock;
using std::sync::ReentrantLockGuard;

namespace nonpoison {
using std::sync::nonpoison::Condvar;
using std::sync::nonpoison::Mutex;
using std::sync::nonpoison::MutexGuard;
using std::sync::nonpoison::RwLock;
using std::sync::nonpoison::RwLockReadGuard;
using std::sync::nonpoison::RwLockWriteGuard;
using std::sync::nonpoison::WouldBlock;
} // namespace nonpoison

} // namespace vesk::sync
