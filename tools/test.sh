#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test:
#   1. the game logic under AddressSanitizer and UndefinedBehaviorSanitizer,
#   2. the game logic and the score-code reader under libFuzzer for a bounded time,
#   3. the logic, window and end-to-end tests of the release build,
#   4. that the play build configures without any test tool,
#   5. the Debian package: its dependencies, lintian, and the packaged programs at work.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup.sh test
jobs=$(nproc)

echo "== sanitizer build =="
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DTAPSPIRE_BUILD_WINDOW=OFF -DTAPSPIRE_BUILD_BENCHMARKS=OFF \
  "-DCMAKE_CXX_FLAGS=-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"

echo "== fuzzer =="
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTAPSPIRE_BUILD_WINDOW=OFF -DTAPSPIRE_BUILD_BENCHMARKS=OFF -DTAPSPIRE_BUILD_FUZZER=ON
cmake --build build-fuzz -j "$jobs"
ctest --test-dir build-fuzz --output-on-failure -R fuzz

echo "== release build =="
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -LE e2e
# Each end-to-end test has a display server and buses of its own, so they run side by side.
ctest --test-dir build --output-on-failure -L e2e -j "$jobs"

echo "== play build needs no test tools =="
# Configured as tools/play.sh does, with every test and benchmark package made unfindable.
cmake -S . -B build-play-check -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBUILD_TESTING=OFF -DTAPSPIRE_BUILD_BENCHMARKS=OFF \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_X11=ON >/dev/null

echo "== Debian package =="
deb=$(bash tools/package.sh | tail -n 1)
bash tests/package/check_package.sh "$deb"
