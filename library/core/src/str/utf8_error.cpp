/*
 * Turns a UTF-8 validation error into its Display message, picking the wording by whether an error
 * length is present.
 */
#include "core/src/str/utf8_error.h"

#include "core/src/fmt/format_args.h"
#include "core/src/fmt/num.h"

namespace vesk::core::fmt {

Result Display<str::Utf8Error>::fmt(const str::Utf8Error& error, Formatter& f) {
  const Option<u8> length = error.error_len();
  if (length.is_some())
    return f.write_fmt(format_args<"invalid utf-8 sequence of {} bytes from index {}">(*length, error.valid_up_to()));
  // Bytes 61 E2 82 end up here with index 1: E2 needs a third byte.
  return f.write_fmt(format_args<"incomplete utf-8 byte sequence from index {}">(error.valid_up_to()));
}

} // namespace vesk::core::fmt
