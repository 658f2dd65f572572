/*
 * Walks a path's bytes from both ends through one shrinking window, `path_` and `len_`, with a
 * state for each end that says how far it has got. Each step parses a piece, cuts the bytes it
 * spans and goes on until a piece yields a component or the two states cross. Comparison,
 * equality, hashing and the Debug forms run the same walk on copies, so the iterator they are
 * given does not move.
 */
#include "std/src/path/components.h"

#include "core/src/fmt/builders.h"
#include "std/src/path/path.h"
#include "std/src/sys/helpers/memchr.h"

namespace vesk::std::path {

namespace {
bool is_dot_piece(const u8* bytes, usize len) { return len == 1 && bytes[0] == '.'; }

// The index of the first byte where `a` and `b` differ, or `len`: sixteen
// bytes at a time (SSE2 is in every x86-64 processor), then eight, then
// one.
usize mismatch(const u8* a, const u8* b, usize len) {
  using Bytes16 = u8 __attribute__((vector_size(16)));
  usize i = 0;
  for (; i + 16 <= len; i += 16) {
    Bytes16 x, y;
    __builtin_memcpy(&x, a + i, 16);
    __builtin_memcpy(&y, b + i, 16);
    const u32 equal =
        static_cast<u32>(__builtin_ia32_pmovmskb128(reinterpret_cast<char __attribute__((vector_size(16)))>(x == y)));
    // `equal` has one bit per byte, the first byte lowest. If bytes 0 to 4 match and byte 5
    // differs, the lowest zero bit is bit 5 and the result is `i + 5`.
    if (equal != 0xFFFF) return i + static_cast<usize>(__builtin_ctz(~equal));
  }
  for (; i + 8 <= len; i += 8) {
    u64 x, y;
    __builtin_memcpy(&x, a + i, 8);
    __builtin_memcpy(&y, b + i, 8);
    // On a little-endian load the first byte is the lowest, so the lowest differing bit lies in
    // the first differing byte: bit 19 gives 19 / 8 = 2.
    if (x != y) return i + static_cast<usize>(__builtin_ctzll(x ^ y) / 8);
  }
  while (i < len && a[i] == b[i]) ++i;
  return i;
}
} // namespace

bool Components::include_cur_dir() const {
  if (has_physical_root_ || front_ > State::Leading) return false;
  // The second byte decides: "." and "./a" pass, while ".." and ".hidden" do not.
  if (len_ == 0 || path_[0] != '.') return false;
  return len_ == 1 || path_[1] == SEPARATOR;
}

// Gives 0 or 1, never 2, because `include_cur_dir` is false when there is a root. Once the front
// has left Leading it is 0, as `next` has already cut that byte off.
usize Components::len_before_body() const {
  const usize root = front_ <= State::Leading && has_physical_root_ ? 1 : 0;
  const usize cur_dir = include_cur_dir() ? 1 : 0;
  return root + cur_dir;
}

Option<Component> Components::parse_single_component(const u8* bytes, usize len) {
  // None means the piece is skipped, not that the path has ended; callers still cut its bytes. An
  // empty piece comes from a repeated or trailing separator.
  if (len == 0 || is_dot_piece(bytes, len)) return None;
  if (len == 2 && bytes[0] == '.' && bytes[1] == '.') return Component::ParentDir();
  return Component::Normal(OsStr::from_bytes(Slice<u8>(bytes, len)));
}

Components::Parsed Components::parse_next_component() const {
  const usize piece = sys::helpers::find_byte(SEPARATOR, Slice<u8>(path_, len_));
  // A result equal to the length means no separator was found, so the last piece spans just its
  // own bytes. Otherwise the separator is counted too: "a/b" gives 2 and a, "/b" gives 1 and None.
  if (piece == len_) return {len_, parse_single_component(path_, len_)};
  return {piece + 1, parse_single_component(path_, piece)};
}

Components::Parsed Components::parse_next_component_back() const {
  const usize start = len_before_body();
  const usize body = len_ - start;
  const usize separator = sys::helpers::rfind_byte(SEPARATOR, Slice<u8>(path_ + start, body));
  if (separator == body) return {body, parse_single_component(path_ + start, body)};
  // `separator` is relative to the body, so `start` is added back. For "/a/b", `start` is 1 and
  // `separator` is 1, so the piece starts at 3 and spans 4 - 3 + 1 = 2 bytes, leaving "/a".
  const usize piece_start = start + separator + 1;
  return {len_ - piece_start + 1, parse_single_component(path_ + piece_start, len_ - piece_start)};
}

void Components::trim_left() {
  while (len_ != 0) {
    const Parsed parsed = parse_next_component();
    if (parsed.component.is_some()) return;
    path_ += parsed.extra;
    len_ -= parsed.extra;
  }
}

void Components::trim_right() {
  // The bound keeps the root or leading "." from being trimmed: "//" shrinks to "/" and stops
  // there.
  while (len_ > len_before_body()) {
    const Parsed parsed = parse_next_component_back();
    if (parsed.component.is_some()) return;
    len_ -= parsed.extra;
  }
}

Option<Component> Components::next() {
  while (!is_finished()) {
    switch (front_) {
    case State::Prefix: front_ = State::Leading; break;
    case State::Leading: {
      // Must be read before `front_` moves on, since `include_cur_dir` answers false once the
      // front is past Leading.
      const bool cur_dir = include_cur_dir();
      front_ = State::Body;
      if (has_physical_root_) {
        ++path_;
        --len_;
        return Component::RootDir();
      }
      // Only the "." is cut. The "/" after it in "./a" is left for the body, where it parses as an
      // empty piece and is skipped.
      if (cur_dir) {
        ++path_;
        --len_;
        return Component::CurDir();
      }
      break;
    }
    case State::Body:
      if (len_ != 0) {
        const Parsed parsed = parse_next_component();
        path_ += parsed.extra;
        len_ -= parsed.extra;
        if (parsed.component.is_some()) return parsed.component;
      } else {
        front_ = State::Done;
      }
      break;
    // The loop condition has already ruled out Done at either end.
    case State::Done: __builtin_unreachable();
    }
  }
  return None;
}

Option<Component> Components::next_back() {
  while (!is_finished()) {
    switch (back_) {
    case State::Body:
      // While the front is still at Leading, this bound holds back the root or leading "." for the
      // Leading case below.
      if (len_ > len_before_body()) {
        const Parsed parsed = parse_next_component_back();
        len_ -= parsed.extra;
        if (parsed.component.is_some()) return parsed.component;
      } else {
        back_ = State::Leading;
      }
      break;
    case State::Leading:
      // The front has not passed its leading state (else the iteration
      // would be finished), so the root or the leading "." is still here.
      back_ = State::Prefix;
      // Emptying the window makes `as_path` return nothing from here on. `back_` now stands below
      // `front_`, so the next call from either end finds the iteration finished.
      if (has_physical_root_) {
        len_ = 0;
        return Component::RootDir();
      }
      if (include_cur_dir()) {
        len_ = 0;
        return Component::CurDir();
      }
      break;
    case State::Prefix: back_ = State::Done; break;
    case State::Done: __builtin_unreachable();
    }
  }
  return None;
}

Path Components::as_path() const {
  Components rest = *this;
  // A front still at Leading has its root or "." ahead of it, which trimming from the left would
  // lose. Separators inside the rest are kept: after one `next`, "/a//b/" gives "a//b".
  if (rest.front_ == State::Body) rest.trim_left();
  if (rest.back_ == State::Body) rest.trim_right();
  return Path::from_bytes(rest.remaining_bytes());
}

Path Iter::as_path() const { return inner_.as_path(); }

::std::strong_ordering compare_components(Components left, Components right) {
  // The raw bytes first: equal bytes are equal paths, and otherwise only
  // the tail from the last separator before the first difference needs
  // parsing, since everything before it is the same components.
  if (left.front_ == right.front_) {
    const usize common = left.len_ < right.len_ ? left.len_ : right.len_;
    const usize first_difference = mismatch(left.path_, right.path_, common);
    if (first_difference == common && left.len_ == right.len_) return ::std::strong_ordering::equal;
    // The search covers only the shared bytes, so the separator found sits at the same index in
    // both paths. With none found, both are walked from where they stand.
    const usize last_separator = sys::helpers::rfind_byte(SEPARATOR, Slice<u8>(left.path_, first_difference));
    if (last_separator != first_difference) {
      const usize separator = last_separator + 1;
      // Both are restarted in the body, after the separator; the leading
      // rules (root, leading ".") lie before it and are already equal.
      left.path_ += separator;
      left.len_ -= separator;
      right.path_ += separator;
      right.len_ -= separator;
      // Left at Leading, a tail would yield the root a second time, or a current-directory
      // component for an interior "./".
      left.front_ = right.front_ = Components::State::Body;
      // The common case: the first pieces of the two tails are the first
      // components and differ at byte `d`, before which they agree. At
      // three bytes or more each is a name (not "", "." or ".."), so the
      // piece that ends at `d` is the smaller one, and otherwise the bytes
      // at `d` decide. When both end there the pieces are equal and the
      // walk below decides.
      const usize d = first_difference - separator;
      if (d >= 3) {
        const bool left_ends = d == left.len_ || left.path_[d] == SEPARATOR;
        const bool right_ends = d == right.len_ || right.path_[d] == SEPARATOR;
        // For "a/bcd/x" and "a/bcd-", the first difference is 5 and `separator` is 2, so `d` is 3.
        // The left piece ends there and is less, although the byte '/' is greater than '-'.
        if (left_ends != right_ends) return left_ends ? ::std::strong_ordering::less : ::std::strong_ordering::greater;
        if (!left_ends) return left.path_[d] <=> right.path_[d];
      }
    }
  }
  while (true) {
    const Option<Component> a = left.next();
    const Option<Component> b = right.next();
    // The path that runs out first is the lesser, so "a" sorts before "a/b".
    if (a.is_none() || b.is_none()) {
      if (a.is_none() && b.is_none()) return ::std::strong_ordering::equal;
      return a.is_none() ? ::std::strong_ordering::less : ::std::strong_ordering::greater;
    }
    const ::std::strong_ordering order = *a <=> *b;
    if (order != 0) return order;
  }
}

bool operator==(const Components& a, const Components& b) {
  // A mismatch here proves nothing, as "a//b" and "a/b" are equal; only the walk below can answer
  // false. The zero-length test keeps an empty path's pointer, which may be null, away from
  // memcmp.
  if (a.len_ == b.len_ && a.front_ == b.front_ && a.back_ == Components::State::Body &&
      b.back_ == Components::State::Body && (a.len_ == 0 || __builtin_memcmp(a.path_, b.path_, a.len_) == 0))
    return true;
  // From the back: absolute paths often share long prefixes.
  Components left = a;
  Components right = b;
  while (true) {
    const Option<Component> x = left.next_back();
    const Option<Component> y = right.next_back();
    if (x.is_none() || y.is_none()) return x.is_none() && y.is_none();
    if (!(*x == *y)) return false;
  }
}

u64 Components::hash() const {
  constexpr u64 PRIME = 0x100000001b3;
  u64 h = 0xcbf29ce484222325;
  Components rest = *this;
  for (Option<Component> c = rest.next(); c.is_some(); c = rest.next()) {
    h = (h ^ static_cast<u64>(c->kind())) * PRIME;
    // The kind alone settles the other components, just as in their `operator==`. Separators are
    // never hashed, so equal paths such as "a//b" and "a/b" get the same hash.
    if (c->is_normal())
      for (const u8 b : c->as_os_str().as_bytes()) h = (h ^ b) * PRIME;
    // A terminator, so that "ab" and "a/b" differ.
    h = (h ^ 0xFF) * PRIME;
  }
  return h;
}

} // namespace vesk::std::path

namespace vesk::core::fmt {

Result Debug<std::path::Prefix>::fmt(const std::path::Prefix& prefix, Formatter& f) {
  using Kind = std::path::Prefix::Kind;
  switch (prefix.kind) {
  case Kind::Verbatim: return f.debug_tuple_field1_finish("Verbatim", DebugRef(prefix.first));
  case Kind::VerbatimUNC:
    return f.debug_tuple_field2_finish("VerbatimUNC", DebugRef(prefix.first), DebugRef(prefix.second));
  case Kind::VerbatimDisk: return f.debug_tuple_field1_finish("VerbatimDisk", DebugRef(prefix.disk));
  case Kind::DeviceNS: return f.debug_tuple_field1_finish("DeviceNS", DebugRef(prefix.first));
  case Kind::UNC: return f.debug_tuple_field2_finish("UNC", DebugRef(prefix.first), DebugRef(prefix.second));
  case Kind::Disk: return f.debug_tuple_field1_finish("Disk", DebugRef(prefix.disk));
  }
  // Each enumerator returns from the switch, so only a value outside the enumeration gets here.
  return Ok();
}

Result Debug<std::path::PrefixComponent>::fmt(const std::path::PrefixComponent& prefix, Formatter& f) {
  return f.debug_struct_field2_finish("PrefixComponent", "raw", DebugRef(prefix.raw), "parsed",
                                      DebugRef(prefix.parsed));
}

Result Debug<std::path::Component>::fmt(const std::path::Component& component, Formatter& f) {
  using Kind = std::path::Component::Kind;
  switch (component.kind()) {
  case Kind::Prefix: return f.debug_tuple_field1_finish("Prefix", DebugRef(component.as_os_str()));
  case Kind::RootDir: return f.write_str("RootDir");
  case Kind::CurDir: return f.write_str("CurDir");
  case Kind::ParentDir: return f.write_str("ParentDir");
  case Kind::Normal: return f.debug_tuple_field1_finish("Normal", DebugRef(component.as_os_str()));
  }
  return Ok();
}

Result Debug<std::path::Components>::fmt(const std::path::Components& components, Formatter& f) {
  return f.debug_tuple_field1_finish("Components", DebugRef(std::path::detail::ComponentList{components}));
}

Result Debug<std::path::Iter>::fmt(const std::path::Iter& iter, Formatter& f) {
  return f.debug_tuple_field1_finish("Iter", DebugRef(std::path::detail::OsStrList{iter.components()}));
}

Result Debug<std::path::detail::ComponentList>::fmt(const std::path::detail::ComponentList& list, Formatter& f) {
  DebugList out = f.debug_list();
  // `next` consumes what it walks and `list` is const, so the loop runs on a copy.
  std::path::Components rest = list.rest;
  for (Option<std::path::Component> c = rest.next(); c.is_some(); c = rest.next()) out.entry(*c);
  return out.finish();
}

Result Debug<std::path::detail::OsStrList>::fmt(const std::path::detail::OsStrList& list, Formatter& f) {
  DebugList out = f.debug_list();
  std::path::Components rest = list.rest;
  for (Option<std::path::Component> c = rest.next(); c.is_some(); c = rest.next()) {
    // Passing the entry as an OsStr drops the kind from the output: a root shows as a quoted "/"
    // instead of RootDir.
    const alloc::ffi::OsStr piece = c->as_os_str();
    out.entry(piece);
  }
  return out.finish();
}

} // namespace vesk::core::fmt
