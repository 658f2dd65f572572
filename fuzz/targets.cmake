# The fuzz targets, one vesk_fuzzer() call each. This list is read twice:
# by fuzz/CMakeLists.txt, which builds libFuzzer programs, and by the
# tests, which build replay programs that run each target over its
# committed corpus in fuzz/corpus/<name>/.

# UTF-8 validation, chunking and the character count against ICU's decoder.
find_package(ICU COMPONENTS uc)
vesk_fuzzer(NAME utf8 SOURCES utf8_fuzz.cpp LIBRARIES ICU::uc)

# The LSDA reader on arbitrary tables: bounded, and the bound never changes an answer.
vesk_fuzzer(NAME lsda SOURCES lsda_fuzz.cpp)

# Debug of bytes and text parsed back: the escapes lose nothing.
vesk_fuzzer(NAME debug SOURCES debug_fuzz.cpp)

# Float parsing against strtod, strtof and std::from_chars.
vesk_fuzzer(NAME float_parse SOURCES float_parse_fuzz.cpp)
# Integer parsing of every width in every radix against std::from_chars.
vesk_fuzzer(NAME int_parse SOURCES int_parse_fuzz.cpp)
# The text and character searchers against naive searches.
vesk_fuzzer(NAME search SOURCES search_fuzz.cpp)
# Both slice sorts with true, scripted (inconsistent) and panicking
# comparisons: every element stays in the slice exactly once.
vesk_fuzzer(NAME sort SOURCES sort_fuzz.cpp)
# The ordered map against std::map, and under orders that are not total orders.
vesk_fuzzer(NAME btree SOURCES btree_fuzz.cpp)
# Path components forwards, backwards and from both ends against a plain
# split, ordering and hashing, and the NUL-terminated conversion.
vesk_fuzzer(NAME path SOURCES path_fuzz.cpp)
# Float formatting: round trips through the float parser, the shortest
# digit count against std::to_chars, precisions against printf.
vesk_fuzzer(NAME float_fmt SOURCES float_fmt_fuzz.cpp)
# Search-path lists split both ways and joined back against a plain split,
# and environment entries split at their first '=' after the first byte.
vesk_fuzzer(NAME env SOURCES env_fuzz.cpp)
