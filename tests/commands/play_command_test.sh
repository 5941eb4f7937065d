#!/usr/bin/env bash
# The README's first command as a new player runs it: ./tools/play.sh at the top of the
# repository, on a desktop's display. It must build the game and start it, the window must come
# up with the game's caption, and the game must end with status 0 when the session asks it to
# (SIGTERM, as at logout).
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
# Building from nothing takes minutes on two cores.
build_wait=1200

scratch=$(mktemp -d)
server=
play=
cleanup() {
  [ -n "$play" ] && kill "$play" 2>/dev/null
  [ -n "$server" ] && kill "$server" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$scratch/display" 2>/dev/null &
server=$!
for _ in $(seq 100); do [ -s "$scratch/display" ] && break; sleep 0.1; done
[ -s "$scratch/display" ] || { echo "play command: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(cat "$scratch/display")"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM QT_LOGGING_RULES

(cd "$top" && exec ./tools/play.sh) >"$scratch/output" 2>&1 &
play=$!

deadline=$((SECONDS + build_wait))
window=
while [ -z "$window" ]; do
  if ! kill -0 "$play" 2>/dev/null; then
    tail -n 40 "$scratch/output" >&2
    echo "play command: ./tools/play.sh ended before the game's window came up" >&2
    exit 1
  fi
  if [ $SECONDS -ge $deadline ]; then
    tail -n 40 "$scratch/output" >&2
    echo "play command: no game window within $build_wait s" >&2
    exit 1
  fi
  window=$(timeout 10 xdotool search --onlyvisible --name '^Tapspire Blitz$' 2>/dev/null | head -n 1 || true)
  [ -n "$window" ] || sleep 0.5
done

kill -TERM "$play"
status=0
wait "$play" || status=$?
play=
if [ "$status" -ne 0 ]; then
  tail -n 20 "$scratch/output" >&2
  echo "play command: the game ended with status $status when asked to end" >&2
  exit 1
fi
echo "play command: ./tools/play.sh built the game, its window came up, and it ended with status 0"
