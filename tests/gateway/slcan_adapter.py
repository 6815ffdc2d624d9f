#!/usr/bin/python3
# A small stand-in for an slcan adapter on a pseudo-terminal: prints the path
# the host opens, then "host LINE" for every line the host sends. Answers the
# set-up lines with CR and the host's frames with z/Z. A line "inject TEXT" on
# stdin sends TEXT + CR to the host as a frame from the bus.
import os
import pty
import select
import sys
import tty

master, slave = pty.openpty()
tty.setraw(slave)
print(os.ttyname(slave), flush=True)
pending = b""
while True:
    ready, _, _ = select.select([master, sys.stdin], [], [])
    if sys.stdin in ready:
        line = sys.stdin.readline()
        if not line:
            sys.exit(0)
        if line.startswith("inject "):
            os.write(master, line.split()[1].encode() + b"\r")
    if master in ready:
        pending += os.read(master, 4096)
        while b"\r" in pending:
            line, pending = pending.split(b"\r", 1)
            text = line.decode()
            print("host", text, flush=True)
            if text[:1] in ("t", "r"):
                os.write(master, b"z\r")
            elif text[:1] in ("T", "R"):
                os.write(master, b"Z\r")
            else:
                os.write(master, b"\r")
