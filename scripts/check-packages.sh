#!/usr/bin/env bash
# Checks the Debian packages of a build as an integrator meets them:
#   scripts/check-packages.sh [BUILD_DIR]     (default build/release; run scripts/package.sh first)
# 1. every package holds its files, the libraries their sonames, the
#    development package its .pc files and CMake package configuration;
# 2. the packages are unpacked into a temporary root (dpkg -x), the C
#    example is built against that root through pkg-config and through
#    find_package(vzSDK), and the C and Python examples record from the
#    packaged simulator (inside a network namespace of their own).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD=${1:-build/release}
PKG=$BUILD/packages
ARCH=$(dpkg --print-architecture)
MULTIARCH=$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || gcc -print-multiarch)
LIB=usr/lib/$MULTIARCH
fail() { echo "check-packages: $*" >&2; exit 1; }

deb() { ls "$PKG"/"$1"_*_"$ARCH".deb 2>/dev/null | head -1; }
expect_files() {
  local name=$1; shift
  local file; file=$(deb "$name")
  [ -n "$file" ] || fail "no package $name in $PKG"
  local listing; listing=$(dpkg-deb -c "$file" | awk '{print $6}' | sed 's|^\./|/|')
  for path in "$@" "/usr/share/doc/$name/copyright"; do
    grep -qx "$path" <<<"$listing" || fail "$name lacks $path"
  done
  echo "$name: $(grep -vc '/$' <<<"$listing") files"
}
expect_files vzsurveillance /usr/bin/vzSurveillance /usr/bin/vzSurveillanceMgr /usr/share/man/man1/vzSurveillance.1.gz /usr/share/man/man1/vzSurveillanceMgr.1.gz /usr/share/applications/vzsurveillance.desktop \
  /usr/share/icons/hicolor/scalable/apps/vzsurveillance.svg /usr/share/mime/packages/vzsurveillance-record.xml \
  /usr/share/vzSurveillance/Language/en.ini /usr/share/vzSurveillance/Language/cn.ini \
  /usr/share/vzSurveillance/Image/Skin.ini \
  /usr/share/vzSurveillance/Sound/Alm_MD.wav /usr/share/vzSurveillance/Sound/Alm_DI.wav
desktop-file-validate resources/desktop/vzsurveillance.desktop
expect_files vzsurveillance-tools /usr/bin/vzDevSim /usr/bin/reccheck /usr/share/man/man1/vzDevSim.1.gz \
  /usr/share/man/man1/reccheck.1.gz /usr/bin/vzAxHost /usr/share/man/man1/vzAxHost.1.gz
expect_files libvzsdk1 "/$LIB/libvzSDK.so.1" "/$LIB/libvzSDK.so.1.0.0" "/$LIB/vzSDKLanguage/en.ini" \
  "/$LIB/vzSDKImage/Skin.ini"
expect_files libvzbb1 "/$LIB/libvzbb.so.1" "/$LIB/libvzbb.so.1.0.0"
expect_files libvzsdk-dev /usr/include/vzSDK.h /usr/include/vzbb.h "/$LIB/libvzSDK.so" "/$LIB/libvzbb.so" \
  "/$LIB/pkgconfig/vzSDK.pc" "/$LIB/pkgconfig/vzbb.pc" "/$LIB/cmake/vzSDK/vzSDKConfig.cmake"
# The client and the development package depend on the libraries of the same version.
for name in vzsurveillance libvzsdk-dev; do
  dpkg-deb -f "$(deb "$name")" Depends | grep -q 'libvzsdk1 (= ' || fail "$name does not depend on libvzsdk1"
done

# Short paths: record names must fit 63 characters.
WORK=$(mktemp -d /tmp/vzpk.XXXXXX)
trap 'rm -rf "$WORK"' EXIT
SYSROOT=$WORK/root
for f in "$PKG"/*.deb; do dpkg -x "$f" "$SYSROOT"; done
for lib in vzSDK vzbb; do
  soname=$(readelf -d "$SYSROOT/$LIB/lib$lib.so.1" | sed -n 's/.*SONAME.*\[\(.*\)\]/\1/p')
  [ "$soname" = "lib$lib.so.1" ] || fail "lib$lib.so.1 has the soname '$soname'"
done
echo "sonames: libvzSDK.so.1 libvzbb.so.1"

# pkg-config sees only the unpacked root.
export PKG_CONFIG_SYSROOT_DIR=$SYSROOT PKG_CONFIG_LIBDIR=$SYSROOT/$LIB/pkgconfig PKG_CONFIG_PATH=
version=$(pkg-config --modversion vzSDK)
[ "$version" = "$(pkg-config --modversion vzbb)" ] || fail "vzSDK.pc and vzbb.pc disagree"
flags=$(pkg-config --cflags --libs vzSDK)
echo "pkg-config vzSDK $version: $flags"
# The libraries the SDK needs in turn are found beside it at link time.
cc -std=c11 -Wall -Wextra -Werror examples/snapshot_record.c $flags -Wl,-rpath-link,"$SYSROOT/$LIB" \
  -o "$WORK/snapshot_record"
unset PKG_CONFIG_SYSROOT_DIR PKG_CONFIG_LIBDIR PKG_CONFIG_PATH

# The CMake package configuration, from a project of its own.
mkdir -p "$WORK/cmake"
cat >"$WORK/cmake/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(uses_vzsdk C)
find_package(vzSDK 1 REQUIRED)
add_executable(snapshot_record $ROOT/examples/snapshot_record.c)
target_link_libraries(snapshot_record PRIVATE vzSDK::vzSDK)
target_link_options(snapshot_record PRIVATE -Wl,-rpath-link,$SYSROOT/$LIB)
CMAKE
cmake -S "$WORK/cmake" -B "$WORK/cmake/build" -G Ninja -DCMAKE_PREFIX_PATH="$SYSROOT/usr" \
  -DCMAKE_C_COMPILER_LAUNCHER= >/dev/null
cmake --build "$WORK/cmake/build" >/dev/null
echo "find_package(vzSDK): built"

# Both examples against the packaged simulator; the recordings they leave
# must pass the packaged checker.
export LD_LIBRARY_PATH=$SYSROOT/$LIB
run_example() {
  local out=$WORK/out-$1; shift
  mkdir -p "$out"
  # The SDK keeps its own files (its log) in VZ_HOME, not beside the
  # interpreter (a writable folder when run as root).
  VZ_HOME=$out scripts/in-netns.sh scripts/with-devsim.sh "$SYSROOT/usr/bin/vzDevSim" --device h264:cif -- \
    sh -c 'exec "$@" 127.0.0.1 "$VZ_SIM_PORT" "'"$out"'" 10' sh "$@"
  [ -s "$out/snapshot.jpg" ] || fail "$* left no snapshot"
  find "$out" -name '*.av' -print0 | xargs -0 -r "$SYSROOT/usr/bin/reccheck" -q ||
    fail "$* left a record file that does not pass reccheck"
  [ -n "$(find "$out" -name '*.av')" ] || fail "$* left no record file"
}
run_example c "$WORK/snapshot_record"
run_example py python3 examples/snapshot_record.py
echo "check-packages: all passed"
