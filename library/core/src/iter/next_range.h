// NextRange: range-for over anything with `next()` returning an Option.
//
// Derive from NextRange<Iter, Item> and `for (auto item : iter)` walks the
// items `next()` hands out, moving each one out of the iterator. Each step
// builds the next Option in the place of the one before it instead of
// assigning it, so a large item (a directory entry) is made once and moved
// only where the loop variable takes it.
#pragma once

#include "core/src/option/option.h"

#include <new>
#include <utility>

namespace vesk::core::iter {

template <class Iter, class Item> class NextRange {
public:
  struct Sentinel {};
  class Iterator {
  public:
    explicit Iterator(Iter& iter) : iter_(&iter), current_(iter.next()) {}
    Item operator*() { return ::std::move(*current_); }
    Iterator& operator++() {
      // Emptied first, so that a `next` that panics leaves nothing to drop
      // twice.
      current_.reset();
      ::new (&current_) option::Option<Item>(iter_->next());
      return *this;
    }
    friend bool operator==(const Iterator& it, Sentinel) { return it.current_.is_none(); }

  private:
    Iter* iter_;
    option::Option<Item> current_;
  };
  Iterator begin() { return Iterator(static_cast<Iter&>(*this)); }
  Sentinel end() const { return {}; }
};

} // namespace vesk::core::iter
