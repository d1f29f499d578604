#!/usr/bin/env python3
"""Pushes a stream file to controld with the independent update sender and
prints the seconds from its first block sent to its last block answered.
Usage: sender_time.py SENDER_DIR STREAM_FILE"""
import sys
import time

sys.path.insert(0, sys.argv[1])
from update_sender import Sender  # noqa: E402

with open(sys.argv[2], "rb") as f:
    stream = f.read()
sender = Sender()
sender.peer.wait_ready()
start = time.monotonic()
sender.send_stream(stream, kind="fpga")
print("%.6f" % (time.monotonic() - start))
