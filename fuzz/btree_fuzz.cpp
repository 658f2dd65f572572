// The ordered map driven by arbitrary operations: insertion, removal,
// look-up, entries, pop from either end, ranges walked from both ends,
// retain, extract_if, append, split_off, clone, the one-step build and
// cursor insertion. With the keys' own order every answer must match
// std::map's; with an order whose answers come from the input (no total
// order at all) the map must still never lose or double an entry, and must
// free everything (the sanitizers watch memory).

#include "alloc/src/collections/btree/map.h"
#include "vesk/collections.h"

#include <algorithm>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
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
    return answer % 3 == 0   ? std::weak_ordering::less
           : answer % 3 == 1 ? std::weak_ordering::equivalent
                             : std::weak_ordering::greater;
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

template <class Map> std::map<u16, u16> contents(const Map& map) {
  std::map<u16, u16> out;
  for (auto [key, value] : map) out.emplace(number(key), value.value);
  return out;
}

// The operations beyond insert, remove and get, chosen by the low bits of
// `op`.
template <class Map> void run_extra(Map& map, std::map<u16, u16>& model, u8 op, u16 key, Input& in) {
  using Key = typename Map::key_type;
  using collections::excluded;
  using collections::included;
  switch (op & 7) {
  case 0: {
    auto popped = op & 8 ? map.pop_first() : map.pop_last();
    check(popped.is_some() == !model.empty());
    if (popped.is_some()) {
      auto it = op & 8 ? model.begin() : std::prev(model.end());
      check(number(popped->key) == it->first && popped->value.value == it->second);
      model.erase(it);
    }
    break;
  }
  case 1: {
    // [key, key + width) walked from the end chosen by each input bit.
    const u16 width = in.byte();
    const Key low(key);
    const Key high(static_cast<u16>(key + width));
    auto walk = map.range(included(low), excluded(high));
    auto front = model.lower_bound(key);
    auto back = model.lower_bound(static_cast<u16>(key + width));
    if (static_cast<u16>(key + width) < key) back = front;
    for (u8 bits = in.byte();; bits = static_cast<u8>(bits >> 1 | 0x80)) {
      if (bits & 1) {
        auto item = walk.next();
        check(item.is_some() == (front != back));
        if (item.is_none()) break;
        check(number(item->key) == front->first);
        ++front;
      } else {
        auto item = walk.next_back();
        check(item.is_some() == (front != back));
        if (item.is_none()) break;
        --back;
        check(number(item->key) == back->first);
      }
    }
    break;
  }
  case 2:
    map.retain([&](const Key& k, Counted&) { return number(k) % 4 != (key & 3); });
    for (auto it = model.begin(); it != model.end();) it = it->first % 4 == (key & 3) ? model.erase(it) : std::next(it);
    break;
  case 3: {
    usize limit = in.byte() % 16;
    auto taken = map.extract_if([&](const Key& k, Counted&) { return number(k) % 3 == 0; });
    for (; limit > 0; --limit) {
      auto item = taken.next();
      auto it = std::find_if(model.begin(), model.end(), [](const auto& e) { return e.first % 3 == 0; });
      check(item.is_some() == (it != model.end()));
      if (item.is_none()) break;
      check(number(item->key) == it->first);
      model.erase(it);
    }
    break;
  }
  case 4: {
    // Split at the key, check both halves, put them back together.
    Map right = map.split_off(Key(key));
    auto expected_right = std::map<u16, u16>(model.lower_bound(key), model.end());
    check(contents(right) == expected_right);
    check(map.len() + right.len() == model.size());
    map.append(right);
    check(right.len() == 0);
    break;
  }
  case 5: {
    // A small map of the following input bytes, appended (its values win)
    // or built in one step from a vector.
    Map other;
    vesk::alloc::vec::Vec<collections::KeyValue<Key, Counted>> entries;
    for (u8 n = in.byte() % 24; n > 0; --n) {
      const u16 k = static_cast<u16>(in.byte() | (key & 0x300));
      if (op & 8) {
        entries.push(collections::KeyValue<Key, Counted>{Key(k), Counted(n)});
      } else {
        (void)other.insert(Key(k), Counted(n));
      }
      model[k] = n;
    }
    if (op & 8) other = Map::from(std::move(entries));
    map.append(other);
    break;
  }
  case 6: {
    Map copy = map.clone();
    check(contents(copy) == model);
    map = std::move(copy);
    break;
  }
  default: {
    // A cursor at the key's gap inserts key + 1 when that keeps the order.
    auto cursor = map.lower_bound_mut(included(Key(key)));
    const u16 fresh = static_cast<u16>(key + 1);
    auto at = model.lower_bound(key);
    const bool fits = fresh > key && (at == model.begin() || std::prev(at)->first < fresh) &&
                      (at == model.end() || fresh < at->first);
    auto inserted = op & 8 ? cursor.insert_after(Key(fresh), Counted(7)) : cursor.insert_before(Key(fresh), Counted(7));
    check(inserted.is_ok() == fits);
    if (fits) model[fresh] = 7;
  }
  }
}

// Keys of either kind: Counted under ValueOrder, or plain integers in
// their own order, the map's default.
template <class Key, class Order> void run_differential(Input& in) {
  BTreeMap<Key, Counted, Order> map;
  std::map<u16, u16> model;
  while (!in.done()) {
    const u8 op = in.byte();
    const u16 key = static_cast<u16>(in.byte() | (op & 0x30) << 4); // 1024 keys
    if (op & 0x40) {
      run_extra(map, model, op, key, in);
      check(map.len() == model.size());
      continue;
    }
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

using InconsistentMap = BTreeMap<Counted, Counted, InputOrder>;

usize walked(const InconsistentMap& map) {
  usize count = 0;
  for (auto entry : map) {
    (void)entry;
    ++count;
  }
  return count;
}

// Structural operations under an order that is no order: none may lose,
// double or misplace an entry in memory.
void run_inconsistent_extra(InconsistentMap& map, u8 op, u16 key, Input& in) {
  using collections::included;
  using collections::UNBOUNDED;
  const usize before = map.len();
  switch (op & 3) {
  case 0: {
    InconsistentMap right = map.split_off(Counted(key));
    check(map.len() + right.len() == before);
    check(walked(map) == map.len() && walked(right) == right.len());
    map.append(right);
    check(map.len() <= before);
    break;
  }
  case 1: {
    InconsistentMap other;
    for (u8 n = in.byte() % 24; n > 0; --n) (void)other.insert(Counted(in.byte()), Counted(n));
    const usize most = before + other.len();
    map.append(other);
    check(map.len() <= most && other.len() == 0);
    break;
  }
  case 2: {
    auto cursor = map.lower_bound_mut(included(Counted(key)));
    if (op & 8) (void)cursor.next();
    if (op & 4) {
      cursor.insert_after_unchecked(Counted(key), Counted(key));
    } else {
      (void)cursor.insert_before(Counted(key), Counted(key));
    }
    break;
  }
  default: {
    usize count = 0;
    auto walk = map.range(included(Counted(key)), UNBOUNDED);
    while ((op & 4 ? walk.next() : walk.next_back()).is_some()) ++count;
    check(count <= before);
    map.retain([&](const Counted& k, Counted&) { return (k.value ^ key) & 1; });
  }
  }
  check(walked(map) == map.len());
}

void run_inconsistent(Input& in) {
  InputOrder::answers = in.data;
  InputOrder::count = in.size;
  InputOrder::next = 0;
  InconsistentMap map;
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
      if (op & 0x40) {
        run_inconsistent_extra(map, op, key, in);
        expected = map.len();
      } else if (auto entry = map.entry(Counted(key)); entry.is_vacant()) {
        entry.vacant().insert(Counted(key));
        ++expected;
      } else if (op & 4) {
        (void)entry.occupied().remove();
        --expected;
      }
    }
    check(map.len() == expected);
    check(Counted::live == static_cast<long>(2 * expected));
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
