// PanicPayload: a panic's value before it unwinds, materialised lazily.
//
// The panic path asks a payload for its message (Display), for a borrowed
// view of its value (`get`), for the value itself as an owned box once it
// starts unwinding (`take_box`, called once), and for its text when it is a
// plain static string (`as_str`).
#pragma once

#include "alloc/src/boxed/any_box.h"
#include "core/src/any/type_id.h"
#include "core/src/fmt/formatter.h"
#include "core/src/option/option.h"

namespace vesk::alloc::panicking {

class [[gnu::visibility("default")]] PanicPayload {
public:
  // The message, for reports.
  virtual core::fmt::Result fmt(core::fmt::Formatter & f) = 0;
  // Moves the value out as an owned box; called at most once.
  virtual boxed::AnyBox take_box() = 0;
  // Borrows the value.
  virtual core::any::AnyRef get() = 0;
  // The message when it is one static string, else none.
  virtual Option<Str> as_str() { return None; }

protected:
  PanicPayload() = default;
  ~PanicPayload() = default;
};

} // namespace vesk::alloc::panicking
