// VESK_NO_PLT: marks the declaration of an entry point of the shared object
// that programs call on their hot paths (the allocator, the catch point).
//
// A program's call to a function of a shared object normally lands on a
// stub in the program's procedure linkage table, which jumps on through the
// global offset table: a call and a jump. With this attribute g++ calls
// through the global offset table directly, one indirect call, the cost of
// a call the program makes to a function of its own through a pointer. The
// entry is then bound when the program loads instead of at its first call.
// clang has no such attribute (only the -fno-plt flag for a whole program),
// so there it is empty and calls go through the table as before.
#pragma once

#if defined(__GNUC__) && !defined(__clang__)
#define VESK_NO_PLT gnu::noplt
#else
#define VESK_NO_PLT
#endif
