#!/usr/bin/env bash
# Installs what is missing, builds the release build and runs every benchmark, then prints each
# figure beside its target. A missed target is reported, never fatal; only a benchmark that
# could not run makes this script fail. Each desktop benchmark starts an X server of its own.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup.sh test
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAPSPIRE_BUILD_BENCHMARKS=ON
targets=(tapspire-blitz reference-echo tick_clock key_latency flash_timing startup_cost slow_manager_stall logic_bench)
cmake --build build -j "$(nproc)" --target "${targets[@]}"

logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
broken=()

ran=()
run() {
  local name=$1
  shift
  echo
  echo "== $name =="
  ran+=("$name")
  local status=0
  "$@" >"$logs/$name.log" 2>&1 || status=$?
  grep -v '^@row' "$logs/$name.log" || true
  if [ "$status" -ne 0 ]; then
    broken+=("$name")
  fi
}

desktop=build/bench/desktop
run clock "$desktop/tick_clock"
run keystrokes "$desktop/key_latency" --keys 400
run flash "$desktop/flash_timing" --flashes 50
run startup "$desktop/startup_cost" --runs 20
run slow-manager "$desktop/slow_manager_stall"

run logic build/bench/logic/logic_bench

echo
echo "== results =="
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
{
  printf 'figure\tvalue\ttarget\tverdict\n'
  for name in "${ran[@]}"; do
    grep '^@row' "$logs/$name.log" | cut -f2- || true
  done
} | awk -F'\t' '
  { for (i = 1; i <= 4; i++) { cell[NR, i] = $i; if (length($i) > width[i]) width[i] = length($i) } }
  END {
    for (r = 1; r <= NR; r++) {
      printf "%-*s  %-*s  %-*s  %s\n", width[1], cell[r, 1], width[2], cell[r, 2], width[3], cell[r, 3], cell[r, 4]
      if (r == 1) printf "%s\n", "----"
    }
  }'

if [ ${#broken[@]} -ne 0 ]; then
  echo "benchmarks that could not run: ${broken[*]}" >&2
  exit 1
fi
