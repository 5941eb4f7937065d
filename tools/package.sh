#!/usr/bin/env bash
# Builds the Debian package of the game and tapspire-verify; its path is the last line printed.
# Install it with: sudo apt install ./<that path>
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup.sh package >&2
# The project itself puts the programs in games/, as Debian keeps them. Given here without a type,
# the folder would meet the project's PATH cache entry and become a path inside the source tree.
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBUILD_TESTING=OFF -DTAPSPIRE_BUILD_BENCHMARKS=OFF -DCMAKE_INSTALL_PREFIX=/usr >&2
cmake --build build-package -j "$(nproc)" >&2
rm -f build-package/*.deb
(cd build-package && cpack -G DEB) >&2
debs=(build-package/*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
  echo "package.sh: expected one package in build-package/, found: ${debs[*]}" >&2
  exit 1
fi
realpath "${debs[0]}"
