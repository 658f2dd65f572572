// VESK_TEST_SANITIZER is 1 in a build under AddressSanitizer or
// ThreadSanitizer: their runtimes own the allocator, so a test must not
// interpose malloc's family of its own there.
#pragma once

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VESK_TEST_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VESK_TEST_SANITIZER 1
#endif
#endif
