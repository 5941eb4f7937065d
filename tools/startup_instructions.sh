#!/usr/bin/env bash
# Counts the instructions a program runs from exec until its first frame is handed to the X
# server (the end of the first backing-store flush), under callgrind on a private Xvfb. Unlike
# the start-up times of tools/bench.sh, the count does not move with the machine's load.
#   tools/startup_instructions.sh [build folder]      the game and the bare Qt program showing text
#   tools/startup_instructions.sh -- PROGRAM [ARGS]   any Qt program
set -euo pipefail
cd "$(dirname "$0")/.."

count() {
  local out
  out=$(mktemp -d)
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$out/display" 2>/dev/null &
  local server=$!
  for _ in $(seq 100); do [ -s "$out/display" ] && break; sleep 0.1; done
  DISPLAY=:$(cat "$out/display") valgrind --tool=callgrind --dump-after='QBackingStore::flush*' \
    --callgrind-out-file="$out/callgrind" "$@" >"$out/log" 2>&1 &
  local program=$!
  for _ in $(seq 1200); do [ -s "$out/callgrind.1" ] && break; sleep 0.1; done
  kill "$program" 2>/dev/null || true
  wait "$program" 2>/dev/null || true
  kill "$server"
  wait "$server" 2>/dev/null || true
  if [ ! -s "$out/callgrind.1" ]; then
    echo "$1 drew no frame; callgrind said:" >&2
    cat "$out/log" >&2
    rm -rf "$out"
    return 1
  fi
  sed -n 's/^summary: //p' "$out/callgrind.1"
  rm -rf "$out"
}

if [ "${1:-}" = "--" ]; then
  shift
  count "$@"
  exit
fi
build=${1:-build}
game=$(count "$build/app/tapspire-blitz")
bare=$(count "$build/bench/desktop/reference-echo" "TapSpire Blitz")
awk -v g="$game" -v b="$bare" 'BEGIN {
  printf "instructions from exec to the first frame: game %.1f M, bare Qt showing text %.1f M = %.2fx\n", g / 1e6, b / 1e6, g / b
}'
