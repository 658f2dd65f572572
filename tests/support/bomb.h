// An element whose destructor panics when its value is the armed one, and
// which counts every destruction: a test arms one value, drops the owner and
// then sees how many elements were destroyed.
#pragma once

#include "core/src/panic/location.h"
#include "core/src/panicking/panicking.h"

namespace vesk::testing {

struct Bomb {
  static inline int dropped = 0;
  static inline int armed = -1;
  static void reset() {
    dropped = 0;
    armed = -1;
  }

  int value;
  explicit Bomb(int v) : value(v) {}
  Bomb(const Bomb& o) : value(o.value) {}
  Bomb(Bomb&& o) noexcept : value(o.value) { o.value = MOVED; }
  Bomb& operator=(Bomb&& o) noexcept {
    value = o.value;
    o.value = MOVED;
    return *this;
  }
  ~Bomb() noexcept(false) {
    if (value == MOVED) return;
    ++dropped;
    if (value == armed) core::panicking::panic("bomb", Location::caller());
  }

private:
  static constexpr int MOVED = -1000;
};

} // namespace vesk::testing
