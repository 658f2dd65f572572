// The synchronisation types of the std layer under their default names:
// the poisoning locks (Mutex, RwLock, Condvar and their guards and errors)
// and one-time initialisation (Once, OnceLock, LazyLock). The
// non-poisoning locks stay under `nonpoison`.
#pragma once

#include "std/src/sync/lazy_lock.h"
#include "std/src/sync/nonpoison/condvar.h"
#include "std/src/sync/nonpoison/mutex.h"
#include "std/src/sync/nonpoison/rwlock.h"
#include "std/src/sync/once.h"
#include "std/src/sync/once_lock.h"
#include "std/src/sync/poison/condvar.h"
#include "std/src/sync/poison/mutex.h"
#include "std/src/sync/poison/poison.h"
#include "std/src/sync/poison/rwlock.h"

namespace vesk::std::sync {

using poison::Condvar;
using poison::LockResult;
using poison::Mutex;
using poison::MutexGuard;
using poison::PoisonError;
using poison::RwLock;
using poison::RwLockReadGuard;
using poison::RwLockWriteGuard;
using poison::TryLockError;
using poison::TryLockResult;

} // namespace vesk::std::sync
