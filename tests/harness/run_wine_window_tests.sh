#!/bin/sh
# Runs one test file of the Windows window under Wine: a Wine prefix of its own (made here,
# in the run's temporary root, removed with it), a private Xvfb screen of 1280 x 800 and a
# window manager (mutter, in its X11 mode: minimising, the close from the window manager,
# moves). A prefix of its own, because the session's one-launcher rule and the window class
# hold per Wine server: a launcher of another test file must not be this file's "first
# launcher".
#   run_wine_window_tests.sh <test file.mjs>
set -eu
test_file=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/temp_root.sh"
export WINEPREFIX="$temp_root/prefix"
export WINEARCH=win64
export WINEDEBUG=-all
# No Mono or Gecko installers; no debugger, so a crash ends with a failing status.
export WINEDLLOVERRIDES='mscoree,mshtml=;winedbg.exe=d'
status=0
xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" sh -c '
  mutter --x11 --replace --sm-disable >/dev/null 2>&1 &
  manager=$!
  tries=0
  until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
    tries=$((tries + 1))
    if [ $tries -gt 100 ]; then echo "the window manager did not start" >&2; exit 1; fi
    sleep 0.1
  done
  # The prefix and its server, with their standard streams closed: what Wine starts first
  # keeps them, and the test runner would wait for them to close.
  mkdir -p "$WINEPREFIX"
  wineserver -p </dev/null >/dev/null 2>&1
  wineboot -i </dev/null >/dev/null 2>&1
  status=0
  node --test "$0" || status=$?
  wineserver -k 2>/dev/null || true
  kill $manager 2>/dev/null || true
  exit $status
' "$test_file" || status=$?
exit $status
