// fmt::Write: the text sink that the formatting engine writes into.
//
// Implementations override `write_str`; `write_char` and `write_fmt` have
// defaults (encode the character and write it as text; run `fmt::write`
// with this sink). A sink is borrowed by the engine for one call.
#pragma once

#include "core/src/char/char.h"
#include "core/src/fmt/arguments.h"
#include "core/src/fmt/error.h"
#include "core/src/str/str.h"

namespace vesk::core::fmt {

class [[gnu::visibility("default")]] Write {
public:
  virtual Result write_str(str::Str text) = 0;
  virtual Result write_char(character::Char c);
  virtual Result write_fmt(Arguments args);

protected:
  Write() = default;
  Write(const Write&) = default;
  Write& operator=(const Write&) = default;
  ~Write() = default;
};

// The interpreter: copies the literal text of `args` to `sink` and formats
// each placeholder's argument. Returns the first failure of the sink or of a
// formatting function; what was written before it stays written.
[[gnu::visibility("default")]] Result write(Write& sink, Arguments args);

} // namespace vesk::core::fmt
