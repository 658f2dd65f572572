// The report of a comparison that is not a strict total order.
#pragma once

namespace vesk::core::slice::sort {

// Panics with "user-provided comparison function does not correctly
// implement a total order". The sorts call it when their merge finds that
// the comparison contradicted itself; the slice then holds every element
// exactly once, in some order.
[[noreturn, gnu::cold, gnu::visibility("default")]] void panic_on_ord_violation();

} // namespace vesk::core::slice::sort
