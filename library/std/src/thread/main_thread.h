// The main thread: the id of the thread that ran the program's main, so
// that it is called "main" without being given a name.
//
// `set_main_thread(id)` records it; the runtime entry does so before main
// runs, once. `record_main_thread()` records the calling thread (its id is
// allocated when it has none yet). `main_thread()` is the recorded id.
// Nothing allocates.
#pragma once

#include "core/src/option/option.h"
#include "std/src/thread/id.h"

namespace vesk::std::thread {

[[gnu::visibility("default")]] void set_main_thread(ThreadId id);
[[gnu::visibility("default")]] void record_main_thread();
[[gnu::visibility("default")]] Option<ThreadId> main_thread();

} // namespace vesk::std::thread
