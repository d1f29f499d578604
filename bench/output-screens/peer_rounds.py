"""Rounds of the output routing question as an independent client asks it:
both outputs' 0x76/0x23 requests, each waiting for its reply. Prints one
round's time in microseconds a line."""
import sys
import time

sys.path.insert(0, sys.argv[1])
from kova_peer import Peer  # noqa: E402

rounds = int(sys.argv[2])
peer = Peer()
peer.wait_ready()
for _ in range(rounds):
    start = time.perf_counter()
    for output in (0, 1):
        reply = peer.command(0x76, 0x23, output)
        if reply is None or reply.negative:
            sys.exit("no answer for output %d" % output)
    print(int((time.perf_counter() - start) * 1e6))
