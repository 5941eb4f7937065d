#!/usr/bin/env bash
# Checks a built tapspire-blitz .deb the way a player meets it:
#   1. apt can install it here, and onto a minimal Debian of this machine's release, from the
#      archive alone;
#   2. lintian finds no error;
#   3. it holds every file it promises;
#   4. unpacked into a scratch root, its tapspire-verify answers and its game plays under Xvfb,
#      and the code that game shows passes its tapspire-verify.
#   check_package.sh DEB
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

if [ $# -ne 1 ] || [ ! -f "$1" ]; then
  echo "usage: $0 DEB" >&2
  exit 2
fi
deb=$(realpath "$1")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fail() {
  echo "check_package: $*" >&2
  exit 1
}

echo "-- $(basename "$deb"): $(stat -c %s "$deb") bytes"
dpkg-deb --field "$deb" Depends Recommends

echo "-- dependencies resolve"
apt-get install -s "$deb" >"$scratch/here.sim" || { cat "$scratch/here.sim"; fail "apt cannot install the package here"; }
# The archive's package lists are what tell apt about a clean system.
if ! apt-cache show libqt6gui6 >/dev/null 2>&1; then
  apt-get -q -o DPkg::Lock::Timeout=300 update >/dev/null
fi
python3 "$here/minimal_status.py" "$scratch/minbase.status"
release=$(. /etc/os-release && echo "$PRETTY_NAME")
for extra in "" --no-install-recommends; do
  apt-get install -s $extra -o Dir::State::status="$scratch/minbase.status" "$deb" >"$scratch/clean.sim" \
    || { cat "$scratch/clean.sim"; fail "apt cannot install the package onto a minimal Debian"; }
  echo "onto a minimal $release${extra:+ ($extra)}: $(grep -c '^Inst ' "$scratch/clean.sim") packages"
done

echo "-- lintian"
lintian --fail-on error --display-level '>=info' "$deb" || fail "lintian reports errors"

echo "-- contents"
dpkg-deb -x "$deb" "$scratch/root"
root=$scratch/root
for file in \
  usr/games/tapspire-blitz usr/games/tapspire-verify \
  usr/share/applications/org.tapspire.Blitz.desktop \
  usr/share/metainfo/org.tapspire.Blitz.metainfo.xml \
  usr/share/icons/hicolor/scalable/apps/org.tapspire.Blitz.svg \
  usr/share/man/man6/tapspire-blitz.6.gz usr/share/man/man6/tapspire-verify.6.gz \
  usr/share/doc/tapspire-blitz/copyright usr/share/doc/tapspire-blitz/changelog.Debian.gz; do
  [ -f "$root/$file" ] || fail "missing /$file"
done
desktop-file-validate "$root/usr/share/applications/org.tapspire.Blitz.desktop"
# The programs need no library of their own: a run path would only send the loader looking in
# folders that hold none, on every start.
for program in usr/games/tapspire-blitz usr/games/tapspire-verify; do
  if readelf --dynamic "$root/$program" | grep -E '\((RPATH|RUNPATH)\)'; then
    fail "/$program carries a run path"
  fi
done

echo "-- packaged tapspire-verify"
verify=$root/usr/games/tapspire-verify
out=$("$verify" TB-186-360-18529) || fail "a valid code was refused"
[ "$out" = "TB-186-360-18529 0" ] || fail "unexpected output for a valid code: $out"
status=0
"$verify" TB-186-360-18528 2>/dev/null || status=$?
[ "$status" -eq 1 ] || fail "an altered code gave status $status"
status=0
"$verify" 2>/dev/null || status=$?
[ "$status" -eq 2 ] || fail "no arguments gave status $status"

echo "-- packaged tapspire-blitz under Xvfb"
/usr/bin/python3 -B "$here/packaged_game_test.py" --binary "$root/usr/games/tapspire-blitz" \
  --verify "$verify" --out "$scratch"
echo "package checks passed"
