#!/usr/bin/env bash
# Installs what is needed, builds, starts the device simulator with four
# cameras (H.264 D1, H.264 720p, MPEG-4 CIF, Motion JPEG) on free loopback
# ports and the client's console with them as its devices (DevLst.ini and
# GroupLst.ini written into the run's program folder: group 1, four panes). Extra arguments go to the client (for
# example --quit-after 3000). The simulator stops when the client ends.
#
# The client runs unattended on a program folder and settings store of this
# run ($VZ_RUN_DIR, else a fresh temporary folder removed afterwards): VZ_HOME
# and XDG_CONFIG_HOME point below it, automatic login is on and the default
# administrator's credentials are stored, so no login dialog waits.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD=${VZ_BUILD_DIR:-$ROOT/build}/release

bash scripts/install-deps.sh
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$BUILD" --target vzSurveillance vzDevSim

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "run: no display found; starting the client on the offscreen platform" >&2
  export QT_QPA_PLATFORM=offscreen
fi
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-/tmp/runtime-$(id -u)}
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

if [ -n "${VZ_RUN_DIR:-}" ]; then
  RUN=$VZ_RUN_DIR
  KEEP_RUN=1
else
  RUN=$(mktemp -d "${TMPDIR:-/tmp}/vzrun.XXXXXX")
  KEEP_RUN=0
fi
mkdir -p "$RUN/home" "$RUN/config/vzSoft/SoftWare"
export VZ_HOME=$RUN/home XDG_CONFIG_HOME=$RUN/config
[ -f "$VZ_HOME/vzSurveillance.ini" ] || printf '[SysParam]\r\nIsRunAutoLogin=1\r\n' >"$VZ_HOME/vzSurveillance.ini"
STORE=$XDG_CONFIG_HOME/vzSoft/SoftWare/vzSurveillance.ini
if [ ! -f "$STORE" ]; then
  (umask 077; printf '[SysParam]\r\nUserName=admin\r\nPassword=qmvtx\r\n' >"$STORE")
fi

SIMOUT=$(mktemp)
"$BUILD/tools/devsim/vzDevSim" --port 0 --state "$XDG_RUNTIME_DIR/vzDevSim" \
  --device h264:d1 --device h264:720p --device mpeg4:cif --device mjpeg:vga:15:2048 >"$SIMOUT" &
SIM=$!
cleanup() {
  kill "$SIM" 2>/dev/null || true
  wait "$SIM" 2>/dev/null || true
  rm -f "$SIMOUT"
  [ "$KEEP_RUN" = 1 ] || rm -rf "$RUN"
}
trap cleanup EXIT
for _ in $(seq 100); do
  [ "$(grep -c ' listening on ' "$SIMOUT")" -ge 4 ] && break
  kill -0 "$SIM" 2>/dev/null || { echo "run: the simulator did not start" >&2; exit 1; }
  sleep 0.1
done
# The simulator's cameras as the console's devices: group 1 used with four
# panes, camera k on pane k; the console connects them at start. Written
# at every run: the simulator's ports are new each time.
ADDRS=()
while read -r address; do ADDRS+=("$address"); done \
  < <(sed -n 's/^device [0-9]* listening on \([0-9.]*:[0-9]*\)$/\1/p' "$SIMOUT")
[ "${#ADDRS[@]}" -eq 4 ] || { echo "run: the simulator did not report four devices" >&2; exit 1; }
{
  {
    printf '[Group]\r\nGroup0=GroupNoUsed\r\nIsUsed1=1\r\nGroup1=Group1\r\nSplitNum1=4\r\n'
    for g in 2 3 4 5 6 7 8 9; do printf 'IsUsed%d=0\r\nGroup%d=Group%d\r\nSplitNum%d=16\r\n' $g $g $g $g; done
  } >"$VZ_HOME/GroupLst.ini"
  NAMES=("Gate H.264 D1" "Yard H.264 720p" "Hall MPEG-4 CIF" "Dock Motion JPEG")
  (umask 077
   for k in 0 1 2 3; do
     host=${ADDRS[$k]%:*} port=${ADDRS[$k]##*:}
     printf '[%s_%s_0]\r\nIsUsedP2P=0\r\nDevType=11\r\nChl=0\r\nDevName=%s\r\nSvrIP=%s\r\nDevIP=%s\r\n' \
       "$host" "$port" "${NAMES[$k]}" "$host" "$host"
     printf 'UserName=admin\r\nPassword=admin\r\nDataPort=%s\r\nIsActiveAudio=1\r\nPlayGroup=1\r\nPlayIndex=%d\r\n' \
       "$port" $((k + 1))
   done >"$VZ_HOME/DevLst.ini")
}
"$BUILD/client/vzSurveillance" "$@"
