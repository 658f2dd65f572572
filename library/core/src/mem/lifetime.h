// Lifetime annotations: how a view says it borrows from an owner, so that
// the compiler can warn when the owner is a temporary that dies first.
//
// clang understands the owner and pointer categories of its lifetime
// analysis (`gsl::Owner`, `gsl::Pointer`) and `clang::lifetimebound`, and
// warns (-Wdangling, on by default) when a view outlives the temporary it
// was taken from. g++ has no such analysis: the owners there delete the
// implicit conversion of an rvalue to their view instead. On g++ the
// macros expand to nothing.
#pragma once

#if defined(__clang__)
#define VESK_OWNER(element) [[gsl::Owner(element)]]
#define VESK_POINTER(element) [[gsl::Pointer(element)]]
#define VESK_LIFETIMEBOUND [[clang::lifetimebound]]
#else
#define VESK_OWNER(element)
#define VESK_POINTER(element)
#define VESK_LIFETIMEBOUND
#endif
