#!/usr/bin/env bash
# Installs the build into a scratch prefix, converts the sample with the
# installed tavik, lays it out with the installed tavik-prepare and converts
# that page too (sample_test.sh), and checks both installed manual pages for
# warnings.
# Usage: install_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
tavik=$scratch/prefix/bin/tavik
prepare=$scratch/prefix/bin/tavik-prepare
pages=("$scratch/prefix/share/man/man1/tavik.1" "$scratch/prefix/share/man/man1/tavik-prepare.1")
for program in "$tavik" "$prepare"; do
  [ -x "$program" ] || { echo "not installed: bin/$(basename "$program")"; exit 1; }
done
for page in "${pages[@]}"; do
  [ -f "$page" ] || { echo "not installed: share/man/man1/$(basename "$page")"; exit 1; }
done

bash "$(dirname "$0")/sample_test.sh" "$scratch/prefix/bin" "$source"

if ! command -v groff >/dev/null; then
  echo "groff is not installed: the manual pages are not checked"
  exit 77
fi
for page in "${pages[@]}"; do
  warnings=$(groff -man -ww -z "$page" 2>&1)
  [ -z "$warnings" ] || { echo "$(basename "$page") warnings:"; echo "$warnings"; exit 1; }
  if command -v man >/dev/null; then
    warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || { echo "$(basename "$page") warnings:"; echo "$warnings"; exit 1; }
  fi
done
echo "installed, converted the sample and its page, manual pages clean"
