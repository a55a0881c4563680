#!/usr/bin/env bash
# Builds the Debian package from a finished build directory and checks it as a
# sysop would meet it: every built program at its path, the manual pages, the
# systemd units (installed, not enabled), the guide, copyright and changelog,
# Depends with the run-time packages only; then installs it with dpkg into a
# fresh root, runs taviron-sample and the door from there, runs lintian (when
# installed; any E: fails) and checks every manual page with groff.
#   check_package.sh BUILD_DIR SOURCE_DIR [DEB]
# With DEB, that package is checked instead of building one.
set -euo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
deb=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/taviron-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

if [[ -z "$deb" ]]; then
  if ! cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1; then
    tail -n 30 "$work/cpack.log" >&2
    exit 1
  fi
  deb=$(ls "$work"/out/*.deb)
fi
echo "package: $deb"
dpkg-deb --contents "$deb" | awk '{print $NF}' | sed 's,^\./,/,' >"$work/contents"
has() { grep -qxF "$1" "$work/contents"; }

# Programs: each one this build made, at its place.
declare -A places=([taviron]=/usr/sbin [taviron-telnetd]=/usr/sbin [taviron-bridge]=/usr/sbin
  [bimodem]=/usr/bin [taviron-sample]=/usr/bin [taviron-caller]=/usr/bin
  [taviron-console]=/usr/bin [taviron-areas]=/usr/bin [taviron-record]=/usr/bin
  [taviron-check]=/usr/bin)
for program in "${!places[@]}"; do
  if [[ -x "$build/$program" ]]; then
    has "${places[$program]}/$program" || fail "$program is not at ${places[$program]}/$program"
  fi
done
for required in taviron bimodem taviron-sample; do
  [[ -x "$build/$required" ]] || fail "the build has no $required"
done

# Manual pages: every page of man/, compressed without name or time stamp.
pages=("$source"/man/*.[18])
for page in "${pages[@]}"; do
  name=${page##*/}
  has "/usr/share/man/man${name##*.}/$name.gz" || fail "no manual page $name in the package"
done

# Units: every file of a program's systemd/ folder, and nothing that enables one.
for unit in "$source"/*/systemd/*; do
  [[ -e "$unit" ]] || continue
  name=${unit##*/}
  name=${name%.in}
  has "/usr/lib/systemd/system/$name" || has "/lib/systemd/system/$name" ||
    fail "no systemd unit $name in the package"
done
if grep -q '^/etc/systemd/' "$work/contents"; then fail "the package enables a unit"; fi
# A unit's program is configured in at build time from the install prefix:
# with /usr (scripts/package.sh, scripts/test.sh) it must be a packaged program.
prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")
dpkg-deb -x "$deb" "$work/files"
for unit in "$work"/files/usr/lib/systemd/system/* "$work"/files/lib/systemd/system/*; do
  [[ -f "$unit" ]] || continue
  for program in $(sed -n 's/^Exec[A-Za-z]*=[-@+!:]*\([^ ]*\).*/\1/p' "$unit"); do
    if [[ -n "${places[${program##*/}]:-}" && "$prefix" == /usr ]]; then
      has "$program" || fail "${unit##*/} runs $program, which the package does not hold"
    elif [[ -z "${places[${program##*/}]:-}" ]]; then
      [[ -x "$program" ]] || fail "${unit##*/} runs $program, which is not on this system"
    else
      echo "note: ${unit##*/} runs $program (build prefix $prefix; not checked)"
    fi
  done
done
dpkg-deb --ctrl-tarfile "$deb" | tar -t >"$work/control-files"
# One maintainer script, postinst, the project's own (it makes the system
# user); conffiles names the units' environment file.
for script in preinst prerm postrm; do
  if grep -qx "./$script" "$work/control-files"; then fail "the package has a $script script"; fi
done
dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./postinst >"$work/postinst" 2>/dev/null ||
  fail "the package has no postinst"
cmp -s "$work/postinst" "$source/packaging/postinst" || fail "postinst differs from packaging/postinst"
[[ "$(dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./conffiles 2>/dev/null)" == /etc/default/taviron-telnetd ]] ||
  fail "conffiles does not name /etc/default/taviron-telnetd alone"
for file in /etc/default/taviron-telnetd /usr/lib/sysusers.d/taviron.conf; do
  has "$file" || fail "no $file in the package"
done
# The units run as the system user, with the nodes from the environment file.
service="$work/files/lib/systemd/system/taviron-telnetd@.service"
[[ -f "$service" ]] || service="$work/files/usr/lib/systemd/system/taviron-telnetd@.service"
grep -qx 'User=taviron' "$service" || fail "taviron-telnetd@.service does not run as taviron"
grep -qx 'EnvironmentFile=-/etc/default/taviron-telnetd' "$service" ||
  fail "taviron-telnetd@.service does not read /etc/default/taviron-telnetd"
# shellcheck disable=SC1090,SC1091
nodes=$(. "$work/files/etc/default/taviron-telnetd" && echo "$TAVIRON_TELNETD_NODES")
[[ "$nodes" == "/srv/bbs/node1/door /srv/bbs/node2/door" ]] ||
  fail "the environment file's nodes are not the guide's: $nodes"

# The web page of taviron-telnetd --web, bundled at build time.
if [[ -x "$build/taviron-telnetd" ]]; then
  for file in index.html page/taviron.js page/taviron.css; do
    has "/usr/share/taviron/web/$file" || fail "no web page file /usr/share/taviron/web/$file"
  done
fi

for doc in SYSOPS.md copyright changelog.gz; do
  has "/usr/share/doc/taviron/$doc" || fail "no /usr/share/doc/taviron/$doc"
done

# Depends: the run-time packages, every one a real package of this system.
depends=$(dpkg-deb --field "$deb" Depends)
echo "Depends: $depends"
for needed in lrzsz libtinfo6; do
  [[ ",$depends," == *"$needed"* ]] || fail "Depends lacks $needed"
done
if [[ -x "$build/taviron-telnetd" && ",$depends," != *libtelnet* ]]; then
  fail "Depends lacks libtelnet"
fi
if [[ -x "$build/taviron-telnetd" && ",$depends," != *libwebsockets-evlib-uv* ]]; then
  fail "Depends lacks libwebsockets-evlib-uv"
fi
for name in $(echo "$depends" | tr ',' '\n' | sed 's/(.*)//; s/|.*//' | tr -d ' '); do
  case "$name" in
    *-dev | cmake | g++ | libgtest* | libgmock* | libbenchmark* | libvterm* | lintian)
      fail "Depends holds the build or test package $name" ;;
  esac
  dpkg-query -W "$name" >/dev/null 2>&1 || fail "Depends names $name, which is not installed here"
done

# Install into a fresh root with dpkg itself; the root has none of the
# dependencies, which this system provides to the programs run below.
root="$work/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
# postinst runs outside the root (it has no shell of its own), told the root
# by DPKG_ROOT, and makes the system user there.
if ! dpkg --root="$root" --force-depends --force-script-chrootless --log="$work/dpkg.log" \
  -i "$deb" >"$work/dpkg.out" 2>&1; then
  cat "$work/dpkg.out" >&2
  fail "dpkg -i into a fresh root failed"
fi
[[ "$(dpkg --root="$root" -s taviron 2>/dev/null | grep '^Status:')" == "Status: install ok installed" ]] ||
  fail "dpkg does not show taviron as installed in the fresh root"
if command -v systemd-sysusers >/dev/null; then
  grep -q '^taviron:x:[0-9]*:[0-9]*:TAVIRON BBS doors:/srv/bbs:' "$root/etc/passwd" 2>/dev/null ||
    fail "postinst made no system user taviron in the fresh root"
else
  echo "systemd-sysusers is not installed: the system user is not checked"
fi
MANPATH="$root/usr/share/man" man -w taviron 2>/dev/null | grep -qF "$root/usr/share/man/man8/taviron.8.gz" ||
  fail "man does not find taviron(8) in the installed pages"
# The copyright file names the MIT licence (Expat, in its format) and holds
# the permission text of the tree's LICENSE.
copyright="$root/usr/share/doc/taviron/copyright"
grep -qx 'License: Expat' "$copyright" || fail "the copyright file names no MIT (Expat) licence"
grep -qF "$(sed -n 's/^Permission is hereby granted/&/p' "$source/LICENSE")" "$copyright" ||
  fail "the copyright file lacks LICENSE's permission text"

if "$root/usr/bin/taviron-sample" "$work/bbs" --local >"$work/sample.out" 2>&1; then
  [[ -f "$work/bbs/door/TAVIRON.CFG" ]] || fail "taviron-sample wrote no TAVIRON.CFG"
  python3 "$here/run_door.py" "$root/usr/sbin/taviron" "$work/bbs/door" || fail "the installed door"
else
  cat "$work/sample.out" >&2
  fail "the installed taviron-sample failed"
fi

# lintian: warnings are shown, errors fail.
if command -v lintian >/dev/null; then
  lintian --tag-display-limit 0 "$deb" >"$work/lintian.out" 2>&1 || true
  grep -v '^running with root privileges' "$work/lintian.out" || true
  if grep -q '^E:' "$work/lintian.out"; then fail "lintian reports errors"; fi
else
  echo "lintian is not installed: not run"
fi

# Manual pages: groff finds nothing to warn about, in the sources and as
# installed.
for page in "${pages[@]}"; do
  warnings=$(groff -man -ww -z "$page" 2>&1)
  [[ -z "$warnings" ]] || fail "groff warns on ${page##*/}: $warnings"
  installed="$root/usr/share/man/man${page##*.}/${page##*/}.gz"
  if [[ -f "$installed" ]]; then
    cmp -s "$page" <(gzip -dc "$installed") || fail "${page##*/} differs as installed"
  fi
done
# gzip -n: no time stamp in the header (bytes 4 to 7), so builds give equal bytes.
for gz in "$root"/usr/share/man/man?/*.gz "$root/usr/share/doc/taviron/changelog.gz"; do
  [[ "$(od -An -tx1 -j4 -N4 "$gz" | tr -d ' \n')" == 00000000 ]] || fail "${gz##*/} has a time stamp"
done

if ((failures > 0)); then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "package checks passed"
