"""Rounds of the meter question as an independent client asks it: 0xF1 sub 80
(the level block), each until its reply frame and the whole block it
announces have arrived. Prints one round's time in microseconds a line."""
import select
import sys
import time

sys.path.insert(0, sys.argv[1])
from kova_peer import Frame, Peer, request  # noqa: E402

FRAME_BYTES = 19  # "<F", sixteen digits, ">"

rounds = int(sys.argv[2])
peer = Peer()
peer.wait_ready()
for _ in range(rounds):
    start = time.perf_counter()
    seq = peer.next_sequence()
    peer.send(request(0, seq, 0xF1, 80))
    got = b""
    need = None
    while need is None or len(got) < need:
        ready, _, _ = select.select([peer.sock], [], [], 4.0)
        if not ready:
            sys.exit("no level block (got %r)" % got)
        got += peer.sock.recvfrom(65536)[0]
        if need is None and len(got) >= FRAME_BYTES:
            frame = Frame(got[:FRAME_BYTES])
            if frame.sequence != seq or frame.negative:
                sys.exit("reply to 0xF1 sub 80: %r" % frame)
            need = FRAME_BYTES + (frame.data[1] | frame.data[2] << 8)
    block = got[FRAME_BYTES:]
    if len(block) != 23 or sum(block[:-1]) & 0xFF != block[-1]:
        sys.exit("a level block of 22 bytes and its sum: %r" % block)
    print(int((time.perf_counter() - start) * 1e6))
