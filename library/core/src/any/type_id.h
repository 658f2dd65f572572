// TypeId and AnyRef: type identity without RTTI, and a borrowed value of
// any type that can be asked for its type.
//
// A type's identity is the address of a per-type static byte with default
// visibility, so the dynamic linker merges it into one object for the
// library and every program: a value boxed in one can be downcast in the
// other. Identities compare equal exactly when the types are the same.
// Caveat: a template's instance is only as visible as its arguments, so a
// type that crosses the library's boundary as a payload must itself have
// default visibility (the library's public types do).
#pragma once

#include "core/src/primitive/int.h"

#include <type_traits>

namespace vesk::core::any {

namespace detail {
template <class T> struct TypeTag { [[gnu::visibility("default")]] static inline const char tag = 0; };
} // namespace detail

class TypeId {
public:
  template <class T> static TypeId of() { return TypeId(&detail::TypeTag<::std::remove_cv_t<T>>::tag); }
  friend bool operator==(TypeId a, TypeId b) { return a.tag_ == b.tag_; }

private:
  explicit TypeId(const char* tag) : tag_(tag) {}
  const char* tag_;
};

// A borrowed value of some type, with that type's identity.
class AnyRef {
public:
  template <class T> static AnyRef of(const T& value) { return AnyRef(&value, TypeId::of<T>()); }
  AnyRef(const void* value, TypeId type) : value_(value), type_(type) {}

  TypeId type_id() const { return type_; }
  template <class T> bool is() const { return type_ == TypeId::of<T>(); }
  // The value as a T, or null when it is of another type.
  template <class T> const T* downcast() const { return is<T>() ? static_cast<const T*>(value_) : nullptr; }
  const void* raw() const { return value_; }

private:
  const void* value_;
  TypeId type_;
};

} // namespace vesk::core::any
