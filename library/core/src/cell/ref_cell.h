// RefCell<T>: a value with borrows checked while the program runs.
//
// `borrow()` gives a shared guard (Ref<T>, read-only), `borrow_mut()` an
// exclusive one (RefMut<T>); any number of shared guards or exactly one
// exclusive guard may be alive at once. A borrow that breaks the rule is a
// broken contract: `borrow` panics "RefCell already mutably borrowed" and
// `borrow_mut` panics "RefCell already borrowed", at the caller's line. The
// `try_` forms return the refusal instead: BorrowError ("already mutably
// borrowed") and BorrowMutError ("already borrowed").
//
// Guards are move-only and end their borrow when destroyed, also when a
// panic unwinds through them. `Ref::map` / `RefMut::map` turn a guard into
// one for a part of the value; `filter_map` does so when the function finds
// a part (an Option<U&>) and otherwise gives back the original guard.
// `Ref::clone` adds one more shared guard.
//
// Like Cell, every borrowing operation is const, so a `const RefCell<T>&`
// can still be changed through a borrow_mut guard; one thread only, no
// locking. `replace`, `replace_with`, `take` and `swap` borrow mutably for
// the duration of the call (and panic as borrow_mut does); `get_mut` and
// `into_inner` need no check, since the caller owns the cell. The guards
// borrow the cell: it must outlive them. Nothing allocates.
//
// Debug: "RefCell { value: 5 }", or "RefCell { value: <borrowed> }" while
// an exclusive guard is alive.
#pragma once

#include "core/src/cell/panics.h"
#include "core/src/fmt/builders.h"
#include "core/src/fmt/formatter.h"
#include "core/src/fmt/traits.h"
#include "core/src/option/option.h"
#include "core/src/panic/location.h"
#include "core/src/primitive/int.h"
#include "core/src/result/result.h"

#include <type_traits>
#include <utility>

namespace vesk::core::cell {

// Why a shared borrow was refused: an exclusive guard is alive.
struct BorrowError {
  friend constexpr bool operator==(BorrowError, BorrowError) { return true; }
};
// Why an exclusive borrow was refused: some guard is alive.
struct BorrowMutError {
  friend constexpr bool operator==(BorrowMutError, BorrowMutError) { return true; }
};

namespace detail {
// The borrow state: the number of shared guards, or -1 while the exclusive
// guard is alive.
using BorrowFlag = isize;
inline constexpr BorrowFlag WRITING = -1;
} // namespace detail

template <class T> class RefCell;
template <class T> class RefMut;

template <class T> class [[nodiscard]] Ref {
public:
  Ref(Ref&& other) noexcept : value_(other.value_), flag_(::std::exchange(other.flag_, nullptr)) {}
  Ref& operator=(Ref&& other) noexcept {
    if (this != &other) {
      release();
      value_ = other.value_;
      flag_ = ::std::exchange(other.flag_, nullptr);
    }
    return *this;
  }
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  ~Ref() { release(); }

  const T& operator*() const { return *value_; }
  const T* operator->() const { return value_; }
  const T& get() const { return *value_; }

  // Another shared guard of the same borrow.
  static Ref clone(const Ref& guard) {
    ++*guard.flag_;
    return Ref(guard.value_, guard.flag_);
  }
  // The guard for the part of the value that `f` (const T&) -> const U&
  // picks, keeping the borrow.
  template <class F> static auto map(Ref guard, F&& f) {
    using U = ::std::remove_reference_t<::std::invoke_result_t<F, const T&>>;
    const U& part = f(*guard.value_);
    return Ref<::std::remove_const_t<U>>(&part, ::std::exchange(guard.flag_, nullptr));
  }
  // The same for an `f` that may find no part (an Option<const U&>): the
  // original guard comes back as the error then.
  template <class F> static auto filter_map(Ref guard, F&& f) {
    using Found = ::std::invoke_result_t<F, const T&>;
    using U = ::std::remove_cvref_t<decltype(*::std::declval<Found&>())>;
    using Out = result::Result<Ref<U>, Ref>;
    Found found = f(*guard.value_);
    if (found.is_none()) return Out(result::Err(::std::move(guard)));
    return Out(result::Ok(Ref<U>(&*found, ::std::exchange(guard.flag_, nullptr))));
  }

private:
  template <class> friend class Ref;
  template <class> friend class RefCell;

  Ref(const T* value, detail::BorrowFlag* flag) : value_(value), flag_(flag) {}
  void release() {
    if (flag_ != nullptr) --*flag_;
    flag_ = nullptr;
  }

  const T* value_;
  detail::BorrowFlag* flag_;
};

template <class T> class [[nodiscard]] RefMut {
public:
  RefMut(RefMut&& other) noexcept : value_(other.value_), flag_(::std::exchange(other.flag_, nullptr)) {}
  RefMut& operator=(RefMut&& other) noexcept {
    if (this != &other) {
      release();
      value_ = other.value_;
      flag_ = ::std::exchange(other.flag_, nullptr);
    }
    return *this;
  }
  RefMut(const RefMut&) = delete;
  RefMut& operator=(const RefMut&) = delete;
  ~RefMut() { release(); }

  T& operator*() const { return *value_; }
  T* operator->() const { return value_; }
  T& get() const { return *value_; }

  // The guard for the part of the value that `f` (T&) -> U& picks.
  template <class F> static auto map(RefMut guard, F&& f) {
    using U = ::std::remove_reference_t<::std::invoke_result_t<F, T&>>;
    U& part = f(*guard.value_);
    return RefMut<U>(&part, ::std::exchange(guard.flag_, nullptr));
  }
  // The same for an `f` that may find no part (an Option<U&>).
  template <class F> static auto filter_map(RefMut guard, F&& f) {
    using Found = ::std::invoke_result_t<F, T&>;
    using U = ::std::remove_reference_t<decltype(*::std::declval<Found&>())>;
    using Out = result::Result<RefMut<U>, RefMut>;
    Found found = f(*guard.value_);
    if (found.is_none()) return Out(result::Err(::std::move(guard)));
    return Out(result::Ok(RefMut<U>(&*found, ::std::exchange(guard.flag_, nullptr))));
  }

private:
  template <class> friend class RefMut;
  template <class> friend class RefCell;

  RefMut(T* value, detail::BorrowFlag* flag) : value_(value), flag_(flag) {}
  void release() {
    if (flag_ != nullptr) *flag_ = 0;
    flag_ = nullptr;
  }

  T* value_;
  detail::BorrowFlag* flag_;
};

template <class T> class RefCell {
public:
  constexpr RefCell() requires ::std::is_default_constructible_v<T> : value_(), flag_(0) {}
  explicit constexpr RefCell(T value) : value_(::std::move(value)), flag_(0) {}

  RefCell(const RefCell&) = delete;
  RefCell& operator=(const RefCell&) = delete;

  // A shared guard; panics "RefCell already mutably borrowed" while an
  // exclusive guard is alive.
  Ref<T> borrow(const panic::Location& location = panic::Location::caller()) const {
    if (flag_ < 0) [[unlikely]]
      panic_already_mutably_borrowed(location);
    ++flag_;
    return Ref<T>(&value_, &flag_);
  }
  // The exclusive guard; panics "RefCell already borrowed" while any guard
  // is alive.
  RefMut<T> borrow_mut(const panic::Location& location = panic::Location::caller()) const {
    if (flag_ != 0) [[unlikely]]
      panic_already_borrowed(location);
    flag_ = detail::WRITING;
    return RefMut<T>(&value_, &flag_);
  }
  result::Result<Ref<T>, BorrowError> try_borrow() const {
    if (flag_ < 0) return result::Err(BorrowError{});
    ++flag_;
    return result::Ok(Ref<T>(&value_, &flag_));
  }
  result::Result<RefMut<T>, BorrowMutError> try_borrow_mut() const {
    if (flag_ != 0) return result::Err(BorrowMutError{});
    flag_ = detail::WRITING;
    return result::Ok(RefMut<T>(&value_, &flag_));
  }

  // Stores `value` and gives back the old one.
  T replace(T value, const panic::Location& location = panic::Location::caller()) const {
    RefMut<T> guard = borrow_mut(location);
    T old = ::std::move(*guard);
    *guard = ::std::move(value);
    return old;
  }
  // Stores what `f` (T&) -> T makes from the current value and gives back
  // the old one. The cell stays exclusively borrowed while `f` runs, so `f`
  // cannot borrow it again.
  template <class F> T replace_with(F&& f, const panic::Location& location = panic::Location::caller()) const {
    RefMut<T> guard = borrow_mut(location);
    T replacement = f(*guard);
    T old = ::std::move(*guard);
    *guard = ::std::move(replacement);
    return old;
  }
  // Gives back the value and leaves T's default in its place.
  T take(
      const panic::Location& location = panic::Location::caller()) const requires ::std::is_default_constructible_v<T> {
    return replace(T(), location);
  }
  // Exchanges the values of two cells; both must be free (swapping a cell
  // with itself panics, as its second borrow would).
  void swap(const RefCell& other, const panic::Location& location = panic::Location::caller()) const {
    RefMut<T> mine = borrow_mut(location);
    RefMut<T> theirs = other.borrow_mut(location);
    T held = ::std::move(*mine);
    *mine = ::std::move(*theirs);
    *theirs = ::std::move(held);
  }

  T& get_mut() { return value_; }
  T into_inner() && { return ::std::move(value_); }

  // Whether a guard of either kind is alive.
  bool is_borrowed() const { return flag_ != 0; }
  bool is_mutably_borrowed() const { return flag_ < 0; }

private:
  mutable T value_;
  mutable detail::BorrowFlag flag_;
};

} // namespace vesk::core::cell

namespace vesk::core::fmt {

template <> struct Display<core::cell::BorrowError> {
  static Result fmt(core::cell::BorrowError, Formatter& f) { return f.pad("already mutably borrowed"); }
};
template <> struct Debug<core::cell::BorrowError> {
  static Result fmt(core::cell::BorrowError, Formatter& f) { return f.write_str("BorrowError"); }
};
template <> struct Display<core::cell::BorrowMutError> {
  static Result fmt(core::cell::BorrowMutError, Formatter& f) { return f.pad("already borrowed"); }
};
template <> struct Debug<core::cell::BorrowMutError> {
  static Result fmt(core::cell::BorrowMutError, Formatter& f) { return f.write_str("BorrowMutError"); }
};

namespace detail {
// Stands for a value that cannot be shown because it is exclusively
// borrowed.
struct BorrowedPlaceholder {};
} // namespace detail
template <> struct Debug<detail::BorrowedPlaceholder> {
  static Result fmt(detail::BorrowedPlaceholder, Formatter& f) { return f.write_str("<borrowed>"); }
};

template <class T> struct Debug<core::cell::RefCell<T>> {
  static Result fmt(const core::cell::RefCell<T>& cell, Formatter& f) requires Implements<Debug, T> {
    auto guard = cell.try_borrow();
    if (guard.is_err()) return f.debug_struct("RefCell").field("value", detail::BorrowedPlaceholder{}).finish();
    return f.debug_struct("RefCell").field("value", *guard.value()).finish();
  }
};
template <class T> struct Debug<core::cell::Ref<T>> {
  static Result fmt(const core::cell::Ref<T>& guard, Formatter& f) requires Implements<Debug, T> {
    return Debug<T>::fmt(*guard, f);
  }
};
template <class T> struct Debug<core::cell::RefMut<T>> {
  static Result fmt(const core::cell::RefMut<T>& guard, Formatter& f) requires Implements<Debug, T> {
    return Debug<T>::fmt(*guard, f);
  }
};

} // namespace vesk::core::fmt

namespace vesk {
using core::cell::BorrowError;
using core::cell::BorrowMutError;
using core::cell::Ref;
using core::cell::RefCell;
using core::cell::RefMut;
} // namespace vesk
