#!/bin/sh
# A folder of art to board files: the one command `tavik-prepare --bbs -t OUT
# ART` (as many pictures at once as there are processors) against the pipeline
# run one file at a time that does the same work without it: `tavik-prepare` of
# each picture, then `tavik` of each page, in the pages' directory. Builds the
# release programs, runs both on ART (the corpus of real art beside the
# repository by default) into scratch directories, checks that both leave the
# same pages and display files, then times them (and the one command with one
# job) in turns with hyperfine, which prints each one's median and their ratios.
#
#   bench/pack.sh [ART]    ROUNDS=10 by default; TAVIK=... TAVIK_PREPARE=...
#                          time other programs
#
# Needs cmake, ninja, a C++20 compiler and hyperfine (Debian's package).
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
art=$(cd "${1:-$root/../shared/corpus/real}" && pwd)
rounds=${ROUNDS:-10}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tavik-pack.XXXXXX")
trap 'rm -rf "$scratch"' EXIT INT TERM

echo "== building the release programs (preset release)" >&2
(cd "$root" && cmake --preset release >/dev/null && cmake --build --preset release) >&2
tavik=${TAVIK:-$root/build/release/tavik}
prepare=${TAVIK_PREPARE:-$root/build/release/tavik-prepare}

# The pipeline: every picture of the folder (the names the pack takes), one
# after the other, each page converted where it was written.
cat >"$scratch/pipeline.sh" <<SCRIPT
#!/bin/sh
set -eu
rm -rf "\$1" && mkdir "\$1" && cd "\$1"
find "$art" -type f \\( -iname '*.ans' -o -iname '*.ice' -o -iname '*.asc' -o -iname '*.diz' \\
  -o -iname '*.nfo' \\) | LC_ALL=C sort | while IFS= read -r picture; do
  "$prepare" -q "\$picture" | while IFS= read -r page; do "$tavik" "\$page" >/dev/null; done
done
rm -f EDIT1.TMP
SCRIPT
cat >"$scratch/pack.sh" <<SCRIPT
#!/bin/sh
target=\$1
shift
rm -rf "\$target" && exec "$prepare" -q --bbs "\$@" -t "\$target" "$art" >/dev/null
SCRIPT

cd "$scratch"
sh pipeline.sh "$scratch/by-pipeline" || true
sh pack.sh "$scratch/by-pack" || true
if diff -r by-pipeline by-pack >/dev/null; then
  echo "== the same $(ls by-pack | wc -l) files both ways" >&2
else
  echo "the pipeline and the pack wrote different files:" >&2
  diff -rq by-pipeline by-pack >&2 || true
  exit 1
fi

hyperfine -N --warmup 2 --runs "$rounds" \
  -n "the pipeline, one file at a time" "sh $scratch/pipeline.sh $scratch/p" \
  -n "tavik-prepare --bbs -t, one job" "sh $scratch/pack.sh $scratch/q -j 1" \
  -n "tavik-prepare --bbs -t" "sh $scratch/pack.sh $scratch/r"
