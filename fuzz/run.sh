#!/usr/bin/env bash
# Builds the fuzz target (the `fuzz` preset: clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and fuzzes the whole conversion for SECONDS seconds,
# starting from a copy of fuzz/corpus in a temporary directory, so that the
# repository does not grow. Prints the figures. An input that crashes, hangs or
# breaks a rule is copied into fuzz/regressions/, which the reliability tests
# replay, and the script then exits non-zero.
set -euo pipefail
if [ $# -ne 1 ] || ! [[ $1 =~ ^[0-9]+$ ]]; then
  echo "usage: $0 SECONDS" >&2
  exit 2
fi
seconds=$1
cd "$(dirname "$0")/.."
root=$(pwd)

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

work=$(mktemp -d /tmp/tavik-fuzz-run-XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir "$work/corpus" "$work/artifacts"
cp fuzz/corpus/* "$work/corpus/"

echo "== fuzzing the conversion for ${seconds} s"
set +e
"$root/build/fuzz/tavik_fuzz" \
  -max_total_time="$seconds" \
  -timeout=10 \
  -max_len=8192 \
  -rss_limit_mb=2048 \
  -print_final_stats=1 \
  -artifact_prefix="$work/artifacts/" \
  "$work/corpus" >"$work/log" 2>&1
status=$?
set -e

grep -E '^(stat::|Done [0-9]+ runs)|ERROR|broken rule|SUMMARY' "$work/log" || true
runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log" | tail -n 1)
took=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$work/log" | tail -n 1)
echo "== ${runs:-?} executions in ${took:-?} s; corpus grew to $(ls "$work/corpus" | wc -l) inputs"

found=0
for artifact in "$work"/artifacts/*; do
  [ -e "$artifact" ] || continue
  mkdir -p fuzz/regressions
  cp "$artifact" "fuzz/regressions/$(basename "$artifact").ans"
  echo "== kept fuzz/regressions/$(basename "$artifact").ans"
  found=1
done
if [ "$status" -ne 0 ] || [ "$found" -ne 0 ]; then
  tail -n 60 "$work/log"
  echo "== the fuzzer found a fault (exit status $status)" >&2
  exit 1
fi
echo "== no fault found"
