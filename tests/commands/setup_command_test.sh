#!/usr/bin/env bash
# tools/setup.sh as the README's commands run it, for whoever runs them:
#   - a user on a machine without sudo, with a package missing, is told plainly how to install it
#     as root, nothing is tried, and the status is not 0;
#   - a user whom sudo will not let in, or who has no terminal to give sudo a password on, is told
#     the same;
#   - a user whom sudo lets in installs exactly what is missing, through sudo;
#   - root installs exactly what is missing itself, with no sudo anywhere;
#   - with nothing missing, a user with no sudo runs it quietly to status 0, so the README's
#     commands need no root at all.
# The machine without sudo is this one with a PATH that has none; a package is missing from a
# copy of dpkg's database that lacks it (dpkg-query reads DPKG_ADMINDIR). Run as root, the user
# is nobody; run as a user, that user.
#   setup_command_test.sh SOURCE_DIR
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 SOURCE_DIR" >&2
  exit 2
fi
source=$(cd "$1" && pwd)
missing_package=ninja-build

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
chmod 755 "$scratch"
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# A user may not be able to read the checkout (a clone in root's home); the script stands alone.
cp "$source/tools/setup.sh" "$scratch/setup.sh"

# What setup.sh runs, and nothing else: in particular no sudo.
mkdir "$scratch/bin"
for program in bash dirname basename id dpkg-query grep env; do
  ln -s "$(command -v "$program")" "$scratch/bin/$program"
done

# dpkg's database as it is here, less one package the play command needs.
mkdir "$scratch/dpkg"
awk -v drop="$missing_package" 'BEGIN { RS = ""; ORS = "\n\n" } $0 !~ ("^Package: " drop "\n")' \
  /var/lib/dpkg/status >"$scratch/dpkg/status"
chmod -R a+rX "$scratch/dpkg"
if ! dpkg-query -W -f='${Status}' "$missing_package" 2>/dev/null | grep -q 'install ok installed'; then
  echo "setup command: $missing_package is not installed here; tools/setup.sh test installs it" >&2
  exit 1
fi

# Every command a fake sudo or apt-get is asked to run goes to this log.
log=$scratch/commands.log
: >"$log"
chmod 666 "$log"

if [ "$(id -u)" -eq 0 ]; then
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
else
  as_user=()
fi

# run_setup NAME BIN_DIR WHO DPKG_DIR WHAT: runs setup.sh; its status, output and error output go
# to $scratch/NAME.{status,out,err}.
run_setup() {
  local name=$1 bin=$2 who=$3 admindir=$4 what=$5 status=0 runner=()
  [ "$who" = user ] && runner=("${as_user[@]}")
  "${runner[@]}" env -i HOME=/ PATH="$bin" LANG=C.UTF-8 ${admindir:+DPKG_ADMINDIR="$admindir"} \
    "$scratch/bin/bash" "$scratch/setup.sh" "$what" \
    </dev/null >"$scratch/$name.out" 2>"$scratch/$name.err" || status=$?
  echo "$status" >"$scratch/$name.status"
}

# A fake sudo, answering as sudo answers a user it lets in without a password (allowed), one it
# wants a password from (password), or one not in its rules at all (refused), when asked not to
# prompt; a command it lets through is logged, not run.
fake_sudo() {
  local dir=$scratch/$1 user=$2
  mkdir "$dir"
  ln -s "$scratch"/bin/* "$dir/"
  cat >"$dir/sudo" <<EOF
#!$scratch/bin/bash
case "$user \$1 \$2" in
  "allowed -n "*) exit 0 ;;
  "refused -n -v") echo "Sorry, user \$(id -un) may not run sudo on here." >&2; exit 1 ;;
  *" -n "*) echo "sudo: a password is required" >&2; exit 1 ;;
  *" -v "*) echo "sudo: a terminal is required to read the password" >&2; exit 1 ;;
esac
echo "sudo \$*" >>"$log"
EOF
  chmod 755 "$dir/sudo"
}

# A fake apt-get, for root: it logs what it is asked to do.
mkdir "$scratch/root-bin"
ln -s "$scratch"/bin/* "$scratch/root-bin/"
cat >"$scratch/root-bin/apt-get" <<EOF
#!$scratch/bin/bash
echo "apt-get \$* (DEBIAN_FRONTEND=\${DEBIAN_FRONTEND:-})" >>"$log"
EOF
chmod 755 "$scratch/root-bin/apt-get"

expect_told_to_use_root() {
  local name=$1 reason=$2 err
  err=$(cat "$scratch/$name.err")
  [ "$(cat "$scratch/$name.status")" -ne 0 ] || fail "$name: status 0 with $missing_package missing"
  grep -qx "setup: these Debian packages are missing: $missing_package" <<<"$err" \
    || fail "$name: the missing package is not named on a line of its own"
  grep -qF "installing them needs root, and $reason" <<<"$err" || fail "$name: no reason given"
  grep -qE "^ +su -c '.*setup\.sh play'$" <<<"$err" || fail "$name: no su command to run it as root"
  grep -qE "^ +su -c 'apt-get install sudo && usermod -aG sudo [^ ]+'$" <<<"$err" \
    || fail "$name: no command to install sudo"
  if grep -qiE "command not found|^E: |^setup: installing $missing_package" <<<"$err"; then
    fail "$name: something was tried"
  fi
  [ ! -s "$log" ] || fail "$name: something was run: $(cat "$log")"
  [ ! -s "$scratch/$name.out" ] || fail "$name: wrote to standard output"
  if [ "$failures" -ne 0 ]; then
    sed "s/^/    $name: /" "$scratch/$name.err" >&2
  fi
}

echo "-- a user with no sudo, a package missing"
run_setup no-sudo "$scratch/bin" user "$scratch/dpkg" play
expect_told_to_use_root no-sudo "sudo is not installed"

echo "-- a user whom sudo does not let in"
fake_sudo refusing-bin refused
run_setup refused "$scratch/refusing-bin" user "$scratch/dpkg" play
expect_told_to_use_root refused "sudo does not let"

echo "-- a user whom sudo wants a password from, with no terminal to ask on"
fake_sudo asking-bin password
run_setup password "$scratch/asking-bin" user "$scratch/dpkg" play
expect_told_to_use_root password "sudo wants a password, with no terminal"

echo "-- a user whom sudo lets in"
fake_sudo allowing-bin allowed
: >"$log"
run_setup sudo "$scratch/allowing-bin" user "$scratch/dpkg" play
[ "$(cat "$scratch/sudo.status")" -eq 0 ] || fail "through sudo: status $(cat "$scratch/sudo.status")"
expected="sudo apt-get -q -o DPkg::Lock::Timeout=300 update
sudo env DEBIAN_FRONTEND=noninteractive apt-get -q -o DPkg::Lock::Timeout=300 install -y --no-install-recommends $missing_package"
[ "$(cat "$log")" = "$expected" ] || fail "through sudo, ran:
$(cat "$log")
  rather than:
$expected"

if [ "$(id -u)" -eq 0 ]; then
  echo "-- root, with no sudo"
  : >"$log"
  run_setup root "$scratch/root-bin" root "$scratch/dpkg" play
  [ "$(cat "$scratch/root.status")" -eq 0 ] || fail "as root: status $(cat "$scratch/root.status")"
  expected="apt-get -q -o DPkg::Lock::Timeout=300 update (DEBIAN_FRONTEND=)
apt-get -q -o DPkg::Lock::Timeout=300 install -y --no-install-recommends $missing_package (DEBIAN_FRONTEND=noninteractive)"
  [ "$(cat "$log")" = "$expected" ] || fail "as root, ran:
$(cat "$log")
  rather than:
$expected"
fi

echo "-- a user with no sudo, nothing missing"
for what in play package test; do
  : >"$log"
  run_setup "complete-$what" "$scratch/bin" user "" "$what"
  status=$(cat "$scratch/complete-$what.status")
  output=$(cat "$scratch/complete-$what.out" "$scratch/complete-$what.err")
  if [ "$status" -ne 0 ] || [ -n "$output" ]; then
    fail "setup.sh $what with nothing missing: status $status, said: $output"
  fi
done

if [ "$failures" -ne 0 ]; then
  echo "setup command: $failures failures" >&2
  exit 1
fi
echo "setup command: told plainly without sudo, through sudo or as root it installs only what is missing, and with nothing missing it needs no root"
