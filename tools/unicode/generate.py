#!/usr/bin/env python3
"""Generates the Unicode property and case-mapping tables of libvesk.

Usage: python3 tools/unicode/generate.py [DATA_DIR]

DATA_DIR holds the Unicode 17.0 character data files (default:
tools/unicode/ucd in the repository). Writes library/core/src/unicode/
unicode_data.h and unicode_data.cpp. Before writing, the generator decodes
every table it built with the same rules the C++ searches use and checks the
result against the data for every code point, so a table that would answer
wrongly is never written.

Only the standard library is used.
"""

import bisect
import os
import sys

VERSION = (17, 0, 0)
MAX = 0x110000
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OUT_DIR = os.path.join(ROOT, "library", "core", "src", "unicode")


# ---------------------------------------------------------------- reading


def data_lines(path):
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if line:
                yield line


def code_range(text):
    text = text.strip()
    if ".." in text:
        a, b = text.split("..")
        return range(int(a, 16), int(b, 16) + 1)
    c = int(text, 16)
    return range(c, c + 1)


def read_properties(path):
    """{property name: set of code points} from a 'range ; name' file."""
    props = {}
    for line in data_lines(path):
        fields = [f.strip() for f in line.split(";")]
        props.setdefault(fields[1], set()).update(code_range(fields[0]))
    return props


def code_list(text):
    return tuple(int(x, 16) for x in text.split())


class Data:
    def __init__(self, directory):
        def path(name):
            return os.path.join(directory, name)

        core = read_properties(path("DerivedCoreProperties-17.0.0.subset.derived.txt"))
        self.alphabetic = core["Alphabetic"]
        self.lowercase = core["Lowercase"]
        self.uppercase = core["Uppercase"]
        self.case_ignorable = core["Case_Ignorable"]
        self.default_ignorable = core["Default_Ignorable_Code_Point"]
        self.grapheme_extend = core["Grapheme_Extend"]
        self.white_space = read_properties(path("PropList-17.0.0.subset.derived.txt"))["White_Space"]
        categories = read_properties(path("DerivedGeneralCategory-17.0.0.derived.txt"))
        self.category = {}
        for name, points in categories.items():
            for c in points:
                self.category[c] = name
        if len(self.category) != MAX:
            sys.exit("general categories do not cover every code point")

        self.lower = {}
        self.upper = {}
        self.title = {}
        for line in data_lines(path("UnicodeData-17.0.0.casemapping.derived.txt")):
            fields = line.split(";")
            c = int(fields[0], 16)
            upper, lower, title = (f.strip() for f in fields[1:4])
            if upper:
                self.upper[c] = (int(upper, 16),)
            if lower:
                self.lower[c] = (int(lower, 16),)
            if title:
                self.title[c] = (int(title, 16),)
            elif upper:
                self.title[c] = (int(upper, 16),)
        for line in data_lines(path("SpecialCasing-17.0.0.derived.txt")):
            fields = [f.strip() for f in line.split(";")]
            if len(fields) > 4 and fields[4]:
                continue  # conditional: final sigma is coded by hand, languages are not used
            c = int(fields[0], 16)
            self.lower[c] = code_list(fields[1])
            self.title[c] = code_list(fields[2])
            self.upper[c] = code_list(fields[3])
        self.fold = {}
        for line in data_lines(path("CaseFolding-17.0.0.derived.txt")):
            fields = [f.strip() for f in line.split(";")]
            if fields[1] in ("C", "F"):
                self.fold[int(fields[0], 16)] = code_list(fields[2])

    def full(self, table, c):
        return table.get(c, (c,))


# ---------------------------------------------------------------- runtime rules
# These mirror the fixed rules of conversions.cpp, so the generator knows
# what the tables must hold and can check them.


def latin1_lower(c):
    if 0x41 <= c <= 0x5A or (0xC0 <= c <= 0xDE and c != 0xD7):
        return (c + 32,)
    return (c,)


def latin1_upper(c):
    if 0x61 <= c <= 0x7A:
        return (c - 32,)
    if c == 0xB5:
        return (0x39C,)
    if c == 0xDF:
        return (0x53, 0x53)
    if c == 0xFF:
        return (0x178,)
    if 0xE0 <= c <= 0xFE and c != 0xF7:
        return (c - 32,)
    return (c,)


class Runtime:
    """The C++ conversions, over lookup functions (dict-backed or decoded)."""

    def __init__(self, lookup):
        self.lookup = lookup  # (table name, c) -> tuple or None

    def to_lower(self, c):
        if c < 0x100:
            return latin1_lower(c)
        return self.lookup("lower", c) or (c,)

    def to_upper(self, c):
        if c < 0x100:
            return latin1_upper(c)
        return self.lookup("upper", c) or (c,)

    def to_title(self, c):
        if c <= 0xB4:
            return latin1_upper(c)
        return self.lookup("title", c) or self.lookup("upper", c) or (c,)

    def to_casefold(self, c):
        if c <= 0xB4:
            return (c + 32,) if 0x41 <= c <= 0x5A else (c,)
        found = self.lookup("fold", c)
        if found:
            return found
        result = ()
        for u in self.lookup("upper", c) or (c,):
            result += self.to_lower(u)
        return result[:3]


def table_contents(data):
    """{table: {code point: results}}: what each case table must hold."""
    lower = {c: r for c, r in data.lower.items() if r != (c,)}
    upper = {c: r for c, r in data.upper.items() if r != (c,)}
    for table in (lower, upper):
        if any(c >= 0x20000 for c in table):
            sys.exit("a case mapping above plane 1")
    tables = {"lower": lower, "upper": upper, "title": {}, "fold": {}}
    runtime = Runtime(lambda name, c: tables[name].get(c))
    for c in range(0x20000):
        if 0xD800 <= c <= 0xDFFF:
            continue
        # The titlecase table holds whatever differs from the uppercase
        # fallback, identity results included.
        if c > 0xB4 and data.full(data.title, c) != (lookup_or_self(upper, c)):
            tables["title"][c] = data.full(data.title, c)
    for c in range(0x20000):
        if 0xD800 <= c <= 0xDFFF or c <= 0xB4:
            continue
        expected = data.full(data.fold, c)
        fallback = ()
        for u in lookup_or_self(upper, c):
            fallback += runtime.to_lower(u)
        if len(fallback) > 3 or expected != fallback:
            tables["fold"][c] = expected
    for c in range(0x20000, MAX):
        for table in (data.title, data.fold):
            if data.full(table, c) != (c,):
                sys.exit("a titlecase or folding above plane 1")
    return tables


def lookup_or_self(table, c):
    return table.get(c, (c,))


# ---------------------------------------------------------------- skip search


def ranges_of(points):
    """Sorted [start, end) ranges of a set."""
    result = []
    for c in sorted(points):
        if result and result[-1][1] == c:
            result[-1][1] = c + 1
        else:
            result.append([c, c + 1])
    return result


def skip_search_tables(points):
    lengths = []
    previous = 0
    for start, end in ranges_of(points):
        lengths.append(start - previous)
        lengths.append(end - start)
        previous = end
    if previous < MAX:
        lengths.append(MAX - previous)
    headers = []
    offsets = []
    run_start = 0
    position = 0
    for i, length in enumerate(lengths):
        position += length
        last = i == len(lengths) - 1
        if length > 255 or last:
            # This length closes the run: the header says where the run
            # ends, so the stored byte is never read.
            offsets.append(0 if length > 255 else length)
            headers.append(run_start << 21 | position)
            run_start = len(offsets)
        else:
            offsets.append(length)
    if len(offsets) >= 1 << 11 or len(headers) >= 1 << 11:
        sys.exit("a skip-search table too large for its header fields")
    return headers, offsets


def skip_search(c, headers, offsets):
    """The C++ search, in Python."""
    index = bisect.bisect_right([h & 0x1FFFFF for h in headers], c)
    offset_index = headers[index] >> 21
    run_end = headers[index + 1] >> 21 if index + 1 < len(headers) else len(offsets)
    previous = headers[index - 1] & 0x1FFFFF if index > 0 else 0
    total = c - previous
    prefix_sum = 0
    for _ in range(run_end - offset_index - 1):
        prefix_sum += offsets[offset_index]
        if prefix_sum > total:
            break
        offset_index += 1
    return offset_index % 2 == 1


# ---------------------------------------------------------------- bitsets

MASK64 = (1 << 64) - 1


def rotl(word, amount):
    return ((word << amount) | (word >> (64 - amount))) & MASK64 if amount else word


def derive(base, word):
    for invert in (0, 1):
        source = base ^ MASK64 if invert else base
        for amount in range(64):
            if rotl(source, amount) == word:
                return invert << 6 | amount
            if source >> amount == word:
                return 0x80 | invert << 6 | amount
    return None


def bitset_tables(points):
    last = max(points)
    word_count = (last // 1024 + 1) * 16
    words = [0] * word_count
    for c in points:
        words[c // 64] |= 1 << (c % 64)
    counts = {}
    for w in words:
        counts[w] = counts.get(w, 0) + 1
    canonical = []
    derived = {}
    for w in sorted(counts, key=lambda w: (-counts[w], w)):
        for ci, base in enumerate(canonical):
            transform = derive(base, w)
            if transform is not None:
                derived[w] = (ci, transform)
                break
        else:
            canonical.append(w)
    mapping = sorted(set(derived.values()))
    index_of = {w: i for i, w in enumerate(canonical)}
    for w, pair in derived.items():
        index_of[w] = len(canonical) + mapping.index(pair)
    if len(canonical) + len(mapping) > 256:
        sys.exit("a bitset with more than 256 words")
    rows = []
    row_index = {}
    chunks_map = []
    for chunk in range(word_count // 16):
        row = tuple(index_of[w] for w in words[chunk * 16:(chunk + 1) * 16])
        if row not in row_index:
            row_index[row] = len(rows)
            rows.append(row)
        chunks_map.append(row_index[row])
    if len(rows) > 256:
        sys.exit("a bitset with more than 256 index rows")
    return chunks_map, rows, canonical, mapping


def bitset_search(c, chunks_map, rows, canonical, mapping):
    if c // 1024 >= len(chunks_map):
        return False
    index = rows[chunks_map[c // 1024]][(c // 64) % 16]
    if index < len(canonical):
        word = canonical[index]
    else:
        ci, transform = mapping[index - len(canonical)]
        word = canonical[ci]
        if transform & 0x40:
            word ^= MASK64
        amount = transform & 0x3F
        word = word >> amount if transform & 0x80 else rotl(word, amount)
    return (word >> (c % 64)) & 1 == 1


# ---------------------------------------------------------------- white space


def whitespace_map(points):
    table = [0] * 256
    for c in points:
        if c < 0x100:
            table[c] |= 1
        elif 0x2000 <= c < 0x2100:
            table[c & 0xFF] |= 2
        elif c not in (0x1680, 0x3000):
            sys.exit("white space outside the shape of the white-space map: U+%04X" % c)
    return table


def whitespace_lookup(c, table):
    high = c >> 8
    if high == 0x00:
        return table[c & 0xFF] & 1 != 0
    if high == 0x16:
        return c == 0x1680
    if high == 0x20:
        return table[c & 0xFF] & 2 != 0
    if high == 0x30:
        return c == 0x3000
    return False


# ---------------------------------------------------------------- case tables


def case_plane(entries, plane):
    """Range, multi-character and wide entries for the keys of one plane."""
    keys = sorted(c for c in entries if c >> 16 == plane)

    def in_plane(results):
        return all(r >> 16 == plane and r & 0xFFFF != 0 for r in results)

    singles = {c: (entries[c][0] - c) & 0xFFFF for c in keys if len(entries[c]) == 1 and in_plane(entries[c])}
    ranges = []
    consumed = set()
    for c in keys:
        if c not in singles or c in consumed:
            continue
        delta = singles[c]
        run = 1
        while run <= 255 and singles.get(c + run) == delta and c + run not in consumed:
            run += 1
        alternating = 1
        while (2 * alternating <= 255 and singles.get(c + 2 * alternating) == delta
               and c + 2 * alternating not in consumed and c + 2 * alternating - 1 not in singles):
            alternating += 1
        if alternating > run:
            members = [c + 2 * i for i in range(alternating)]
            ranges.append((c & 0xFFFF, 2 * (alternating - 1), 1, delta))
        else:
            members = [c + i for i in range(run)]
            ranges.append((c & 0xFFFF, run - 1, 0, delta))
        consumed.update(members)
    multi = []
    wide = []
    for c in keys:
        if c in consumed:
            continue
        results = entries[c]
        if len(results) > 3:
            sys.exit("a case mapping of more than three characters")
        padded = tuple(results) + (0,) * (3 - len(results))
        if in_plane(results):
            multi.append((c & 0xFFFF, tuple(r & 0xFFFF for r in padded)))
        else:
            wide.append((c, padded))
    return ranges, multi, wide


def case_lookup(c, planes):
    """The C++ table lookup, in Python."""
    if c >= 0x20000:
        return None
    ranges, multi, wide = planes[c >> 16]
    low = c & 0xFFFF
    position = bisect.bisect_right([r[0] for r in ranges], low)
    if position:
        start, length, flags, delta = ranges[position - 1]
        if low <= start + length and (not flags & 1 or (low ^ start) & 1 == 0):
            return ((c & ~0xFFFF) | ((low + delta) & 0xFFFF),)
    for key, results in multi:
        if key == low:
            return tuple((c & ~0xFFFF) | r for r in results if r)
    for key, results in wide:
        if key == c:
            return tuple(r for r in results if r)
    return None


# ---------------------------------------------------------------- direct case tables
# A second encoding of the one-character lowercase and uppercase mappings,
# for the string conversions' per-character loop: an index of one byte per
# block of DIRECT_BLOCK code points below U+20000 into deduplicated blocks
# of u16 deltas (added modulo 2^16 within the plane; 0 is no change). The
# escape value stands for everything else (several characters, or a result
# in another plane): those go to the range, multi-character and wide
# searches above, which stay the reference.

DIRECT_BLOCK = 128
DIRECT_LIMIT = 0x20000
DIRECT_ESCAPE = 0x8000


def direct_table(convert):
    """(index, blocks) for a one-character mapping function."""
    deltas = []
    for c in range(DIRECT_LIMIT):
        result = (c,) if 0xD800 <= c <= 0xDFFF else convert(c)
        delta = DIRECT_ESCAPE
        if len(result) == 1 and result[0] >> 16 == c >> 16:
            delta = (result[0] - c) & 0xFFFF
        deltas.append(delta)
    index = []
    blocks = []
    seen = {}
    for start in range(0, DIRECT_LIMIT, DIRECT_BLOCK):
        block = tuple(deltas[start:start + DIRECT_BLOCK])
        if block not in seen:
            seen[block] = len(blocks)
            blocks.append(block)
        index.append(seen[block])
    if len(blocks) > 256:
        sys.exit("too many distinct direct case blocks for a byte index")
    return index, blocks


def direct_lookup(c, index, blocks):
    """The C++ direct lookup, in Python: the one result, or None to search."""
    if c >= DIRECT_LIMIT:
        return (c,)
    delta = blocks[index[c // DIRECT_BLOCK]][c % DIRECT_BLOCK]
    if delta == DIRECT_ESCAPE:
        return None
    return ((c & ~0xFFFF) | ((c + delta) & 0xFFFF),)


# ---------------------------------------------------------------- emitting

HEADER_COMMENT = """\
// GENERATED FILE: do not edit. Regenerate with `make unicode-tables`
// (python3 tools/unicode/generate.py [data directory]), which reads the
// Unicode {v} character data files.
"""


def hex_list(values, width, per_line):
    items = ["0x%0*X" % (width, v) for v in values]
    lines = []
    for i in range(0, len(items), per_line):
        lines.append("    " + ", ".join(items[i:i + per_line]) + ",")
    return "\n".join(lines)


def emit_header():
    return HEADER_PREAMBLE.format(v="%d.%d.%d" % VERSION, major=VERSION[0], minor=VERSION[1],
                                  update=VERSION[2], limit=DIRECT_LIMIT, shift=DIRECT_BLOCK.bit_length() - 1,
                                  block=DIRECT_BLOCK, escape=DIRECT_ESCAPE)


HEADER_PREAMBLE = """\
// Unicode {v} properties and case-mapping tables.
//
""" + HEADER_COMMENT + """//
// Every `lookup` is constant data and a pure search: nothing allocates or
// locks. The property lookups answer for non-ASCII code points; ASCII is
// answered by the character predicates (core/src/char/methods.h) before a
// table is consulted, so each lookup is false below its first non-ASCII
// member. `white_space::lookup` answers for every code point.
#pragma once

#include "core/src/char/char.h"
#include "core/src/option/option.h"
#include "core/src/unicode/tables.h"

namespace vesk::core::unicode {{

// Unicode version of the tables: major, minor, update.
inline constexpr u8 UNICODE_VERSION[3] = {{{major}, {minor}, {update}}};

namespace alphabetic {{
// Alphabetic (false for ASCII).
[[gnu::visibility("default")]] bool lookup(Char c);
}} // namespace alphabetic

namespace case_ignorable {{
// Case_Ignorable (false for ASCII).
[[gnu::visibility("default")]] bool lookup(Char c);
}} // namespace case_ignorable

namespace grapheme_extend {{
// Grapheme_Extend.
[[gnu::visibility("default")]] bool lookup(Char c);
}} // namespace grapheme_extend

namespace n {{
// General category Nd, Nl or No (false for ASCII).
[[gnu::visibility("default")]] bool lookup(Char c);
}} // namespace n

namespace default_ignorable_code_point {{
// Default_Ignorable_Code_Point.
[[gnu::visibility("default")]] bool lookup(Char c);
}} // namespace default_ignorable_code_point

namespace cf {{
// General category Cf (format).
[[gnu::visibility("default")]] bool lookup(Char c);
}} // namespace cf

namespace lt {{
// General category Lt (titlecase letter).
[[gnu::visibility("default")]] bool lookup(Char c);
}} // namespace lt

namespace lowercase {{
// Lowercase (false for ASCII).
[[gnu::visibility("default")]] bool lookup(Char c);
}} // namespace lowercase

namespace uppercase {{
// Uppercase (false for ASCII).
[[gnu::visibility("default")]] bool lookup(Char c);
}} // namespace uppercase

namespace white_space {{
// White_Space, for every code point.
[[gnu::visibility("default")]] bool lookup(Char c);
}} // namespace white_space

namespace unassigned {{
// True for a code point below U+40000 of general category Cn (unassigned);
// false from U+40000 on, where the caller decides by a fixed rule.
[[gnu::visibility("default")]] bool lookup(Char c);
}} // namespace unassigned

namespace conversions {{

// A case mapping: one to three characters; absent ones are U+0000.
struct CaseMapping {{
  // Not the literal constructor: clang 14 leaves a consteval call in a
  // default member initializer to run time.
  Char chars[3] = {{Char::from_u32_unchecked(0), Char::from_u32_unchecked(0), Char::from_u32_unchecked(0)}};
}};

enum class Table : u8 {{ Lowercase, Uppercase, Titlecase, Casefold }};

// The full (multi-character) lowercase, uppercase and titlecase mappings,
// and the full case folding. A character without a mapping maps to itself.
[[gnu::visibility("default")]] CaseMapping to_lower(Char c);
[[gnu::visibility("default")]] CaseMapping to_upper(Char c);
[[gnu::visibility("default")]] CaseMapping to_title(Char c);
[[gnu::visibility("default")]] CaseMapping to_casefold(Char c);

// The table's own entry for `c`, or none. Code points from U+20000 on have
// no entries. The titlecase table holds only what differs from the
// uppercase table, and the case-fold table only what differs from
// lowercasing the uppercase mapping.
[[gnu::visibility("default")]] option::Option<CaseMapping> lookup(Char c, Table table);

namespace detail {{
extern const unicode::detail::CaseTable LOWERCASE_LUT;
extern const unicode::detail::CaseTable UPPERCASE_LUT;
extern const unicode::detail::CaseTable TITLECASE_LUT;
extern const unicode::detail::CaseTable CASEFOLD_LUT;

// The one-character lowercase and uppercase mappings below U+{limit:05X} by
// direct indexing: `*_DIRECT_INDEX[code >> {shift}]` picks a block of
// {block} deltas, added modulo 2^16 to the code point within its plane (0:
// no change). DIRECT_ESCAPE marks the code points that have to go through
// the searched tables: several characters, or a result in another plane.
// Every code point from U+{limit:05X} on maps to itself.
inline constexpr u32 DIRECT_LIMIT = 0x{limit:05X};
inline constexpr u32 DIRECT_SHIFT = {shift};
inline constexpr u16 DIRECT_ESCAPE = 0x{escape:04X};
extern const u8 LOWERCASE_DIRECT_INDEX[DIRECT_LIMIT >> DIRECT_SHIFT];
extern const u16 LOWERCASE_DIRECT_BLOCKS[][1u << DIRECT_SHIFT];
extern const u8 UPPERCASE_DIRECT_INDEX[DIRECT_LIMIT >> DIRECT_SHIFT];
extern const u16 UPPERCASE_DIRECT_BLOCKS[][1u << DIRECT_SHIFT];

// The delta of `code` (below DIRECT_LIMIT) in one of the direct tables.
inline u16 direct_delta(const u8* index, const u16 (*blocks)[1u << DIRECT_SHIFT], u32 code) {{
  return blocks[index[code >> DIRECT_SHIFT]][code & ((1u << DIRECT_SHIFT) - 1)];
}}

// `code` plus a delta from the direct tables, within the plane of `code`.
inline u32 apply_direct_delta(u32 code, u16 delta) {{
  return (code & ~u32{{0xFFFF}}) | static_cast<u16>(code + delta);
}}
}} // namespace detail

}} // namespace conversions

}} // namespace vesk::core::unicode
"""


def wrap_decimal(values, per_line=24):
    lines = []
    for i in range(0, len(values), per_line):
        lines.append("    " + ", ".join(str(v) for v in values[i:i + per_line]) + ",")
    return "\n".join(lines)


def emit_source(data, properties, bitsets, ws_map, case_tables, direct_tables):
    out = []
    out.append("// Unicode %d.%d.%d property and case-mapping data.\n//\n" % VERSION)
    out.append(HEADER_COMMENT.format(v="%d.%d.%d" % VERSION))
    out.append('#include "core/src/unicode/unicode_data.h"\n\n')
    out.append("namespace vesk::core::unicode {\n\n")

    for name, description, points, limit in properties:
        headers, offsets = skip_search_tables(points)
        first = min(points)
        out.append("namespace %s {\n" % name)
        out.append("namespace {\n")
        out.append("// %s: %d runs, %d offsets.\n" % (description, len(headers), len(offsets)))
        out.append("constexpr u32 SHORT_OFFSET_RUNS[%d] = {\n%s\n};\n" % (len(headers), hex_list(headers, 8, 8)))
        out.append("constexpr u8 OFFSETS[%d] = {\n%s\n};\n" % (len(offsets), wrap_decimal(offsets)))
        out.append("} // namespace\n\n")
        out.append("bool lookup(Char c) {\n")
        out.append("  const u32 code = c.to_u32();\n")
        condition = "code >= 0x%04X" % first
        if limit is not None:
            condition += " && code < 0x%05X" % limit
        out.append("  return %s && unicode::detail::skip_search(code, SHORT_OFFSET_RUNS, OFFSETS);\n" % condition)
        out.append("}\n")
        out.append("} // namespace %s\n\n" % name)

    for name, description, points in bitsets:
        chunks_map, rows, canonical, mapping = bitset_tables(points)
        first = min(points)
        out.append("namespace %s {\n" % name)
        out.append("namespace {\n")
        out.append("// %s: %d chunks, %d index rows, %d canonical words, %d derived words.\n" %
                   (description, len(chunks_map), len(rows), len(canonical), len(mapping)))
        out.append("constexpr u8 BITSET_CHUNKS_MAP[%d] = {\n%s\n};\n" % (len(chunks_map), wrap_decimal(chunks_map)))
        out.append("constexpr u8 BITSET_INDEX_CHUNKS[%d][16] = {\n" % len(rows))
        for row in rows:
            out.append("    {%s},\n" % ", ".join(str(v) for v in row))
        out.append("};\n")
        out.append("constexpr u64 BITSET_CANONICAL[%d] = {\n%s\n};\n" % (len(canonical), hex_list(canonical, 16, 4)))
        out.append("constexpr unicode::detail::BitsetMapping BITSET_MAPPING[%d] = {\n" % len(mapping))
        for ci, transform in mapping:
            out.append("    {%d, 0x%02X},\n" % (ci, transform))
        out.append("};\n")
        out.append("} // namespace\n\n")
        out.append("bool lookup(Char c) {\n")
        out.append("  const u32 code = c.to_u32();\n")
        out.append("  return code >= 0x%04X && unicode::detail::bitset_search(code, BITSET_CHUNKS_MAP, "
                   "BITSET_INDEX_CHUNKS, BITSET_CANONICAL, BITSET_MAPPING);\n" % first)
        out.append("}\n")
        out.append("} // namespace %s\n\n" % name)

    out.append("namespace white_space {\n")
    out.append("namespace {\n")
    out.append("// Bit 0: white space in U+0000 to U+00FF; bit 1: in U+2000 to U+20FF.\n")
    out.append("constexpr u8 WHITESPACE_MAP[256] = {\n%s\n};\n" % wrap_decimal(ws_map, 32))
    out.append("} // namespace\n\n")
    out.append("bool lookup(Char c) {\n")
    out.append("  const u32 code = c.to_u32();\n")
    out.append("  switch (code >> 8) {\n")
    out.append("  case 0x00: return (WHITESPACE_MAP[code & 0xFF] & 1) != 0;\n")
    out.append("  case 0x16: return code == 0x1680;\n")
    out.append("  case 0x20: return (WHITESPACE_MAP[code & 0xFF] & 2) != 0;\n")
    out.append("  case 0x30: return code == 0x3000;\n")
    out.append("  default: return false;\n")
    out.append("  }\n")
    out.append("}\n")
    out.append("} // namespace white_space\n\n")

    out.append("namespace conversions::detail {\n")
    out.append("namespace {\n")
    names = {"lower": "LOWERCASE", "upper": "UPPERCASE", "title": "TITLECASE", "fold": "CASEFOLD"}
    for key, planes in case_tables.items():
        prefix = names[key]
        for plane, (ranges, multi, wide) in enumerate(planes):
            out.append("// %s, plane %d: %d ranges, %d multi-character entries, %d wide entries.\n" %
                       (prefix.lower(), plane, len(ranges), len(multi), len(wide)))
            if ranges:
                out.append("constexpr unicode::detail::CaseRange %s_RANGES_%d[%d] = {\n" % (prefix, plane, len(ranges)))
                for start, length, flags, delta in ranges:
                    out.append("    {0x%04X, %d, %d, 0x%04X},\n" % (start, length, flags, delta))
                out.append("};\n")
            if multi:
                out.append("constexpr unicode::detail::CaseMulti %s_MULTI_%d[%d] = {\n" % (prefix, plane, len(multi)))
                for k, results in multi:
                    out.append("    {0x%04X, {0x%04X, 0x%04X, 0x%04X}},\n" % ((k,) + results))
                out.append("};\n")
            if wide:
                out.append("constexpr unicode::detail::CaseWide %s_WIDE_%d[%d] = {\n" % (prefix, plane, len(wide)))
                for k, results in wide:
                    out.append("    {0x%05X, {0x%05X, 0x%05X, 0x%05X}},\n" % ((k,) + results))
                out.append("};\n")
    out.append("} // namespace\n\n")
    for key, planes in case_tables.items():
        prefix = names[key]
        parts = []
        for plane, (ranges, multi, wide) in enumerate(planes):
            fields = []
            for kind, items in (("RANGES", ranges), ("MULTI", multi), ("WIDE", wide)):
                if items:
                    fields.append("%s_%s_%d, %d" % (prefix, kind, plane, len(items)))
                else:
                    fields.append("nullptr, 0")
            parts.append("{" + ", ".join(fields) + "}")
        out.append("const unicode::detail::CaseTable %s_LUT = {{\n    %s,\n}};\n" % (prefix, ",\n    ".join(parts)))
    for key, (index, blocks) in direct_tables.items():
        prefix = names[key]
        out.append("\n// %s, direct: %d blocks of %d deltas.\n" % (prefix.lower(), len(blocks), DIRECT_BLOCK))
        out.append("const u8 %s_DIRECT_INDEX[DIRECT_LIMIT >> DIRECT_SHIFT] = {\n%s\n};\n" %
                   (prefix, wrap_decimal(index, 32)))
        out.append("const u16 %s_DIRECT_BLOCKS[%d][1u << DIRECT_SHIFT] = {\n" % (prefix, len(blocks)))
        for block in blocks:
            out.append("    {\n%s\n    },\n" % "\n".join("    " + line for line in hex_list(block, 4, 16).split("\n")))
        out.append("};\n")
    out.append("} // namespace conversions::detail\n\n")
    out.append("} // namespace vesk::core::unicode\n")
    return "".join(out)


# ---------------------------------------------------------------- main


def check(condition, message):
    if not condition:
        sys.exit("check failed: " + message)


def main():
    directory = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "tools", "unicode", "ucd")
    data = Data(directory)

    def non_ascii(points):
        return {c for c in points if c >= 0x80}

    cat = data.category
    properties = [
        ("alphabetic", "Alphabetic", non_ascii(data.alphabetic), None),
        ("case_ignorable", "Case_Ignorable", non_ascii(data.case_ignorable), None),
        ("grapheme_extend", "Grapheme_Extend", non_ascii(data.grapheme_extend), None),
        ("n", "general categories Nd, Nl, No",
         non_ascii(c for c in range(MAX) if cat[c] in ("Nd", "Nl", "No")), None),
        ("default_ignorable_code_point", "Default_Ignorable_Code_Point", non_ascii(data.default_ignorable), None),
        ("cf", "general category Cf", non_ascii(c for c in range(MAX) if cat[c] == "Cf"), None),
        ("lt", "general category Lt", non_ascii(c for c in range(MAX) if cat[c] == "Lt"), None),
        ("unassigned", "general category Cn below U+40000",
         {c for c in range(0x40000) if cat[c] == "Cn"}, 0x40000),
    ]
    bitsets = [
        ("lowercase", "Lowercase", non_ascii(data.lowercase)),
        ("uppercase", "Uppercase", non_ascii(data.uppercase)),
    ]
    ws_map = whitespace_map(data.white_space)

    # Decode every table as the C++ does and compare with the data.
    for name, _, points, limit in properties:
        headers, offsets = skip_search_tables(points)
        first = min(points)
        # The search at both sides of every range boundary and of every
        # run end, and at a spread of other points (the C++ test covers
        # every code point with the real search).
        probes = set(range(0, MAX, 97))
        for start, end in ranges_of(points):
            probes.update((start - 1, start, end - 1, end))
        for h in headers:
            probes.update(((h & 0x1FFFFF) - 1, h & 0x1FFFFF))
        for c in sorted(p for p in probes if 0 <= p < MAX):
            got = c >= first and (limit is None or c < limit) and skip_search(c, headers, offsets)
            check(got == (c in points), "%s at U+%04X" % (name, c))
    for name, _, points in bitsets:
        tables = bitset_tables(points)
        for c in range(MAX):
            check(bitset_search(c, *tables) == (c in points), "%s at U+%04X" % (name, c))
    for c in range(MAX):
        check(whitespace_lookup(c, ws_map) == (c in data.white_space), "white space at U+%04X" % c)

    contents = table_contents(data)
    case_tables = {key: [case_plane(entries, 0), case_plane(entries, 1)] for key, entries in contents.items()}
    decoded = Runtime(lambda name, c: case_lookup(c, case_tables[name]))
    for c in range(0x20000):
        if 0xD800 <= c <= 0xDFFF:
            continue
        for name, table, convert in (("lower", data.lower, decoded.to_lower), ("upper", data.upper, decoded.to_upper),
                                     ("title", data.title, decoded.to_title), ("fold", data.fold, decoded.to_casefold)):
            check(convert(c) == data.full(table, c), "%s of U+%04X" % (name, c))

    direct_tables = {"lower": direct_table(decoded.to_lower), "upper": direct_table(decoded.to_upper)}
    for name, table in (("lower", data.lower), ("upper", data.upper)):
        index, blocks = direct_tables[name]
        for c in range(MAX):
            if 0xD800 <= c <= 0xDFFF:
                continue
            got = direct_lookup(c, index, blocks)
            expected = data.full(table, c)
            check(got == expected or (got is None and (len(expected) > 1 or expected[0] >> 16 != c >> 16)),
                  "direct %s of U+%04X" % (name, c))

    with open(os.path.join(OUT_DIR, "unicode_data.h"), "w", encoding="utf-8") as f:
        f.write(emit_header())
    with open(os.path.join(OUT_DIR, "unicode_data.cpp"), "w", encoding="utf-8") as f:
        f.write(emit_source(data, properties, bitsets, ws_map, case_tables, direct_tables))


if __name__ == "__main__":
    main()
