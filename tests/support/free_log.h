// Watching frees: which blocks the library gives back while a FreeLog is
// alive, so a test can see that a block is freed exactly once, and not
// before its time.
//
// The library's deallocation entry point is glibc's free itself, so the
// test program interposes free (free_log.cpp) and records each pointer
// before passing it on. The sanitizers own free; under them the log is
// unavailable, and they report a double free, a leak or a use after free
// themselves.
#pragma once

#include <cstddef>

namespace vesk::testing {

// Whether frees are recorded in this build.
bool free_log_available();

// Records every free from its construction to its destruction (one log at
// a time; frees from any thread count).
class FreeLog {
public:
  FreeLog();
  ~FreeLog();
  FreeLog(const FreeLog&) = delete;
  FreeLog& operator=(const FreeLog&) = delete;

  // How many times `block` was freed so far.
  ::std::size_t frees_of(const void* block) const;
};

} // namespace vesk::testing

// Expects `block` to have been freed `count` times while `log` was alive,
// where the build can tell.
#define VESK_EXPECT_FREES(log, block, count)                                                                           \
  do {                                                                                                                 \
    if (::vesk::testing::free_log_available()) {                                                                       \
      EXPECT_EQ((log).frees_of(block), ::std::size_t{count});                                                          \
    }                                                                                                                  \
  } while (false)
