#!/usr/bin/env bash
# An early warning from Debian testing ("forky"), which becomes the next stable release: in a
# testing root made by tools/debian-root.sh, builds the game with every test tool required and
# runs the logic and window tests, then says what broke. Testing changes every day, so this is
# not part of CI; run it now and then:
#   forky-check.sh [DIR]      (the root is kept in DIR, default /var/tmp/tapspire-roots/forky)
# The root comes from the archive this machine's apt uses, or TAPSPIRE_MIRROR, as debian-root.sh
# makes every root. Needs root. Exits non-zero when anything broke.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-/var/tmp/tapspire-roots/forky}
log=$(mktemp)
trap 'rm -f "$log"' EXIT

status=0
bash tools/debian-root.sh testing "$dir" bash -c '
  set -o pipefail
  exec 2>&1
  . /etc/os-release
  echo "forky-check: $PRETTY_NAME; $(g++ --version | head -1); $(cmake --version | head -1);" \
    "Qt $(dpkg-query -W -f="\${Version}" qt6-base-dev)"
  broke=()
  echo "forky-check: -- configure"
  cmake -S . -B build-forky -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTAPSPIRE_REQUIRE_TEST_TOOLS=ON -DTAPSPIRE_BUILD_BENCHMARKS=OFF || broke+=(configure)
  if [ ${#broke[@]} -eq 0 ]; then
    echo "forky-check: -- build"
    # Every target, so that every warning shows; ninja says nothing more about up-to-date ones.
    cmake --build build-forky -j "$(nproc)" | tee build-forky/build.log || broke+=(build)
    warnings=$(grep -c "warning:" build-forky/build.log || true)
    if [ "$warnings" -ne 0 ]; then
      broke+=("$warnings compiler warnings")
      grep "warning:" build-forky/build.log | sed "s/^/forky-check: warning: /"
    fi
  fi
  if [ -f build-forky/CTestTestfile.cmake ]; then
    echo "forky-check: -- logic and window tests"
    ctest --test-dir build-forky -L "logic|window" -j "$(nproc)" --output-on-failure \
      || broke+=("tests: $(sed -n "s/^/ /p" build-forky/Testing/Temporary/LastTestsFailed.log 2>/dev/null | tr -d "\n")")
  fi
  if [ ${#broke[@]} -eq 0 ]; then
    echo "forky-check: RESULT: nothing broke"
  else
    for what in "${broke[@]}"; do echo "forky-check: RESULT: broke: $what"; done
    exit 1
  fi' 2>&1 | tee "$log" || status=$?

echo
echo "==== what Debian testing says ===="
grep -E "^forky-check: (Debian|RESULT|warning)|^debian-root: WARNING" "$log" || echo "(no result: see above)"
exit "$status"
