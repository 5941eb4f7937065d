#!/usr/bin/env bash
# Installs the Debian packages the project needs, on Debian 12 "bookworm" or 13 "trixie" (and
# testing). Only missing packages are installed; nothing happens when everything is there.
#   setup.sh play      what building and running the game needs
#   setup.sh package   that, plus what building its Debian package needs
#   setup.sh test      all that, plus every test and benchmark tool (the default)
#   setup.sh root      what tools/debian-root.sh needs to make a Debian root of another release
# Run as root it installs them itself; run as a user, through sudo. A user with no sudo to use
# is told how to install them as root instead, and nothing is tried.
set -euo pipefail

what=${1:-test}

# Where the releases name a package differently. Debian 13 moved Liberation Sans Narrow, the
# feedback's face, out of fonts-liberation into a package of its own; testing has no VERSION_ID.
version_id=$(. /etc/os-release && echo "${VERSION_ID:-}")
if [ "$version_id" = 12 ]; then
  narrow_font=fonts-liberation
else
  narrow_font=fonts-liberation-sans-narrow
fi

# Building the game and running it.
play_packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-qpa-plugins qt6-wayland libxcb1-dev
  libcanberra-dev libfontconfig-dev sound-theme-freedesktop
  # fonts the window names explicitly
  fontconfig fonts-ipafont-gothic "$narrow_font" fonts-dejavu-core fonts-dejavu-extra
)

# Building the Debian package (CPack reads the programs' library needs through these).
package_packages=(dpkg-dev file)

# Tests, packaging checks and benchmarks.
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev
  # end-to-end tests on a real X server
  xvfb xauth xdotool x11-utils imagemagick
  dbus dbus-x11 at-spi2-core python3 python3-pyatspi
  # real window managers, and a headless Wayland compositor with its screenshot tool
  openbox metacity xfwm4 sway grim
  # the keyboard the sway session is typed at through, a Wayland client of the tests' own
  libwayland-dev libxkbcommon-dev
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
  # desktop integration and packaging checks (the package is made from a fresh clone)
  desktop-file-utils appstream lintian git
  # fuzzing, memory checks, benchmarks
  # (the unversioned names follow each release's default clang)
  clang libclang-rt-dev valgrind binutils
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
  root) packages=(mmdebstrap python3 git iproute2) ;;
  *)
    echo "usage: $0 [play|package|test|root]" >&2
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

self=$(cd "$(dirname "$0")" && pwd)/$(basename "$0")
user=$(id -un)

# Installing needs root. A user who is not root goes through sudo, when it is installed and lets
# them in; otherwise nothing is tried, and the message says what to do instead.
cannot_install() {
  local again
  again=$(printf '%q ' bash "$self" "$what")
  again=${again% }
  {
    echo "setup: these Debian packages are missing: ${missing[*]}"
    echo "setup: installing them needs root, and $1."
    echo "Run this as root instead, for example (it asks for root's password):"
    echo "    su -c ${again@Q}"
    echo "or have root install sudo and let you use it, then log in again and run this again:"
    echo "    su -c 'apt-get install sudo && usermod -aG sudo $user'"
  } >&2
  exit 1
}

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    cannot_install "sudo is not installed"
  fi
  # Asked not to prompt, sudo says at once whether it lets this user in at all, and whether it
  # wants a password first, which is then asked for on the terminal, where there is one.
  if ! sudo -n true 2>/dev/null; then
    said=$(LC_ALL=C sudo -n -v 2>&1 || true)
    if [[ $said == *"may not run sudo"* ]]; then
      cannot_install "sudo does not let $user in"
    fi
    if [ ! -t 0 ]; then
      cannot_install "sudo wants a password, with no terminal to ask for it on"
    fi
    echo "setup: installing ${missing[*]} needs root: sudo asks for your password" >&2
    if ! sudo -v; then
      cannot_install "sudo did not let $user in"
    fi
  fi
  as_root=(sudo)
fi

echo "setup: installing ${missing[*]}" >&2
apt=(apt-get -q -o DPkg::Lock::Timeout=300)
"${as_root[@]}" "${apt[@]}" update
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive "${apt[@]}" install -y --no-install-recommends "${missing[@]}"
