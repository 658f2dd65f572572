// AnyBox: an owned heap value of any type, with its type identity: the
// payload of a panic once it unwinds, and what a catch point hands back.
//
// Two words: the value's address and a per-type table (identity, size,
// alignment, destructor). The box owns the value and frees it through the
// library allocator. `downcast` moves the value out when the type matches.
#pragma once

#include "alloc/src/alloc/global.h"
#include "core/src/any/type_id.h"
#include "core/src/option/option.h"
#include "core/src/primitive/int.h"

#include <new>
#include <type_traits>
#include <utility>

namespace vesk::alloc::boxed {

struct AnyVTable {
  core::any::TypeId (*type_id)();
  void (*drop_in_place)(void* value);
  usize size;
  usize align;
};

namespace detail {
// An empty type takes no heap block: its "address" is this byte and its
// recorded size is 0, which tells the box not to free it.
inline u8 EMPTY_VALUE = 0;

template <class T> struct VTableOf {
  static void drop_in_place(void* value) { static_cast<T*>(value)->~T(); }
  static core::any::TypeId type_id() { return core::any::TypeId::of<T>(); }
  static constexpr AnyVTable table{&type_id, &drop_in_place, ::std::is_empty_v<T> ? 0 : sizeof(T), alignof(T)};
};
} // namespace detail

class AnyBox {
public:
  // Moves `value` into a new heap block; an allocation failure goes to the
  // allocation-error path and does not return.
  template <class T> static AnyBox make(T&& value) {
    using U = ::std::decay_t<T>;
    if constexpr (::std::is_empty_v<U> && alignof(U) == 1) {
      void* at = &detail::EMPTY_VALUE;
      ::new (at) U(::std::forward<T>(value));
      return AnyBox(at, &detail::VTableOf<U>::table);
    }
    u8* block = __veskc::__vesk_alloc(sizeof(U), alignof(U));
    if (block == nullptr) [[unlikely]]
      __veskc::__vesk_alloc_error_handler(sizeof(U), alignof(U));
    ::new (block) U(::std::forward<T>(value));
    return AnyBox(block, &detail::VTableOf<U>::table);
  }
  // Takes over a value and table made elsewhere (the two words of a box).
  static AnyBox from_raw(void* value, const AnyVTable* vtable) { return AnyBox(value, vtable); }

  AnyBox(AnyBox&& other) noexcept : value_(other.value_), vtable_(other.vtable_) { other.value_ = nullptr; }
  AnyBox& operator=(AnyBox&& other) noexcept {
    if (this != &other) {
      reset();
      value_ = ::std::exchange(other.value_, nullptr);
      vtable_ = other.vtable_;
    }
    return *this;
  }
  AnyBox(const AnyBox&) = delete;
  AnyBox& operator=(const AnyBox&) = delete;
  ~AnyBox() { reset(); }

  core::any::TypeId type_id() const { return vtable_->type_id(); }
  template <class T> bool is() const { return type_id() == core::any::TypeId::of<T>(); }
  core::any::AnyRef as_ref() const { return core::any::AnyRef(value_, type_id()); }
  template <class T> const T* downcast_ref() const { return is<T>() ? static_cast<const T*>(value_) : nullptr; }
  // The value when it is a T (the box is then empty), else none and the box
  // keeps it.
  template <class T> Option<T> downcast() {
    if (!is<T>()) return None;
    T* typed = static_cast<T*>(value_);
    Option<T> out(::std::move(*typed));
    reset();
    return out;
  }

  // Gives up ownership: the two words, for the exception object.
  void* into_raw_value() { return ::std::exchange(value_, nullptr); }
  const AnyVTable* vtable() const { return vtable_; }

private:
  AnyBox(void* value, const AnyVTable* vtable) : value_(value), vtable_(vtable) {}
  void reset() {
    if (value_ != nullptr) {
      vtable_->drop_in_place(value_);
      if (vtable_->size != 0) __veskc::__vesk_dealloc(static_cast<u8*>(value_), vtable_->size, vtable_->align);
      value_ = nullptr;
    }
  }

  void* value_;
  const AnyVTable* vtable_;
};

} // namespace vesk::alloc::boxed
