#!/usr/bin/env bash
# Installs the Debian packages the door, its tests and its demo need, when
# running as root and something is missing. Without root it only reports.
set -euo pipefail

packages=(cmake g++ make pkg-config libncurses-dev libgtest-dev libgmock-dev
          libbenchmark-dev libvterm-dev libtelnet-dev lrzsz socat tmux clang
          libclang-rt-14-dev inetutils-telnet lintian dpkg-dev man-db groff-base
          python3 clang-format zssh zlib1g-dev libwebsockets-dev libuv1-dev nodejs chromium firefox-esr)
# npm comes with Node.js from some sources and as a package of its own from
# Debian: asked for only when there is none.
command -v npm >/dev/null 2>&1 || packages+=(npm)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "missing packages (install them as root): ${missing[*]}" >&2
  exit 0
fi
echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq "${missing[@]}" >/dev/null
