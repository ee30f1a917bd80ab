#!/bin/sh
# Whole-program benchmark. Builds the release binary, makes a typical picture
# (about 20 KB), a large one (about 21 MB) and one as large whose colour
# selections are 6,400 different texts, and converts each in a scratch
# directory with standard output on /dev/null. For each input it prints the
# median wall time, the throughput and the peak resident memory of the
# conversion, of `cat INPUT INPUT` (the floor: reading the source twice) and of
# `unterm` (a terminal model, when libvterm-bin is installed), measured in turns
# in the same run, with the ratios. Then the bytes sent to an 80 by 25 terminal
# per drawn glyph for the sample picture.
#
#   bench/run.sh            RUNS=7 by default; RUNS=15 bench/run.sh for more
#
# Needs cmake, ninja and a C++20 compiler; installs nothing. For the comparison
# with a terminal model: apt-get install libvterm-bin (UNTERM=/none skips it).
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
runs=${RUNS:-7}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tavik-bench.XXXXXX")
trap 'rm -rf "$scratch"' EXIT INT TERM

echo "== building the release binary (preset release)" >&2
(cd "$root" && cmake --preset release >/dev/null && cmake --build --preset release --target tavik) >&2
tavik="$root/build/release/tavik"

cxx=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$root/build/release/CMakeCache.txt")
cxx=${cxx:-c++}
flags="-std=c++20 -O2"
"$cxx" $flags -o "$scratch/make_picture" "$root/bench/make_picture.cpp"
# A static timer keeps its own memory, which the kernel counts into the peak of
# the command it starts, well below any measured program.
"$cxx" $flags -static -o "$scratch/run_timed" "$root/bench/run_timed.cpp" 2>/dev/null ||
  "$cxx" $flags -o "$scratch/run_timed" "$root/bench/run_timed.cpp"
# The glyphs' UTF-8 forms are tavik's own.
"$cxx" $flags -I"$root/src" -o "$scratch/pty_count" "$root/bench/pty_count.cpp" 2>/dev/null ||
  "$cxx" $flags -I"$root/src" -o "$scratch/pty_count" "$root/bench/pty_count.cpp" -lutil

cd "$scratch"
./make_picture 20000 >SMALL.ANS
./make_picture 21000000 >LARGE.ANS
./make_picture 21000000 6400 >MANY.ANS
cp "$root/examples/WELCOME.ANS" WELCOME.ANS

unterm=${UNTERM:-unterm}  # UNTERM=/none leaves the comparison out
have_unterm=no
if command -v "$unterm" >/dev/null 2>&1; then have_unterm=yes; fi

echo "== $runs runs each: median and fastest wall time; MB/s is the input's size over the median"
printf '%-10s %10s  %-16s %11s %11s %9s %10s %10s\n' input bytes command median fastest MB/s \
  "peak RSS" "time/tavik"
for input in SMALL.ANS LARGE.ANS MANY.ANS; do
  bytes=$(wc -c <"$input" | tr -d ' ')
  if [ "$have_unterm" = yes ]; then
    ./run_timed "$runs" -- "$tavik" "$input" -- cat "$input" "$input" -- "$unterm" "$input" >times
  else
    ./run_timed "$runs" -- "$tavik" "$input" -- cat "$input" "$input" >times
  fi
  status=$(sed -n 1p times | cut -d' ' -f4)
  if [ "$status" != 0 ] || [ ! -f "${input%.ANS}.BBS" ]; then
    echo "tavik $input failed with exit status $status" >&2
    exit 1
  fi
  awk -v input="$input" -v bytes="$bytes" -v unterm="$have_unterm" '
    BEGIN { split("tavik|cat INPUT INPUT|unterm INPUT", names, "|") }
    { time[NR] = $1; fastest[NR] = $2; rss[NR] = $3 }
    END {
      for (i = 1; i <= NR; i++) {
        printf "%-10s %10d  %-16s %8.2f ms %8.2f ms %9.1f %6.2f MiB %9.2fx\n", input, bytes,
               names[i], time[i] * 1000, fastest[i] * 1000, bytes / time[i] / 1e6, rss[i] / 1024,
               time[i] / time[1]
      }
    }' times
  sed -n 1p times | cut -d' ' -f3 >"rss.$input"
  sed -n 1p times | cut -d' ' -f1 >"time.$input"
  sed -n 2p times | cut -d' ' -f1 >"cat.$input"
  if [ "$have_unterm" = yes ]; then sed -n 3p times | cut -d' ' -f1 >"unterm.$input"; fi
done

echo "== the sample picture on an 80 by 25 pseudo-terminal"
./pty_count WELCOME.ANS -- "$tavik" WELCOME.ANS >pty
awk '{
  printf "%d bytes to the terminal for %d drawn glyphs (UTF-8 size of the glyphs: %d bytes)\n", $1, $2, $3
  printf "%.3f bytes per glyph, %.2f times the UTF-8 size of the glyphs\n", $1 / $2, $1 / $3
}' pty

echo "== targets"
awk -v small="$(cat rss.SMALL.ANS)" -v large="$(cat rss.LARGE.ANS)" \
    -v tavik="$(cat time.LARGE.ANS)" -v floor="$(cat cat.LARGE.ANS)" \
    -v many="$(cat time.MANY.ANS)" \
    -v unterm="$(cat unterm.LARGE.ANS 2>/dev/null || echo 0)" -v pty="$(cat pty)" \
    -v smallTavik="$(cat time.SMALL.ANS)" -v smallFloor="$(cat cat.SMALL.ANS)" \
    -v smallUnterm="$(cat unterm.SMALL.ANS 2>/dev/null || echo 0)" '
  function verdict(ok) { return ok ? "met" : "MISSED" }
  BEGIN {
    split(pty, p, " ")
    printf "small picture within 1.3 times cat INPUT INPUT: %.2fx, %s\n", smallTavik / smallFloor,
           verdict(smallTavik / smallFloor <= 1.3)
    if (smallUnterm > 0)
      printf "small picture faster than unterm: %.2fx its time, %s\n", smallTavik / smallUnterm,
             verdict(smallTavik < smallUnterm)
    if (unterm > 0)
      printf "large picture at least 10 times faster than unterm: %.1fx, %s\n", unterm / tavik,
             verdict(unterm / tavik >= 10)
    else
      print "large picture against unterm: not measured (apt-get install libvterm-bin)"
    printf "large picture within 4 times cat INPUT INPUT: %.2fx, %s\n", tavik / floor,
           verdict(tavik / floor <= 4)
    printf "6,400 different selection texts within 2 times the large picture: %.2fx, %s\n",
           many / tavik, verdict(many / tavik <= 2)
    printf "peak RSS, large minus small, within 1 MiB: %.2f MiB, %s\n", (large - small) / 1024,
           verdict(large - small <= 1024)
    printf "peak RSS under 8 MiB: %.2f MiB, %s\n", large / 1024, verdict(large < 8192)
    printf "terminal bytes per glyph at most 1.5 times its UTF-8 size: %.2fx, %s\n", p[1] / p[3],
           verdict(p[1] / p[3] <= 1.5)
  }'
