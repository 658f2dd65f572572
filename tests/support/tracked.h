// An element that counts its lives: every construction, and every
// destruction, so a test can see that an owner destroys each value exactly
// once. `live` must be back at 0 when every owner is gone.
#pragma once

#include <gtest/gtest.h>

namespace vesk::testing {

struct Counted {
  static inline int live = 0, destroyed = 0;
  static void reset() { live = destroyed = 0; }

  int value;
  bool moved_from = false;
  explicit Counted(int v = 0) : value(v) { ++live; }
  Counted(const Counted& o) : value(o.value) {
    EXPECT_FALSE(o.moved_from) << "copy of a moved-from value";
    ++live;
  }
  Counted(Counted&& o) noexcept : value(o.value) {
    EXPECT_FALSE(o.moved_from) << "move of a moved-from value";
    o.moved_from = true;
    ++live;
  }
  Counted& operator=(const Counted&) = default;
  ~Counted() {
    --live;
    ++destroyed;
  }
  friend bool operator==(const Counted& a, const Counted& b) { return a.value == b.value; }
};

} // namespace vesk::testing
