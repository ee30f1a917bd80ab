#!/usr/bin/env bash
# Runs the programs of several builds on every file of the corpus of real art
# beside the repository (../shared/corpus) and checks that each build gives the
# bytes the first one gives: tavik on every real file (copied under a .ANS
# name) and on every positioned page, each in a scratch directory of its own
# (exit status, standard output and error, EDIT1.TMP, the display file), and
# tavik-prepare on every real file (exit status, the list of pages, standard
# error, the pages). EMULATOR is the command that runs a build's programs here
# (`qemu-s390x`, say; "" for a build of this machine). Prints a line for each
# build, and the differences, if any, run by run; exits 1 on any difference.
# Usage: cross_check.sh REFERENCE_BUILD BUILD EMULATOR [BUILD EMULATOR]...
set -euo pipefail
if [ $# -lt 3 ] || [ $(($# % 2)) -ne 1 ]; then
  echo "usage: $0 REFERENCE_BUILD BUILD EMULATOR [BUILD EMULATOR]..." >&2
  exit 2
fi
corpus=$(cd "$(dirname "$0")/../.." && pwd)/shared/corpus
[ -d "$corpus/real" ] && [ -d "$corpus/positioned" ] ||
  { echo "no corpus at $corpus" >&2; exit 1; }
builds=("$1") emulators=("")
shift
while [ $# -gt 0 ]; do
  builds+=("$1") emulators+=("$2")
  shift 2
done
for build in "${builds[@]}"; do
  for program in tavik tavik-prepare; do
    [ -x "$build/$program" ] || { echo "no $program in $build" >&2; exit 1; }
  done
done
work=$(mktemp -d /tmp/tavik-cross-check-XXXXXX)

# run_one OUT BUILD EMULATOR KIND FILE: one run of a program of BUILD on FILE,
# its results under OUT/KIND/NAME: `status`, `stdout`, `stderr` and the
# directory `files` it ran in, as it left it, but for the picture itself.
run_one() {
  local out=$1/$4/$(basename "$5") build emulator=() name status=0
  build=$(cd "$2" && pwd)
  read -r -a emulator <<<"$3"
  mkdir -p "$out/files"
  if [ "$4" = prepare ]; then
    name=$(basename "$5")
    cp "$5" "$out/files/$name"
    mkdir "$out/files/pages"
    (cd "$out/files" && timeout 300 "${emulator[@]}" "$build/tavik-prepare" "$name" pages \
      </dev/null >../stdout 2>../stderr) || status=$?
  else
    name=$(basename "${5%.*}").ANS
    cp "$5" "$out/files/$name"
    (cd "$out/files" && timeout 300 "${emulator[@]}" "$build/tavik" "$name" \
      </dev/null >../stdout 2>../stderr) || status=$?
  fi
  echo "$status" >"$out/status"
  rm "$out/files/$name"
}
export -f run_one

# The largest files first, so that the slowest runs do not come last; for each
# file the emulated builds first.
mapfile -t real < <(find "$corpus/real" -maxdepth 1 -type f ! -name "SOURCES.*" -printf '%s %p\n' | sort -rn | cut -d' ' -f2-)
mapfile -t pages < <(find "$corpus/positioned" -maxdepth 1 -type f -name '*.ANS' -printf '%s %p\n' |
  sort -rn | cut -d' ' -f2-)
job_list() {
  local file i
  for file in "${real[@]}"; do
    for ((i = ${#builds[@]} - 1; i >= 0; i--)); do
      printf '%s\0' "$work/$i" "${builds[i]}" "${emulators[i]}" real "$file" \
        "$work/$i" "${builds[i]}" "${emulators[i]}" prepare "$file"
    done
  done
  for file in "${pages[@]}"; do
    for ((i = ${#builds[@]} - 1; i >= 0; i--)); do
      printf '%s\0' "$work/$i" "${builds[i]}" "${emulators[i]}" positioned "$file"
    done
  done
}
parallel=$(nproc)
[ "$parallel" -le 8 ] || parallel=8
job_list | xargs -0 -n 5 -P "$parallel" bash -c 'run_one "$@"' run_one

# describe REFERENCE OTHER: what differs between two results of one run.
describe() {
  diff -rq "$1" "$2" | while IFS= read -r line; do
    if [[ $line =~ ^Files\ (.*)\ and\ (.*)\ differ$ ]]; then
      local a=${BASH_REMATCH[1]} b=${BASH_REMATCH[2]}
      echo "    ${a#"$1"/}: $(cmp "$a" "$b" 2>&1 | sed 's/^[^ ]* [^ ]* //')"
      if [ "$(wc -c <"$a")" -le 300 ] && [ "$(wc -c <"$b")" -le 300 ]; then
        echo "      reference: $(cat -v "$a" | tr '\n' '|')"
        echo "      this build: $(cat -v "$b" | tr '\n' '|')"
      fi
    else
      echo "    $line" | sed "s|$1|reference|; s|$2|this build|"
    fi
  done
}

runs=$((2 * ${#real[@]} + ${#pages[@]}))
different=0
for ((i = 1; i < ${#builds[@]}; i++)); do
  report=$(for run in "$work/0"/*/*; do
    run=${run#"$work/0/"}
    if ! diff -rq "$work/0/$run" "$work/$i/$run" >/dev/null; then
      echo "  ${run%%/*} ${run#*/}:"
      describe "$work/0/$run" "$work/$i/$run"
    fi
  done)
  name="${builds[i]}${emulators[i]:+ under ${emulators[i]}}"
  if [ -z "$report" ]; then
    echo "$name: the bytes of ${builds[0]} in all $runs runs (tavik on ${#real[@]} real files" \
      "and ${#pages[@]} positioned pages, tavik-prepare on ${#real[@]} real files)"
  else
    echo "$name: $(grep -c '^  [^ ]' <<<"$report") of $runs runs differ from ${builds[0]}" \
      "(tavik: real, positioned; tavik-prepare: prepare):"
    echo "$report"
    different=1
  fi
done
if [ "$different" -ne 0 ]; then
  echo "the runs are kept in $work"
  exit 1
fi
rm -rf "$work"
