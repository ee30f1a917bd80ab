#!/usr/bin/env bash
# Installs the build into a scratch prefix, converts the sample with the
# installed program, and checks the installed manual page for warnings.
# Usage: install_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
tavik=$scratch/prefix/bin/tavik
page=$scratch/prefix/share/man/man1/tavik.1
[ -x "$tavik" ] || { echo "not installed: bin/tavik"; exit 1; }
[ -f "$page" ] || { echo "not installed: share/man/man1/tavik.1"; exit 1; }

mkdir "$scratch/work"
cp "$source/examples/WELCOME.ANS" "$scratch/work/"
status=0
(cd "$scratch/work" && "$tavik" welcome.ans >output </dev/null) || status=$?
[ "$status" -eq 0 ] || { echo "the installed tavik ended with status $status"; exit 1; }
grep -q 'Done\.' "$scratch/work/output" || { echo "no Done. in the output"; exit 1; }
[ -s "$scratch/work/WELCOME.BBS" ] || { echo "no display file"; exit 1; }
[ -s "$scratch/work/EDIT1.TMP" ] || { echo "no work file"; exit 1; }

if ! command -v groff >/dev/null; then
  echo "groff is not installed: the manual page is not checked"
  exit 77
fi
warnings=$(groff -man -ww -z "$page" 2>&1)
[ -z "$warnings" ] || { echo "manual page warnings:"; echo "$warnings"; exit 1; }
if command -v man >/dev/null; then
  warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || { echo "manual page warnings:"; echo "$warnings"; exit 1; }
fi
echo "installed, converted the sample, manual page clean"
