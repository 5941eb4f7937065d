#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test:
#   1. the game logic under AddressSanitizer and UndefinedBehaviorSanitizer,
#   2. the game logic under libFuzzer for a bounded time,
#   3. the logic, window and end-to-end tests of the release build.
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
ctest --test-dir build --output-on-failure
