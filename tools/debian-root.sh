#!/usr/bin/env bash
# Runs a command of this repository on another Debian release, in a minimal root made from
# Debian's archive:
#   debian-root.sh RELEASE DIR [COMMAND...]      (the command defaults to ./tools/test.sh)
# RELEASE is a suite or code name (trixie, testing, ...). A root that this script made in DIR
# before is brought up to date and used again; otherwise mmdebstrap makes a new one. A clean
# clone of the checked-out commit goes to /root/tapspire in the root, tools/setup.sh installs
# what the project needs there (TAPSPIRE_ROOT_SETUP=play|package|test, default test; none
# installs nothing), and the command runs in the clone as root with no network but loopback.
# The archive is the one this machine's apt uses (TAPSPIRE_MIRROR names another), reached
# through apt's proxy here, if any: see tools/host-archive.sh.
# Needs root. Everything mounted for the root lives in a private mount namespace with its own
# process tree, so it is undone and every process left behind ends when the command ends,
# however it ends.
set -euo pipefail
# Read whole before any of it runs, so that editing the script while it runs changes nothing.
{
clean_path=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin

# Inside the namespaces: mount what programs in the root expect, then run the command chrooted.
if [ "${1:-}" = --inside ]; then
  root=$2
  shift 2
  mounted=()
  unmount_all() {
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
      umount -l "${mounted[$i]}" || true
    done
  }
  trap unmount_all EXIT
  mnt() {
    mount "$@"
    mounted+=("${*: -1}")
  }
  mount --make-rprivate /
  mnt -t proc proc "$root/proc"
  mnt --rbind /sys "$root/sys"
  mnt --bind /dev "$root/dev"
  mnt --bind /dev/pts "$root/dev/pts"
  mnt -t tmpfs -o mode=1777,nosuid,nodev shm "$root/dev/shm"
  mnt -t tmpfs -o mode=1777,nosuid,nodev tmp "$root/tmp"
  mnt -t tmpfs -o mode=755,nosuid,nodev run "$root/run"
  mkdir -p "$root/run/lock"
  # With a network namespace of its own only loopback is there, and it starts down.
  ip link set lo up 2>/dev/null || true
  env -i HOME=/root PATH="$clean_path" LANG=C.UTF-8 TERM="${TERM:-dumb}" \
    chroot "$root" /bin/bash -c 'cd /root/tapspire && "$@"' bash "$@"
  exit $?
fi

if [ $# -lt 2 ]; then
  echo "usage: $0 RELEASE DIR [COMMAND...]" >&2
  exit 2
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "debian-root: needs root (it makes a root with mmdebstrap and chroots into it)" >&2
  exit 2
fi
release=$1
dir=$(realpath -m "$2")
shift 2
[ $# -gt 0 ] || set -- ./tools/test.sh
repo=$(cd "$(dirname "$0")/.." && pwd)
self=$repo/tools/debian-root.sh

bash "$repo/tools/setup.sh" root
mirror=$(bash "$repo/tools/host-archive.sh" uri)
proxy=$(bash "$repo/tools/host-archive.sh" proxy)
if [ -n "$proxy" ]; then
  echo "debian-root: archive $mirror, through apt's proxy" >&2
else
  echo "debian-root: archive $mirror" >&2
fi

# A suite past its Release file's Valid-Until date (testing is refreshed daily, and a stale
# mirror shows it) makes apt refuse the archive. That is said plainly and checked no more.
# apt's own download helper fetches the file, through apt's proxy as apt would.
valid_until=
fetched=$(mktemp -d)
chmod 755 "$fetched"
if /usr/lib/apt/apt-helper download-file "$mirror/dists/$release/Release" "$fetched/Release" \
  >/dev/null 2>&1; then
  until=$(sed -n 's/^Valid-Until: *//p' "$fetched/Release")
  if [ -n "$until" ] && [ "$(date -d "$until" +%s)" -lt "$(date +%s)" ]; then
    valid_until=$until
  fi
fi
rm -rf "$fetched"
apt_options=()
if [ -n "$valid_until" ]; then
  echo "debian-root: WARNING: $release's Release file expired on $valid_until;" \
    "apt is told to accept it anyway (Acquire::Check-Valid-Until=false)" >&2
  apt_options+=(--aptopt='Acquire::Check-Valid-Until "false"')
fi
if [ -n "$proxy" ]; then
  apt_options+=(--aptopt="$proxy")
fi

marker=$dir/.tapspire-root
if [ -f "$marker" ] && [ "$(cat "$marker")" = "$release" ]; then
  echo "debian-root: using the $release root kept in $dir" >&2
else
  echo "debian-root: making a minimal $release root in $dir" >&2
  rm -rf "$dir" "$dir.new"
  mkdir -p "$(dirname "$dir")"
  mmdebstrap --variant=apt --mode=root "${apt_options[@]}" "$release" "$dir.new" "$mirror"
  # Those options are written below on every run, as they are then.
  rm -f "$dir.new/etc/apt/apt.conf.d/99mmdebstrap"
  # A root that is made again whenever it is lost need not have dpkg sync every file it writes.
  echo force-unsafe-io >"$dir.new/etc/dpkg/dpkg.cfg.d/tapspire-unsafe-io"
  echo "$release" >"$dir.new/.tapspire-root"
  mv "$dir.new" "$dir"
fi
valid_until_conf=$dir/etc/apt/apt.conf.d/99tapspire-valid-until
if [ -n "$valid_until" ]; then
  echo 'Acquire::Check-Valid-Until "false";' >"$valid_until_conf"
else
  rm -f "$valid_until_conf"
fi
# A kept root follows the archive and proxy of this run, should the host's have changed.
echo "deb $mirror $release main" >"$dir/etc/apt/sources.list"
proxy_conf=$dir/etc/apt/apt.conf.d/99tapspire-proxy
if [ -n "$proxy" ]; then
  echo "$proxy" >"$proxy_conf"
else
  rm -f "$proxy_conf"
fi
cp -L /etc/resolv.conf "$dir/etc/resolv.conf"

# The command sees the committed state only, as a fresh clone would.
commit=$(git -C "$repo" rev-parse HEAD)
rm -rf "$dir/root/tapspire"
git clone --quiet --no-checkout "$repo" "$dir/root/tapspire"
git -C "$dir/root/tapspire" checkout --quiet --detach "$commit"
echo "debian-root: $release root in $dir, at $(git -C "$repo" log -1 --format='%h %s')" >&2

namespaces=(unshare --mount --pid --fork --kill-child --propagation private)
# The network is there for installing only: a kept root is brought up to date first.
setup=${TAPSPIRE_ROOT_SETUP:-test}
"${namespaces[@]}" "$self" --inside "$dir" bash -c '
  set -e
  export DEBIAN_FRONTEND=noninteractive
  apt-get -q -o DPkg::Lock::Timeout=300 update
  apt-get -q -y -o DPkg::Lock::Timeout=300 upgrade
  [ "$1" = none ] || bash tools/setup.sh "$1"' bash "$setup"
"${namespaces[@]}" --net "$self" --inside "$dir" "$@"
exit
}
