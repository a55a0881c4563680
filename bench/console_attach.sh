#!/usr/bin/env bash
# Costs of the door's console socket, on the door run as a host runs it (its
# terminal is the caller's line): the idle door's wakes and CPU with no socket
# (its directory writable by its group, so none is offered), with the socket
# and nobody attached, and after many attaches and detaches; the time from
# connect() to the whole first screen; the bytes of a full screen and of one
# F1 (the status row alone).
#   bench/console_attach.sh           uses build/ (BUILD_DIR=... for another)
# IDLE_SECONDS and ATTACHES change the lengths of the runs.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BUILD_DIR:-build}
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j4 --target taviron taviron-sample bimodem >/dev/null

bbs=$(mktemp -d "${TMPDIR:-/tmp}/taviron-console-bench-XXXXXX")
trap 'rm -rf "$bbs"' EXIT
"$build/taviron-sample" "$bbs" --remote >/dev/null
ln -s /dev/tty "$bbs/door/COM1"

IDLE_SECONDS=${IDLE_SECONDS:-20} ATTACHES=${ATTACHES:-200} \
  python3 - "$(realpath "$build")/taviron" "$bbs/door" "$(realpath "$build")/taviron-console" <<'PY'
import os, pty, select, socket, statistics, struct, sys, time

door, directory, client = sys.argv[1], sys.argv[2], sys.argv[3]
idle = float(os.environ["IDLE_SECONDS"])
attaches = int(os.environ["ATTACHES"])
path = os.path.join(directory, "taviron-console.sock")

def start():
    pid, master = pty.fork()
    if pid == 0:
        os.chdir(directory)
        os.execve(door, [door], dict(os.environ, TERM="xterm-256color", LC_ALL="C.UTF-8"))
    # Read the caller's side until the menu is drawn and the line is quiet.
    end = time.time() + 10
    quiet = 0
    while time.time() < end and quiet < 5:
        ready, _, _ = select.select([master], [], [], 0.1)
        if ready:
            try:
                os.read(master, 65536)
            except OSError:
                raise SystemExit(f"the door ended: {os.waitpid(pid, 0)}")
            quiet = 0
        else:
            quiet += 1
    return pid, master

def activity(pid):
    fields = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
    ticks = int(fields[11]) + int(fields[12])
    for line in open(f"/proc/{pid}/status"):
        if line.startswith("voluntary_ctxt_switches:"):
            wakes = int(line.split()[1])
    return ticks, wakes

def idle_cost(pid, master, label):
    t0, w0 = activity(pid)
    end = time.time() + idle
    while time.time() < end:
        ready, _, _ = select.select([master], [], [], end - time.time())
        if ready:
            os.read(master, 65536)
    t1, w1 = activity(pid)
    print(f"{label}: {w1 - w0} wakes and {(t1 - t0) * 10} ms of CPU in {idle:.0f} s")

def frame(kind, payload=b""):
    return bytes([kind]) + struct.pack("<H", len(payload)) + payload

def hello(flags=0):
    return frame(1, b"TAVC" + struct.pack("<HB", 1, flags) + b"bench")

def messages(conn, want):
    # Reads messages until one of type `want`; returns (its payload, bytes read).
    data = b""
    total = 0
    while True:
        while len(data) >= 3:
            kind, length = data[0], struct.unpack("<H", data[1:3])[0]
            if len(data) < 3 + length:
                break
            payload, data = data[3:3 + length], data[3 + length:]
            if kind == want:
                return payload, total
        chunk = conn.recv(65536)
        if not chunk:
            raise SystemExit("the door closed the connection")
        total += len(chunk)
        data += chunk

# No socket: the door's directory writable by its group.
os.chmod(directory, 0o775)
pid, master = start()
assert not os.path.exists(path)
idle_cost(pid, master, "no socket (today's headless door)")
os.kill(pid, 9); os.waitpid(pid, 0); os.close(master)
if os.path.exists(path): os.unlink(path)

os.chmod(directory, 0o755)
pid, master = start()
assert os.path.exists(path)
idle_cost(pid, master, "socket, nobody attached")

latencies = []
full = 0
for _ in range(attaches):
    conn = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    began = time.perf_counter()
    conn.connect(path)
    conn.sendall(hello())
    payload, got = messages(conn, 17)
    latencies.append((time.perf_counter() - began) * 1000)
    full = len(payload) + 3
    conn.sendall(frame(3))
    messages(conn, 19)
    conn.close()
latencies.sort()
print(f"attach, connect() to the whole first screen, {attaches} times: median "
      f"{statistics.median(latencies):.2f} ms, 99th percentile "
      f"{latencies[int(len(latencies) * 0.99) - 1]:.2f} ms, max {latencies[-1]:.2f} ms"
      " (target: 50 ms)")
print(f"a whole screen: {full} bytes")

conn = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
conn.connect(path)
conn.sendall(hello())
messages(conn, 17)
conn.sendall(frame(2, b"\x00;"))  # F1
payload, got = messages(conn, 17)
print(f"one F1 (the status row): {len(payload) + 3} bytes")
conn.sendall(frame(2, b"\x00;\x00;\x00;"))  # back to the hot keys
conn.sendall(frame(3))
conn.close()

# The whole program: exec of taviron-console on a terminal to the menu's
# title drawn there, then Ctrl-] to its end.
runs = []
for _ in range(20):
    began = time.perf_counter()
    cpid, cmaster = pty.fork()
    if cpid == 0:
        os.execve(client, [client, directory],
                  dict(os.environ, TERM="xterm-256color", LC_ALL="C.UTF-8"))
    shown = b""
    while b"Taviron Menu Program" not in shown:
        select.select([cmaster], [], [], 5)
        shown += os.read(cmaster, 65536)
    runs.append((time.perf_counter() - began) * 1000)
    os.write(cmaster, b"\x1d")
    try:
        while os.read(cmaster, 65536):
            pass
    except OSError:
        pass
    os.waitpid(cpid, 0)
    os.close(cmaster)
runs.sort()
print(f"taviron-console, exec to the menu on its terminal, 20 times: median "
      f"{statistics.median(runs):.1f} ms, max {runs[-1]:.1f} ms")

idle_cost(pid, master, f"socket, after {attaches + 21} attaches and detaches")
os.kill(pid, 15); os.waitpid(pid, 0)
print(f"socket removed at the end: {not os.path.exists(path)}")
PY
