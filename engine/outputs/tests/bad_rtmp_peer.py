#!/usr/bin/env python3
"""Servers a stream URL can point at when it is bad, for the RTMP tests.

  bad_rtmp_peer.py silent PORT     accepts TCP connections, never reads or answers
  bad_rtmp_peer.py handshake PORT  answers the RTMP handshake, then never reads again
  bad_rtmp_peer.py dns             a name server on 127.0.0.1:53 that never answers

Each prints "ready" once it listens, then runs until it is killed.
"""
import os
import socket
import sys
import threading

HANDSHAKE = 1536  # bytes of C1, S1 and S2


def read_exactly(conn, n):
    data = b""
    while len(data) < n:
        part = conn.recv(n - len(data))
        if not part:
            return None
        data += part
    return data


def answer_handshake(conn):
    # C0 (the version byte) and C1, then S0, S1 and S2 (C1 echoed).
    c0c1 = read_exactly(conn, 1 + HANDSHAKE)
    if c0c1 is None:
        return
    s1 = bytes(8) + os.urandom(HANDSHAKE - 8)
    conn.sendall(b"\x03" + s1 + c0c1[1:])


def serve_tcp(port, on_client):
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", port))
    listener.listen(16)
    print("ready", flush=True)
    held = []  # connections stay open, unread
    while True:
        conn, _ = listener.accept()
        held.append(conn)
        threading.Thread(target=on_client, args=(conn,), daemon=True).start()


def main():
    mode = sys.argv[1]
    if mode == "silent":
        serve_tcp(int(sys.argv[2]), lambda conn: None)
    elif mode == "handshake":
        serve_tcp(int(sys.argv[2]), answer_handshake)
    elif mode == "dns":
        server = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        server.bind(("127.0.0.1", 53))
        print("ready", flush=True)
        threading.Event().wait()  # the queries wait in the socket, never answered
    else:
        sys.exit("unknown mode " + mode)


if __name__ == "__main__":
    main()
