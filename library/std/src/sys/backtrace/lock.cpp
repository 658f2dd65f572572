#include "std/src/sys/backtrace/lock.h"

namespace vesk::std::sys::backtrace {

constinit std::sync::nonpoison::Mutex<void> LOCK;

} // namespace vesk::std::sys::backtrace
