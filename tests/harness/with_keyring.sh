#!/bin/sh
# Runs a command on a private session bus with the desktop keyring in one state:
#   unlocked  gnome-keyring-daemon with an unlocked login collection
#   locked    the same; the command locks it (nothing on this bus can prompt to unlock)
#   none      nothing owns org.freedesktop.secrets (and nothing can be started for it)
#   hanging   a process owns org.freedesktop.secrets and never answers
# HOME and the XDG folders point into a fresh temporary folder, removed afterwards; the
# command sees it as TARNWICK_KEYRING_HOME.
#   with_keyring.sh <state> <command> [arguments...]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
state=$1
shift
home=$(mktemp -d "${TMPDIR:-/tmp}/tarnwick-keyring-XXXXXX")
mkdir -m 700 "$home/run"
mkdir -p "$home/data" "$home/config"
status=0
HOME=$home XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config XDG_RUNTIME_DIR=$home/run \
  TARNWICK_KEYRING_HOME=$home \
  dbus-run-session --config-file="$here/session-bus.conf" -- \
  sh "$here/keyring_session.sh" "$state" "$@" || status=$?
rm -rf "$home"
exit $status
