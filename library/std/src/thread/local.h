// Thread-local values: one value per thread, made on the thread's first
// access and destroyed when the thread exits.
//
//   VESK_THREAD_LOCAL(vesk::alloc::string::String, GREETING, String::from("hi"));
//
//   GREETING.with([](String& s) { s.push_str("!"); });   // initialises first
//   auto n = GREETING.with([](const String& s) { return s.len(); });
//   String old = GREETING.replace(String::from("bye"));
//   GREETING.set(String::from("x"));                     // no initialiser run
//
// The macro declares, at namespace scope, a LocalKey and the initialiser
// its arguments make (the arguments are the constructor's, evaluated
// anew on each thread's first access; the value is built in place, so it
// need not be movable unless `set`/`replace` are used). An initialiser
// that reaches its own key panics "thread-local value accessed during its
// own initialisation". A LocalKey<T, Init> can also be
// declared by hand with any class whose `static T init()` makes the value.
//
// Access (`with`, `set`, `replace`, `take`, `get`) after the thread's value
// was destroyed, or from the value's own destructor, panics "cannot access
// a Thread Local Storage value during or after destruction: AccessError" at
// the caller's line; `try_with` returns the AccessError instead. A value's
// destructor runs at thread exit, most recently initialised value first;
// it must not panic (a panic there aborts with "panic in a function that
// cannot unwind"). On the main thread, values initialised while the
// registration through glibc is available are destroyed by exit() too.
//
// The value lives in the thread's own storage: a reference given to `f`
// must not escape to another thread or outlive the thread.
#pragma once

#include "core/src/panic/location.h"
#include "core/src/result/result.h"
#include "std/src/sys/thread_local/storage.h"

#include <concepts>
#include <type_traits>
#include <utility>

namespace vesk::std::thread {

using sys::thread_locals::AccessError;

// The initialiser of a value-initialised thread-local.
template <class T> struct DefaultInit {
  static T init() { return T(); }
};

template <class T, class Init = DefaultInit<T>> class LocalKey {
public:
  constexpr LocalKey() = default;

  // `f(value)`, initialising the value first when needed.
  template <class F> decltype(auto) with(F&& f, Location at = Location::caller()) const {
    T* value = initialized(at);
    if (value == nullptr) [[unlikely]]
      sys::thread_locals::panic_access_error(at);
    return ::std::forward<F>(f)(*value);
  }
  // As `with`, or the AccessError after destruction.
  template <class F, class R = ::std::invoke_result_t<F&, T&>>
  core::result::Result<R, AccessError> try_with(F&& f, Location at = Location::caller()) const {
    T* value = initialized(at);
    if (value == nullptr) return Err(AccessError{});
    if constexpr (::std::is_void_v<R>) {
      f(*value);
      return Ok();
    } else {
      return Ok(f(*value));
    }
  }
  // Makes `value` the thread's value; the initialiser does not run.
  void set(T value, Location at = Location::caller()) const {
    if (storage.store(::std::move(value), at) == nullptr) [[unlikely]]
      sys::thread_locals::panic_access_error(at);
  }
  // Makes `value` the thread's value (initialising first when needed) and
  // returns the old one.
  T replace(T value, Location at = Location::caller()) const {
    return with([&](T& current) { return ::std::exchange(current, ::std::move(value)); }, at);
  }
  // Takes the value, leaving a value-initialised one.
  T take(Location at = Location::caller()) const requires ::std::default_initializable<T> { return replace(T(), at); }
  // A copy of the value.
  T get(Location at = Location::caller()) const requires ::std::copy_constructible<T> {
    return with([](const T& current) { return current; }, at);
  }

private:
  static T* initialized(Location at) {
    return storage.get_or_init([] { return Init::init(); }, at);
  }

  static inline constinit thread_local sys::thread_locals::LazyStorage<T> storage{};
};

} // namespace vesk::std::thread

// Declares the thread-local NAME of type TYPE, initialised on each thread's
// first access by TYPE(the remaining arguments). Namespace scope only.
#define VESK_THREAD_LOCAL(TYPE, NAME, ...)                                                                             \
  struct NAME##_vesk_thread_local_init {                                                                               \
    static TYPE init() { return TYPE(__VA_ARGS__); }                                                                   \
  };                                                                                                                   \
  inline constexpr ::vesk::std::thread::LocalKey<TYPE, NAME##_vesk_thread_local_init> NAME {}
