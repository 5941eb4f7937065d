#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test:
#   1. the game logic under AddressSanitizer and UndefinedBehaviorSanitizer,
#   2. the game logic and the score-code reader under libFuzzer for a bounded time,
#   3. the release build: logic, window, end-to-end and package tests (the Debian package is made
#      by tools/package.sh in a fresh clone of the repository, as the README tells a packager),
#   4. the README's play command, run on a display as a player runs it, and that the play build,
#      and a plain configure, need no test tool.
# Each build compiles only what its stage runs; independent tests run side by side.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup.sh test
jobs=$(nproc)

stage_names=()
stage_seconds=()
stage_started=0
stage() {
  finish_stage
  stage_names+=("$1")
  stage_started=$(date +%s)
  echo "== $1 =="
}
finish_stage() {
  if [ ${#stage_names[@]} -gt ${#stage_seconds[@]} ]; then
    stage_seconds+=($(($(date +%s) - stage_started)))
  fi
}
all_started=$(date +%s)
report_times() {
  finish_stage
  echo
  echo "== time per stage =="
  for i in "${!stage_seconds[@]}"; do
    printf '%5d s  %s\n' "${stage_seconds[$i]}" "${stage_names[$i]}"
  done
  printf '%5d s  in all\n' $(($(date +%s) - all_started))
}
trap report_times EXIT

stage "sanitizer build"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DTAPSPIRE_BUILD_WINDOW=OFF -DTAPSPIRE_BUILD_BENCHMARKS=OFF -DTAPSPIRE_REQUIRE_TEST_TOOLS=ON \
  "-DCMAKE_CXX_FLAGS=-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"

stage "fuzzer"
# Only the fuzzers run here, so the unit tests are neither configured nor compiled again.
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTAPSPIRE_BUILD_WINDOW=OFF -DTAPSPIRE_BUILD_BENCHMARKS=OFF -DTAPSPIRE_BUILD_FUZZER=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
cmake --build build-fuzz -j "$jobs"
# Each fuzzer is one process fuzzing for a fixed time, so they share the cores.
ctest --test-dir build-fuzz --output-on-failure -L fuzz -j "$jobs"

stage "release build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAPSPIRE_REQUIRE_TEST_TOOLS=ON
cmake --build build -j "$jobs"

stage "release tests"
# Every end-to-end test has its own X server and session bus; those that time what they see are
# marked to run alone. One test per core: more at once starves the X servers on two cores.
ctest --test-dir build --output-on-failure -j "$jobs"

stage "the README's play command"
# Run as a player runs it, on a display of its own: it builds the game in build-play/ and starts it.
bash tests/commands/play_command_test.sh

stage "play build needs no test tools"
# Configured as tools/play.sh does, with every test and benchmark package made unfindable; then
# a plain configure, which leaves out what it cannot find.
no_test_packages=(-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON
  -DCMAKE_DISABLE_FIND_PACKAGE_X11=ON)
cmake -S . -B build-play-check -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBUILD_TESTING=OFF -DTAPSPIRE_BUILD_BENCHMARKS=OFF "${no_test_packages[@]}" >/dev/null
cmake -S . -B build-plain-check -G Ninja "${no_test_packages[@]}" >/dev/null
