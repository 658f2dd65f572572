// Misuse of the vocabulary that must not compile (or, with warnings as
// errors, must not pass silently). Each case is compiled alone with
// -DCASE_<name>; its test passes when the diagnostic names the fault.
// CASE_valid is the control and is part of the normal build.

#if defined(CASE_integer_without_its_formatters)
// The builder alone: the integers' formatters are in another header, and
// the error must say which.
#include "core/src/fmt/format_args.h"
[[maybe_unused]] static auto integer_arguments(int value) { return vesk::format_args<"{}">(value); }
#else

#include "vesk/collections.h"
#include "vesk/fmt.h"
#include "vesk/parse.h"
#include "vesk/prelude.h"
#include "vesk/sort.h"

#include <string>

using namespace vesk::prelude;

namespace {

[[maybe_unused]] void use_arguments(vesk::fmt::Arguments) {}
[[maybe_unused]] Result<int, vesk::num::ParseIntError> parsed() { return vesk::num::from_str<int>("1"); }

[[maybe_unused]] void cases() {
  [[maybe_unused]] const Option<int> option = 3;
#if defined(CASE_valid)
  // A string literal is a text argument, and the Option that insert returns
  // (the value it replaced) may be dropped.
  use_arguments(format_args<"{} {:?}">("name", "quoted"));
  vesk::collections::BTreeMap<int, int> map;
  map.insert(1, 2);
  map.remove(1);
#elif defined(CASE_discarded_result)
  parsed();
#elif defined(CASE_discarded_option_test)
  option.is_some();
#elif defined(CASE_discarded_checked_value)
  option.value();
#elif defined(CASE_str_from_temporary_string)
  // The String dies at the semicolon; the Str would point into freed memory.
  const Str dangling = vesk::fmt::format<"{}">(1);
  (void)dangling;
#elif defined(CASE_c_literal_from_runtime_pointer)
  const char* const name = option.is_some() ? "some" : "none";
  (void)Str::from_c_literal(name);
#elif defined(CASE_sort_self_referential)
  // std::string points into its own buffer: moving its bytes would corrupt
  // it, and the error must not suggest declaring that it is movable so.
  std::string words[2] = {"b", "a"};
  vesk::slice::sort(SliceMut<std::string>(words, 2));
#endif
}

} // namespace
#endif
