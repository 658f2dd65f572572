// The ordered map driven by arbitrary operations. With the keys' own order
// every answer must match std::map's; with an order whose answers come from
// the input (no total order at all) the map must still never lose or
// double an entry, and must free everything (the sanitizers watch memory).

#include "alloc/src/collections/btree/map.h"

#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>

namespace {

using namespace vesk;

// Counts live objects, so that a lost or duplicated entry shows even when
// the order cannot find it.
struct Counted {
  static inline long live = 0;
  u16 value;
  explicit Counted(u16 v) : value(v) { ++live; }
  Counted(const Counted& o) : value(o.value) { ++live; }
  Counted(Counted&& o) noexcept : value(o.value) { ++live; }
  Counted& operator=(const Counted&) = default;
  Counted& operator=(Counted&&) noexcept = default;
  ~Counted() { --live; }
};

struct Input {
  const u8* data;
  usize size;
  usize at = 0;
  u8 byte() { return at < size ? data[at++] : 0; }
  bool done() const { return at >= size; }
};

// Answers taken from the input, cycling through it.
struct InputOrder {
  static inline const u8* answers = nullptr;
  static inline usize count = 0;
  static inline usize next = 0;
  std::weak_ordering operator()(const Counted&, const Counted&) const {
    const u8 answer = count == 0 ? 0 : answers[next++ % count];
    return answer % 3 == 0 ? std::weak_ordering::less
                           : answer % 3 == 1 ? std::weak_ordering::equivalent : std::weak_ordering::greater;
  }
};

struct ValueOrder {
  std::strong_ordering operator()(const Counted& a, const Counted& b) const { return a.value <=> b.value; }
};

void check(bool condition) {
  if (!condition) std::abort();
}

u16 number(const Counted& key) { return key.value; }
u16 number(u16 key) { return key; }

// Keys of either kind: Counted under ValueOrder, or plain integers in
// their own order, the map's default.
template <class Key, class Order> void run_differential(Input& in) {
  BTreeMap<Key, Counted, Order> map;
  std::map<u16, u16> model;
  while (!in.done()) {
    const u8 op = in.byte();
    const u16 key = static_cast<u16>(in.byte() | (op & 0x30) << 4);  // 1024 keys
    switch (op & 3) {
    case 0:
    case 1: {
      const bool had = model.count(key) != 0;
      auto old = map.insert(Key(key), Counted(static_cast<u16>(op)));
      check(old.is_some() == had);
      model[key] = op;
      break;
    }
    case 2: {
      auto removed = map.remove(Key(key));
      auto found = model.find(key);
      check(removed.is_some() == (found != model.end()));
      if (removed.is_some()) {
        check(removed->value == found->second);
        model.erase(found);
      }
      break;
    }
    default: {
      auto got = map.get(Key(key));
      auto found = model.find(key);
      check(got.is_some() == (found != model.end()));
      if (got.is_some()) check(got->value == found->second);
    }
    }
    check(map.len() == model.size());
  }
  auto it = model.begin();
  for (auto [key, value] : map) {
    check(it != model.end() && number(key) == it->first && value.value == it->second);
    ++it;
  }
  check(it == model.end());
}

void run_inconsistent(Input& in) {
  InputOrder::answers = in.data;
  InputOrder::count = in.size;
  InputOrder::next = 0;
  BTreeMap<Counted, Counted, InputOrder> map;
  usize expected = 0;
  while (!in.done()) {
    const u8 op = in.byte();
    const u16 key = in.byte();
    switch (op & 3) {
    case 0:
    case 1:
      if (map.insert(Counted(key), Counted(key)).is_none()) ++expected;
      break;
    case 2:
      if (map.remove(Counted(key)).is_some()) --expected;
      break;
    default:
      if (auto entry = map.entry(Counted(key)); entry.is_vacant()) {
        entry.vacant().insert(Counted(key));
        ++expected;
      } else if (op & 4) {
        (void)entry.occupied().remove();
        --expected;
      }
    }
    check(map.len() == expected);
  }
  usize seen = 0;
  for (auto entry : map) {
    (void)entry;
    ++seen;
  }
  check(seen == expected);
  check(Counted::live == static_cast<long>(2 * expected));
  // Half consumed, the rest dropped with the iterator.
  auto all = map.into_iter();
  for (usize i = 0; i < expected / 2; ++i) check(all.next().is_some());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  Input in{data + 1, size - 1};
  if (data[0] & 1) {
    run_inconsistent(in);
  } else if (data[0] & 2) {
    run_differential<u16, DefaultOrdering<u16>>(in);
  } else {
    run_differential<Counted, ValueOrder>(in);
  }
  check(Counted::live == 0);
  return 0;
}
