// The storage kinds of thread-local values with destructors, and the error
// of an access after destruction.
//
// Both kinds are trivially destructible wrappers, to be declared
// `constinit thread_local`: the value's destructor is registered with
// `register_dtor` on first access and runs at thread exit, after which the
// value is gone and access fails (a null pointer here; AccessError or the
// access panic above).
//
// - EagerStorage<T>: a value that starts out as a constant, then a state
//   byte: 1 initial (destructor not registered yet), 0 alive, 2 destroyed.
//   The constant is written by the first access (see below).
// - LazyStorage<T>: a state and a value built in place by the first access
//   (so T need not be movable). An initialiser that reaches its own slot
//   again panics; one that panics leaves the slot uninitialised. A type
//   without a destructor registers nothing.
// In both, the state becomes "destroyed" before the value's destructor
// runs, so the destructor cannot reach the value it is destroying, and the
// destructor runs inside the non-unwinding guard.
#pragma once

#include "alloc/src/string/string.h"
#include "core/src/fmt/formatter.h"
#include "core/src/panic/location.h"
#include "core/src/primitive/int.h"
#include "std/src/panic/catch_unwind.h"
#include "std/src/sys/thread_local/destructors.h"

#include <new>
#include <type_traits>
#include <utility>

namespace vesk::std::sys::thread_locals {

// A thread-local value that was already destroyed. Display "already
// destroyed", Debug "AccessError".
struct [[gnu::visibility("default")]] AccessError {
  friend constexpr bool operator==(AccessError, AccessError) = default;
};

// "cannot access a Thread Local Storage value during or after destruction:
// AccessError", reported at `location`.
[[noreturn, gnu::cold, gnu::visibility("default")]] void panic_access_error(const Location& location);
// "thread-local value accessed during its own initialisation"
[[noreturn, gnu::cold, gnu::visibility("default")]] void panic_reentrant_init(const Location& location);

namespace detail {
// Aligned room for one T, constant-initialised to zero bytes and trivially
// destructible whatever T is (a union holding T would give the slot T's
// destructor).
template <class T> struct Slot {
  T* get() { return ::std::launder(reinterpret_cast<T*>(bytes)); }
  alignas(T) unsigned char bytes[sizeof(T)];
};
} // namespace detail

// The eager kind: the value, then the state byte (0 alive, the common case,
// tested against zero). The value's constant comes from `make` at the
// first access, which also registers its destructor: a slot cannot hold a
// constant-initialised T with a destructor in place without taking on that
// destructor itself, and the library's thread-locals must have none. Until
// the first access nothing can observe the difference.
template <class T> class EagerStorage {
public:
  constexpr EagerStorage() : slot_{}, state_(INITIAL) {}
  EagerStorage(const EagerStorage&) = delete;
  EagerStorage& operator=(const EagerStorage&) = delete;

  // The value, or null once destroyed.
  template <class Make> T* get(Make&& make) {
    if (state_ == ALIVE) [[likely]]
      return slot_.get();
    if (state_ == DESTROYED) return nullptr;
    ::new (slot_.bytes) T(make());
    if constexpr (!::std::is_trivially_destructible_v<T>) register_dtor(this, &destroy);
    state_ = ALIVE;
    return slot_.get();
  }
  bool is_destroyed() const { return state_ == DESTROYED; }

private:
  static constexpr u8 ALIVE = 0, INITIAL = 1, DESTROYED = 2;

  static void destroy(void* self) {
    auto* storage = static_cast<EagerStorage*>(self);
    panic::abort_on_unwind([storage] {
      storage->state_ = DESTROYED;
      storage->slot_.get()->~T();
    });
  }

  detail::Slot<T> slot_;
  u8 state_;
};

template <class T> class LazyStorage {
public:
  constexpr LazyStorage() : state_(UNINITIALIZED), slot_{} {}
  LazyStorage(const LazyStorage&) = delete;
  LazyStorage& operator=(const LazyStorage&) = delete;

  // The value, built in place from `init()` on first access (no move);
  // null once destroyed. An initialiser that reaches the same slot again
  // panics "thread-local value accessed during its own initialisation".
  template <class Init> T* get_or_init(Init&& init, Location at = Location::caller()) {
    if (state_ == ALIVE) [[likely]]
      return slot_.get();
    if (state_ == DESTROYED) return nullptr;
    if (state_ == INITIALIZING) [[unlikely]]
      panic_reentrant_init(at);
    state_ = INITIALIZING;
    // A panicking initialiser leaves the slot uninitialised.
    struct Reset {
      u8* state;
      ~Reset() {
        if (*state == INITIALIZING) *state = UNINITIALIZED;
      }
    } reset{&state_};
    ::new (slot_.bytes) T(init());
    state_ = ALIVE;
    if constexpr (!::std::is_trivially_destructible_v<T>) register_dtor(this, &destroy);
    return slot_.get();
  }
  // The value when alive, else null; initialises nothing.
  T* get_if_alive() { return state_ == ALIVE ? slot_.get() : nullptr; }
  // Installs `value`, replacing a live one (whose destructor runs); null
  // once destroyed.
  T* store(T&& value, Location at = Location::caller()) {
    if (state_ == DESTROYED) return nullptr;
    if (state_ == INITIALIZING) [[unlikely]]
      panic_reentrant_init(at);
    if (state_ == ALIVE) {
      *slot_.get() = ::std::move(value);
      return slot_.get();
    }
    ::new (slot_.bytes) T(::std::move(value));
    state_ = ALIVE;
    if constexpr (!::std::is_trivially_destructible_v<T>) register_dtor(this, &destroy);
    return slot_.get();
  }
  bool is_destroyed() const { return state_ == DESTROYED; }

private:
  static constexpr u8 UNINITIALIZED = 0, ALIVE = 1, DESTROYED = 2, INITIALIZING = 3;

  static void destroy(void* self) {
    auto* storage = static_cast<LazyStorage*>(self);
    panic::abort_on_unwind([storage] {
      storage->state_ = DESTROYED;
      storage->slot_.get()->~T();
    });
  }

  u8 state_;
  detail::Slot<T> slot_;
};

static_assert(::std::is_trivially_destructible_v<LazyStorage<alloc::string::String>>);
static_assert(::std::is_trivially_destructible_v<EagerStorage<alloc::string::String>>);

} // namespace vesk::std::sys::thread_locals

namespace vesk::core::fmt {
template <> struct Display<std::sys::thread_locals::AccessError> {
  [[gnu::visibility("default")]] static Result fmt(const std::sys::thread_locals::AccessError&, Formatter& f);
};
template <> struct Debug<std::sys::thread_locals::AccessError> {
  [[gnu::visibility("default")]] static Result fmt(const std::sys::thread_locals::AccessError&, Formatter& f);
};
} // namespace vesk::core::fmt
