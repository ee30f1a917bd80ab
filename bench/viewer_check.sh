#!/bin/sh
# How close the display files come to the art, as an art renderer draws both:
# for every picture of a corpus of ordinary ANSI art, tavik-prepare lays it out
# as pages, tavik converts each page into a display file, and Debian's
# ansilove renders the original (iCE colours, the 80x25 PC font 8 pixels wide,
# as many columns as its SAUCE record gives character art, else 80) and each
# display file (as a board's, in the same font). The pages are stacked 23 rows
# apart and compared with the original cell by cell, pixel for pixel; a cell
# past the edge of either picture counts as black. Prints, per picture, the
# cells that differ and the cells compared, then the total.
#
#   bench/viewer_check.sh [-j JOBS] [-w COLUMNS] [-t TAVIK] [-p TAVIK-PREPARE] [CORPUS]
#
# TAVIK and TAVIK-PREPARE default to the release build (build/release), CORPUS
# to ../shared/corpus/real beside the repository; its .md and .json files are
# documentation and left out. JOBS pictures are checked at a time (default 4).
# With -w, only columns 1 to COLUMNS are compared: -w 79 leaves out the columns
# that no page can hold. KEEP=1 keeps the pages, display files and renderings
# in the scratch directory it names.
# The figures are a measure, not a verdict: the exit status is 0 whatever they
# are, 1 only when a program fails or a rendering cannot be read (with a
# message), 2 for a wrong command line.
#
# Needs ansilove (apt-get install ansilove) and python3.
set -eu

here=$(cd "$(dirname "$0")" && pwd)

# The width in columns of the picture FILE: its SAUCE record's for character
# art (DataType 1 and FileType 0-2, 4, 5 or 8, TInfo1 little-endian), read the
# way tavik-prepare reads it, else 80.
picture_width() {
  size=$(wc -c <"$1")
  width=0
  if [ "$size" -ge 128 ] && [ "$(tail -c 128 "$1" | head -c 5)" = SAUCE ]; then
    # shellcheck disable=SC2046
    set -- $(tail -c 128 "$1" | od -An -tu1 -j94 -N4)
    case $1:$2 in
      1:0 | 1:1 | 1:2 | 1:4 | 1:5 | 1:8) width=$(($3 + 256 * $4)) ;;
    esac
  fi
  [ "$width" -gt 0 ] || width=80
  echo "$width"
}

# Renders FILE as TYPE (ans or pcb), COLUMNS wide if given, into FILE.png and
# prints that name, or "-" for an empty file, which the renderer refuses and
# which shows nothing. iCE colours (-i) show bright backgrounds as bright, not
# blinking, as the board renderer shows them in any case.
render() {
  if [ ! -s "$2" ]; then
    echo -
    return
  fi
  columns=
  [ $# -lt 3 ] || columns="-c $3"
  # shellcheck disable=SC2086
  ansilove -q -i -b 8 -f 80x25 $columns -t "$1" "$2" -o "$2.png" >/dev/null ||
    fail "ansilove could not render $2"
  echo "$2.png"
}

fail() {
  echo "viewer_check.sh: $*" >&2
  exit 1
}

# Prints TEXT if it is a whole number above 0; else the usage, exit status 2.
count() {
  case $1 in
    '' | *[!0-9]*) ;;
    *) if [ "$1" -gt 0 ]; then echo "$1" && return; fi ;;
  esac
  echo "$usage" >&2
  exit 2
}

# One picture, in the scratch directory WORK: writes "DIFFERING COMPARED NAME"
# to WORK/result. The picture is copied under a plain name first, so that no
# name of the corpus meets the programs' rules for names.
check_picture() {
  work=$1
  name=$(basename "$2")
  mkdir -p "$work/pages"
  cp "$2" "$work/original"
  original=$(render ans "$work/original" "$(picture_width "$work/original")")
  (cd "$work" && "$TAVIK_PREPARE" original pages >pages.txt 2>prepare.txt) ||
    fail "$name: tavik-prepare failed: $(cat "$work/prepare.txt")"
  shown=
  while IFS= read -r page; do
    # tavik writes its work file into the current directory and waits for a
    # key after a fatal stop: a scratch directory and no input.
    (cd "$work" && "$TAVIK" "$page" </dev/null >/dev/null 2>&1) ||
      fail "$name: tavik failed on $page"
    display="$work/${page%.*}.BBS"
    [ -f "$display" ] || fail "$name: tavik wrote no display file for $page"
    shown="$shown $(render pcb "$display")"
  done <"$work/pages.txt"
  [ -n "$shown" ] || fail "$name: tavik-prepare wrote no page"
  # shellcheck disable=SC2086
  counts=$(python3 "$here/viewer_cells.py" $COLUMN_LIMIT "$original" $shown) ||
    fail "$name: the renderings could not be compared"
  echo "$counts $name" >"$work/result"
}

if [ "${1-}" = --picture ]; then
  check_picture "$2" "$3"
  exit 0
fi

root=$(cd "$here/.." && pwd)
jobs=4
COLUMN_LIMIT=
tavik=$root/build/release/tavik
prepare=$root/build/release/tavik-prepare
usage="usage: $0 [-j JOBS] [-w COLUMNS] [-t TAVIK] [-p TAVIK-PREPARE] [CORPUS]"
while getopts j:w:t:p: option; do
  case $option in
    j) jobs=$(count "$OPTARG") ;;
    w) COLUMN_LIMIT="--columns $(count "$OPTARG")" ;;
    t) tavik=$OPTARG ;;
    p) prepare=$OPTARG ;;
    *) echo "$usage" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
corpus=${1:-$root/../shared/corpus/real}

command -v ansilove >/dev/null || fail "needs ansilove (apt-get install ansilove)"
command -v python3 >/dev/null || fail "needs python3"
for program in "$tavik" "$prepare"; do
  [ -x "$program" ] || fail "$program: not an executable program"
done
[ -d "$corpus" ] || fail "$corpus: not a directory"
TAVIK=$(realpath "$tavik")
TAVIK_PREPARE=$(realpath "$prepare")
export TAVIK TAVIK_PREPARE COLUMN_LIMIT

scratch=$(mktemp -d "${TMPDIR:-/tmp}/tavik-viewer.XXXXXX")
if [ -n "${KEEP-}" ]; then
  echo "viewer_check.sh: the renderings are kept in $scratch" >&2
else
  trap 'rm -rf "$scratch"' EXIT INT TERM
fi

number=0
for picture in "$(realpath "$corpus")"/*; do
  case $picture in *.md | *.json) continue ;; esac
  [ -f "$picture" ] || continue
  number=$((number + 1))
  printf '%s/%04d\0%s\0' "$scratch" "$number" "$picture"
done >"$scratch/list"
[ "$number" -gt 0 ] || fail "$corpus: no pictures"

xargs -0 -n 2 -P "$jobs" sh "$0" --picture <"$scratch/list" || exit 1

printf '%-44s %9s %9s\n' picture differing compared
cat "$scratch"/*/result | awk '
  {
    name = $0
    sub(/^[^ ]* [^ ]* /, "", name)
    printf "%-44s %9d %9d\n", name, $1, $2
    total += $1
    if ($1 > 0) files++
  }
  END { printf "%d cells differ in %d of %d files\n", total, files, NR }'
