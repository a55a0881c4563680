#!/usr/bin/env python3
"""Runs an installed door at the local console on a pseudo-terminal of 80x25:
waits for its main menu, picks 7 (back to the BBS) and checks that the session
ends as it should, with exit code 0.

    run_door.py DOOR_PROGRAM DOOR_DIRECTORY
"""
import fcntl
import os
import pty
import select
import struct
import sys
import termios
import time

MENU = b"Return to BBS"
ENDED = b"Session Ended successfully!"
LIMIT = 30.0  # seconds for each stage; the door needs a fraction of one


def read_until(fd, wanted, seen):
    deadline = time.monotonic() + LIMIT
    while wanted is None or wanted not in seen:
        left = deadline - time.monotonic()
        if left <= 0:
            return seen, False
        ready, _, _ = select.select([fd], [], [], left)
        if not ready:
            continue
        try:
            chunk = os.read(fd, 4096)
        except OSError:  # the door has closed its end
            chunk = b""
        if not chunk:
            return seen, wanted is None
        seen += chunk
    return seen, True


def main():
    program, directory = sys.argv[1], sys.argv[2]
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(directory)
        env = dict(os.environ, TERM="xterm", LC_ALL="C.UTF-8")
        os.execve(program, [program], env)
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    seen, ok = read_until(fd, MENU, b"")
    if not ok:
        os.kill(pid, 9)
        sys.exit("no main menu from %s; it showed: %r" % (program, seen[-400:]))
    os.write(fd, b"7")
    seen, _ = read_until(fd, None, seen)
    _, status = os.waitpid(pid, 0)
    if ENDED not in seen:
        sys.exit("the session did not end with %r: %r" % (ENDED, seen[-400:]))
    if not os.WIFEXITED(status) or os.WEXITSTATUS(status) != 0:
        sys.exit("the door ended with status %d" % status)
    print("door: menu shown, 7 ended the session, exit code 0")


if __name__ == "__main__":
    main()
