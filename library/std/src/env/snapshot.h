// Snapshot<T>: the owning, double-ended iterator behind the argument and
// environment snapshots: a vector and the two ends of what has not been
// taken. `next` moves the front element out, `next_back` the last one;
// `len` is exactly what remains; `remaining` views it (for Debug). Taken
// elements stay behind as moved-from values until the snapshot goes.
//
// Range-for walks it from the front, moving each element out.
#pragma once

#include "alloc/src/vec/vec.h"
#include "core/src/option/option.h"
#include "core/src/slice/slice.h"

#include <utility>

namespace vesk::std::env::detail {

// Range-for over anything with `next()` returning Option<Item>, moving
// each item out.
template <class Iter, class Item> class NextRange {
public:
  struct Sentinel {};
  class Iterator {
  public:
    explicit Iterator(Iter& iter) : iter_(&iter), current_(iter.next()) {}
    Item operator*() { return ::std::move(*current_); }
    Iterator& operator++() {
      current_ = iter_->next();
      return *this;
    }
    friend bool operator==(const Iterator& it, Sentinel) { return it.current_.is_none(); }

  private:
    Iter* iter_;
    Option<Item> current_;
  };
  Iterator begin() { return Iterator(static_cast<Iter&>(*this)); }
  Sentinel end() const { return {}; }
};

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
