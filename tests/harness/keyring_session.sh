#!/bin/sh
# Inside the private bus of with_keyring.sh: brings the keyring into the named state, runs
# the command, then ends what it started.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
state=$1
shift
helper=
case $state in
  unlocked | locked)
    # Creates the login collection with this password and leaves it unlocked; the daemon
    # stays on the bus until the bus ends.
    printf %s tarnwick-test | gnome-keyring-daemon --unlock --components=secrets >/dev/null
    gnome-keyring-daemon --start --components=secrets >/dev/null
    ;;
  hanging)
    fifo=$TARNWICK_KEYRING_HOME/silent.out
    mkfifo "$fifo"
    /usr/bin/python3 "$here/silent_secrets.py" >"$fifo" &
    helper=$!
    read -r owned <"$fifo"
    [ "$owned" = owned ]
    ;;
  none) ;;
  *)
    echo "with_keyring.sh: unknown state $state" >&2
    exit 2
    ;;
esac
status=0
"$@" || status=$?
if [ -n "$helper" ]; then kill "$helper" 2>/dev/null || true; fi
exit $status
