#!/usr/bin/env python3
"""A USB host for the simulated webcam gadget, written from the USB Video
Class 1.1 class requests: it plugs in, negotiates a stream with the probe and
commit controls of the video-streaming interface, reads and sets a control on
the video-control interface, starts the stream and keeps what arrives.

The gadget is reached over its host socket: each message is a type byte, a
32-bit little-endian length and the payload. To the device: 'S' setup packet,
'D' data stage, 'N'/'F' stream on/off, 'P'/'U' plug/unplug. From it: 'R'
answer, 'T' stall, 'V' the payload of one video buffer.

usage: uvc_host.py SOCKET FORMAT OUT [--pictures N] [--seconds S]
  FORMAT mjpeg: OUT is a folder, each picture is written as NNNN.jpg and the
  frame counter of its APP2 segment printed; h264: OUT is one file holding the
  payloads in order.
"""
import argparse
import os
import socket
import struct
import sys
import time

SET_CUR, GET_CUR, GET_MIN, GET_MAX, GET_RES, GET_LEN, GET_INFO, GET_DEF = (
    0x01, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87)
PROBE, COMMIT = 1, 2
STREAMING_INTERFACE = 1
CONTROL_INTERFACE = 0
PROCESSING_UNIT = 2
BRIGHTNESS = 2
# bmHint, bFormatIndex, bFrameIndex, dwFrameInterval, wKeyFrameRate,
# wPFrameRate, wCompQuality, wCompWindowSize, wDelay, dwMaxVideoFrameSize,
# dwMaxPayloadTransferSize, dwClockFrequency, bmFramingInfo,
# bPreferedVersion, bMinVersion, bMaxVersion (UVC 1.1, 34 bytes)
STREAMING_CONTROL = struct.Struct("<HBBIHHHHHIIIBBBB")


class Device:
    def __init__(self, path):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.connect(path)
        # Generous: the first picture waits on the encoder's start, which a
        # loaded machine running sanitised builds can stretch to seconds.
        self.sock.settimeout(30)
        self.pending = []  # video payloads that came while waiting for an answer

    def send(self, kind, payload=b""):
        self.sock.sendall(kind.encode() + struct.pack("<I", len(payload)) + payload)

    def _read(self, n):
        data = b""
        while len(data) < n:
            chunk = self.sock.recv(n - len(data))
            if not chunk:
                raise EOFError("device closed the socket")
            data += chunk
        return data

    def receive(self):
        head = self._read(5)
        (length,) = struct.unpack("<I", head[1:])
        return head[:1].decode(), self._read(length) if length else b""

    def answer(self):
        """The answer to a request; video payloads that come meanwhile are kept."""
        while True:
            kind, payload = self.receive()
            if kind in "RT":
                return kind, payload
            self.pending.append(payload)

    def request(self, direction_in, request, selector, interface, entity, length):
        request_type = (0x80 if direction_in else 0x00) | 0x20 | 0x01  # class, interface
        setup = struct.pack("<BBHHH", request_type, request, selector << 8, (entity << 8) | interface, length)
        self.send("S", setup)
        return self.answer()

    def get(self, request, selector, interface=STREAMING_INTERFACE, entity=0, length=34):
        kind, payload = self.request(True, request, selector, interface, entity, length)
        if kind != "R":
            raise RuntimeError("request %02x stalled" % request)
        return payload

    def set(self, selector, data, interface=STREAMING_INTERFACE, entity=0):
        kind, _ = self.request(False, SET_CUR, selector, interface, entity, len(data))
        if kind != "R":
            raise RuntimeError("SET_CUR stalled")
        self.send("D", data)
        kind, payload = self.answer()
        if kind != "R" or payload:
            raise RuntimeError("data stage refused")


def negotiate(dev, format_index):
    fields = list(STREAMING_CONTROL.unpack(dev.get(GET_CUR, PROBE)))
    maximum = STREAMING_CONTROL.unpack(dev.get(GET_MAX, PROBE))
    if format_index > maximum[1]:
        raise RuntimeError("the device offers %d formats" % maximum[1])
    fields[1], fields[2], fields[3] = format_index, 1, 0  # the fastest interval it offers
    dev.set(PROBE, STREAMING_CONTROL.pack(*fields))
    agreed = STREAMING_CONTROL.unpack(dev.get(GET_CUR, PROBE))
    dev.set(COMMIT, STREAMING_CONTROL.pack(*agreed))
    committed = STREAMING_CONTROL.unpack(dev.get(GET_CUR, COMMIT))
    if committed[1] != format_index:
        raise RuntimeError("commit not taken")
    return committed


def check_brightness(dev):
    info = dev.get(GET_INFO, BRIGHTNESS, CONTROL_INTERFACE, PROCESSING_UNIT, 1)
    if info[0] & 0x03 != 0x03:
        raise RuntimeError("brightness cannot be read and set")
    dev.set(BRIGHTNESS, b"\x40\x00", CONTROL_INTERFACE, PROCESSING_UNIT)
    if dev.get(GET_CUR, BRIGHTNESS, CONTROL_INTERFACE, PROCESSING_UNIT, 2) != b"\x40\x00":
        raise RuntimeError("brightness not kept")


def app2_counter(jpeg):
    """The 4-byte value of the APP2 segment after the first marker segment."""
    if jpeg[:2] != b"\xff\xd8":
        return None
    at = 4 + struct.unpack(">H", jpeg[4:6])[0]
    if jpeg[at:at + 4] != b"\xff\xe2\x00\x06":
        return None
    return struct.unpack("<I", jpeg[at + 4:at + 8])[0]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("socket")
    ap.add_argument("format", choices=["mjpeg", "h264"])
    ap.add_argument("out")
    ap.add_argument("--pictures", type=int, default=5)
    ap.add_argument("--seconds", type=float, default=20)
    args = ap.parse_args()

    dev = Device(args.socket)
    dev.send("P")
    check_brightness(dev)
    committed = negotiate(dev, 1 if args.format == "mjpeg" else 2)
    print("committed format %d frame %d interval %d max frame %d" % (committed[1:4] + (committed[9],)))
    dev.send("N")
    deadline = time.time() + args.seconds
    got = 0
    if args.format == "mjpeg":
        os.makedirs(args.out, exist_ok=True)
    h264 = open(args.out, "wb") if args.format == "h264" else None
    while got < args.pictures and time.time() < deadline:
        if dev.pending:
            payload = dev.pending.pop(0)
        else:
            kind, payload = dev.receive()
            if kind != "V":
                continue
        if not payload:
            continue
        if h264:
            h264.write(payload)
        else:
            counter = app2_counter(payload)
            with open(os.path.join(args.out, "%04d.jpg" % got), "wb") as f:
                f.write(payload)
            print("picture %d counter %s bytes %d" % (got, counter, len(payload)))
        got += 1
    dev.send("F")
    if h264:
        h264.close()
    print("received %d" % got)
    return 0 if got >= args.pictures else 1


if __name__ == "__main__":
    sys.exit(main())
