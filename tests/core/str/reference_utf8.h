// A reference UTF-8 decoder for differential tests, built from the encoding
// table of RFC 3629 rather than from its byte-range grammar: every scalar
// value is encoded by the table's bit layout, and a byte string is
// well-formed exactly when it splits into such encodings. The error of a
// failing position is its maximal subpart: the longest prefix there that is
// a prefix of some encoding.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vesk::testing {

class ReferenceUtf8 {
public:
  struct Verdict {
    bool valid;
    std::size_t valid_up_to;
    std::optional<std::uint8_t> error_len;
    bool operator==(const Verdict&) const = default;
  };
  struct Chunk {
    std::size_t valid_start, valid_end, invalid_end;
    bool operator==(const Chunk&) const = default;
  };

  static const ReferenceUtf8& get() {
    static const ReferenceUtf8 reference;
    return reference;
  }

  // The encoding of `code` by the RFC's table: the shortest form whose
  // payload bits hold it.
  static std::vector<std::uint8_t> encode(std::uint32_t code) {
    if (code < 0x80) return {static_cast<std::uint8_t>(code)};
    if (code < 0x800) return {std::uint8_t(0xC0 | code >> 6), std::uint8_t(0x80 | (code & 0x3F))};
    if (code < 0x10000)
      return {std::uint8_t(0xE0 | code >> 12), std::uint8_t(0x80 | (code >> 6 & 0x3F)),
              std::uint8_t(0x80 | (code & 0x3F))};
    return {std::uint8_t(0xF0 | code >> 18), std::uint8_t(0x80 | (code >> 12 & 0x3F)),
            std::uint8_t(0x80 | (code >> 6 & 0x3F)), std::uint8_t(0x80 | (code & 0x3F))};
  }

  // At `s` (n bytes left): the length of the longest prefix of some
  // encoding, and whether that prefix is a whole encoding.
  std::pair<std::size_t, bool> step(const std::uint8_t* s, std::size_t n) const {
    std::size_t m = 0;
    std::uint32_t key = 0;
    for (std::size_t k = 1; k <= std::min<std::size_t>(4, n); ++k) {
      key = key << 8 | s[k - 1];
      if (!is_prefix(k, key)) break;
      m = k;
    }
    if (m == 0) return {0, false};
    std::uint32_t whole = 0;
    for (std::size_t k = 0; k < m; ++k) whole = whole << 8 | s[k];
    return {m, is_complete(m, whole)};
  }

  Verdict validate(const std::uint8_t* s, std::size_t n) const {
    std::size_t i = 0;
    while (i < n) {
      const auto [m, complete] = step(s + i, n - i);
      if (complete) {
        i += m;
        continue;
      }
      if (m >= 1 && i + m == n) return {false, i, std::nullopt};
      return {false, i, static_cast<std::uint8_t>(m == 0 ? 1 : m)};
    }
    return {true, n, std::nullopt};
  }

  // Valid runs and maximal invalid subparts; a chunk with an empty invalid
  // part only ends the input.
  // Into `out` (cleared first), so that loops over millions of inputs can
  // reuse one vector.
  void chunks(const std::uint8_t* s, std::size_t n, std::vector<Chunk>& out) const {
    out.clear();
    std::size_t valid_start = 0, i = 0;
    while (i < n) {
      const auto [m, complete] = step(s + i, n - i);
      if (complete) {
        i += m;
        continue;
      }
      const std::size_t invalid = m == 0 ? 1 : m;
      out.push_back({valid_start, i, i + invalid});
      i += invalid;
      valid_start = i;
    }
    if (valid_start < n) out.push_back({valid_start, n, n});
  }

private:
  ReferenceUtf8()
      : prefix_{std::vector<bool>(1u << 8), std::vector<bool>(1u << 16), std::vector<bool>(1u << 24)},
        complete_{std::vector<bool>(1u << 8), std::vector<bool>(1u << 16), std::vector<bool>(1u << 24)} {
    for (std::uint32_t code = 0; code <= 0x10FFFF; ++code) {
      if (code >= 0xD800 && code <= 0xDFFF) continue; // surrogates are not scalar values
      const auto bytes = encode(code);
      std::uint32_t key = 0;
      for (std::size_t k = 0; k < bytes.size(); ++k) {
        key = key << 8 | bytes[k];
        if (k < 3) prefix_[k][key] = true;
      }
      if (bytes.size() <= 3)
        complete_[bytes.size() - 1][key] = true;
      else
        four_.push_back(key);
    }
    std::sort(four_.begin(), four_.end());
  }
  bool is_prefix(std::size_t k, std::uint32_t key) const {
    return k <= 3 ? bool(prefix_[k - 1][key]) : std::binary_search(four_.begin(), four_.end(), key);
  }
  bool is_complete(std::size_t k, std::uint32_t key) const {
    return k <= 3 ? bool(complete_[k - 1][key]) : std::binary_search(four_.begin(), four_.end(), key);
  }

  std::vector<bool> prefix_[3];   // prefixes of 1, 2, 3 bytes, keyed big-endian
  std::vector<bool> complete_[3]; // whole encodings of 1, 2, 3 bytes
  std::vector<std::uint32_t> four_;
};

inline std::string hex(const std::uint8_t* s, std::size_t n) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (std::size_t k = 0; k < n; ++k) {
    if (k) out += ' ';
    out += digits[s[k] >> 4];
    out += digits[s[k] & 15];
  }
  return out;
}

} // namespace vesk::testing
