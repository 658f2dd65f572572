// Search-path lists and environment entries on arbitrary bytes. Checked:
// split_paths read forwards, backwards, and from both ends alternately is
// one list, the plain split of the input on ':'; joining that list gives
// the input back; joining the pieces of the input cut at its 0x01 bytes
// fails exactly when one of them holds a ':'; and an environment entry
// splits at its first '=' after the first byte, or not at all. Nothing may
// crash or read out of bounds.

#include "std/src/env/split_paths.h"
#include "std/src/sys/env/unix.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace vesk;

void check(bool ok) {
  if (!ok) ::abort();
}

::std::string text(OsStr s) { return ::std::string(reinterpret_cast<const char*>(s.data()), s.len()); }

::std::vector<::std::string> cut(const ::std::string& input, char separator) {
  ::std::vector<::std::string> pieces;
  size_t start = 0;
  while (true) {
    const size_t at = input.find(separator, start);
    if (at == ::std::string::npos) break;
    pieces.push_back(input.substr(start, at - start));
    start = at + 1;
  }
  pieces.push_back(input.substr(start));
  return pieces;
}

OsStr view(const ::std::string& s) {
  return OsStr::from_bytes(Slice<u8>(reinterpret_cast<const u8*>(s.data()), s.size()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const ::std::string input(reinterpret_cast<const char*>(data), size);
  const ::std::vector<::std::string> model = cut(input, ':');

  ::std::vector<::std::string> forwards;
  for (auto piece : vesk::std::env::split_paths(view(input))) forwards.push_back(text(piece.as_os_str()));
  check(forwards == model);

  ::std::vector<::std::string> backwards;
  auto from_back = vesk::std::env::split_paths(view(input));
  while (auto piece = from_back.next_back()) backwards.insert(backwards.begin(), text(piece->as_os_str()));
  check(backwards == model);

  ::std::vector<::std::string> front, back;
  auto both = vesk::std::env::split_paths(view(input));
  for (bool from_front = true;; from_front = !from_front) {
    auto piece = from_front ? both.next() : both.next_back();
    if (piece.is_none()) break;
    if (from_front)
      front.push_back(text(piece->as_os_str()));
    else
      back.insert(back.begin(), text(piece->as_os_str()));
  }
  front.insert(front.end(), back.begin(), back.end());
  check(front == model);

  ::std::vector<OsStr> pieces;
  for (const ::std::string& piece : model) pieces.push_back(view(piece));
  auto joined = vesk::std::env::join_paths(pieces);
  check(joined.is_ok() && text(joined.value().as_os_str()) == input);

  const ::std::vector<::std::string> parts = cut(input, '\x01');
  bool has_separator = false;
  pieces.clear();
  for (const ::std::string& part : parts) {
    pieces.push_back(view(part));
    has_separator = has_separator || part.find(':') != ::std::string::npos;
  }
  check(vesk::std::env::join_paths(pieces).is_err() == has_separator);

  const auto entry = vesk::std::sys::env::parse_entry(view(input).as_bytes());
  const size_t equals = input.size() < 2 ? ::std::string::npos : input.find('=', 1);
  if (equals == ::std::string::npos) {
    check(entry.is_none());
  } else {
    check(entry.is_some());
    check(text(OsStr::from_bytes(entry->first)) == input.substr(0, equals));
    check(text(OsStr::from_bytes(entry->second)) == input.substr(equals + 1));
  }
  return 0;
}
