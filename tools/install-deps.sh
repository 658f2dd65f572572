#!/usr/bin/env bash
# Installs what the build needs when it is missing, from Debian's packages.
#   install-deps.sh          the build and the tests
#   install-deps.sh bench    the benchmark peers
#   install-deps.sh fuzz     the fuzzers' differential peer
#   install-deps.sh docs     the documentation generator
#   install-deps.sh clang    clang with its sanitizer runtimes, clang-format and clang-tidy
set -euo pipefail

want=(cmake ninja-build g++ libgtest-dev libicu-dev)
case "${1:-}" in
  bench) want=(libbenchmark-dev libfmt-dev libabsl-dev libsimdjson-dev libicu-dev pdqsort-dev libboost-dev libfast-float-dev libdragonbox-dev libdouble-conversion-dev) ;;
  fuzz) want=(clang libclang-rt-14-dev libicu-dev) ;;
  docs) want=(doxygen) ;;
  clang) want=(clang libclang-rt-14-dev clang-format clang-tidy) ;;
esac

missing=()
for package in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "installing: ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
  echo "missing packages and not root: install them with apt-get: ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq "${missing[@]}"
