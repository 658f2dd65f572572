/*
 * Formats the unpaired surrogate as bare hexadecimal, so a lone 0xD800 ends the message with
 * "d800".
 */
#include "core/src/char/decode_utf16.h"

#include "core/src/fmt/format_args.h"
#include "core/src/fmt/num.h"

namespace vesk::core::fmt {

Result Display<character::DecodeUtf16Error>::fmt(const character::DecodeUtf16Error& error, Formatter& f) {
  return f.write_fmt(format_args<"unpaired surrogate found: {:x}">(error.unpaired_surrogate()));
}

} // namespace vesk::core::fmt
