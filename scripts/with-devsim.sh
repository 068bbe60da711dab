#!/usr/bin/env bash
# Runs a command beside a device simulator on free loopback ports:
#   scripts/with-devsim.sh VZDEVSIM [SIM OPTION...] -- COMMAND...
# The simulator's first port is in $VZ_SIM_PORT (the others follow it); the
# simulator is stopped when the command ends, and the command's exit code is
# this script's. Run it inside scripts/in-netns.sh.
set -euo pipefail
sim=$1; shift
opts=()
while (($#)) && [ "$1" != -- ]; do opts+=("$1"); shift; done
[ "${1:-}" = -- ] && shift
work=$(mktemp -d)
"$sim" --port 0 --state "$work/state" "${opts[@]}" >"$work/sim.log" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT
# The simulator prints one line per device once it accepts connections.
for _ in $(seq 300); do
  grep -q 'listening on' "$work/sim.log" && break
  kill -0 "$pid" 2>/dev/null || { cat "$work/sim.log" >&2; exit 1; }
  sleep 0.1
done
VZ_SIM_PORT=$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/sim.log" | head -1)
[ -n "$VZ_SIM_PORT" ] || { echo "with-devsim: the simulator did not start" >&2; cat "$work/sim.log" >&2; exit 1; }
export VZ_SIM_PORT
set +e
"$@"
rc=$?
exit $rc
