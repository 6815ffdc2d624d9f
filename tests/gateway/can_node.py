#!/usr/bin/python3
# A CAN node on the bus that an slcan adapter (converter-sim gateway's
# --can-slcan-link) gives, through python-can. Reads commands from stdin, one
# a line, and answers each with one line on stdout:
#   send ID EXT HEX      -> "sent"
#   rtr ID EXT LENGTH    -> "sent"
#   recv MS              -> "frame ID EXT RTR HEX" (hex numbers) or "none"
import sys

import can

bus = can.interface.Bus(interface="slcan", channel=sys.argv[1], bitrate=int(sys.argv[2]))
print("ready", flush=True)
for line in sys.stdin:
    words = line.split()
    if not words:
        continue
    if words[0] == "send":
        bus.send(can.Message(arbitration_id=int(words[1], 16), is_extended_id=words[2] == "1",
                             data=bytes.fromhex(words[3])))
        print("sent", flush=True)
    elif words[0] == "rtr":
        bus.send(can.Message(arbitration_id=int(words[1], 16), is_extended_id=words[2] == "1",
                             is_remote_frame=True, dlc=int(words[3])))
        print("sent", flush=True)
    elif words[0] == "recv":
        m = bus.recv(int(words[1]) / 1000)
        if m is None:
            print("none", flush=True)
        else:
            print("frame %X %d %d %s" % (m.arbitration_id, m.is_extended_id, m.is_remote_frame,
                                         bytes(m.data).hex().upper() or "-"), flush=True)
try:
    bus.shutdown()
except can.CanError:
    pass  # the adapter went first (the gateway ended)
