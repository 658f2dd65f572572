// Request: typed access to the data an error carries beyond its text.
//
// An asker wants one type, either as a value or as a borrowed reference,
// and passes a Request to the error's `provide` operation; the error
// answers with each piece of data it is willing to share
// (`provide_value`, `provide_value_with`, `provide_ref`). Only an answer of
// the wanted type and form is taken, and only the first one: later answers
// leave it unchanged, so an error lists its most specific data first.
//
//   void provide(core::error::Request& request) const {
//     request.provide_ref<Location>(where_).provide_value<i32>(code_);
//   }
//
// The askers are `ErrorRef::request_ref` and `ErrorRef::request_value`
// (core/src/error/error.h); they build the Request with `for_value` or
// `for_ref` and read the answer afterwards. Nothing here allocates.
#pragma once

#include "core/src/any/type_id.h"
#include "core/src/option/option.h"

#include <type_traits>
#include <utility>

namespace vesk::core::error {

class Request {
public:
  // A request for a value of T, answered into `slot`, which must be none.
  template <class T> static Request for_value(Option<T>& slot) {
    return Request(Form::Value, any::TypeId::of<T>(), &slot);
  }
  // A request for a reference to a T; read it with `answered_ref`.
  template <class T> static Request for_ref() { return Request(Form::Ref, any::TypeId::of<T>(), nullptr); }

  Request(const Request&) = delete;
  Request& operator=(const Request&) = delete;

  // Answers with a value when a T is wanted and not yet given.
  template <class T> Request& provide_value(T value) {
    if (Option<T>* slot = open_value_slot<T>()) slot->emplace(::std::move(value));
    return *this;
  }
  // The same, computing the value only when it is wanted.
  template <class T, class F>
  requires ::std::is_invocable_r_v<T, F&> Request& provide_value_with(F&& make) {
    if (Option<T>* slot = open_value_slot<T>()) slot->emplace(make());
    return *this;
  }
  // Answers with a reference when a reference to a T is wanted and not yet
  // given. The referent must outlive the asker's use of it (it is part of
  // the error, which the asker borrows).
  template <class T> Request& provide_ref(const T& value) {
    if (would_be_satisfied_by_ref_of<T>()) answer_ = &value;
    return *this;
  }

  template <class T> bool would_be_satisfied_by_value_of() const { return open_value_slot<T>() != nullptr; }
  template <class T> bool would_be_satisfied_by_ref_of() const {
    return form_ == Form::Ref && type_ == any::TypeId::of<T>() && answer_ == nullptr;
  }

  // The reference given to a request made with `for_ref<T>`, if any.
  template <class T> Option<const T&> answered_ref() const {
    if (form_ != Form::Ref || type_ != any::TypeId::of<T>() || answer_ == nullptr) return None;
    return *static_cast<const T*>(answer_);
  }

private:
  enum class Form : u8 { Value, Ref };

  Request(Form form, any::TypeId type, const void* answer) : form_(form), type_(type), answer_(answer) {}

  // For a value request of T, `answer_` is the asker's Option<T>.
  template <class T> Option<T>* open_value_slot() const {
    if (form_ != Form::Value || type_ != any::TypeId::of<T>()) return nullptr;
    auto* slot = static_cast<Option<T>*>(const_cast<void*>(answer_));
    return slot->is_none() ? slot : nullptr;
  }

  Form form_;
  any::TypeId type_;
  const void* answer_;
};

} // namespace vesk::core::error
