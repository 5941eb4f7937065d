#!/usr/bin/env bash
# Makes the Debian package and installs it with the README's own commands, read from the README of
# a fresh clone of the project's repository (its committed files only), and checks the package
# with check_package.sh. The install runs as apt's simulation, through a stand-in for sudo: this
# machine is left as it was.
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

# The Install section's commands: the first indented block after its heading, one command that
# makes the package and one that installs it through sudo.
mapfile -t commands < <(awk '
  /^## / { inside = ($0 == "## Install") }
  inside && /^    [^ ]/ { sub(/^    /, ""); print; found = 1; next }
  found && !/^    / { exit }' "$out/clone/README.md")
if [ ${#commands[@]} -ne 2 ] || [[ ${commands[1]} != "sudo apt install "* ]]; then
  echo "package_from_clone: the README's Install section gives no package command and" \
    "'sudo apt install ...' line, but:" "${commands[@]/#/$'\n    '}" >&2
  exit 1
fi
echo "-- the README's install commands:" "${commands[@]/#/$'\n    '}"

# Run as a packager runs them, in the clone.
(cd "$out/clone" && bash -c "${commands[0]}") >"$out/package.log" 2>&1 || {
  tail -n 60 "$out/package.log" >&2
  echo "package_from_clone: '${commands[0]}' failed in a fresh clone" >&2
  exit 1
}
deb=$(tail -n 1 "$out/package.log")
if [ ! -f "$deb" ]; then
  tail -n 20 "$out/package.log" >&2
  echo "package_from_clone: the last line '${commands[0]}' printed is not a package: $deb" >&2
  exit 1
fi
mkdir "$out/stand-in"
cat >"$out/stand-in/sudo" <<'EOF'
#!/usr/bin/env bash
# Runs the apt command it is given as apt's simulation, which needs no root and changes nothing.
[ "$1 $2" = "apt install" ] || { echo "sudo stand-in: not an apt install: $*" >&2; exit 2; }
shift 2
exec apt install --simulate "$@"
EOF
chmod 755 "$out/stand-in/sudo"
# install_in DIR NAME: runs the install command in DIR, where package.sh left its package.
version=$(dpkg-deb --field "$deb" Version)
install_in() {
  local dir=$1 name=$2
  (cd "$dir" && PATH="$out/stand-in:$PATH" bash -c "${commands[1]}") >"$out/$name.log" 2>&1 || {
    cat "$out/$name.log" >&2
    echo "package_from_clone: '${commands[1]}' failed ($name)" >&2
    exit 1
  }
  # (Where it is installed already, at this version, apt says so instead.)
  if ! grep -qE "^Inst tapspire-blitz \($version |^tapspire-blitz is already the newest version \($version\)" \
    "$out/$name.log"; then
    cat "$out/$name.log" >&2
    echo "package_from_clone: '${commands[1]}' would not install tapspire-blitz $version ($name)" >&2
    exit 1
  fi
}
install_in "$out/clone" install
echo "'${commands[1]}' installs: $(grep -c '^Inst ' "$out/install.log") packages"
# On another architecture package.sh names its package for that one: the same command must find it.
here_arch=$(dpkg --print-architecture)
other_arch=arm64
[ "$here_arch" != arm64 ] || other_arch=amd64
mkdir -p "$out/$other_arch/build-package"
cp "$deb" "$out/$other_arch/build-package/$(basename "${deb/%_$here_arch.deb/_$other_arch.deb}")"
install_in "$out/$other_arch" "install-as-on-$other_arch"
echo "and finds the package as it is named on $other_arch: $(ls "$out/$other_arch/build-package")"
bash "$here/check_package.sh" "$deb"
