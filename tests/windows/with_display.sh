#!/usr/bin/env bash
# Runs a command on a private Xvfb screen of 1280 x 800 of its own: Xvfb picks a free display
# itself (-displayfd), so tests running side by side never race for one.
#   with_display.sh <command> [argument...]
set -euo pipefail
dir=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
xvfb=$!
cleanup() {
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  rm -rf "$dir"
}
trap cleanup EXIT
display=""
for _ in $(seq 1 200); do
  display=$(head -n 1 "$dir/display" 2>/dev/null || true)
  [ -n "$display" ] && break
  kill -0 "$xvfb" 2>/dev/null || { cat "$dir/xvfb.log" >&2; exit 1; }
  sleep 0.05
done
[ -n "$display" ] || { echo "with_display.sh: Xvfb did not say its display" >&2; exit 1; }
DISPLAY=":$display" "$@"
