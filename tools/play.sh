#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it. Nothing for tests or benchmarks is
# installed, configured or built.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup.sh play
cmake -S . -B build-play -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBUILD_TESTING=OFF -DTAPSPIRE_BUILD_BENCHMARKS=OFF
cmake --build build-play --target tapspire-blitz
exec ./build-play/app/tapspire-blitz
