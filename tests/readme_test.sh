#!/usr/bin/env bash
# Runs the recipes of the README that follow the line
# "<!-- run by tests/readme_test.sh -->", in the order they stand, in a scratch
# directory with the programs of BIN_DIR first on the PATH and a folder of art
# as the recipes name it: art/logo.ans (the sample), art/menus/main.ans, and
# ART/ with positioned pictures. A recipe that needs a tool this machine does
# not have (ansilove) is passed over and said so. Each recipe must end with
# status 0; then the files the README promises must be there.
# Usage: readme_test.sh BIN_DIR SOURCE_DIR
set -euo pipefail
bin=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/art/menus" "$work/ART/pack"
cp "$source/examples/WELCOME.ANS" "$work/art/logo.ans"
printf '\033[1;36mMain menu\r\n\033[0;33m[F] files  [M] messages\r\n' >"$work/art/menus/main.ans"
cp "$source/examples/WELCOME.ANS" "$work/ART/pack/one.ans"

recipes=0
while IFS= read -r -d '' recipe; do
  recipes=$((recipes + 1))
  if [[ $recipe == *ansilove* ]] && ! command -v ansilove >/dev/null; then
    echo "recipe $recipes passed over: ansilove is not installed"
    continue
  fi
  echo "recipe $recipes:"
  printf '  %s\n' "$recipe"
  (cd "$work" && PATH="$bin:$PATH" bash -euo pipefail -c "$recipe" </dev/null >/dev/null) || {
    echo "recipe $recipes failed"
    exit 1
  }
done < <(awk '
  /^<!-- run by tests\/readme_test\.sh -->$/ { marked = 1; next }
  marked && /^```/ { if (inside) { printf "%s", text; printf "%c", 0; marked = 0; inside = 0; text = "" } else inside = 1; next }
  inside { text = text $0 "\n" }
' "$source/README.md")

[ "$recipes" -ge 5 ] || { echo "only $recipes recipes found"; exit 1; }
for file in boards/LOGO-P01.ANS boards/LOGO-P01.BBS boards/menus/MAIN-P01.BBS LOGO-P01.BBS \
  ART/pack/ONE.BBS; do
  [ -s "$work/$file" ] || { echo "no $file"; exit 1; }
done
cmp "$work/boards/LOGO-P01.BBS" "$work/LOGO-P01.BBS" ||
  { echo "the display file of --bbs differs from tavik's"; exit 1; }
echo "the README's $recipes recipes ran"
