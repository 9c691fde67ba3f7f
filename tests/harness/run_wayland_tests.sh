#!/bin/sh
# Runs one window test file on Wayland: a private headless weston, the launcher forced onto
# it (GDK_BACKEND=wayland, no X display), and a private session bus as in
# run_window_tests.sh.
#   run_wayland_tests.sh <test file.mjs>
set -eu
test_file=$1
here=$(cd "$(dirname "$0")" && pwd)
# The compositor's socket lives in the runtime folder, which must be private to the user.
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
export XDG_RUNTIME_DIR="$runtime"
unset DISPLAY
dbus-run-session --config-file="$here/session-bus.conf" -- sh -c '
  weston --backend=headless-backend.so --socket=wayland-tarnwick --width=1280 --height=800 \
    --idle-time=0 >"$XDG_RUNTIME_DIR/weston.log" 2>&1 &
  compositor=$!
  tries=0
  until [ -S "$XDG_RUNTIME_DIR/wayland-tarnwick" ]; do
    tries=$((tries + 1))
    if [ $tries -gt 100 ] || ! kill -0 $compositor 2>/dev/null; then
      echo "weston did not start:" >&2
      cat "$XDG_RUNTIME_DIR/weston.log" >&2
      exit 1
    fi
    sleep 0.1
  done
  status=0
  WAYLAND_DISPLAY=wayland-tarnwick GDK_BACKEND=wayland \
    node --test "$0" || status=$?
  kill $compositor 2>/dev/null || true
  exit $status
' "$test_file"
