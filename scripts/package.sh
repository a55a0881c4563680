#!/usr/bin/env bash
# Builds the Debian package: a release build installed under /usr in
# build-package/ (or $TAVIRON_PACKAGE_BUILD), then `cpack -G DEB`. Prints the
# path of the .deb. Install it with: apt-get install ./taviron_1.0.0_amd64.deb
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh >&2
build=${TAVIRON_PACKAGE_BUILD:-build-package}
jobs=${JOBS:-$(nproc)}
# Debian's compiler and linker flags, hardening included (fortified functions,
# stack protector, read-only relocations bound at start).
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)
echo "== release build in $build/ (install prefix /usr)" >&2
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
  -DTAVIRON_TESTS=OFF -DTAVIRON_WERROR=ON >/dev/null
cmake --build "$build" -j"$jobs" >"$build/build.log" 2>&1 || { tail -n 40 "$build/build.log" >&2; exit 1; }
echo "== cpack -G DEB" >&2
rm -f "$build"/*.deb
(cd "$build" && cpack -G DEB >cpack.log 2>&1) || { tail -n 40 "$build/cpack.log" >&2; exit 1; }
deb=$(cd "$build" && ls "$PWD"/*.deb)
echo "$deb"
