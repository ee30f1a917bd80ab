#!/bin/sh
# A big pack in one folder: `tavik-prepare -q --bbs -t OUT PILE`, PILE one
# folder of N pictures (copies of the real art of ../shared/corpus/real under
# distinct names, C000000-NAME, C000001-NAME, ...), at sizes of a few
# thousand, beside `cp -r` of the files it made. Three modes:
#
#   bench/pack_scale.sh             the table: for each size of SIZES, a fresh
#                                   run (OUT removed before it, untimed), the
#                                   same again over its own files, and `cp -r`
#                                   of those files into a fresh folder, all in
#                                   one hyperfine run whose rounds alternate
#                                   the commands (one round of warm-up, then
#                                   ROUNDS); prints the medians, their ratios
#                                   and the targets, then checks that every
#                                   build made the same files
#   bench/pack_scale.sh big [N]     one fresh run of N pictures (100000), then
#                                   one again, under /usr/bin/time -v: the
#                                   time and the peak resident memory of each;
#                                   LIMIT=SECONDS stops a run that takes longer
#                                   (and a failed fresh run is not run again)
#   bench/pack_scale.sh syscalls [N]   the system calls of a fresh run of N
#                                   pictures (1000), of one again and of
#                                   `cp -r` of its files, by `strace -c -f`,
#                                   each divided by the files the run wrote
#
#   SIZES="2000 8000" ROUNDS=5      the sizes of the table and its rounds
#   TAVIK_PREPARE=PROGRAM           the program to time (by default the release
#                                   build, made first)
#   TAVIK_PREPARE_BEFORE=PROGRAM    a second one, say an older build, timed in
#                                   the same rounds: the columns "before" and
#                                   "after" (TAVIK_PREPARE)
#   CORPUS=DIR                      the art to copy
#
# Each round of the table runs `sync` before each command, untimed, so that no
# command waits for the disk's work on the files of the one before. Prints the
# load (`uptime`) at the start and the end: the figures are only as quiet as
# the machine. Needs cmake, ninja and a C++20 compiler unless TAVIK_PREPARE is
# given, GNU xargs, hyperfine (Debian's package), GNU time and strace for their
# modes; installs nothing. A pile of 100,000 pictures takes 2.4 GB, its files
# about as much again.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
mode=${1:-table}
sizes=${SIZES:-2000 8000}
rounds=${ROUNDS:-5}
limit=${LIMIT:-0}
corpus=$(cd "${CORPUS:-$root/../shared/corpus/real}" && pwd)
case $mode in
  table) ;;
  big) pictures=${2:-100000} ;;
  syscalls) pictures=${2:-1000} ;;
  *)
    echo "usage: $0 [table | big [N] | syscalls [N]]" >&2
    exit 2
    ;;
esac
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tavik-pack-scale.XXXXXX")
trap 'rm -rf "$scratch"' EXIT INT TERM

if [ -z "${TAVIK_PREPARE:-}" ]; then
  echo "== building the release programs (preset release)" >&2
  (cd "$root" && cmake --preset release >/dev/null && cmake --build --preset release) >&2
fi
after=$(realpath "${TAVIK_PREPARE:-$root/build/release/tavik-prepare}")
# The builds as lines of LABEL PROGRAM (the programs' paths must hold no blanks).
if [ -n "${TAVIK_PREPARE_BEFORE:-}" ]; then
  builds="before $(realpath "$TAVIK_PREPARE_BEFORE")
after $after"
else
  builds="this-build $after"
fi
cd "$scratch"

# make_pile N DIR: N copies of the art in DIR, picture I the I-th file of the
# art (in byte order, round and round) named C, I in six digits, a dash and the
# art's name. One tee for each file of the art writes all its copies.
make_pile() {
  mkdir "$2"
  find "$corpus" -maxdepth 1 -type f \( -iname '*.ans' -o -iname '*.ice' -o -iname '*.asc' \
    -o -iname '*.diz' -o -iname '*.nfo' \) | LC_ALL=C sort >art-files
  artCount=$(wc -l <art-files | tr -d ' ')
  index=0
  while IFS= read -r picture; do
    awk -v first="$index" -v step="$artCount" -v n="$1" -v dir="$2" -v name="${picture##*/}" \
      'BEGIN { for (i = first; i < n; i += step) printf "%s/C%06d-%s\n", dir, i, name }' >names
    if [ -s names ]; then
      xargs -d '\n' -a names sh -c 'exec tee -- "$@" <"$0" >/dev/null' "$picture"
    fi
    index=$((index + 1))
  done <art-files
  rm -f art-files names
}

files_in() { find "$1" -type f | wc -l | tr -d ' '; }

echo "== load at the start: $(uptime)"

if [ "$mode" = table ]; then
  # The commands of one round, in order, as lines of KIND SIZE LABEL, and
  # hyperfine's arguments: for every round (0 the warm-up) and command, its
  # name and its prepare, then the commands, the same in every round.
  for size in $sizes; do
    echo "== making $size pictures in one folder" >&2
    make_pile "$size" "pile$size"
    echo "$builds" | while read -r label program; do
      echo "fresh $size $label"
      echo "again $size $label"
    done
    echo "cp $size -"
  done >commands
  first=$(echo "$builds" | head -n 1 | cut -d' ' -f1)
  set --
  round=0
  while [ "$round" -le "$rounds" ]; do
    while read -r kind size label; do
      case $kind in
        fresh) set -- "$@" -n "round $round: $label, $size pictures, fresh" \
          -p "sh -c 'rm -rf out-$label-$size && sync'" ;;
        again) set -- "$@" -n "round $round: $label, $size pictures, again" -p sync ;;
        cp) set -- "$@" -n "round $round: cp -r of the files of $size pictures" \
          -p "sh -c 'rm -rf copy-$size && sync'" ;;
      esac
    done <commands
    round=$((round + 1))
  done
  while read -r kind size label; do
    program=$(echo "$builds" | awk -v l="$label" '$1 == l { print $2 }')
    case $kind in
      fresh | again) set -- "$@" "$program -q --bbs -t out-$label-$size pile$size" ;;
      cp) set -- "$@" "cp -r out-$first-$size copy-$size" ;;
    esac
  done <commands
  hyperfine -N --runs 1 -L round "$(seq -s, 0 "$rounds")" --export-csv times.csv "$@" >&2
  echo "== load at the end: $(uptime)"

  # The medians of the counted rounds, one line of KIND SIZE LABEL SECONDS
  # for each command, in the order of `commands`.
  commandCount=$(wc -l <commands | tr -d ' ')
  awk -F, -v c="$commandCount" -v rounds="$rounds" '
    NR == FNR { kind[NR - 1] = $0; next }
    FNR > 1 {
      index_ = (FNR - 2) % c
      round = int((FNR - 2) / c)
      if (round > 0) time[index_, round] = $(NF - 7)
    }
    END {
      for (i = 0; i < c; i++) {
        n = 0
        for (r = 1; r <= rounds; r++) sorted[++n] = time[i, r]
        for (a = 2; a <= n; a++)
          for (b = a; b > 1 && sorted[b - 1] > sorted[b]; b--) {
            t = sorted[b]; sorted[b] = sorted[b - 1]; sorted[b - 1] = t
          }
        median = n % 2 ? sorted[(n + 1) / 2] : (sorted[n / 2] + sorted[n / 2 + 1]) / 2
        print kind[i], median
      }
    }' commands times.csv >medians

  smallest=$(printf '%s\n' $sizes | sort -n | head -n 1)
  largest=$(printf '%s\n' $sizes | sort -n | tail -n 1)
  echo
  echo "tavik-prepare -q --bbs -t OUT PILE, PILE one folder of copies of $(basename "$corpus");"
  echo "medians of $rounds alternating rounds after one of warm-up"
  echo
  echo "| pictures in one folder | files made | build | fresh | again | \`cp -r\` | fresh / \`cp -r\` | again / \`cp -r\` |"
  echo "|---:|---:|---|---:|---:|---:|---:|---:|"
  for size in $sizes; do
    made=$(files_in "out-$first-$size")
    awk -v size="$size" -v made="$made" '
      function shown(s) { return s >= 1 ? sprintf("%.2f s", s) : sprintf("%.0f ms", s * 1000) }
      $2 == size { time[$1, $3] = $4; if ($1 == "fresh") labels[++n] = $3 }
      END {
        for (i = 1; i <= n; i++) {
          l = labels[i]
          printf "| %s | %s | %s | %s | %s | %s | %.2f | %.2f |\n", i == 1 ? size : "",
                 i == 1 ? made : "", l, shown(time["fresh", l]), shown(time["again", l]),
                 i == 1 ? shown(time["cp", "-"]) : "", time["fresh", l] / time["cp", "-"],
                 time["again", l] / time["cp", "-"]
        }
      }' medians
  done
  echo
  awk -v small="$smallest" -v large="$largest" '
    function verdict(ok) { return ok ? "met" : "MISSED" }
    { time[$1, $2, $3] = $4; if ($1 == "fresh" && $2 == large) labels[++n] = $3 }
    END {
      growthLimit = 1.1 * large / small
      cp = time["cp", large, "-"]
      for (i = 1; i <= n; i++) {
        l = labels[i]
        growth = time["fresh", large, l] / time["fresh", small, l]
        fresh = time["fresh", large, l] / cp
        again = time["again", large, l] / cp
        printf "%s: fresh %d / %d pictures %.2f (target at most %.2f, %s); fresh %.2f times cp -r" \
               " at %d (at most 2, %s); again %.2f times (at most 4, %s)\n", l, large, small,
               growth, growthLimit, verdict(growth <= growthLimit), fresh, large,
               verdict(fresh <= 2), again, verdict(again <= 4)
      }
    }' medians
  if [ "$first" = before ]; then
    awk '{ time[$1, $2, $3] = $4; if ($1 == "fresh" && $3 == "after") sizes[++n] = $2 }
      END {
        for (i = 1; i <= n; i++)
          printf "after / before at %d pictures: fresh %.3f, again %.3f\n", sizes[i],
                 time["fresh", sizes[i], "after"] / time["fresh", sizes[i], "before"],
                 time["again", sizes[i], "after"] / time["again", sizes[i], "before"]
      }' medians
  fi

  # Every build made the same files as the first.
  status=0
  for size in $sizes; do
    for label in $(echo "$builds" | cut -d' ' -f1); do
      if ! diff -r "out-$first-$size" "out-$label-$size" >/dev/null; then
        echo "$label wrote other files than $first for $size pictures" >&2
        status=1
      fi
    done
  done
  if [ "$status" = 0 ] && [ "$(echo "$builds" | wc -l)" -gt 1 ]; then
    echo "The builds made the same files at every size."
  fi
  exit "$status"
fi

echo "== making $pictures pictures in one folder" >&2
make_pile "$pictures" pile

if [ "$mode" = big ]; then
  echo
  echo "tavik-prepare -q --bbs -t OUT PILE, PILE one folder of $pictures copies of $(basename "$corpus"), one run each"
  echo
  echo "| build | run | files made | time | user | system | peak RSS | exit status |"
  echo "|---|---|---:|---:|---:|---:|---:|---:|"
  echo "$builds" | while read -r label program; do
    rm -rf out && sync
    for run in fresh again; do
      if [ "$limit" != 0 ]; then stop="timeout $limit"; else stop=""; fi
      status=0
      /usr/bin/time -v -o usage $stop "$program" -q --bbs -t out pile >/dev/null || status=$?
      if [ "$status" = 124 ]; then status="124 (over $limit s)"; fi
      awk -v label="$label" -v run="$run" -v made="$(files_in out)" -v status="$status" '
        /Elapsed \(wall clock\)/ { n = split($NF, part, ":"); wall = 0
                                   for (i = 1; i <= n; i++) wall = wall * 60 + part[i] }
        /User time/ { user = $NF }
        /System time/ { kernel = $NF }
        /Maximum resident set size/ { rss = $NF }
        END {
          printf "| %s | %s | %s | %.2f s | %.2f s | %.2f s | %.1f MiB | %s |\n", label, run,
                 made, wall, user, kernel, rss / 1024, status
        }' usage
      sync
      # What a stopped fresh run left is no pack to run again over.
      if [ "$status" != 0 ]; then break; fi
    done
  done
  echo
  echo "== load at the end: $(uptime)"
  exit 0
fi

# syscalls: strace's summary as lines of CALL COUNT, in the file $1.
counted() {
  awk 'NR > 2 && $1 !~ /^-/ && $1 != "total" && NF >= 2 { print $1, $2 }' "$2" >"$1"
}
columns=""
echo "$builds" | while read -r label program; do
  rm -rf "out-$label"
  strace -c -f -U name,calls -o summary "$program" -q --bbs -t "out-$label" pile >/dev/null
  counted "calls-$label-fresh" summary
  strace -c -f -U name,calls -o summary "$program" -q --bbs -t "out-$label" pile >/dev/null
  counted "calls-$label-again" summary
  files_in "out-$label" >"made-$label"
done
first=$(echo "$builds" | head -n 1 | cut -d' ' -f1)
strace -c -f -U name,calls -o summary cp -r "out-$first" copy
counted calls-cp summary
for label in $(echo "$builds" | cut -d' ' -f1); do
  columns="$columns $label,fresh:$(cat "made-$label") $label,again:$(cat "made-$label")"
done
columns="$columns cp_-r:$(cat "made-$first")"
echo
echo "System calls a file written (strace -c -f, all threads), $pictures pictures in one folder;"
echo "files written by a run:$(for label in $(echo "$builds" | cut -d' ' -f1); do
  printf ' %s' "$(cat "made-$label")"; done) (cp -r copies those of the first build)"
echo
# The calls of the list always, in its order, then any other of at least
# 0.05 a file in some column, the most frequent first; the total last.
awk -v columns="$columns" '
  BEGIN {
    n = split(columns, column, " ")
    for (i = 1; i <= n; i++) { split(column[i], part, ":"); name[i] = part[1]; made[i] = part[2] }
    listed = "openat newfstatat getdents64 linkat renameat2 unlinkat write rt_sigprocmask fchmod " \
             "close flock fcntl read lseek ftruncate mkdir futex"
    m = split(listed, listedCall, " ")
    for (j = 1; j <= m; j++) isListed[listedCall[j]] = 1
    for (i = 1; i <= n; i++) {
      file = "calls-" name[i]
      gsub(",", "-", file)
      if (name[i] == "cp_-r") file = "calls-cp"
      while ((getline line < file) > 0) {
        split(line, f, " ")
        perFile[f[1], i] = f[2] / made[i]
        total[i] += f[2] / made[i]
        calls[f[1]] = 1
      }
    }
    header = "| call |"; rule = "|---|"
    for (i = 1; i <= n; i++) {
      shown = name[i]
      gsub("[,_]", " ", shown)
      header = header " " shown " |"
      rule = rule "---:|"
    }
    print header; print rule
    for (j = 1; j <= m; j++) row(listedCall[j])
    for (c in calls) if (!(c in isListed)) {
      most = 0
      for (i = 1; i <= n; i++) if (perFile[c, i] > most) most = perFile[c, i]
      if (most >= 0.05) others[c] = most
    }
    while (length(others) > 0) {
      best = ""
      for (c in others) if (best == "" || others[c] > others[best]) best = c
      row(best)
      delete others[best]
    }
    line = "| all calls |"
    for (i = 1; i <= n; i++) line = line sprintf(" %.2f |", total[i])
    print line
  }
  function row(c,   i, line) {
    line = "| " c " |"
    for (i = 1; i <= n; i++) line = line sprintf(" %.2f |", perFile[c, i])
    print line
  }'
echo
echo "== load at the end: $(uptime)"
