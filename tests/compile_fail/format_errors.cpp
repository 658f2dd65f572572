// Format strings and literals that must not compile. Each case is compiled
// alone with -DCASE_<name>; its test passes when the compiler rejects it with
// the diagnostic that names the fault. CASE_valid is the control: it must
// compile, and is built with the normal build.

#include "core/src/fmt/format_args.h"
#include "core/src/fmt/num.h"

namespace {

struct NoDisplay {};

[[maybe_unused]] void use_arguments(vesk::core::fmt::Arguments) {}

[[maybe_unused]] void cases() {
  [[maybe_unused]] const vesk::Str text = "text";
#if defined(CASE_valid)
  use_arguments(vesk::format_args<"{} {:>1$} {:.*} {0:?}">(true, 5, 2, text));
#elif defined(CASE_unterminated_placeholder)
  use_arguments(vesk::format_args<"abc {">(1));
#elif defined(CASE_unterminated_spec)
  use_arguments(vesk::format_args<"{:>8">(1));
#elif defined(CASE_unmatched_closing_brace)
  use_arguments(vesk::format_args<"a } b">());
#elif defined(CASE_invalid_spec)
  use_arguments(vesk::format_args<"{:q}">(1));
#elif defined(CASE_named_argument)
  use_arguments(vesk::format_args<"{name}">(1));
#elif defined(CASE_missing_argument)
  use_arguments(vesk::format_args<"{} {}">(1));
#elif defined(CASE_explicit_index_out_of_range)
  use_arguments(vesk::format_args<"{0} {3}">(1, 2));
#elif defined(CASE_unused_argument)
  use_arguments(vesk::format_args<"{}">(1, 2));
#elif defined(CASE_type_without_display)
  use_arguments(vesk::format_args<"{}">(NoDisplay{}));
#elif defined(CASE_type_without_lower_exp)
  use_arguments(vesk::format_args<"{:e}">(text));
#elif defined(CASE_count_not_an_integer)
  use_arguments(vesk::format_args<"{:1$}">(text, text));
#elif defined(CASE_width_too_large)
  use_arguments(vesk::format_args<"{:70000}">(1));
#elif defined(CASE_format_string_not_utf8)
  use_arguments(vesk::format_args<"\xff {}">(1));
#elif defined(CASE_string_literal_not_utf8)
  [[maybe_unused]] const vesk::Str bad = "\xc0\x80";
#endif
}

} // namespace
