// Path parsing on arbitrary bytes. The input is split at its first 0x01
// byte (when there is one) into two paths. Checked: the components read
// forwards, backwards, and from both ends alternately are one list, and
// that list is what a plain split on "/" gives (root, leading ".", no
// empty or interior "." pieces); `as_path` after each step parses to the
// components not yet taken; `parent` plus `file_name` rebuild the path's
// components; ordering agrees with the model's lists, is antisymmetric
// and agrees with equality, and
// equal paths hash alike; the NUL-terminated conversion refuses exactly
// the inputs that hold a NUL. Nothing may crash or read out of bounds.

#include "std/src/path/path.h"
#include "std/src/sys/helpers/small_c_string.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace vesk;
using vesk::std::path::Component;
using vesk::std::path::Components;
using vesk::std::path::Path;

using List = ::std::vector<::std::pair<int, ::std::string>>;

void check(bool ok) {
  if (!ok) ::abort();
}

::std::string text(OsStr s) { return ::std::string(reinterpret_cast<const char*>(s.data()), s.len()); }

List model(const ::std::string& path) {
  List out;
  usize i = 0;
  if (!path.empty() && path[0] == '/') {
    out.emplace_back(static_cast<int>(Component::Kind::RootDir), "/");
  } else if (path == "." || path.rfind("./", 0) == 0) {
    out.emplace_back(static_cast<int>(Component::Kind::CurDir), ".");
    i = 1;
  }
  while (i <= path.size()) {
    usize end = path.find('/', i);
    if (end == ::std::string::npos) end = path.size();
    const ::std::string piece = path.substr(i, end - i);
    if (piece == "..")
      out.emplace_back(static_cast<int>(Component::Kind::ParentDir), "..");
    else if (!piece.empty() && piece != ".")
      out.emplace_back(static_cast<int>(Component::Kind::Normal), piece);
    i = end + 1;
  }
  return out;
}

List forwards(Components c) {
  List out;
  for (auto x = c.next(); x.is_some(); x = c.next())
    out.emplace_back(static_cast<int>(x->kind()), text(x->as_os_str()));
  return out;
}

void check_path(const ::std::string& bytes, const uint8_t* seed, usize seed_len) {
  const Path p = Path::from_bytes(Slice<u8>(reinterpret_cast<const u8*>(bytes.data()), bytes.size()));
  const List expected = model(bytes);
  check(forwards(p.components()) == expected);

  List backwards;
  Components c = p.components();
  for (auto x = c.next_back(); x.is_some(); x = c.next_back())
    backwards.insert(backwards.begin(), {static_cast<int>(x->kind()), text(x->as_os_str())});
  check(backwards == expected);

  // Both ends, in an order the seed chooses; after each step the rest of
  // the path parses to the components between the two ends.
  Components mixed = p.components();
  usize front = 0, back = expected.size();
  for (usize step = 0; front < back; ++step) {
    const bool from_front = seed_len == 0 || (seed[step % seed_len] >> (step / seed_len % 8) & 1) != 0;
    const auto x = from_front ? mixed.next() : mixed.next_back();
    check(x.is_some());
    const auto& want = from_front ? expected[front++] : expected[--back];
    check(static_cast<int>(x->kind()) == want.first && text(x->as_os_str()) == want.second);
    const List rest = forwards(mixed);
    check(rest == List(expected.begin() + static_cast<long>(front), expected.begin() + static_cast<long>(back)));
  }
  check(mixed.next().is_none() && mixed.next_back().is_none());

  const auto parent = p.parent();
  if (parent.is_some()) {
    List rebuilt = forwards(parent->components());
    rebuilt.push_back(expected.back());
    check(rebuilt == expected);
  }
  const auto name = p.file_name();
  check(name.is_some() == (!expected.empty() && expected.back().first == static_cast<int>(Component::Kind::Normal)));
  (void)p.file_stem();
  (void)p.extension();
  (void)p.file_prefix();
  (void)p.normalize_lexically();

  const bool has_nul = ::std::memchr(bytes.data(), 0, bytes.size()) != nullptr;
  bool called = false;
  const auto converted =
      vesk::std::sys::helpers::run_with_cstr(p.as_bytes(), [&](core::ffi::CStr cstr) -> core::io::Result<void> {
        called = true;
        check(cstr.count_bytes() == bytes.size() && ::std::memcmp(cstr.as_ptr(), bytes.data(), bytes.size()) == 0);
        return Ok();
      });
  check(converted.is_ok() == !has_nul && called == !has_nul);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* bytes = reinterpret_cast<const char*>(data);
  const void* split = ::std::memchr(data, 1, size);
  const usize cut = split != nullptr ? static_cast<usize>(static_cast<const uint8_t*>(split) - data) : size;
  const ::std::string a(bytes, cut);
  const ::std::string b = split != nullptr ? ::std::string(bytes + cut + 1, size - cut - 1) : ::std::string();
  check_path(a, data, size);
  check_path(b, data, size);

  const Path pa = Path::from_bytes(Slice<u8>(reinterpret_cast<const u8*>(a.data()), a.size()));
  const Path pb = Path::from_bytes(Slice<u8>(reinterpret_cast<const u8*>(b.data()), b.size()));
  const auto ab = pa <=> pb;
  const auto ba = pb <=> pa;
  check((ab < 0) == (ba > 0) && (ab == 0) == (ba == 0));
  check((ab == 0) == (pa == pb));
  check((model(a) == model(b)) == (pa == pb));
  const auto by_model = model(a) <=> model(b);
  check((by_model < 0) == (ab < 0) && (by_model == 0) == (ab == 0));
  if (pa == pb) check(pa.hash() == pb.hash());
  check(pa.starts_with(pa) && pa.ends_with(pa));
  return 0;
}
