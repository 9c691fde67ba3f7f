#!/bin/sh
# Runs one window test file under a private Xvfb screen with a compositor (without one,
# transparent areas of the window show black) and a private session bus: the launcher
# allows one instance per session bus, so test files that run side by side must not share
# one (within a file, launchers start one after another). The bus starts nothing on demand
# (session-bus.conf): no desktop keyring unless the test starts one.
#   run_window_tests.sh <test file.mjs>
set -eu
test_file=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/temp_root.sh"
# Xvfb keeps its screen in a file (-fbdir), so tests can picture the window as a player
# sees it, from outside the program; without the pointer, which Xvfb draws into that file
# at the centre of the screen.
screen_dir=$(mktemp -d)
export TARNWICK_FRAMEBUFFER="$screen_dir/Xvfb_screen0"
status=0
xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp -nocursor -fbdir $screen_dir" \
  dbus-run-session --config-file="$here/session-bus.conf" -- sh -c '
  xcompmgr -n >/dev/null 2>&1 &
  compositor=$!
  status=0
  node --test "$0" || status=$?
  kill $compositor 2>/dev/null || true
  exit $status
' "$test_file" || status=$?
exit $status
