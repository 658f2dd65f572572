#!/usr/bin/env bash
# The source checks: clang-format's verdict on every C++ file (the
# generated Unicode tables excepted), then clang-tidy with .clang-tidy over
# the library's translation units, warnings as errors.
#   lint.sh [BUILD_DIR]    BUILD_DIR holds compile_commands.json (configured
#                          here with clang when it does not exist)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/tidy}

echo "-- clang-format"
git ls-files '*.h' '*.cpp' | grep -v '^library/core/src/unicode/unicode_data.cpp$' |
  xargs clang-format --dry-run --Werror

echo "-- clang-tidy"
if [ ! -f "$build/compile_commands.json" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESK_TESTS=OFF \
    -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
fi
run-clang-tidy -p "$build" -j "$(nproc)" -quiet "$PWD/library/.*\\.cpp\$"
