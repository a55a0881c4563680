#!/usr/bin/env bash
# Builds TAVIRON and shows a session on a sample BBS.
#
#   scripts/demo.sh           the sysop's console and a caller's terminal side
#                             by side in tmux, joined by a socat modem line
#   scripts/demo.sh --local   the door alone in this terminal, as the sysop
#                             runs it at the local console
#
# Run as root on a fresh Debian or Ubuntu machine, it installs what it needs.
set -euo pipefail

mode=remote
case "${1:-}" in
  "") ;;
  --local) mode=local ;;
  -h | --help)
    sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'
    exit 0
    ;;
  *)
    echo "usage: $0 [--local]" >&2
    exit 2
    ;;
esac

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build"

# --- what the build and the demo need -------------------------------------
# As root, install-deps.sh installs them (with what the tests need); then,
# root or not, the demo stops here rather than in a build that would fail.
packages=(cmake g++ make pkg-config libncurses-dev libgtest-dev libgmock-dev libvterm-dev lrzsz
          socat tmux)
if command -v dpkg >/dev/null 2>&1; then
  if [[ "$(id -u)" == 0 ]]; then
    "$root/scripts/install-deps.sh" || true
  fi
  missing=()
  for package in "${packages[@]}"; do
    dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
  done
  if ((${#missing[@]} > 0)); then
    echo "Missing packages: ${missing[*]}" >&2
    echo "Install them with: sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
fi

# --- build -----------------------------------------------------------------
echo "Building into $build ..."
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc 2>/dev/null || echo 2)" \
  --target taviron taviron-sample bimodem taviron-caller >/dev/null

# The door shows code page 437 through Unicode: give it a UTF-8 locale.
if [[ "$(locale charmap 2>/dev/null)" != "UTF-8" ]]; then
  export LC_ALL=C.UTF-8
fi

sample="$(mktemp -d "${TMPDIR:-/tmp}/taviron-demo.XXXXXX")"

if [[ "$mode" == local ]]; then
  "$build/taviron-sample" "$sample" --local >/dev/null
  cat <<EOF
Sample BBS: $sample
The door starts now at the local console (no caller, no modem line):
  1 selects files, 2 runs the transfer check, 5 shows the statistics,
  F1 cycles the status line on the bottom row, 7 returns to the BBS.
EOF
  read -r -p "Press Enter to start the door..." _
  status=0
  (cd "$sample/door" && "$build/taviron") || status=$?
  echo
  echo "The door ended with exit code $status. The sample BBS stays in $sample"
  exit 0
fi

# --- remote: a modem line between two panes --------------------------------
"$build/taviron-sample" "$sample" --remote >/dev/null
mkdir -p "$sample/caller/downloads" "$sample/caller/uploads"
printf 'Greetings from the caller of the TAVIRON demo.\r\n' >"$sample/caller/uploads/GREETING.TXT"

socat pty,raw,echo=0,link="$sample/door/COM1" pty,raw,echo=0,link="$sample/caller-tty" &
socat_pid=$!
server=taviron-demo-$$
cleanup() {
  tmux -L "$server" kill-server 2>/dev/null || true
  kill "$socat_pid" 2>/dev/null || true
}
trap cleanup EXIT
for _ in $(seq 50); do
  [[ -e "$sample/door/COM1" && -e "$sample/caller-tty" ]] && break
  sleep 0.1
done

q() { printf '%q' "$1"; }
caller_cmd="$(q "$build/taviron-caller") $(q "$sample/caller-tty") --downloads $(q "$sample/caller/downloads") --uploads $(q "$sample/caller/uploads")"
door_cmd="cd $(q "$sample/door") && $(q "$build/taviron"); echo; echo \"The door ended with exit code \$?. Press Enter to close this pane.\"; read -r _"

cols="$(tput cols 2>/dev/null || echo 80)"
lines="$(tput lines 2>/dev/null || echo 24)"
unset TMUX
tmux -L "$server" -u new-session -d -s demo -n demo -x "$cols" -y "$lines" "$caller_cmd"
tmux -L "$server" set -g pane-border-status top
tmux -L "$server" set -g pane-border-format ' #{pane_title} '
tmux -L "$server" select-pane -t demo:demo.0 -T "CALLER: terminal on COM1 (Ctrl-] leaves)"
if ((cols >= 161 && lines >= 27)); then
  tmux -L "$server" split-window -h -b -t demo:demo.0 -l 80 "$door_cmd"
  layout="the sysop's console on the left, the caller on the right"
elif ((lines >= 53)); then
  tmux -L "$server" split-window -v -b -t demo:demo.0 -l 25 "$door_cmd"
  layout="the sysop's console on top, the caller below"
else
  tmux -L "$server" set -g pane-border-status off
  tmux -L "$server" rename-window -t demo:demo caller
  tmux -L "$server" new-window -b -t demo:caller -n sysop "$door_cmd"
  layout="two windows, as this terminal is too small for both side by side: Ctrl-b n switches
             (the door wants 80x25 of its own: 26 lines with tmux's status line)"
fi
tmux -L "$server" select-pane -t demo:0.0 -T "SYSOP: local console (F1 status line, Alt-H hang up)"
# Most of the demo is typed as the caller.
if tmux -L "$server" list-windows -t demo -F '#W' | grep -qx caller; then
  tmux -L "$server" select-window -t demo:caller
else
  tmux -L "$server" select-pane -t demo:0.1
fi

cat <<EOF
Sample BBS:  $sample
Layout:      $layout
As the caller (click the caller's pane, or Ctrl-b o):
  1           select files: type 1 and Enter for the first area, then *.zip
              and Enter, then Enter on the empty line
  2 Enter     check the download and start the transfer: rz receives the
              files into $sample/caller/downloads and sends the
              files of $sample/caller/uploads
  5           the statistics, with the raised counters
  7           return to the BBS
As the sysop: F1 cycles the status line, Alt-H hangs up.
Ctrl-b d leaves the demo at any time.
EOF
read -r -p "Press Enter to start..." _
tmux -L "$server" attach -t demo || true
echo "The demo has ended. The sample BBS stays in $sample"
