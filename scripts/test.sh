#!/usr/bin/env bash
# Checks the sources' formatting, then builds the door and runs every test
# twice: once in a normal build (warnings as errors) and once under
# AddressSanitizer and UndefinedBehaviorSanitizer; between them it builds the
# Debian package with scripts/package.sh itself (Debian's hardening flags,
# warnings as errors) and checks that package as the packaging test does.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
jobs=$(nproc)

echo "== formatting (.clang-format)"
git ls-files -z '*.cpp' '*.h' '*.c' | xargs -0 clang-format --dry-run -Werror

echo "== build and test (build/)"
# Installed under /usr as the Debian package is, which its test checks.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVIRON_WERROR=ON -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs" --timeout 300

echo "== the Debian package, built by scripts/package.sh (build-package/)"
deb=$(TAVIRON_PACKAGE_BUILD=build-package scripts/package.sh)
tests/packaging/check_package.sh build-package . "$deb"

echo "== build and test under ASan+UBSan (build/sanitize/)"
cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=Debug -DTAVIRON_SANITIZE=ON -DTAVIRON_WERROR=ON >/dev/null
cmake --build build/sanitize -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  LSAN_OPTIONS=suppressions="$PWD/scripts/lsan.supp" \
  ctest --test-dir build/sanitize --output-on-failure -j"$jobs" --timeout 600
