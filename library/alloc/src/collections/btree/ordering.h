// Key orders for the ordered map.
//
// An order is a callable class: `order(a, b)` returns a three-way
// comparison result (`::std::strong_ordering` or `::std::weak_ordering`; a
// `::std::partial_ordering` that says "unordered" counts as "less"). The
// map asks it `order(searched, stored)`, so an order may accept other types
// on its left for lookups (a Str for String keys, say).
//
// - DefaultOrdering<K> is the order a map uses unless told otherwise: the
//   key's `operator<=>`, except for text and platform strings, which
//   compare byte-wise.
// - BytewiseOrdering compares the bytes of anything with `as_bytes()`: the
//   common prefix with memcmp, then the shorter one first, so "A" < "AB" <
//   "B" < "a". For UTF-8 that is the order of code points.
//
// An order that is not a total order does not corrupt the map: its entries
// may become unfindable, nothing worse.
#pragma once

#include "alloc/src/string/string.h"
#include "alloc/src/wtf8/wtf8.h"
#include "core/src/primitive/int.h"
#include "core/src/slice/slice.h"
#include "core/src/str/str.h"

#include <compare>

namespace vesk::alloc::collections::btree {

struct BytewiseOrdering {
  static ::std::strong_ordering compare_bytes(Slice<u8> a, Slice<u8> b) {
    const usize common = a.len() < b.len() ? a.len() : b.len();
    // Most keys differ within their first eight bytes: compare those as one
    // big-endian word before calling memcmp.
    if (common >= 8) {
      u64 x;
      u64 y;
      __builtin_memcpy(&x, a.data(), 8);
      __builtin_memcpy(&y, b.data(), 8);
      if (x != y) return __builtin_bswap64(x) <=> __builtin_bswap64(y);
    }
    const int order = common == 0 ? 0 : __builtin_memcmp(a.data(), b.data(), common);
    if (order != 0) return order < 0 ? ::std::strong_ordering::less : ::std::strong_ordering::greater;
    return a.len() <=> b.len();
  }
  template <class A, class B>::std::strong_ordering operator()(const A& a, const B& b) const {
    return compare_bytes(a.as_bytes(), b.as_bytes());
  }
};

template <class K> struct DefaultOrdering {
  template <class A, class B> constexpr auto operator()(const A& a, const B& b) const { return a <=> b; }
};

template <> struct DefaultOrdering<string::String> : BytewiseOrdering {};
template <> struct DefaultOrdering<Str> : BytewiseOrdering {};
template <> struct DefaultOrdering<wtf8::Wtf8Buf> : BytewiseOrdering {};
template <> struct DefaultOrdering<wtf8::Wtf8> : BytewiseOrdering {};

} // namespace vesk::alloc::collections::btree

namespace vesk {
using alloc::collections::btree::BytewiseOrdering;
using alloc::collections::btree::DefaultOrdering;
} // namespace vesk
