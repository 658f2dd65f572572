// BoxFn<R(Args...)>: an owned callable of any type, called through one
// table of operations.
//
// `BoxFn<R(Args...)>::make(f)` moves `f` into a heap block of its size and
// alignment, allocated through the library allocator (an allocation
// failure goes to the allocation-failure handler and does not return). A
// callable of an empty class takes no block: its value stands in a static
// slot, so wrapping a plain function object costs nothing. Destroying the
// box destroys the callable and frees its block.
//
// The callable is invoked as a const value (`const F&`), so one box may be
// called by several threads at once when F allows it. A default-constructed
// or moved-from box is empty: `is_some()` says so, and calling it panics
// with "called an empty BoxFn".
//
// `into_raw` gives up the two words (value and table) as a trivially
// copyable RawBoxFn, for a slot that must stay trivially destructible (a
// process-wide static); `from_raw` takes them back. Move-only.
#pragma once

#include "alloc/src/alloc/global.h"
#include "alloc/src/boxed/box.h"
#include "core/src/primitive/int.h"

#include <concepts>
#include <new>
#include <type_traits>
#include <utility>

namespace vesk::alloc::boxed {

namespace detail {
// "called an empty BoxFn"; cold, never returns.
[[noreturn, gnu::cold, gnu::visibility("default")]] void empty_box_fn_called();
} // namespace detail

template <class Signature> class BoxFn;

template <class R, class... Args> class BoxFn<R(Args...)> {
public:
  struct VTable {
    R (*call)(const void* value, Args... args);
    void (*drop_in_place)(void* value);
    usize size; // 0: the value stands in a static slot and is never freed
    usize align;
  };
  // The two words of a box, owned by whoever holds them.
  struct Raw {
    void* value;
    const VTable* vtable; // null: empty
  };

  constexpr BoxFn() = default;

  template <class F>
  requires(!::std::same_as<::std::decay_t<F>, BoxFn> &&
           ::std::is_invocable_r_v<R, const ::std::decay_t<F>&, Args...>) static BoxFn make(F&& f) {
    using Stored = ::std::decay_t<F>;
    if constexpr (::std::is_empty_v<Stored>) {
      void* slot = &boxed::detail::ZERO_SIZED_SLOT<alignof(Stored)>;
      ::new (slot) Stored(::std::forward<F>(f));
      return BoxFn(Raw{slot, &TableOf<Stored>::table});
    } else {
      const Layout layout{sizeof(Stored), alignof(Stored)};
      boxed::detail::FreeOnUnwind guard{boxed::detail::allocate(layout), layout};
      ::new (static_cast<void*>(guard.block)) Stored(::std::forward<F>(f));
      void* value = ::std::exchange(guard.block, nullptr);
      return BoxFn(Raw{value, &TableOf<Stored>::table});
    }
  }

  static BoxFn from_raw(Raw raw) { return BoxFn(raw); }
  [[nodiscard]] Raw into_raw() { return ::std::exchange(raw_, Raw{}); }

  BoxFn(BoxFn&& other) noexcept : raw_(other.into_raw()) {}
  BoxFn& operator=(BoxFn&& other) noexcept {
    if (this != &other) {
      reset();
      raw_ = other.into_raw();
    }
    return *this;
  }
  BoxFn(const BoxFn&) = delete;
  BoxFn& operator=(const BoxFn&) = delete;
  ~BoxFn() { reset(); }

  bool is_some() const { return raw_.vtable != nullptr; }

  R operator()(Args... args) const {
    if (raw_.vtable == nullptr) [[unlikely]]
      detail::empty_box_fn_called();
    return raw_.vtable->call(raw_.value, ::std::forward<Args>(args)...);
  }

  // Destroys the callable of `raw` and frees its block (nothing when empty).
  static void drop_raw(Raw raw) {
    if (raw.vtable == nullptr) return;
    raw.vtable->drop_in_place(raw.value);
    if (raw.vtable->size != 0) alloc::dealloc(static_cast<u8*>(raw.value), Layout{raw.vtable->size, raw.vtable->align});
  }

private:
  template <class F> struct TableOf {
    static R call(const void* value, Args... args) {
      return (*static_cast<const F*>(value))(::std::forward<Args>(args)...);
    }
    static void drop_in_place(void* value) { static_cast<F*>(value)->~F(); }
    static constexpr VTable table{&call, &drop_in_place, ::std::is_empty_v<F> ? 0 : sizeof(F), alignof(F)};
  };

  explicit BoxFn(Raw raw) : raw_(raw) {}
  void reset() { drop_raw(into_raw()); }

  Raw raw_{};
};

} // namespace vesk::alloc::boxed
