#!/usr/bin/env bash
# A Debian root is made from the archive this machine's apt uses, through apt's proxy:
#   - tools/host-archive.sh finds the entry of Debian's archive that carries this release's own
#     suite in apt's sources, one-line or deb822, past entries switched off, source entries,
#     -updates and -security, and other vendors' entries; TAPSPIRE_MIRROR wins over them; with no
#     such entry it says what to set and fails;
#   - it gives apt's proxy settings, and the environment's proxy where apt's configuration names
#     none;
#   - run as root, tools/debian-root.sh hands mmdebstrap that archive and that proxy.
# apt reads sources made up here through APT_CONFIG, as it would read the machine's own.
#   host_archive_test.sh SOURCE_DIR
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 SOURCE_DIR" >&2
  exit 2
fi
source=$(cd "$1" && pwd)
host_archive=$source/tools/host-archive.sh
codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
if [ -z "$codename" ]; then
  echo "host archive: /etc/os-release gives no VERSION_CODENAME" >&2
  exit 1
fi
arch=$(dpkg --print-architecture)

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# apt's configuration for one case: its own sources and lists, and the given extra lines.
# Addresses are under .invalid, which never resolves.
case_dir=
new_case() {
  case_dir=$scratch/$1
  mkdir -p "$case_dir/sources.list.d" "$case_dir/lists/partial"
  : >"$case_dir/sources.list"
  {
    echo "Dir::Etc::SourceList \"$case_dir/sources.list\";"
    echo "Dir::Etc::SourceParts \"$case_dir/sources.list.d\";"
    echo "Dir::State::Lists \"$case_dir/lists\";"
  } >"$case_dir/apt.conf"
}
# A Release file as apt keeps it after fetching one, with the package list it names.
fetched() {
  local uri=$1 suite=$2 origin=$3 label=$4 release_codename=$5 base
  base=$(sed -E 's|^[a-z]+://||; s|/+$||; s|/|_|g' <<<"$uri")_dists_$suite
  printf 'Origin: %s\nLabel: %s\nSuite: %s\nCodename: %s\nArchitectures: %s\nComponents: main\n' \
    "$origin" "$label" "$suite" "$release_codename" "$arch" >"$case_dir/lists/${base}_Release"
  : >"$case_dir/lists/${base}_main_binary-${arch}_Packages"
}
# expect_uri NAME URI [VAR=VALUE...]: host-archive.sh uri answers URI in this case.
expect_uri() {
  local name=$1 want=$2 got status=0
  shift 2
  got=$(env -u TAPSPIRE_MIRROR APT_CONFIG="$case_dir/apt.conf" "$@" bash "$host_archive" uri 2>"$scratch/err") \
    || status=$?
  if [ "$status" -ne 0 ] || [ "$got" != "$want" ]; then
    fail "$name: got '$got' (status $status) rather than '$want'; said: $(cat "$scratch/err")"
  fi
}

echo "-- one-line sources.list"
new_case one-line
cat >"$case_dir/sources.list" <<EOF
# the host's own archive, past the entries that are not it
deb-src http://sources.mirror.invalid/debian $codename main
deb http://security.mirror.invalid/debian-security $codename-security main
deb [arch=$arch] http://updates.mirror.invalid/debian $codename-updates main
deb https://vendor.invalid/debian $codename stable
deb [arch=$arch signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://local.mirror.invalid/debian/ $codename main contrib
deb http://later.mirror.invalid/debian $codename main
EOF
expect_uri "one-line entries" http://local.mirror.invalid/debian
expect_uri "TAPSPIRE_MIRROR" http://chosen.mirror.invalid/debian TAPSPIRE_MIRROR=http://chosen.mirror.invalid/debian/

echo "-- deb822 .sources"
new_case deb822
cat >"$case_dir/sources.list.d/debian.sources" <<EOF
Types: deb
URIs: http://switched-off.mirror.invalid/debian
Suites: $codename
Components: main
Enabled: no

Types: deb
URIs: http://security.mirror.invalid/debian-security
Suites: $codename-security
Components: main

Types: deb deb-src
# the archive
URIs: http://deb822.mirror.invalid/debian
Suites: $codename $codename-updates
Components: main non-free-firmware
EOF
expect_uri "deb822 entries" http://deb822.mirror.invalid/debian

echo "-- fetched Release files tell Debian's archive from another vendor's"
new_case fetched
cat >"$case_dir/sources.list.d/vendor.list" <<EOF
deb http://vendor.invalid/debian $codename main
EOF
cat >"$case_dir/sources.list.d/zz-debian.sources" <<EOF
Types: deb
URIs: http://security.mirror.invalid/debian-security
Suites: $codename-security
Components: main

Types: deb
URIs: http://aliased.mirror.invalid/debian
Suites: stable
Components: main
EOF
fetched http://vendor.invalid/debian "$codename" Vendor Vendor "$codename"
fetched http://security.mirror.invalid/debian-security "$codename-security" Debian Debian-Security "$codename-security"
fetched http://aliased.mirror.invalid/debian stable Debian Debian "$codename"
expect_uri "a suite named by its alias" http://aliased.mirror.invalid/debian

echo "-- no entry of Debian's archive"
new_case none
cat >"$case_dir/sources.list" <<EOF
deb http://security.mirror.invalid/debian-security $codename-security main
deb https://vendor.invalid/debian $codename stable
EOF
status=0
got=$(env -u TAPSPIRE_MIRROR APT_CONFIG="$case_dir/apt.conf" bash "$host_archive" uri 2>"$scratch/err") || status=$?
if [ "$status" -eq 0 ] || [ -n "$got" ] || ! grep -q "set TAPSPIRE_MIRROR" "$scratch/err"; then
  fail "no archive: status $status, answered '$got', said: $(cat "$scratch/err")"
fi

echo "-- apt's proxy"
proxy_of() {
  env -u http_proxy -u https_proxy -u ftp_proxy APT_CONFIG="$case_dir/apt.conf" "$@" \
    bash "$host_archive" proxy
}
new_case no-proxy
[ -z "$(proxy_of)" ] || fail "a proxy where none is set: $(proxy_of)"
new_case proxy
cat >>"$case_dir/apt.conf" <<'EOF'
Acquire::http::Proxy "http://proxy.invalid:3142/";
Acquire::http::Proxy::local.mirror.invalid "DIRECT";
Acquire::https::Proxy "http://proxy.invalid:3142/";
EOF
want='Acquire::http::Proxy "http://proxy.invalid:3142/";
Acquire::http::Proxy::local.mirror.invalid "DIRECT";
Acquire::https::Proxy "http://proxy.invalid:3142/";'
[ "$(proxy_of)" = "$want" ] || fail "apt's proxy: got
$(proxy_of)"
got=$(proxy_of http_proxy=http://environment.invalid:8080)
[ "$got" = "$want" ] || fail "the environment's proxy overrode apt's: $got"
new_case environment-proxy
got=$(proxy_of http_proxy=http://environment.invalid:8080)
[ "$got" = 'Acquire::http::Proxy "http://environment.invalid:8080";' ] \
  || fail "the environment's proxy: got '$got'"

# debian-root.sh needs root, and what tools/setup.sh root installs.
if [ "$(id -u)" -ne 0 ]; then
  echo "-- (not root: debian-root.sh is not tried)"
elif ! dpkg-query -W -f='${Status}' mmdebstrap 2>/dev/null | grep -q 'install ok installed'; then
  echo "-- (mmdebstrap is not installed: debian-root.sh is not tried)"
else
  echo "-- debian-root.sh makes a root from that archive, through that proxy"
  # mmdebstrap stands in: it logs what it is asked and fails, so nothing is made.
  mkdir "$scratch/bin"
  cat >"$scratch/bin/mmdebstrap" <<EOF
#!/usr/bin/env bash
printf '%s\0' "\$@" >"$scratch/mmdebstrap.args"
exit 3
EOF
  chmod 755 "$scratch/bin/mmdebstrap"
  case_dir=$scratch/proxy
  cp "$scratch/one-line/sources.list" "$case_dir/sources.list"
  status=0
  env -u TAPSPIRE_MIRROR -u http_proxy -u https_proxy APT_CONFIG="$case_dir/apt.conf" \
    PATH="$scratch/bin:$PATH" bash "$source/tools/debian-root.sh" "$codename" "$scratch/root" true \
    >"$scratch/debian-root.log" 2>&1 || status=$?
  if [ ! -f "$scratch/mmdebstrap.args" ]; then
    fail "debian-root.sh did not run mmdebstrap (status $status): $(tail -n 5 "$scratch/debian-root.log")"
  else
    mapfile -d '' -t args <"$scratch/mmdebstrap.args"
    n=${#args[@]}
    [ "$n" -ge 3 ] && [ "${args[n - 3]}" = "$codename" ] && [ "${args[n - 1]}" = http://local.mirror.invalid/debian ] \
      || fail "mmdebstrap was asked: ${args[*]}"
    given=no
    for arg in "${args[@]}"; do
      [ "$arg" = "--aptopt=$want" ] && given=yes
    done
    [ $given = yes ] || fail "mmdebstrap was not given apt's proxy: ${args[*]}"
  fi
  [ "$status" -eq 3 ] || fail "debian-root.sh went on past a failed mmdebstrap (status $status)"
fi

if [ "$failures" -ne 0 ]; then
  echo "host archive: $failures failures" >&2
  exit 1
fi
echo "host archive: the archive and proxy of apt's own sources and configuration, or TAPSPIRE_MIRROR"
