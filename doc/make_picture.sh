#!/usr/bin/env bash
# Makes doc/welcome.png, the README's picture of the bundled sample: converts
# examples/WELCOME.ANS and renders its display file as a board would show it,
# with the renderer of Debian's package ansilove (apt-get install ansilove).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
command -v ansilove >/dev/null || { echo "make_picture.sh: needs ansilove (apt-get install ansilove)" >&2; exit 1; }
cmake --workflow --preset release >/dev/null
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp "$root/examples/WELCOME.ANS" "$scratch/"
(cd "$scratch" && "$root/build/release/tavik" WELCOME.ANS >/dev/null)
# The display file's @X codes are read as board colour codes; -i shows the
# bright backgrounds as bright instead of blinking.
ansilove -q -t pcb -i "$scratch/WELCOME.BBS" -o "$root/doc/welcome.png"
echo "wrote doc/welcome.png"
