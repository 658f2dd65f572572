// ManuallyDrop<T>: a value whose destructor never runs.
//
// For the process-wide statics that must outlive every use, such as the
// standard streams, which other threads and exit handlers may still use
// while the process exits: destroying them at exit would free what those
// users still hold. The value is built in place (constant-initialised when
// its constructor is constexpr) and reached through `*` and `->`; what it
// owns is left to the operating system at exit.
#pragma once

#include <utility>

namespace vesk::core::mem {

template <class T> class ManuallyDrop {
public:
  template <class... Args> constexpr explicit ManuallyDrop(Args&&... args) : value_(::std::forward<Args>(args)...) {}
  ManuallyDrop(const ManuallyDrop&) = delete;
  ManuallyDrop& operator=(const ManuallyDrop&) = delete;
  // Empty on purpose: the member of the union is never destroyed.
  ~ManuallyDrop() {}

  T& operator*() { return value_; }
  const T& operator*() const { return value_; }
  T* operator->() { return &value_; }
  const T* operator->() const { return &value_; }

private:
  union {
    T value_;
  };
};

} // namespace vesk::core::mem
