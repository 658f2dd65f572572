#include "std/src/sys/args/unix.h"

#include "core/src/ffi/c_str.h"

namespace vesk::std::sys::args {

using core::sync::atomic::memory_order_acquire;
using core::sync::atomic::memory_order_release;

constinit core::sync::atomic::Atomic<isize> ARGC{0};
constinit core::sync::atomic::Atomic<const char* const*> ARGV{nullptr};

void init(isize argc, const char* const* argv) {
  ARGC.store(argc, memory_order_release);
  ARGV.store(argv, memory_order_release);
}

namespace {
void really_init(int argc, char** argv, char**) { init(argc, argv); }
} // namespace

// glibc calls the functions of a shared object's .init_array with the
// process's argc, argv and envp (the ELF standard passes nothing; glibc
// does, for exactly this use). "used" keeps the entry although nothing
// names it.
[[gnu::used, gnu::section(".init_array")]] constinit const InitArrayFn ARGV_INIT_ARRAY = &really_init;

alloc::vec::Vec<OsString> args() {
  const char* const* argv = ARGV.load(memory_order_acquire);
  const isize argc = ARGC.load(memory_order_acquire);
  alloc::vec::Vec<OsString> list;
  if (argv == nullptr || argc <= 0) return list;
  list.reserve(static_cast<usize>(argc));
  for (isize i = 0; i < argc && argv[i] != nullptr; ++i)
    list.push(OsString::from(OsStr::from_bytes(core::ffi::CStr::from_ptr(argv[i]).to_bytes())));
  return list;
}

} // namespace vesk::std::sys::args
