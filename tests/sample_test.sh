#!/usr/bin/env bash
# Converts the sample with the tavik of BIN_DIR, lays it out with its
# tavik-prepare and converts that page too, then does both in one run of
# tavik-prepare --bbs, which must give the same display file, each in a
# scratch directory, with
# EMULATOR (`qemu-aarch64`, say) running programs built for another machine.
# Usage: sample_test.sh BIN_DIR SOURCE_DIR [EMULATOR]
set -euo pipefail
bin=$(cd "$1" && pwd)
source=$2
read -r -a emulator <<<"${3:-}"
tavik=("${emulator[@]}" "$bin/tavik")
prepare=("${emulator[@]}" "$bin/tavik-prepare")
for program in tavik tavik-prepare; do
  [ -x "$bin/$program" ] || { echo "no $program in $bin"; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cp "$source/examples/WELCOME.ANS" "$work/"
status=0
(cd "$work" && "${tavik[@]}" welcome.ans >output </dev/null) || status=$?
[ "$status" -eq 0 ] || { echo "tavik ended with status $status"; exit 1; }
grep -q 'Done\.' "$work/output" || { echo "no Done. in the output"; exit 1; }
[ -s "$work/WELCOME.BBS" ] || { echo "no display file"; exit 1; }
[ -s "$work/EDIT1.TMP" ] || { echo "no work file"; exit 1; }

mkdir "$work/pages"
status=0
(cd "$work" && "${prepare[@]}" WELCOME.ANS pages >prepared) || status=$?
[ "$status" -eq 0 ] || { echo "tavik-prepare ended with status $status"; exit 1; }
[ "$(cat "$work/prepared")" = pages/WELCOME-P01.ANS ] ||
  { echo "tavik-prepare named other pages: $(cat "$work/prepared")"; exit 1; }
status=0
(cd "$work" && "${tavik[@]}" pages/WELCOME-P01.ANS >output </dev/null) || status=$?
[ "$status" -eq 0 ] || { echo "tavik ended with status $status on the page"; exit 1; }
grep -q 'Done\.' "$work/output" || { echo "no Done. for the page"; exit 1; }
[ -s "$work/pages/WELCOME-P01.BBS" ] || { echo "no display file for the page"; exit 1; }

status=0
(cd "$work" && "${prepare[@]}" --bbs -t boards WELCOME.ANS >listed) || status=$?
[ "$status" -eq 0 ] || { echo "tavik-prepare --bbs ended with status $status"; exit 1; }
[ "$(cat "$work/listed")" = boards/WELCOME-P01.BBS ] ||
  { echo "tavik-prepare --bbs listed other files: $(cat "$work/listed")"; exit 1; }
cmp -s "$work/boards/WELCOME-P01.BBS" "$work/pages/WELCOME-P01.BBS" ||
  { echo "the display file of --bbs is not tavik's"; exit 1; }
