#!/bin/sh
# Adversarial benchmark: the shapes of input that cost a reader of ANSI art
# the most (bench/make_adversarial.cpp lists them), each made at two sizes, N
# and 2N, and run through its program beside the program's typical input, in
# turns in the same run. The typical input of tavik-prepare is the real art
# of ../shared/corpus/real run together, each file without its SAUCE record;
# that of tavik the 21 MB picture of bench/run.sh. Prints one Markdown table
# for each program: the time at N and at 2N (the median of RUNS runs), their
# ratio, the megabytes a second at 2N, and the time a byte at 2N over the
# time a byte of the typical input, with the targets: at most 10 times the
# time a byte of typical input, and at most 2.5 times the time at N for 2N.
#
#   bench/adversarial.sh              both programs, as built by the release preset
#   PREPARE=PROGRAM TAVIK=PROGRAM bench/adversarial.sh
#                                     the programs to time instead, say older builds
#
#   ONLY=prepare or ONLY=tavik        one program's table
#   SHAPES=REGEX                      the shapes whose whole names match REGEX
#   RUNS=7 TIMEOUT=60                 runs of each input; the seconds a first
#                                     untimed run of an input may take, past
#                                     which it is reported as over that time
#   PREPARE_BYTES=4000000 TAVIK_BYTES=10000000   N for each program
#   CORPUS=DIR                        the real art for tavik-prepare's typical input
#
# Needs cmake, ninja and a C++20 compiler; installs nothing. The pages and
# display files are written in a scratch directory, removed at the end; the
# pages of each run are removed before the next, untimed.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
runs=${RUNS:-7}
limit=${TIMEOUT:-60}
only=${ONLY:-}
shapes=${SHAPES:-.*}
tab=$(printf '\t')
prepareBytes=${PREPARE_BYTES:-4000000}
tavikBytes=${TAVIK_BYTES:-10000000}
corpus=${CORPUS:-$root/../shared/corpus/real}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tavik-adversarial.XXXXXX")
trap 'rm -rf "$scratch"' EXIT INT TERM

if [ -z "${PREPARE:-}" ] || [ -z "${TAVIK:-}" ]; then
  echo "== building the release programs (preset release)" >&2
  (cd "$root" && cmake --preset release >/dev/null && cmake --build --preset release) >&2
fi
prepare=$(realpath "${PREPARE:-$root/build/release/tavik-prepare}")
tavik=$(realpath "${TAVIK:-$root/build/release/tavik}")

cxx=${CXX:-c++}
flags="-std=c++20 -O2"
"$cxx" $flags -I "$root/src" -o "$scratch/make_adversarial" "$root/bench/make_adversarial.cpp"
"$cxx" $flags -o "$scratch/make_picture" "$root/bench/make_picture.cpp"
"$cxx" $flags -static -o "$scratch/run_timed" "$root/bench/run_timed.cpp" 2>/dev/null ||
  "$cxx" $flags -o "$scratch/run_timed" "$root/bench/run_timed.cpp"
cd "$scratch"
mkdir pages

# The command that runs PROGRAM (prepare or tavik) on INPUT, as words (the
# programs' paths must hold no blanks).
command_for() {
  if [ "$1" = prepare ]; then echo "$prepare $2 pages"; else echo "$tavik $2"; fi
}

# Whether the command of PROGRAM on INPUT ends within the time limit; its exit
# status is left in `status`.
ends_in_time() {
  status=0
  timeout "$limit" $(command_for "$1" "$2") >/dev/null 2>&1 </dev/null || status=$?
  [ "$status" != 124 ]
}

# run_timed on the commands given, for PROGRAM: the pages of tavik-prepare
# are removed, untimed, before each run, so that each run writes new files
# and the time of writing them over, which depends on the disk's work left
# from the run before, stays out.
timed() {
  if [ "$program" = prepare ]; then
    ./run_timed "$runs" --before 'rm -f pages/*' "$@"
  else
    ./run_timed "$runs" "$@"
  fi
}

# table PROGRAM N TYPICAL ORIGIN: the table of PROGRAM's shapes.
table() {
  program=$1 bytes=$2 typical=$3
  typicalBytes=$(wc -c <"$typical" | tr -d ' ')
  name=$(basename "$(command_for "$program" x | cut -d' ' -f1)")
  rm -f rates
  echo
  echo "$name: typical input $4, $typicalBytes bytes; N = $bytes bytes; medians of $runs runs"
  echo
  echo "| input | at N | at 2N | 2N / N | MB/s at 2N | a byte vs typical | targets |"
  echo "|---|---:|---:|---:|---:|---:|---|"
  "$scratch/make_adversarial" --list | awk -F '\t' -v p="$program" '$1 == p { print $2 "\t" $3 }' |
    grep -E "^($shapes)$tab" | while IFS=$tab read -r shape description; do
      "$scratch/make_adversarial" "$program" "$shape" "$bytes" >N.ANS
      "$scratch/make_adversarial" "$program" "$shape" $((2 * bytes)) >L.ANS
      smallBytes=$(wc -c <N.ANS | tr -d ' ')
      largeBytes=$(wc -c <L.ANS | tr -d ' ')
      # An untimed run of each size first: it finds the inputs that take
      # longer than the limit, and those that fail.
      if ! ends_in_time "$program" N.ANS; then
        echo "| \`$shape\`: $description | over $limit s | over $limit s | | | | MISSED |"
        continue
      fi
      if ends_in_time "$program" L.ANS; then
        timed -- $(command_for "$program" "$typical") -- $(command_for "$program" N.ANS) -- \
          $(command_for "$program" L.ANS) >times 2>/dev/null
      else
        timed -- $(command_for "$program" "$typical") -- $(command_for "$program" N.ANS) \
          >times 2>/dev/null
      fi
      awk -v name="\`$shape\`: $description" -v tb="$typicalBytes" -v sb="$smallBytes" -v lb="$largeBytes" \
          -v limit="$limit" -v status="$status" '
        function shown(seconds) {
          return seconds >= 1 ? sprintf("%.2f s", seconds) : sprintf("%.1f ms", seconds * 1000)
        }
        function rate(x) {
          return x >= 100 ? sprintf("%.0f", x) : x >= 1 ? sprintf("%.1f", x) : sprintf("%.3g", x)
        }
        function ratio(x) { return x >= 100 ? sprintf("%.0f", x) : sprintf("%.2f", x) }
        { time[NR] = $1; exit_status[NR] = $4 }
        END {
          printf "%.1f\n", tb / time[1] / 1e6 >>"rates"
          if (NR < 3) {
            printf "| %s | %s | over %d s | | | | MISSED |\n", name, shown(time[2]), limit
            exit
          }
          perByte = (time[3] / lb) / (time[1] / tb)
          growth = time[3] / time[2]
          verdict = perByte <= 10 && growth <= 2.5 ? "met" : "MISSED"
          if (exit_status[3] != 0) verdict = verdict ", exit status " exit_status[3]
          printf "| %s | %s | %s | %.2f | %s | %s | %s |\n", name, shown(time[2]),
                 shown(time[3]), growth, rate(lb / time[3] / 1e6), ratio(perByte), verdict
        }' times
    done
  echo
  if [ -f rates ]; then
    sort -n rates | awk '{ rate[NR] = $1 } END {
      printf "The typical input, run in turns with each row: %s to %s MB/s.\n", rate[1], rate[NR] }'
  fi
}

if [ "$only" != tavik ]; then
  if ls "$corpus"/* >/dev/null 2>&1; then
    "$scratch/make_adversarial" --data $(ls -d "$corpus"/* | grep -v '/SOURCES\.') >TYPICAL.ANS
    origin="all of $(basename "$corpus") run together without SAUCE"
  else
    "$scratch/make_picture" 1500000 >TYPICAL.ANS
    origin="a picture of bench/make_picture.cpp ($corpus is not there)"
  fi
  table prepare "$prepareBytes" TYPICAL.ANS "$origin"
fi
if [ "$only" != prepare ]; then
  "$scratch/make_picture" 21000000 >LARGE.ANS
  table tavik "$tavikBytes" LARGE.ANS "the 21 MB picture of bench/run.sh"
fi
