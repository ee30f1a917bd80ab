#!/bin/sh
# Batch benchmark: many small pictures, one run each, as a board's menus or an
# art pack are converted. Builds the release binary and fills a scratch
# directory with pictures: the pages of ../shared/corpus/positioned beside the
# repository copied COPIES times, or, where that corpus is not there, PICTURES
# pictures of 4 to 20 KB from bench/make_picture.cpp. Then it converts every
# picture with one run each, one after the other and with `xargs -P "$(nproc)"`,
# beside `cat PICTURE` and, where libvterm-bin is installed,
# `unterm -c 80 -l 25 -f sgr PICTURE` on the same files, standard output on
# /dev/null. The six batches take turns, round after round, so that they meet
# the same machine: once with the display files removed before every batch, as
# when a pack is converted for the first time, and once written over, as when
# it is converted again. Prints the median time of each whole batch, the files
# per second and the ratios.
#
#   bench/batch.sh    ROUNDS=5 COPIES=7 PICTURES=1000 by default; CORPUS=DIR
#                     takes the .ANS files of DIR instead; TAVIK=PROGRAM times
#                     that program instead of the release build, say an older one
#
# Needs cmake, ninja, a C++20 compiler and GNU xargs; installs nothing. For the
# comparison with a terminal model: apt-get install libvterm-bin (UNTERM=/none
# skips it).
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
rounds=${ROUNDS:-5}
copies=${COPIES:-7}
pictures=${PICTURES:-1000}
corpus=${CORPUS:-$root/../shared/corpus/positioned}
if [ -d "$corpus" ]; then corpus=$(cd "$corpus" && pwd); fi
jobs=$(nproc)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tavik-batch.XXXXXX")
trap 'rm -rf "$scratch"' EXIT INT TERM

echo "== building the release binary (preset release)" >&2
(cd "$root" && cmake --preset release >/dev/null && cmake --build --preset release --target tavik) >&2
tavik=${TAVIK:-$root/build/release/tavik}

cxx=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$root/build/release/CMakeCache.txt")
cxx=${cxx:-c++}
flags="-std=c++20 -O2"
"$cxx" $flags -o "$scratch/make_picture" "$root/bench/make_picture.cpp"
"$cxx" $flags -o "$scratch/run_timed" "$root/bench/run_timed.cpp"

mkdir "$scratch/pictures"
cd "$scratch/pictures"
if ls "$corpus"/*.ANS >/dev/null 2>&1; then
  copy=1
  while [ "$copy" -le "$copies" ]; do
    for picture in "$corpus"/*.ANS; do cp "$picture" "C$copy-${picture##*/}"; done
    copy=$((copy + 1))
  done
  origin="the pictures of $corpus, $copies copies"
else
  index=0
  while [ "$index" -lt "$pictures" ]; do
    "$scratch/make_picture" $((4000 + index * 16001 / pictures)) >"G$index.ANS"
    index=$((index + 1))
  done
  origin="bench/make_picture.cpp, 4 to 20 KB"
fi
printf '%s\0' *.ANS >"$scratch/list"
count=$(ls | wc -l | tr -d ' ')
bytes=$(cat -- *.ANS | wc -c | tr -d ' ')

unterm=${UNTERM:-unterm}  # UNTERM=/none leaves the comparison out
have_unterm=no
if command -v "$unterm" >/dev/null 2>&1; then have_unterm=yes; fi

# One run of a command for each picture, in the pictures' directory (where the
# conversions write the shared work file): one after the other, and $jobs at once.
list=$scratch/list
set -- -- xargs -0 -n 1 -a "$list" "$tavik" \
  -- xargs -0 -n 1 -a "$list" cat \
  -- xargs -0 -n 1 -P "$jobs" -a "$list" "$tavik" \
  -- xargs -0 -n 1 -P "$jobs" -a "$list" cat
if [ "$have_unterm" = yes ]; then
  set -- "$@" -- xargs -0 -n 1 -a "$list" "$unterm" -c 80 -l 25 -f sgr \
    -- xargs -0 -n 1 -P "$jobs" -a "$list" "$unterm" -c 80 -l 25 -f sgr
fi

# Prints the table of one measurement ($1: run_timed's output) and its target.
report() {
  awk -v count="$count" -v jobs="$jobs" -v unterm="$have_unterm" '
    { time[NR] = $1; fastest[NR] = $2 }
    function row(name, i, cat, tavik) {
      printf "%-38s %8.3f s %8.3f s %8.0f %8.2fx %9.2fx\n", name, time[i], fastest[i],
             count / time[i], time[i] / time[cat], time[i] / time[tavik]
    }
    END {
      printf "%-38s %10s %10s %8s %9s %10s\n", "command, one run a picture", "median",
             "fastest", "files/s", "time/cat", "time/tavik"
      row("tavik PICTURE, one after the other", 1, 2, 1)
      row("cat PICTURE, one after the other", 2, 2, 1)
      if (unterm == "yes") row("unterm PICTURE, one after the other", 5, 2, 1)
      row("tavik PICTURE, xargs -P " jobs, 3, 4, 3)
      row("cat PICTURE, xargs -P " jobs, 4, 4, 3)
      if (unterm == "yes") row("unterm PICTURE, xargs -P " jobs, 6, 4, 3)
      printf "target, one after the other within 1.3 times cat: %.2fx, %s\n", time[1] / time[2],
             time[1] / time[2] <= 1.3 ? "met" : "MISSED"
    }' "$1"
}

# The batches of tavik ($1: run_timed's output) must have ended well; xargs
# ends with status 0 only when every run did.
check() {
  for line in 1 3; do
    status=$(sed -n ${line}p "$1" | cut -d' ' -f4)
    if [ "$status" != 0 ]; then
      echo "a batch of tavik ended with status $status" >&2
      exit 1
    fi
  done
}

echo "== $count pictures ($origin), $bytes bytes, in one directory"
echo "== $rounds rounds of whole batches; new display files: the last batch's removed before each"
"$scratch/run_timed" "$rounds" --before 'rm -f -- *.BBS' "$@" >"$scratch/new"
check "$scratch/new"
report "$scratch/new"
echo "== $rounds rounds of whole batches; display files written over, as when a batch runs again"
"$scratch/run_timed" "$rounds" "$@" >"$scratch/over"
check "$scratch/over"
converted=$(ls -- *.BBS | wc -l | tr -d ' ')
if [ "$converted" != "$count" ]; then
  echo "tavik wrote $converted display files for $count pictures" >&2
  exit 1
fi
report "$scratch/over"
