#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing the game need.
# Only missing packages are installed; nothing happens when everything is there.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-qpa-plugins libxcb1-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # fonts the window names explicitly
  fontconfig fonts-ipafont-gothic fonts-liberation fonts-dejavu-core fonts-dejavu-extra
  # end-to-end tests on a real X server
  xvfb xauth xdotool x11-utils imagemagick
  dbus dbus-x11 at-spi2-core python3 python3-pyatspi
  # desktop integration checks
  desktop-file-utils appstream
  # fuzzing, memory checks, benchmarks
  clang libclang-rt-14-dev valgrind binutils
  libx11-dev libxtst-dev xterm time
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  sudo=(sudo)
fi

echo "setup: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
