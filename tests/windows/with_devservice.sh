#!/usr/bin/env bash
# Runs a command with the development service (a Linux process) listening on 127.0.0.1 for
# it: LAUNCHER_REST_API_BASE_URL names the service, TARNWICK_WORLD_FILE its seed file.
# Used to run the Windows web view test under Wine against a real HTTP peer.
#   with_devservice.sh <tarnwick-devservice> <world.json> <command> [argument...]
set -euo pipefail
service=$1
world=$2
shift 2
state=$(mktemp -d)
log="$state/service.log"
# Made here: the service's shell opens it only once it runs, maybe after the first look.
: >"$log"
"$service" --port 0 --world "$world" --state-dir "$state" 2>"$log" &
pid=$!
cleanup() {
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  rm -rf "$state"
}
trap cleanup EXIT
port=""
for _ in $(seq 1 200); do
  port=$(sed -n 's|.*listening on http://127\.0\.0\.1:\([0-9]*\).*|\1|p' "$log" | head -n 1)
  [ -n "$port" ] && break
  kill -0 "$pid" 2>/dev/null || { cat "$log" >&2; exit 1; }
  sleep 0.05
done
[ -n "$port" ] || { echo "with_devservice.sh: the service did not say its port" >&2; exit 1; }
export LAUNCHER_REST_API_BASE_URL="http://127.0.0.1:$port/api"
export TARNWICK_WORLD_FILE="$world"
"$@"
