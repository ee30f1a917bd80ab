#!/bin/sh
# Compares two tavik binaries, such as the builds before and after a change, on
# the benchmark pictures of bench/run.sh: the two convert each picture in
# turns, round after round, with standard output on /dev/null, so that both
# meet the same machine. Prints, for each picture and binary, the median and
# fastest wall time and the peak resident memory, and the ratio of the second
# binary's times to the first's.
#
#   bench/compare.sh BEFORE AFTER     RUNS=31 by default
#
# A build of an earlier commit, for BEFORE:
#   git worktree add /tmp/before COMMIT && cmake -S /tmp/before -B /tmp/before/b \
#     -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVIK_TESTS=OFF && cmake --build /tmp/before/b
set -eu
if [ $# -ne 2 ]; then
  echo "usage: $0 BEFORE AFTER" >&2
  exit 2
fi
before=$(realpath "$1")
after=$(realpath "$2")
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${RUNS:-31}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tavik-compare.XXXXXX")
trap 'rm -rf "$scratch"' EXIT INT TERM

cxx=${CXX:-c++}
"$cxx" -std=c++20 -O2 -o "$scratch/make_picture" "$root/bench/make_picture.cpp"
"$cxx" -std=c++20 -O2 -static -o "$scratch/run_timed" "$root/bench/run_timed.cpp" 2>/dev/null ||
  "$cxx" -std=c++20 -O2 -o "$scratch/run_timed" "$root/bench/run_timed.cpp"

cd "$scratch"
./make_picture 20000 >SMALL.ANS
./make_picture 21000000 >LARGE.ANS
./make_picture 21000000 6400 >MANY.ANS

echo "== $runs rounds, the two binaries in turns"
printf '%-10s %-7s %11s %11s %10s\n' input binary median fastest "peak RSS"
for input in SMALL.ANS LARGE.ANS MANY.ANS; do
  ./run_timed "$runs" -- "$before" "$input" -- "$after" "$input" >times
  awk -v input="$input" '
    { time[NR] = $1; fastest[NR] = $2; rss[NR] = $3; status[NR] = $4 }
    END {
      split("before after", names, " ")
      for (i = 1; i <= 2; i++)
        printf "%-10s %-7s %8.2f ms %8.2f ms %6.2f MiB%s\n", input, names[i], time[i] * 1000,
               fastest[i] * 1000, rss[i] / 1024, status[i] == 0 ? "" : "  (exit " status[i] ")"
      printf "%-10s after/before: %.3f by the medians, %.3f by the fastest\n", input,
             time[2] / time[1], fastest[2] / fastest[1]
    }' times
done
