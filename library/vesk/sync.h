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
//
// - Barrier: a fixed number of threads meet; `wait()` says which one is
//   the leader of each cycle; reusable for any number of cycles.
// - mpsc: message channels with many senders and one receiver, in the
//   order each sender sent. `mpsc::channel<T>()` is unbounded (its queue
//   allocates and grows); `mpsc::sync_channel<T>(n)` holds at most n
//   messages (the shared block allocates), and n = 0 makes every send a
//   rendezvous with the receiver. A send fails only once the receiver is
//   gone, handing the message back (SendError, TrySendError); a receive
//   fails once the channel is empty and every sender is gone (RecvError,
//   TryRecvError, RecvTimeoutError). Messages must be nothrow-movable.
#pragma once

#include "core/src/cell/lazy_cell.h"
#include "core/src/cell/once_cell.h"
#include "std/src/sync/barrier.h"
#include "std/src/sync/mpsc/channel.h"
#include "std/src/sync/reentrant_lock.h"
#include "std/src/sync/sync.h"

namespace vesk::sync {

using core::cell::LazyCell;
using core::cell::OnceCell;
using std::sync::Condvar;
using std::sync::LazyLock;
using std::sync::LockResult;
using std::sync::Mutex;
using std::sync::MutexGuard;
using std::sync::Once;
using std::sync::OnceLock;
using std::sync::OnceState;
using std::sync::PoisonError;
using std::sync::ReentrantLock;
using std::sync::ReentrantLockGuard;
using std::sync::RwLock;
using std::sync::RwLockReadGuard;
using std::sync::RwLockWriteGuard;
using std::sync::TryLockError;
using std::sync::TryLockResult;
using std::sync::WaitTimeoutResult;

namespace nonpoison {
using std::sync::nonpoison::Condvar;
using std::sync::nonpoison::Mutex;
using std::sync::nonpoison::MutexGuard;
using std::sync::nonpoison::RwLock;
using std::sync::nonpoison::RwLockReadGuard;
using std::sync::nonpoison::RwLockWriteGuard;
using std::sync::nonpoison::WouldBlock;
} // namespace nonpoison

using std::sync::Barrier;
using std::sync::BarrierWaitResult;

namespace mpsc {
using std::sync::mpsc::channel;
using std::sync::mpsc::Channel;
using std::sync::mpsc::Receiver;
using std::sync::mpsc::RecvError;
using std::sync::mpsc::RecvTimeoutError;
using std::sync::mpsc::Sender;
using std::sync::mpsc::SendError;
using std::sync::mpsc::sync_channel;
using std::sync::mpsc::SyncChannel;
using std::sync::mpsc::SyncSender;
using std::sync::mpsc::TryRecvError;
using std::sync::mpsc::TrySendError;
} // namespace mpsc

} // namespace vesk::sync
