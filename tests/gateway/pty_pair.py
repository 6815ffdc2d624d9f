#!/usr/bin/python3
# Two pseudo-terminals joined back to back, as a null-modem cable joins two
# serial ports: prints both paths on one line, then carries bytes both ways
# until stdin closes.
import os
import pty
import select
import sys
import tty

a_master, a_slave = pty.openpty()
b_master, b_slave = pty.openpty()
for fd in (a_slave, b_slave):
    tty.setraw(fd)
print(os.ttyname(a_slave), os.ttyname(b_slave), flush=True)
while True:
    ready, _, _ = select.select([a_master, b_master, sys.stdin], [], [])
    for fd in ready:
        if fd is sys.stdin:
            if not sys.stdin.readline():
                sys.exit(0)
            continue
        data = os.read(fd, 4096)
        os.write(b_master if fd == a_master else a_master, data)
