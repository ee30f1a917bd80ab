#!/usr/bin/env bash
# Checks a Debian package of the programs: its architecture, the files it must
# hold, and, unpacked into a scratch directory, its programs and changelog:
# their version is the package's, and the programs convert the sample and its
# page (sample_test.sh), under EMULATOR (`qemu-aarch64`, say) for a package
# of another machine.
# Usage: package_test.sh PACKAGE ARCHITECTURE SOURCE_DIR [EMULATOR]
set -euo pipefail
package=$1
architecture=$2
source=$3
emulator=${4:-}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

found=$(dpkg-deb -f "$package" Architecture)
[ "$found" = "$architecture" ] || { echo "$package: architecture $found, not $architecture"; exit 1; }
dpkg-deb -c "$package" | awk '{ print $6 }' >"$scratch/files"
for file in usr/bin/tavik usr/bin/tavik-prepare usr/share/man/man1/tavik.1.gz \
  usr/share/man/man1/tavik-prepare.1.gz usr/share/doc/tavik/copyright usr/share/doc/tavik/README.md.gz \
  usr/share/doc/tavik/changelog.gz; do
  grep -qx "\./$file" "$scratch/files" || { echo "$package does not hold $file"; exit 1; }
done

dpkg-deb -x "$package" "$scratch/root"
for page in "$scratch"/root/usr/share/man/man1/*.1.gz; do
  gzip -t "$page" || { echo "$(basename "$page") is no gzip file"; exit 1; }
done
read -r -a run <<<"$emulator"
version=$(dpkg-deb -f "$package" Version)
for program in tavik tavik-prepare; do
  said=$("${run[@]}" "$scratch/root/usr/bin/$program" --version)
  [ "$said" = "$program $version" ] || { echo "$program --version says: $said"; exit 1; }
done
# The changelog in Debian's form, its first entry the package's version.
entry=$(gzip -dc "$scratch/root/usr/share/doc/tavik/changelog.gz" | head -n 1)
[ "$entry" = "tavik ($version) unstable; urgency=medium" ] ||
  { echo "the changelog starts with: $entry"; exit 1; }
bash "$(dirname "$0")/sample_test.sh" "$scratch/root/usr/bin" "$source" "$emulator"
echo "$(basename "$package"): $architecture, $(wc -l <"$scratch/files") entries; unpacked, its programs convert the sample"
