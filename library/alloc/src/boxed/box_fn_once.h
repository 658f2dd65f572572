// BoxFnOnce<R(Args...)>: an owned callable of any type that is called at
// most once, like BoxFn (box_fn.h) but consumed by its call.
//
//   BoxFnOnce<int(int)> f = BoxFnOnce<int(int)>::make([s = String::from("x")](int y) { ... });
//   int r = ::std::move(f).call_once(2);   // runs it, then destroys and frees it
//
// `make(f)` moves `f` into a heap block of its size and alignment from the
// library allocator (an allocation failure goes to the allocation-failure
// handler and does not return); a callable of an empty class takes no
// block. `call_once` consumes the box: the callable is destroyed and its
// block freed after the call, also when the call panics. Destroying an
// uncalled box destroys the callable. Move-only; a default-constructed,
// moved-from or consumed box is empty (`is_some()`), and calling one
// panics with "called an empty BoxFn".
#pragma once

#include "alloc/src/alloc/global.h"
#include "alloc/src/boxed/box.h"
#include "alloc/src/boxed/box_fn.h"
#include "core/src/primitive/int.h"

#include <concepts>
#include <new>
#include <type_traits>
#include <utility>

namespace vesk::alloc::boxed {

template <class Signature> class BoxFnOnce;

template <class R, class... Args> class BoxFnOnce<R(Args...)> {
  struct VTable {
    R (*call)(void* value, Args... args);
    void (*drop_in_place)(void* value);
    usize size; // 0: the value stands in a static slot and is never freed
    usize align;
  };

public:
  constexpr BoxFnOnce() = default;

  template <class F>
  requires(!::std::same_as<::std::decay_t<F>, BoxFnOnce> &&
           ::std::is_invocable_r_v<R, ::std::decay_t<F>&, Args...>) static BoxFnOnce make(F&& f) {
    using Stored = ::std::decay_t<F>;
    if constexpr (::std::is_empty_v<Stored>) {
      void* slot = &boxed::detail::ZERO_SIZED_SLOT<alignof(Stored)>;
      ::new (slot) Stored(::std::forward<F>(f));
      return BoxFnOnce(slot, &TableOf<Stored>::table);
    } else {
      const Layout layout{sizeof(Stored), alignof(Stored)};
      boxed::detail::FreeOnUnwind guard{boxed::detail::allocate(layout), layout};
      ::new (static_cast<void*>(guard.block)) Stored(::std::forward<F>(f));
      void* value = ::std::exchange(guard.block, nullptr);
      return BoxFnOnce(value, &TableOf<Stored>::table);
    }
  }

  BoxFnOnce(BoxFnOnce&& other) noexcept
      : value_(::std::exchange(other.value_, nullptr)), vtable_(::std::exchange(other.vtable_, nullptr)) {}
  BoxFnOnce& operator=(BoxFnOnce&& other) noexcept {
    if (this != &other) {
      reset();
      value_ = ::std::exchange(other.value_, nullptr);
      vtable_ = ::std::exchange(other.vtable_, nullptr);
    }
    return *this;
  }
  BoxFnOnce(const BoxFnOnce&) = delete;
  BoxFnOnce& operator=(const BoxFnOnce&) = delete;
  ~BoxFnOnce() { reset(); }

  bool is_some() const { return vtable_ != nullptr; }

  // Runs the callable; it is destroyed and freed afterwards, also when it
  // panics.
  R call_once(Args... args) && {
    if (vtable_ == nullptr) [[unlikely]]
      detail::empty_box_fn_called();
    struct Release {
      void* value;
      const VTable* vtable;
      ~Release() { drop(value, vtable); }
    } release{::std::exchange(value_, nullptr), ::std::exchange(vtable_, nullptr)};
    return release.vtable->call(release.value, ::std::forward<Args>(args)...);
  }

private:
  template <class F> struct TableOf {
    static R call(void* value, Args... args) { return (*static_cast<F*>(value))(::std::forward<Args>(args)...); }
    static void drop_in_place(void* value) { static_cast<F*>(value)->~F(); }
    static constexpr VTable table{&call, &drop_in_place, ::std::is_empty_v<F> ? 0 : sizeof(F), alignof(F)};
  };

  BoxFnOnce(void* value, const VTable* vtable) : value_(value), vtable_(vtable) {}
  static void drop(void* value, const VTable* vtable) {
    vtable->drop_in_place(value);
    if (vtable->size != 0) alloc::dealloc(static_cast<u8*>(value), Layout{vtable->size, vtable->align});
  }
  void reset() {
    if (vtable_ != nullptr) drop(::std::exchange(value_, nullptr), ::std::exchange(vtable_, nullptr));
  }

  void* value_ = nullptr;
  const VTable* vtable_ = nullptr;
};

} // namespace vesk::alloc::boxed
