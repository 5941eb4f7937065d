#!/usr/bin/env bash
# Makes the Debian package from an already built tree and checks it with check_package.sh.
#   package_and_check.sh CPACK CPACK_CONFIG OUT_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

if [ $# -ne 3 ]; then
  echo "usage: $0 CPACK CPACK_CONFIG OUT_DIR" >&2
  exit 2
fi
cpack=$1 config=$2 out=$3

rm -rf "$out"
mkdir -p "$out"
"$cpack" -G DEB --config "$config" -B "$out" >"$out/cpack.log" 2>&1 || { cat "$out/cpack.log" >&2; exit 1; }
shopt -s nullglob
debs=("$out"/*.deb)
if [ ${#debs[@]} -ne 1 ]; then
  echo "package_and_check: expected one package in $out, found: ${debs[*]}" >&2
  exit 1
fi
bash "$here/check_package.sh" "${debs[0]}"
