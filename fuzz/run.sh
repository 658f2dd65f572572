#!/usr/bin/env bash
# Runs every libFuzzer target of a fuzz build for a while; fails if any of
# them finds a crash, a sanitizer report or a failed check.
#   fuzz/run.sh BUILD_DIR [SECONDS]      (SECONDS defaults to 20)
# Each target starts from its committed corpus (fuzz/corpus/<name>/, which
# it only reads), keeps what it finds under BUILD_DIR/fuzz-corpus/<name>
# across runs and writes crashing inputs to BUILD_DIR/fuzz-artifacts/<name>/;
# a fuzz/<name>.dict beside this script is passed as its dictionary.
set -uo pipefail

build=${1:?usage: fuzz/run.sh BUILD_DIR [SECONDS]}
seconds=${2:-20}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

shopt -s nullglob
targets=()
for candidate in "$build"/fuzz/fuzz_*; do
  [ -f "$candidate" ] && [ -x "$candidate" ] && targets+=("$candidate")
done
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz/run.sh: no fuzz_* targets in $build/fuzz; build with -DVESK_FUZZ=ON first" >&2
  exit 1
fi

failed=()
for target in "${targets[@]}"; do
  name=${target##*/fuzz_}
  corpus="$build/fuzz-corpus/$name"
  artifacts="$build/fuzz-artifacts/$name"
  log="$build/fuzz-logs/$name.log"
  mkdir -p "$corpus" "$artifacts" "$(dirname "$log")"
  options=(-max_total_time="$seconds" -timeout=10 -print_final_stats=1 -artifact_prefix="$artifacts/")
  [ -f "$here/$name.dict" ] && options+=(-dict="$here/$name.dict")

  echo "== fuzz $name for ${seconds}s"
  seeds=()
  [ -d "$here/corpus/$name" ] && seeds+=("$here/corpus/$name")
  if "$target" "${options[@]}" "$corpus" "${seeds[@]}" >"$log" 2>&1; then
    grep -E '^stat::number_of_executed_units|^Done [0-9]+ runs' "$log" | sed 's/^/   /'
  else
    echo "   FAILED: see $log"
    tail -n 40 "$log" | sed 's/^/   /'
    failed+=("$name")
  fi
done

if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzz targets that failed: ${failed[*]}" >&2
  exit 1
fi
echo "all ${#targets[@]} fuzz targets ran clean"
