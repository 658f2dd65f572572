// Both slice sorts on arbitrary data with arbitrary comparisons. The input
// picks the sort, the element values and a comparison: the true order, or
// one that answers from a script of bits taken from the input (so it is
// inconsistent, also with itself), or one that panics after some calls.
// The elements own heap cells, so the address sanitizer sees any element
// that is duplicated (freed twice) or lost (leaked); or, when the input asks
// for it, they are word-sized values that carry their position (the stable
// sort's merges move those through registers). On top of that the result
// must be a permutation of the input, sorted when the order was true (and
// stable for the stable sort), and a panic other than the total-order
// report may come only from the panicking comparison.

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
#define CHECK(condition)                                                                                               \
  do {                                                                                                                 \
    if (!(condition)) fail(#condition, __LINE__);                                                                      \
  } while (0)

struct Element {
  u16 key;
  u32* id; // the element's position in the input, on the heap
};

// An element of one machine word, which the stable sort's merges move
// through registers: its position is a plain field, checked below.
struct WordElement {
  u16 key;
  u16 unused;
  u32 position;
};
static_assert(sizeof(WordElement) == 8);

bool is_live(const Element& e) { return e.id != nullptr; }
bool is_live(const WordElement&) { return true; }
u32 position_of(const Element& e) { return *e.id; }
u32 position_of(const WordElement& e) { return e.position; }
Element make_element(u16 key, u32 position) { return Element{key, new u32(position)}; }
WordElement make_word_element(u16 key, u32 position) { return WordElement{key, 0, position}; }
void release(Element& e) { delete e.id; }
void release(WordElement&) {}

enum class Order : u8 { True, Scripted, Panics };

struct Comparison {
  Order order;
  const u8* script;
  usize script_len;
  usize calls = 0;
  usize panic_at = 0;

  template <class E> bool operator()(const E& a, const E& b) {
    // Every element must be a live one whatever the comparison does.
    CHECK(is_live(a) && is_live(b));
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

template <class E, class Make> void run_with(const u8* data, usize size, Make make) {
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

  ::std::vector<E> v;
  v.reserve(count);
  for (usize i = 0; i < count; ++i) {
    u16 key;
    ::std::memcpy(&key, rest + 2 * i, 2);
    if (few_values) key %= 4;
    v.push_back(make(key, static_cast<u32>(i)));
  }
  const ::std::vector<E> input = v;

  Comparison compare{order, script, script_len};
  compare.panic_at = panic_at;
  auto result = vesk::std::panic::catch_unwind([&] {
    SliceMut<E> slice(v.data(), v.size());
    if (stable) {
      sort_by(slice, [&](const E& a, const E& b) { return compare(a, b); });
    } else {
      sort_unstable_by(slice, [&](const E& a, const E& b) { return compare(a, b); });
    }
  });
  if (result.is_err()) {
    const vesk::std::panic::Payload payload = result.release_error();
    const Str text = vesk::std::panic::payload_as_str(payload.as_ref());
    const bool total_order =
        text == Str::from_c_literal("user-provided comparison function does not correctly implement a total order");
    // A true order never trips the total-order check, and only the
    // panicking comparison raises anything else.
    CHECK(order != Order::True);
    CHECK(order == Order::Scripted ? total_order : !total_order);
  } else if (order == Order::Panics) {
    CHECK(compare.calls <= panic_at);
  }

  // A permutation: every id once, and each element still the one it was.
  ::std::vector<bool> seen(count, false);
  for (const E& e : v) {
    CHECK(is_live(e) && position_of(e) < count && !seen[position_of(e)]);
    seen[position_of(e)] = true;
    CHECK(input[position_of(e)].key == e.key);
  }
  if (result.is_ok() && order != Order::Scripted) {
    for (usize i = 1; i < count; ++i) {
      CHECK(!(v[i].key < v[i - 1].key));
      if (stable && v[i].key == v[i - 1].key) CHECK(position_of(v[i - 1]) < position_of(v[i]));
    }
  }
  for (E& e : v) release(e);
}

// The third byte's second bit picks the element type.
void run(const u8* data, usize size) {
  if (size < 3) return;
  if ((data[2] & 2) != 0) {
    run_with<WordElement>(data, size, make_word_element);
  } else {
    run_with<Element>(data, size, make_element);
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const ::std::uint8_t* data, ::std::size_t size) {
  run(data, size);
  return 0;
}
