/*
 * Replaces the program's free with one that, while armed, stores each non-null pointer in a shared
 * array before releasing the block through glibc; a query scans that array for matches.
 */
#include "support/free_log.h"
#include "support/sanitizer.h"

#include <atomic>
#include <cstdlib>

namespace {

// Fixed storage: free must not allocate. Entries past the end are dropped,
// and `frees_of` then says so by failing loudly.
constexpr ::std::size_t CAPACITY = 1 << 16;
const void* entries[CAPACITY];
::std::atomic<::std::size_t> recorded{0};
::std::atomic<bool> armed{false};

} // namespace

#ifndef VESK_TEST_SANITIZER
extern "C" void __libc_free(void* ptr);

extern "C" void free(void* ptr) {
  if (ptr != nullptr && armed.load(::std::memory_order_relaxed)) {
    // The counter keeps rising past CAPACITY, which is how frees_of learns that entries were
    // dropped.
    const ::std::size_t at = recorded.fetch_add(1, ::std::memory_order_relaxed);
    if (at < CAPACITY) entries[at] = ptr;
  }
  __libc_free(ptr);
}
#endif

namespace vesk::testing {

bool free_log_available() {
#ifdef VESK_TEST_SANITIZER
  return false;
#else
  return true;
#endif
}

FreeLog::FreeLog() {
  // Zeroing the count before arming discards an earlier log's entries without clearing the array.
  recorded.store(0, ::std::memory_order_relaxed);
  armed.store(true, ::std::memory_order_seq_cst);
}
FreeLog::~FreeLog() { armed.store(false, ::std::memory_order_seq_cst); }

::std::size_t FreeLog::frees_of(const void* block) const {
  const ::std::size_t count = recorded.load(::std::memory_order_seq_cst);
  // A count of 65536 still fits; at 65537 a pointer was lost and the tally could be short.
  if (count > CAPACITY) ::std::abort();
  ::std::size_t frees = 0;
  for (::std::size_t i = 0; i < count; ++i)
    if (entries[i] == block) ++frees;
  return frees;
}

} // namespace vesk::testing
