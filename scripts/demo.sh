#!/usr/bin/env bash
# Builds TAVIRON and shows a session on a sample BBS.
#
#   scripts/demo.sh           a telnet caller and the sysop side by side in
#                             tmux: the Debian telnet client calls the sample
#                             BBS through taviron-telnetd on 127.0.0.1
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
packages=(cmake g++ make pkg-config libncurses-dev libgtest-dev libgmock-dev libvterm-dev zlib1g-dev
          lrzsz libtelnet-dev libwebsockets-dev libuv1-dev nodejs inetutils-telnet tmux)
if command -v dpkg >/dev/null 2>&1; then
  if [[ "$(id -u)" == 0 ]]; then
    "$root/scripts/install-deps.sh" || true
  fi
  missing=()
  for package in "${packages[@]}"; do
    dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
  done
  # The adapter's web page is bundled with npm (Debian's package, or Node.js's own).
  command -v npm >/dev/null 2>&1 || missing+=(npm)
  if ((${#missing[@]} > 0)); then
    echo "Missing packages: ${missing[*]}" >&2
    echo "Install them with: sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
fi

# --- build -----------------------------------------------------------------
echo "Building into $build ..."
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
targets=(taviron taviron-sample bimodem taviron-telnetd)
# The sysop's console viewer, when this checkout has it. The target list is
# read whole before it is searched: grep -q stops at the first match, and
# under pipefail the writer's SIGPIPE would make the test false.
target_list=$(cmake --build "$build" --target help 2>/dev/null || true)
if [[ "$target_list" == *taviron-console* ]]; then
  targets+=(taviron-console)
fi
cmake --build "$build" -j"$(nproc 2>/dev/null || echo 2)" --target "${targets[@]}" >/dev/null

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

# --- remote: a telnet caller through the line adapter ----------------------
# Two nodes, each a sample BBS of its own; the first call takes node 1.
for n in 1 2; do
  "$build/taviron-sample" "$sample/node$n" --remote --node "$n" >/dev/null
done
node="$sample/node1/door"

"$build/taviron-telnetd" --listen 127.0.0.1:0 "$sample/node1/door" "$sample/node2/door" \
  >"$sample/telnetd.out" 2>"$sample/telnetd.log" &
telnetd_pid=$!
server=taviron-demo-$$
cleanup() {
  tmux -L "$server" kill-server 2>/dev/null || true
  kill "$telnetd_pid" 2>/dev/null || true
}
trap cleanup EXIT
port=
for _ in $(seq 50); do
  port="$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$sample/telnetd.out")"
  [[ -n "$port" ]] && break
  sleep 0.1
done
if [[ -z "$port" ]]; then
  echo "taviron-telnetd did not start:" >&2
  cat "$sample/telnetd.log" >&2
  exit 1
fi

q() { printf '%q' "$1"; }
caller_cmd="telnet 127.0.0.1 $port; echo; echo 'The call has ended. Press Enter to close this pane.'; read -r _"
if [[ -x "$build/taviron-console" ]]; then
  sysop_title="SYSOP: taviron-console on node 1 (Ctrl-] detaches)"
  # --wait: attaches as soon as a call's door offers its console on node 1.
  sysop_cmd="while :; do $(q "$build/taviron-console") --wait $(q "$node"); echo; echo 'Press Enter to attach to node 1 again (it waits for the next call).'; read -r _ || break; done"
else
  # Without the console viewer the door's screen cannot be shown: under the
  # adapter the door runs with no local console. The adapter's log instead.
  sysop_title="SYSOP: taviron-telnetd's log (taviron-console is not built)"
  sysop_cmd="echo 'taviron-telnetd on 127.0.0.1:$port, nodes node1 and node2'; tail -n +1 -f $(q "$sample/telnetd.log")"
fi

cols="$(tput cols 2>/dev/null || echo 80)"
lines="$(tput lines 2>/dev/null || echo 24)"
unset TMUX
tmux -L "$server" -u new-session -d -s demo -n demo -x "$cols" -y "$lines" "$caller_cmd"
tmux -L "$server" set -g pane-border-status top
tmux -L "$server" set -g pane-border-format ' #{pane_title} '
tmux -L "$server" select-pane -t demo:demo.0 -T "CALLER: telnet 127.0.0.1 $port (Ctrl-] then quit hangs up)"
if ((cols >= 161 && lines >= 27)); then
  tmux -L "$server" split-window -h -b -t demo:demo.0 -l 80 "$sysop_cmd"
  layout="the sysop's console on the left, the caller on the right"
elif ((lines >= 53)); then
  tmux -L "$server" split-window -v -b -t demo:demo.0 -l 25 "$sysop_cmd"
  layout="the sysop's console on top, the caller below"
else
  tmux -L "$server" set -g pane-border-status off
  tmux -L "$server" rename-window -t demo:demo caller
  tmux -L "$server" new-window -b -t demo:caller -n sysop "$sysop_cmd"
  layout="two windows, as this terminal is too small for both side by side: Ctrl-b n switches
             (the door wants 80x25 of its own: 26 lines with tmux's status line)"
fi
tmux -L "$server" select-pane -t demo:0.0 -T "$sysop_title"
# Most of the demo is typed as the caller.
windows=$(tmux -L "$server" list-windows -t demo -F '#W')
if grep -qx caller <<<"$windows"; then
  tmux -L "$server" select-window -t demo:caller
else
  tmux -L "$server" select-pane -t demo:0.1
fi

cat <<EOF
Sample BBS:  $sample (nodes node1 and node2; the call takes node 1)
Layout:      $layout
As the caller (click the caller's pane, or Ctrl-b o):
  1           select files: type 1 and Enter for the first area, then *.zip
              and Enter, then Enter on the empty line
  2 Enter     check the download and start the transfer. The telnet client
              has no ZMODEM: Ctrl-X five times cancels it. A ZMODEM terminal
              receives the files, e.g. syncterm telnet://127.0.0.1:$port
  5           the statistics
  7           return to the BBS: the adapter closes the call
  Ctrl-] quit hangs up: the door gets SIGHUP and node 1 is free again.
A second "telnet 127.0.0.1 $port" takes node 2; a third is told that all
nodes are busy.
EOF
if [[ -x "$build/taviron-console" ]]; then
  echo "As the sysop: F1 cycles the status line, Alt-H hangs up, Ctrl-] detaches."
fi
echo "Ctrl-b d leaves the demo at any time."
read -r -p "Press Enter to start..." _
tmux -L "$server" attach -t demo || true
echo "The demo has ended. The sample BBS stays in $sample"
