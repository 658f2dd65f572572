// Both slice sorts on arbitrary data with arbitrary comparisons. The input
// picks the sort, the element values and a comparison: the true order, or
// one that answers from a script of bits taken from the input (so it is
// inconsistent, also with itself), or one that panics after some calls.
// The elements own heap cells, so the address sanitizer sees any element
// that is duplicated (freed twice) or lost (leaked); on top of that the
// result must be a permutation of the input, sorted when the order was
// true (and stable for the stable sort), and a panic other than the
// total-order report may come only from the panicking comparison.

#include "alloc/src/slice/sort.h"
#include "core/src/panic/location.h"
#include "core/src/panicking/panicking.h"
#include "core/src/slice/sort_unstable.h"
#include "std/src/panic/catch_unwind.h"
#include "std/src/panic/panic_hook_info.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using namespace vesk;

[[noreturn]] void fail(const char* what, int line) {
  ::std::fprintf(stderr, "sort_fuzz:%d: check failed: %s\n", line, what);
  ::std::abort();
}
#define CHECK(condition)                                                                                      \
  do {                                                                                                         \
    if (!(condition)) fail(#condition, __LINE__);                                                             \
  } while (0)

struct Element {
  u16 key;
  u32* id; // the element's position in the input, on the heap
};

enum class Order : u8 { True, Scripted, Panics };

struct Comparison {
  Order order;
  const u8* script;
  usize script_len;
  usize calls = 0;
  usize panic_at = 0;

  bool operator()(const Element& a, const Element& b) {
    // Every element must be a live one whatever the comparison does.
    CHECK(a.id != nullptr && b.id != nullptr);
    const usize call = calls++;
    switch (order) {
    case Order::True: return a.key < b.key;
    case Order::Scripted: {
      if (script_len == 0) return false;
      const usize bit = call % (script_len * 8);
      return ((script[bit / 8] >> (bit % 8)) & 1) != 0;
    }
    case Order::Panics:
      if (call == panic_at) core::panicking::panic("comparison panicked", Location::caller());
      return a.key < b.key;
    }
    return false;
  }
};

void run(const u8* data, usize size) {
  if (size < 3) return;
  const bool stable = (data[0] & 1) != 0;
  const Order order = static_cast<Order>((data[0] >> 1) % 3);
  const usize panic_at = data[1] * 16u + (data[0] >> 3);
  // The first half of the rest gives the elements (two bytes each, the key
  // drawn from few values when asked so that equal keys are common), the
  // second half the comparison's script.
  const bool few_values = (data[2] & 1) != 0;
  const u8* rest = data + 3;
  const usize rest_len = size - 3;
  const usize count = rest_len / 4;
  const u8* script = rest + count * 2;
  const usize script_len = rest_len - count * 2;

  ::std::vector<Element> v;
  v.reserve(count);
  for (usize i = 0; i < count; ++i) {
    u16 key;
    ::std::memcpy(&key, rest + 2 * i, 2);
    if (few_values) key %= 4;
    v.push_back(Element{key, new u32(static_cast<u32>(i))});
  }
  const ::std::vector<Element> input = v;

  Comparison compare{order, script, script_len};
  compare.panic_at = panic_at;
  auto result = vesk::std::panic::catch_unwind([&] {
    SliceMut<Element> slice(v.data(), v.size());
    if (stable) {
      sort_by(slice, [&](const Element& a, const Element& b) { return compare(a, b); });
    } else {
      sort_unstable_by(slice, [&](const Element& a, const Element& b) { return compare(a, b); });
    }
  });
  if (result.is_err()) {
    const vesk::std::panic::Payload payload = result.release_error();
    const Str text = vesk::std::panic::payload_as_str(payload.as_ref());
    const bool total_order = text == Str::from_c_literal(
                                         "user-provided comparison function does not correctly implement a total order");
    // A true order never trips the total-order check, and only the
    // panicking comparison raises anything else.
    CHECK(order != Order::True);
    CHECK(order == Order::Scripted ? total_order : !total_order);
  } else if (order == Order::Panics) {
    CHECK(compare.calls <= panic_at);
  }

  // A permutation: every id once, and each element still the one it was.
  ::std::vector<bool> seen(count, false);
  for (const Element& e : v) {
    CHECK(e.id != nullptr && *e.id < count && !seen[*e.id]);
    seen[*e.id] = true;
    CHECK(input[*e.id].key == e.key);
  }
  if (result.is_ok() && order != Order::Scripted) {
    for (usize i = 1; i < count; ++i) {
      CHECK(!(v[i].key < v[i - 1].key));
      if (stable && v[i].key == v[i - 1].key) CHECK(*v[i - 1].id < *v[i].id);
    }
  }
  for (Element& e : v) delete e.id;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const ::std::uint8_t* data, ::std::size_t size) {
  run(data, size);
  return 0;
}
