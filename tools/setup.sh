#!/usr/bin/env bash
# Installs the Debian 12 packages the project needs. Only missing packages are installed;
# nothing happens when everything is there.
#   setup.sh play      what building and running the game needs
#   setup.sh package   that, plus what building its Debian package needs
#   setup.sh test      all that, plus every test and benchmark tool (the default)
set -euo pipefail

what=${1:-test}

# Building the game and running it.
play_packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-qpa-plugins qt6-wayland libxcb1-dev
  libcanberra-dev libfontconfig-dev sound-theme-freedesktop
  # fonts the window names explicitly
  fontconfig fonts-ipafont-gothic fonts-liberation fonts-dejavu-core fonts-dejavu-extra
)

# Building the Debian package (CPack reads the programs' library needs through these).
package_packages=(dpkg-dev file)

# Tests, packaging checks and benchmarks.
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev
  # end-to-end tests on a real X server
  xvfb xauth xdotool x11-utils imagemagick
  dbus dbus-x11 at-spi2-core python3 python3-pyatspi
  # real window managers, and a headless Wayland compositor with its key and screenshot tools
  openbox metacity xfwm4 sway wtype grim
  # GNOME's and KDE's own window managers, on X11 and on Wayland, with KDE's default decoration
  mutter xwayland kwin-x11 kwin-wayland kwin-style-breeze
  # what GNOME's settings daemon does for X11 programs: hand them GNOME's title-bar button layout
  xsettingsd
  # a desktop's sound server, to hear the bell where players hear it; screen casts from mutter
  pipewire pipewire-pulse wireplumber pulseaudio-utils libcanberra-pulse
  gstreamer1.0-pipewire gstreamer1.0-tools python3-dbus python3-gi
  # a real screen reader, speaking through a silent speech synthesiser
  orca speech-dispatcher speech-dispatcher-espeak-ng espeak-ng speech-dispatcher-audio-plugins libao4
  # Qt's platform hooks, for the in-process screen-reader test that switches accessibility on offscreen
  qt6-base-private-dev
  # desktop integration and packaging checks
  desktop-file-utils appstream lintian
  # fuzzing, memory checks, benchmarks
  clang libclang-rt-14-dev valgrind binutils
  libx11-dev libxtst-dev xterm time
)
# Plasma 6's session starts the global shortcut service kwin_x11 waits for; Debian 12's Plasma 5
# has the bus start it, from a package kwin already needs.
if [ "$(. /etc/os-release && echo "${VERSION_ID:-}")" != 12 ]; then
  test_packages+=(kglobalacceld)
fi

case "$what" in
  play) packages=("${play_packages[@]}") ;;
  package) packages=("${play_packages[@]}" "${package_packages[@]}") ;;
  test) packages=("${play_packages[@]}" "${package_packages[@]}" "${test_packages[@]}") ;;
  *)
    echo "usage: $0 [play|package|test]" >&2
    exit 2
    ;;
esac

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
apt=(apt-get -q -o DPkg::Lock::Timeout=300)
"${sudo[@]}" "${apt[@]}" update
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive "${apt[@]}" install -y --no-install-recommends "${missing[@]}"
