// Owned, type-erased callables: a callable of any type moved onto the heap,
// held through two words (its address and a per-type table).
//
//   BoxFnOnce<int(int)> f = BoxFnOnce<int(int)>::make([x](int y) { return x + y; });
//   int r = ::std::move(f).call_once(2);   // runs it, then frees it
//
//   BoxFn<void(const Thread&)> h = BoxFn<void(const Thread&)>::make(g);
//   h(t); h(t);                            // any number of calls
//
// - BoxFnOnce<R(A...)>: called at most once. `call_once` consumes the box;
//   the callable is destroyed and its block freed after the call, also when
//   the call panics. Destroying an uncalled box destroys the callable.
// - BoxFn<R(A...)>: called any number of times through `const` (the
//   callable's `operator() const`), so a box shared between threads may be
//   called from several at once when the callable allows it.
//
// The block comes from the library allocator; an allocation failure goes
// to the allocation-failure handler and does not return. An empty callable
// (a lambda without captures) takes no block. Both are move-only; a
// moved-from or consumed box may only be destroyed, assigned to or tested
// with `is_some()`. Calling an empty box is a contract violation that the
// type does not check.
#pragma once

#include "alloc/src/alloc/global.h"
#include "core/src/primitive/int.h"

#include <new>
#include <type_traits>
#include <utility>

namespace vesk::alloc::boxed {

namespace detail {

// Where an empty callable "lives": no block is needed for it.
inline u8 EMPTY_CALLABLE = 0;

template <class F> void *allocate_callable() {
  if constexpr (::std::is_empty_v<F> && alignof(F) == 1) {
    return &EMPTY_CALLABLE;
  } else {
    u8 *block = __veskc::__vesk_alloc(sizeof(F), alignof(F));
    if (block == nullptr) [[unlikely]]
      __veskc::__vesk_alloc_error_handler(sizeof(F), alignof(F));
    return block;
  }
}

template <class F> void destroy_callable(void *object) {
  static_cast<F *>(object)->~F();
  if constexpr (!(::std::is_empty_v<F> && alignof(F) == 1))
    __veskc::__vesk_dealloc(static_cast<u8 *>(object), sizeof(F), alignof(F));
}

} // namespace detail

template <class Signature> class BoxFnOnce;

template <class R, class... A> class BoxFnOnce<R(A...)> {
  struct Table {
    R (*call)(void *object, A &&...args);
    void (*destroy)(void *object);
  };
  template <class F> static constexpr Table TABLE{
      [](void *object, A &&...args) -> R { return (*static_cast<F *>(object))(::std::forward<A>(args)...); },
      &detail::destroy_callable<F>};

public:
  BoxFnOnce() = default;
  template <class F> static BoxFnOnce make(F &&callable) {
    using Callable = ::std::decay_t<F>;
    static_assert(::std::is_invocable_r_v<R, Callable &, A...>, "the callable does not fit the signature");
    void *object = detail::allocate_callable<Callable>();
    ::new (object) Callable(::std::forward<F>(callable));
    return BoxFnOnce(object, &TABLE<Callable>);
  }

  BoxFnOnce(BoxFnOnce &&other) noexcept
      : object_(::std::exchange(other.object_, nullptr)), table_(other.table_) {}
  BoxFnOnce &operator=(BoxFnOnce &&other) noexcept {
    if (this != &other) {
      reset();
      object_ = ::std::exchange(other.object_, nullptr);
      table_ = other.table_;
    }
    return *this;
  }
  BoxFnOnce(const BoxFnOnce &) = delete;
  BoxFnOnce &operator=(const BoxFnOnce &) = delete;
  ~BoxFnOnce() { reset(); }

  bool is_some() const { return object_ != nullptr; }

  // Runs the callable; it is destroyed and freed afterwards, also when it
  // panics.
  R call_once(A... args) && {
    struct Release {
      void *object;
      const Table *table;
      ~Release() { table->destroy(object); }
    } release{::std::exchange(object_, nullptr), table_};
    return table_->call(release.object, ::std::forward<A>(args)...);
  }

private:
  BoxFnOnce(void *object, const Table *table) : object_(object), table_(table) {}
  void reset() {
    if (object_ != nullptr)
      table_->destroy(::std::exchange(object_, nullptr));
  }

  void *object_ = nullptr;
  const Table *table_ = nullptr;
};

template <class Signature> class BoxFn;

template <class R, class... A> class BoxFn<R(A...)> {
  struct Table {
    R (*call)(const void *object, A &&...args);
    void (*destroy)(void *object);
  };
  template <class F> static constexpr Table TABLE{
      [](const void *object, A &&...args) -> R {
        return (*static_cast<const F *>(object))(::std::forward<A>(args)...);
      },
      &detail::destroy_callable<F>};

public:
  BoxFn() = default;
  template <class F> static BoxFn make(F &&callable) {
    using Callable = ::std::decay_t<F>;
    static_assert(::std::is_invocable_r_v<R, const Callable &, A...>,
                  "the callable does not fit the signature through a const reference");
    void *object = detail::allocate_callable<Callable>();
    ::new (object) Callable(::std::forward<F>(callable));
    return BoxFn(object, &TABLE<Callable>);
  }

  BoxFn(BoxFn &&other) noexcept : object_(::std::exchange(other.object_, nullptr)), table_(other.table_) {}
  BoxFn &operator=(BoxFn &&other) noexcept {
    if (this != &other) {
      reset();
      object_ = ::std::exchange(other.object_, nullptr);
      table_ = other.table_;
    }
    return *this;
  }
  BoxFn(const BoxFn &) = delete;
  BoxFn &operator=(const BoxFn &) = delete;
  ~BoxFn() { reset(); }

  bool is_some() const { return object_ != nullptr; }

  R operator()(A... args) const { return table_->call(object_, ::std::forward<A>(args)...); }

private:
  BoxFn(void *object, const Table *table) : object_(object), table_(table) {}
  void reset() {
    if (object_ != nullptr)
      table_->destroy(::std::exchange(object_, nullptr));
  }

  void *object_ = nullptr;
  const Table *table_ = nullptr;
};

} // namespace vesk::alloc::boxed
