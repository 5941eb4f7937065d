#!/usr/bin/env bash
# Makes the Debian package as the README tells a packager to, from a fresh clone of the project's
# repository (its committed files only), and checks it with check_package.sh.
#   package_from_clone.sh SOURCE_DIR OUT_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

if [ $# -ne 2 ]; then
  echo "usage: $0 SOURCE_DIR OUT_DIR" >&2
  exit 2
fi
source=$1 out=$2

rm -rf "$out"
mkdir -p "$out"
git clone --quiet --no-hardlinks "$source" "$out/clone"
echo "-- packaging commit $(git -C "$out/clone" rev-parse --short HEAD) from a fresh clone"
if [ -n "$(git -C "$source" status --porcelain --untracked-files=normal)" ]; then
  echo "   (the work tree has changes that are not committed; they are not in the package)"
fi

# The README's command, run as a packager runs it, in the clone.
(cd "$out/clone" && ./tools/package.sh) >"$out/package.log" 2>&1 || {
  tail -n 60 "$out/package.log" >&2
  echo "package_from_clone: ./tools/package.sh failed in a fresh clone" >&2
  exit 1
}
deb=$(tail -n 1 "$out/package.log")
if [ ! -f "$deb" ]; then
  tail -n 20 "$out/package.log" >&2
  echo "package_from_clone: package.sh's last line is not a package: $deb" >&2
  exit 1
fi
bash "$here/check_package.sh" "$deb"
