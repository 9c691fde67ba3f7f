#!/bin/sh
# Runs one window test file on Wayland under a private headless compositor: the desktops'
# own (GNOME's mutter, KDE's kwin_wayland, wlroots' sway) or weston, with the launcher
# forced onto it (GDK_BACKEND=wayland, no X display) and a private session bus as in
# run_window_tests.sh, which the compositor shares with the launcher as on a desktop.
#   run_wayland_tests.sh [weston|mutter|kwin|sway] <test file.mjs>
# The test sees TARNWICK_COMPOSITOR (the name above), TARNWICK_COMPOSITOR_LOG (what the
# compositor writes), SWAYSOCK under sway, and XDG_CURRENT_DESKTOP as that desktop sets
# it. TARNWICK_SHOW_COMPOSITOR_LOG=1 prints the compositor's log after a failed run.
set -eu
if [ "${1:-}" = --in-session ]; then
  shift
  compositor=$1
  test_file=$2
  log="$XDG_RUNTIME_DIR/compositor.log"
  # The compositors keep their settings where a desktop would; here, under this run.
  config="$XDG_RUNTIME_DIR/compositor-config"
  mkdir "$config"
  socket="$XDG_RUNTIME_DIR/wayland-tarnwick"
  case $compositor in
    weston)
      weston --backend=headless-backend.so --socket=wayland-tarnwick --width=1280 --height=800 \
        --idle-time=0 >"$log" 2>&1 &
      desktop=weston
      ;;
    mutter)
      XDG_CONFIG_HOME="$config" mutter --wayland --headless --no-x11 --virtual-monitor 1280x800 \
        --wayland-display=wayland-tarnwick >"$log" 2>&1 &
      desktop=GNOME
      ;;
    kwin)
      # The packaged binary carries file capabilities that a container may refuse to grant
      # (exec then fails with EPERM); a plain copy needs none and runs the same. KWin finds
      # its plugins by the program's name, so the copy keeps it.
      mkdir "$XDG_RUNTIME_DIR/kwin-bin"
      cp "$(command -v kwin_wayland)" "$XDG_RUNTIME_DIR/kwin-bin/kwin_wayland"
      XDG_CONFIG_HOME="$config" "$XDG_RUNTIME_DIR/kwin-bin/kwin_wayland" --virtual \
        --socket wayland-tarnwick --width 1280 --height 800 --no-lockscreen \
        --no-global-shortcuts --no-kactivities >"$log" 2>&1 &
      desktop=KDE
      ;;
    sway)
      # sway will not run as root: there it runs as nobody, in a runtime folder of its own
      # that the launcher reaches by the socket's full path.
      sway_home="$(dirname "$XDG_RUNTIME_DIR")/sway"
      mkdir -m 700 "$sway_home"
      printf 'output HEADLESS-1 resolution 1280x800\n' >"$sway_home/config"
      if [ "$(id -u)" -eq 0 ]; then
        chown -R nobody:nogroup "$sway_home"
        as_user="setpriv --reuid=nobody --regid=nogroup --clear-groups"
      else
        as_user=
      fi
      HOME="$sway_home" XDG_RUNTIME_DIR="$sway_home" XDG_CONFIG_HOME="$sway_home" TMPDIR="$sway_home" \
        WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
        $as_user sway -c "$sway_home/config" >"$log" 2>&1 &
      socket="$sway_home/wayland-1"
      desktop=sway
      ;;
    *)
      echo "run_wayland_tests.sh: unknown compositor $compositor (weston, mutter, kwin, sway)" >&2
      exit 2
      ;;
  esac
  pid=$!
  # Ready once its Wayland socket is there, and for sway its IPC socket too (the tests ask
  # sway where the window is).
  ready() {
    [ -S "$socket" ] || return 1
    [ "$compositor" = sway ] || return 0
    for ipc in "$sway_home"/sway-ipc.*.sock; do
      [ -S "$ipc" ] && export SWAYSOCK="$ipc" && return 0
    done
    return 1
  }
  # Up to 30 s: the desktops' compositors set up GL and their outputs first.
  tries=0
  until ready; do
    tries=$((tries + 1))
    if ! kill -0 $pid 2>/dev/null; then
      echo "$compositor ended before it was ready; its log:" >&2
      cat "$log" >&2
      exit 1
    fi
    if [ $tries -gt 300 ]; then
      echo "$compositor was not ready after 30 s (no socket $socket); its log:" >&2
      cat "$log" >&2
      kill $pid 2>/dev/null || true
      exit 1
    fi
    sleep 0.1
  done
  status=0
  WAYLAND_DISPLAY="$socket" GDK_BACKEND=wayland XDG_CURRENT_DESKTOP=$desktop \
    TARNWICK_COMPOSITOR=$compositor TARNWICK_COMPOSITOR_LOG="$log" \
    node --test "$test_file" || status=$?
  if ! kill -0 $pid 2>/dev/null; then
    echo "$compositor ended during the tests:" >&2
    cat "$log" >&2
    status=1
  fi
  kill $pid 2>/dev/null || true
  wait $pid 2>/dev/null || true
  [ $status -eq 0 ] || [ -z "${TARNWICK_SHOW_COMPOSITOR_LOG:-}" ] || cat "$log" >&2
  exit $status
fi

compositor=weston
if [ $# -gt 1 ]; then
  compositor=$1
  shift
fi
test_file=$1
here=$(cd "$(dirname "$0")" && pwd)
# The compositor's socket lives in the runtime folder, which must be private to the user;
# beside it, sway's own (see above).
. "$here/temp_root.sh"
# sway runs as nobody when the tests run as root: it must reach its folder in the root.
chmod 711 "$temp_root"
base="$temp_root/session"
mkdir -m 711 "$base"
mkdir -m 700 "$base/run"
export XDG_RUNTIME_DIR="$base/run"
unset DISPLAY WAYLAND_DISPLAY
dbus-run-session --config-file="$here/session-bus.conf" -- \
  "$here/run_wayland_tests.sh" --in-session "$compositor" "$test_file"
