// The message queue of the buffered channels: a ring of slots on the heap
// that doubles when full (first block of 8 slots), allocated through the
// library allocator on the first push, so an idle channel holds no block.
//
// It is a plain single-threaded container: the channel's lock guards it.
// Messages move in and out by their move constructor, which must not fail
// (the channel requires nothrow-movable messages, so a growth that has
// moved half the ring cannot be interrupted). A failed allocation goes to
// the allocation-failure handler and does not return; a capacity whose
// byte size would pass the largest isize panics "capacity overflow".
#pragma once

#include "alloc/src/alloc/global.h"
#include "alloc/src/raw_vec/raw_vec.h"
#include "core/src/primitive/int.h"

#include <new>
#include <type_traits>
#include <utility>

namespace vesk::std::sync::mpsc::detail {

template <class T> class Queue {
  static_assert(::std::is_nothrow_move_constructible_v<T>, "channel messages must be nothrow-movable");

public:
  constexpr Queue() = default;
  Queue(Queue&& other) noexcept
      : slots_(::std::exchange(other.slots_, nullptr)), capacity_(::std::exchange(other.capacity_, 0)),
        head_(::std::exchange(other.head_, 0)), len_(::std::exchange(other.len_, 0)) {}
  Queue(const Queue&) = delete;
  Queue& operator=(const Queue&) = delete;
  Queue& operator=(Queue&& other) noexcept {
    if (this != &other) {
      this->~Queue();
      ::new (static_cast<void*>(this)) Queue(::std::move(other));
    }
    return *this;
  }
  ~Queue() {
    clear();
    if (slots_ != nullptr) alloc::alloc::dealloc(reinterpret_cast<u8*>(slots_), layout(capacity_));
  }

  usize len() const { return len_; }
  bool is_empty() const { return len_ == 0; }

  void push(T value) {
    if (len_ == capacity_) [[unlikely]]
      grow();
    ::new (static_cast<void*>(slots_ + index(len_))) T(::std::move(value));
    ++len_;
  }

  // The oldest message. Precondition: not empty.
  T pop() {
    T* slot = slots_ + head_;
    T value(::std::move(*slot));
    slot->~T();
    head_ = (head_ + 1) & (capacity_ - 1);
    --len_;
    return value;
  }

  void clear() {
    while (len_ > 0) (void)pop();
  }

private:
  static constexpr usize FIRST_CAPACITY = 8;

  static alloc::alloc::Layout layout(usize capacity) { return {capacity * sizeof(T), alignof(T)}; }
  usize index(usize offset) const { return (head_ + offset) & (capacity_ - 1); }

  void grow() {
    const usize capacity = capacity_ == 0 ? FIRST_CAPACITY : capacity_ * 2;
    if (capacity > alloc::raw_vec::ISIZE_MAX / sizeof(T)) [[unlikely]]
      alloc::raw_vec::capacity_overflow();
    const alloc::alloc::Layout wanted = layout(capacity);
    T* slots = reinterpret_cast<T*>(alloc::alloc::alloc(wanted));
    if (slots == nullptr) [[unlikely]]
      alloc::alloc::handle_alloc_error(wanted);
    // The ring unrolls into the new block's first `len_` slots.
    for (usize i = 0; i < len_; ++i) {
      T* from = slots_ + index(i);
      ::new (static_cast<void*>(slots + i)) T(::std::move(*from));
      from->~T();
    }
    if (slots_ != nullptr) alloc::alloc::dealloc(reinterpret_cast<u8*>(slots_), layout(capacity_));
    slots_ = slots;
    capacity_ = capacity;
    head_ = 0;
  }

  T* slots_ = nullptr;
  usize capacity_ = 0; // 0 or a power of two
  usize head_ = 0;
  usize len_ = 0;
};

} // namespace vesk::std::sync::mpsc::detail
