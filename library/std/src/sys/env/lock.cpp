#include "std/src/sys/env/lock.h"

namespace vesk::std::sys::env {

constinit std::sync::nonpoison::RwLock<void> ENV_LOCK;

} // namespace vesk::std::sys::env
