#!/usr/bin/env bash
# Builds the fuzz targets (the `fuzz` preset: clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and fuzzes for SECONDS seconds in all: the whole
# conversion (TARGET `conversion`, seeds fuzz/corpus), tavik-prepare (TARGET
# `prepare`, seeds fuzz/corpus_prepare and the small files of the corpus of real
# art beside the repository, if it is there), or both, half the time each, when
# no TARGET is given. Each starts from a copy of its seeds in a temporary
# directory, so that the repository does not grow. Prints the figures. An input
# that crashes, breaks a rule or runs past the time limit for one input (below)
# is copied into fuzz/regressions/ (.ans for the conversion, .art for
# tavik-prepare), which the tests replay, and the script then exits non-zero.
set -euo pipefail
if [ $# -lt 1 ] || [ $# -gt 2 ] || ! [[ $1 =~ ^[0-9]+$ ]] ||
  { [ $# -eq 2 ] && [ "$2" != conversion ] && [ "$2" != prepare ]; }; then
  echo "usage: $0 SECONDS [conversion|prepare]" >&2
  exit 2
fi
seconds=$1
cd "$(dirname "$0")/.."
root=$(pwd)

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

# The time limit for one input, in seconds: an input that runs longer fails as a
# crash does, and libFuzzer writes it out (timeout-*) to be kept the same way,
# so that a slow path is caught like a fault. Under the sanitizers the slowest
# ordinary input of either target, at the longest the fuzzer makes (8 KB of real
# art, of the seeds or of random pictures), takes about 60 ms, and the inputs it
# grows in a few minutes under 40 ms: 2 s stays thirty times above them, on a
# slower machine too, while an input whose cost grows with the square of its
# length takes seconds at 8 KB. FUZZ_INPUT_SECONDS sets another.
input_seconds=${FUZZ_INPUT_SECONDS:-2}

work=$(mktemp -d /tmp/tavik-fuzz-run-XXXXXX)
trap 'rm -rf "$work"' EXIT

# fuzz TARGET SECONDS: runs one target; returns non-zero when it found a fault.
fuzz() {
  local target=$1 time=$2 binary seeds extension
  case $target in
    conversion) binary=tavik_fuzz seeds=fuzz/corpus extension=ans ;;
    prepare) binary=tavik_prepare_fuzz seeds=fuzz/corpus_prepare extension=art ;;
  esac
  local corpus=$work/$target/corpus artifacts=$work/$target/artifacts log=$work/$target/log
  mkdir -p "$corpus" "$artifacts"
  cp "$seeds"/* "$corpus/"
  if [ "$target" = prepare ] && [ -d ../shared/corpus/real ]; then
    find ../shared/corpus/real -type f -size -8k ! -name 'SOURCES*' -exec cp {} "$corpus/" \;
  fi

  echo "== fuzzing the $target for ${time} s, at most $input_seconds s for one input"
  local status=0
  "$root/build/fuzz/$binary" \
    -max_total_time="$time" \
    -timeout="$input_seconds" \
    -max_len=8192 \
    -rss_limit_mb=2048 \
    -print_final_stats=1 \
    -artifact_prefix="$artifacts/" \
    "$corpus" >"$log" 2>&1 || status=$?

  grep -E '^(stat::|Done [0-9]+ runs)|ERROR|broken rule|SUMMARY' "$log" || true
  local runs took
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  took=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log" | tail -n 1)
  echo "== ${runs:-?} executions in ${took:-?} s; corpus grew to $(ls "$corpus" | wc -l) inputs"

  local found=0 artifact
  for artifact in "$artifacts"/*; do
    [ -e "$artifact" ] || continue
    mkdir -p fuzz/regressions
    cp "$artifact" "fuzz/regressions/$(basename "$artifact").$extension"
    echo "== kept fuzz/regressions/$(basename "$artifact").$extension"
    found=1
  done
  if [ "$status" -ne 0 ] || [ "$found" -ne 0 ]; then
    tail -n 60 "$log"
    echo "== the fuzzer found a fault in the $target (exit status $status)" >&2
    return 1
  fi
}

failed=0
if [ $# -eq 2 ]; then
  fuzz "$2" "$seconds" || failed=1
else
  fuzz conversion $((seconds - seconds / 2)) || failed=1
  fuzz prepare $((seconds / 2)) || failed=1
fi
[ "$failed" -eq 0 ] || exit 1
echo "== no fault found"
