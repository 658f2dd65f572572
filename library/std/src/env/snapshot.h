// Snapshot<T>: the owning, double-ended iterator behind the argument and
// environment snapshots: a vector and the two ends of what has not been
// taken. `next` moves the front element out, `next_back` the last one;
// `len` is exactly what remains; `remaining` views it (for Debug). Taken
// elements stay behind as moved-from values until the snapshot goes.
#pragma once

#include "alloc/src/vec/vec.h"
#include "core/src/iter/next_range.h"
#include "core/src/option/option.h"
#include "core/src/slice/slice.h"

#include <utility>

namespace vesk::std::env::detail {

using core::iter::NextRange;

template <class T> class Snapshot {
public:
  explicit Snapshot(alloc::vec::Vec<T> items) : items_(::std::move(items)), front_(0), back_(items_.len()) {}

  Option<T> next() {
    if (front_ == back_) return None;
    return ::std::move(items_.as_mut_ptr()[front_++]);
  }
  Option<T> next_back() {
    if (front_ == back_) return None;
    return ::std::move(items_.as_mut_ptr()[--back_]);
  }
  usize len() const { return back_ - front_; }
  Slice<T> remaining() const { return Slice<T>(items_.as_ptr() + front_, back_ - front_); }

private:
  alloc::vec::Vec<T> items_;
  usize front_;
  usize back_;
};

} // namespace vesk::std::env::detail
