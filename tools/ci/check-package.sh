#!/usr/bin/env bash
# The library as another project gets it, from an existing build tree (no
# second build of the library): install into a temporary prefix, build the
# examples out of tree with find_package(vesk) and again with pkg-config,
# run each on good and bad input, and configure a parent project that adds
# the checkout with add_subdirectory.
#   check-package.sh <build dir>
set -euo pipefail
build=$(cd "$1" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

cmake --install "$build" --prefix "$prefix" >/dev/null
test -L "$prefix/lib/libvesk.so" && test -e "$prefix/lib/libvesk.so.0"
readelf -d "$prefix/lib/libvesk.so" | grep -q 'SONAME.*\[libvesk\.so\.0\]'
test -f "$prefix/include/vesk/vesk.h" && test -f "$prefix/lib/cmake/vesk/veskConfig.cmake"

# find_package
cmake -S "$root/examples" -B "$work/find" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/find" >/dev/null

# pkg-config, with the flags it gives and nothing else
mkdir -p "$work/pc"
export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
for example in word_count sort_numbers hex_dump; do
  # shellcheck disable=SC2046
  c++ -std=c++20 -Wall -Wextra -Werror -o "$work/pc/$example" "$root/examples/$example.cpp" \
    $(pkg-config --cflags --libs vesk) -Wl,-rpath,"$prefix/lib"
done

# The README's five-line program, as printed there, against the package.
awk '/Five lines:$/ {found=1} found && /^```cpp/ {on=1; next} on && /^```/ {exit} on {print}' "$root/README.md" \
  >"$work/quick_start.cpp"
c++ -std=c++20 -Wall -Wextra -Werror -o "$work/quick_start" "$work/quick_start.cpp" \
  $(pkg-config --cflags --libs vesk) -Wl,-rpath,"$prefix/lib"
"$work/quick_start"

# Runs `$@`, expecting exit status $status and $pattern in its output.
expect() {
  local status=$1 pattern=$2 got=0
  shift 2
  "$@" >"$work/out" 2>&1 <"${input:-/dev/null}" || got=$?
  if [ "$got" -ne "$status" ] || ! grep -q -- "$pattern" "$work/out"; then
    echo "package: '$*' gave status $got (wanted $status) and:" >&2
    cat "$work/out" >&2
    exit 1
  fi
}

printf 'The cat and the dog.\nthe CAT sat\n' >"$work/words.txt"
printf 'ok\nab\377\n' >"$work/invalid.txt"
printf '5\n-3\n12\n' >"$work/numbers.txt"
printf '5\nx7\n1\n' >"$work/bad_numbers.txt"
for bin in "$work/find" "$work/pc"; do
  expect 0 'the  *3' "$bin/word_count" "$work/words.txt"
  expect 1 'No such file or directory' "$bin/word_count" "$work/missing.txt"
  expect 1 'Is a directory' "$bin/word_count" "$work"
  expect 1 'stream did not contain valid UTF-8' "$bin/word_count" "$work/invalid.txt"
  input=$work/numbers.txt expect 0 '^-3$' "$bin/sort_numbers"
  input=$work/bad_numbers.txt expect 1 'line 2: "x7": invalid digit found in string' "$bin/sort_numbers"
  input=$work/invalid.txt expect 1 'stream did not contain valid UTF-8' "$bin/sort_numbers"
  expect 0 '61 62 ff 0a' "$bin/hex_dump" "$work/invalid.txt"
  expect 0 '01100001' "$bin/hex_dump" -b "$work/invalid.txt"
  expect 1 'No such file or directory' "$bin/hex_dump" "$work/missing.txt"
  expect 1 'Is a directory' "$bin/hex_dump" "$work"
done

# add_subdirectory: the checkout inside a parent project builds the library
# alone, and the parent links vesk::vesk. Configuring is enough to see it.
mkdir -p "$work/parent"
cat >"$work/parent/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.20)
project(parent LANGUAGES C CXX ASM)
add_subdirectory("$root" vesk)
if(TARGET vesk_demo OR TARGET test_public OR TARGET test_core_fmt)
  message(FATAL_ERROR "a subproject built its tests or demo")
endif()
get_target_property(include_dirs vesk INTERFACE_INCLUDE_DIRECTORIES)
if(NOT include_dirs MATCHES "$root/library")
  message(FATAL_ERROR "include root is \${include_dirs}")
endif()
add_executable(user user.cpp)
target_link_libraries(user PRIVATE vesk::vesk)
CMAKE
echo 'int main() {}' >"$work/parent/user.cpp"
cmake -S "$work/parent" -B "$work/parent/build" -G Ninja >/dev/null
echo "package: ok (find_package, pkg-config, add_subdirectory)"
