// RefCell<T>: a value with run-time checked borrowing, for one thread.
//
//   RefCell<Vec<u8>> buffer;
//   buffer.borrow_mut()->push(1);        // one writer at a time
//   usize n = buffer.borrow()->len();    // or any number of readers
//
// - `borrow()`: a shared guard (Ref); panics "RefCell already mutably
//   borrowed" at the caller's line while a mutable guard is alive.
// - `borrow_mut()`: an exclusive guard (RefMut); panics "RefCell already
//   borrowed" while any guard is alive.
// - `try_borrow()`, `try_borrow_mut()`: the guard, or none instead of the
//   panic.
// - `get_mut()`: the value without a check, given exclusive access to the
//   cell itself.
//
// The state is one signed word: 0 free, n > 0 for n shared guards, -1 for
// the mutable guard. Guards are move-only and release on destruction (a
// moved-from guard releases nothing), so a panic that unwinds past a guard
// leaves the cell free. Nothing allocates. The cell is constant-initialised
// when its value is, and trivially destructible when T is. Not for use from
// several threads at once: a lock around the cell (as standard output's)
// makes one thread the only user.
#pragma once

#include "core/src/cell/panics.h"
#include "core/src/option/option.h"
#include "core/src/panic/location.h"
#include "core/src/primitive/int.h"

#include <type_traits>
#include <utility>

namespace vesk::core::cell {

template <class T> class RefCell;

template <class T> class [[nodiscard]] Ref {
public:
  Ref(Ref&& other) noexcept : cell_(::std::exchange(other.cell_, nullptr)) {}
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  Ref& operator=(Ref&&) = delete;
  ~Ref() {
    if (cell_ != nullptr) --cell_->borrow_;
  }

  const T& operator*() const { return cell_->value_; }
  const T* operator->() const { return &cell_->value_; }

private:
  friend class RefCell<T>;
  explicit Ref(const RefCell<T>* cell) : cell_(cell) {}
  const RefCell<T>* cell_;
};

template <class T> class [[nodiscard]] RefMut {
public:
  RefMut(RefMut&& other) noexcept : cell_(::std::exchange(other.cell_, nullptr)) {}
  RefMut(const RefMut&) = delete;
  RefMut& operator=(const RefMut&) = delete;
  RefMut& operator=(RefMut&&) = delete;
  ~RefMut() {
    if (cell_ != nullptr) cell_->borrow_ = 0;
  }

  T& operator*() const { return cell_->value_; }
  T* operator->() const { return &cell_->value_; }

private:
  friend class RefCell<T>;
  explicit RefMut(const RefCell<T>* cell) : cell_(cell) {}
  const RefCell<T>* cell_;
};

template <class T> class RefCell {
public:
  constexpr RefCell()
    requires ::std::is_default_constructible_v<T>
      : value_() {}
  template <class... Args>
    requires(sizeof...(Args) > 0 && ::std::is_constructible_v<T, Args && ...>)
  constexpr explicit RefCell(Args&&... args) : value_(::std::forward<Args>(args)...) {}
  RefCell(const RefCell&) = delete;
  RefCell& operator=(const RefCell&) = delete;

  Ref<T> borrow(panic::Location at = panic::Location::caller()) const {
    if (borrow_ < 0) [[unlikely]]
      panic_already_mutably_borrowed(at);
    ++borrow_;
    return Ref<T>(this);
  }
  RefMut<T> borrow_mut(panic::Location at = panic::Location::caller()) const {
    if (borrow_ != 0) [[unlikely]]
      panic_already_borrowed(at);
    borrow_ = -1;
    return RefMut<T>(this);
  }
  Option<Ref<T>> try_borrow() const {
    if (borrow_ < 0) return None;
    ++borrow_;
    return Ref<T>(this);
  }
  Option<RefMut<T>> try_borrow_mut() const {
    if (borrow_ != 0) return None;
    borrow_ = -1;
    return RefMut<T>(this);
  }
  // True while any guard is alive.
  bool is_borrowed() const { return borrow_ != 0; }

  T& get_mut() { return value_; }

private:
  friend class Ref<T>;
  friend class RefMut<T>;

  mutable isize borrow_ = 0;
  mutable T value_;
};

} // namespace vesk::core::cell
