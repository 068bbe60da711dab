#!/usr/bin/env bash
# Builds the Debian packages of one release build:
#   scripts/package.sh [BUILD_DIR]        (default build/release)
# vzsurveillance, vzsurveillance-tools, libvzsdk1, libvzbb1 and libvzsdk-dev
# land in BUILD_DIR/packages/. Install them with
#   sudo apt install ./build/release/packages/*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build/release}
JOBS=${VZ_JOBS:-$(nproc)}

# The packages install below /usr; the build is configured for that prefix
# (the programs in the build tree do not depend on it).
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build "$BUILD" -j "$JOBS" --target vzSDK vzbb vzSurveillance vzDevSim reccheck

# Every install rule belongs to a package: nothing may be left in the
# component no package takes.
stray=$(mktemp -d)
trap 'rm -rf "$stray"' EXIT
cmake --install "$BUILD" --component Unspecified --prefix "$stray" >/dev/null
if [ -n "$(find "$stray" -type f -o -type l | head -1)" ]; then
  echo "package: install rules without a package:" >&2
  find "$stray" -type f -o -type l >&2
  exit 1
fi

rm -rf "$BUILD/packages"
(cd "$BUILD" && cpack -G DEB -B "$PWD/packages" >/dev/null)
rm -rf "$BUILD/packages/_CPack_Packages"
ls -1 "$BUILD"/packages/*.deb
