#!/usr/bin/env python3
"""The device's local web service (UDP 9700) and cloud relay (UDP 1002), as the
command builders' tests need them, written from the message texts.

Each datagram opens with the request frame ("<T", sixteen hexadecimal digits,
">": address, sequence, command, sub-command, three data bytes, sum); what
follows is the message. An MQTT message (command 0xE2) is "<mqtt>", a header
frame ("<F", sixteen lowercase digits, ">": 02 00 b c d, the JSON length L
with its sum byte, low byte first, and the 8-bit sum of those seven bytes),
then the JSON text and its 8-bit sum; the request frame carries L in its
second and third data bytes. A message that passes every check is published
to the broker with mosquitto_pub (retained) and answered with the reply form
of the request frame; one that fails is logged and not answered.
"""
import argparse
import json
import select
import socket
import subprocess


def frame_bytes(text, kind):
    if len(text) != 19 or text[:2] != b"<" + kind or text[18:19] != b">":
        raise ValueError("not a %s frame" % kind.decode())
    raw = bytes.fromhex(text[2:18].decode())
    if sum(raw[:7]) & 0xFF != raw[7]:
        raise ValueError("bad frame sum")
    return raw


def check_mqtt(request, body):
    if not body.startswith(b"<mqtt>"):
        raise ValueError("no <mqtt> mark")
    header = frame_bytes(body[6:25], b"F")
    if header[0] != 0x02 or header[1] != 0x00:
        raise ValueError("header starts %s" % header[:2].hex())
    length = header[5] | header[6] << 8
    text = body[25:]
    if len(text) != length:
        raise ValueError("length %d for %d bytes" % (length, len(text)))
    if sum(text[:-1]) & 0xFF != text[-1]:
        raise ValueError("bad JSON sum")
    if request[2:5] != b"\xe2\xff\xff" or (request[5] | request[6] << 8) != length:
        raise ValueError("request frame %s" % request.hex())
    json.loads(text[:-1])
    return header, text[:-1]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--service-port", type=int, default=9700)
    parser.add_argument("--relay-port", type=int, default=1002)
    parser.add_argument("--broker-port", type=int, required=True)
    parser.add_argument("--topic", required=True)
    parser.add_argument("--log", required=True)
    args = parser.parse_args()
    sockets = {}
    for port in (args.service_port, args.relay_port):
        sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        sock.bind(("127.0.0.1", port))
        sockets[sock] = port
    print("ready", flush=True)
    while True:
        readable, _, _ = select.select(list(sockets), [], [])
        for sock in readable:
            data, sender = sock.recvfrom(65536)
            entry = {"port": sockets[sock]}
            try:
                request = frame_bytes(data[:19], b"T")
                body = data[19:]
                entry["request"] = request.hex()
                if request[2] == 0xE2:
                    header, text = check_mqtt(request, body)
                    entry["header"] = header.hex()
                    subprocess.run(["mosquitto_pub", "-h", "127.0.0.1", "-p", str(args.broker_port),
                                    "-t", args.topic, "-r", "-m", text.decode()], check=True, timeout=10)
                    entry["published"] = True
                else:
                    entry["text"] = body.decode()
            except (ValueError, subprocess.SubprocessError) as problem:
                entry["problem"] = str(problem)
            # Logged before the answer: whoever waits for the answer finds the line.
            with open(args.log, "a") as out:
                out.write(json.dumps(entry) + "\n")
            if "problem" not in entry:
                sock.sendto(b"<F" + request.hex().encode() + b">", sender)


if __name__ == "__main__":
    main()
