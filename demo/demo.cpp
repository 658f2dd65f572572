// The demo: what the library can do so far.
#include "core/src/fmt/format_args.h"
#include "core/src/fmt/num.h"

#include <unistd.h>

namespace {
class Stdout final : public vesk::core::fmt::Write {
public:
  vesk::core::fmt::Result write_str(vesk::Str text) override {
    if (::write(1, text.data(), text.len()) < 0) return vesk::Err(vesk::core::fmt::Error{});
    return vesk::Ok();
  }
};
} // namespace

int main() {
  Stdout out;
  (void)vesk::core::fmt::write(out, vesk::format_args<"{:>8}|{:<8}|{:^8}|\n">(42, -7, 1000));
  return 0;
}
