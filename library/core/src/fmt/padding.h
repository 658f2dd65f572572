// How the positions a text falls short of its width are split around it;
// shared by the padding operations of the Formatter. Not a public header.
#pragma once

#include "core/src/fmt/options.h"

namespace vesk::core::fmt::detail {

struct Padding {
  usize before;
  usize after;
};

// `fallback` stands for an alignment the placeholder did not give: left for
// text, right for numbers. Center puts the smaller half before.
inline Padding split_padding(usize missing, Option<Alignment> align, Alignment fallback) {
  switch (align.is_some() ? *align : fallback) {
  case Alignment::Left: return {0, missing};
  case Alignment::Right: return {missing, 0};
  case Alignment::Center: return {missing / 2, missing - missing / 2};
  }
  __builtin_unreachable();
}

} // namespace vesk::core::fmt::detail
