#!/usr/bin/env python3
"""A PTZ camera written from the protocol texts, for the command builders' tests.

VISCA over IP on UDP: a packet may carry the 8-byte command header (payload
type 0x0100, 16-bit payload length, 32-bit sequence number, all big-endian)
or come bare. A VISCA packet starts with 0x81 and ends with 0xFF. Commands
(81 01 ...) are answered with an ACK (90 41 FF) and a completion (90 51 FF),
inquiries (81 09 ...) with a completion carrying one value byte (90 50 vv FF);
behind the reply header (type 0x0111) when the request had a header, with its
sequence number. A bad packet is answered with a syntax error (90 60 02 FF).

HTTP: GET requests whose "cmd" query parameter is the URL-encoded command
text; the answer body is the decoded text.

Search: a camera named with --search answers the network enquiry (STX
"ENQ:network" 0xFF ETX, broadcast to the search port) with its settings, each
"NAME:value" field closed by 0xFF, between STX and ETX; its address is the
"IPADR" field.

Every packet and request is logged as one JSON line.
"""
import argparse
import http.server
import json
import socket
import struct
import threading
import urllib.parse

log_lock = threading.Lock()


def log(path, entry):
    with log_lock, open(path, "a") as out:
        out.write(json.dumps(entry) + "\n")


def parse_visca(data):
    """(header fields or None, packet, problem or None)."""
    header = None
    packet = data
    if data[:1] == b"\x01":
        if len(data) < 8:
            return None, data, "short header"
        kind, length, sequence = struct.unpack(">HHI", data[:8])
        packet = data[8:]
        header = {"type": kind, "length": length, "seq": sequence}
        if kind != 0x0100:
            return header, packet, "payload type %04x" % kind
        if length != len(packet):
            return header, packet, "length %d for %d bytes" % (length, len(packet))
    if len(packet) < 3 or packet[0] != 0x81 or packet[-1] != 0xFF or 0xFF in packet[:-1]:
        return header, packet, "not a VISCA packet"
    return header, packet, None


def serve_visca(camera, host, port, path):
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.bind((host, port))
    while True:
        data, sender = sock.recvfrom(2048)
        header, packet, problem = parse_visca(data)
        log(path, {"camera": camera, "header": header, "packet": packet.hex(), "problem": problem})
        if problem:
            answers = [b"\x90\x60\x02\xff"]
        elif packet[1] == 0x09:
            answers = [b"\x90\x50\x02\xff"]
        else:
            answers = [b"\x90\x41\xff", b"\x90\x51\xff"]
        for answer in answers:
            if header:
                answer = struct.pack(">HHI", 0x0111, len(answer), header["seq"]) + answer
            sock.sendto(answer, sender)


def serve_http(port, path):
    class Handler(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            query = urllib.parse.urlsplit(self.path).query
            # "+" is a literal plus in these texts, not a space.
            raw = dict(part.split("=", 1) for part in query.split("&") if "=" in part)
            text = urllib.parse.unquote(raw.get("cmd", ""))
            log(path, {"http": text, "raw": raw.get("cmd", "")})
            body = text.encode()
            self.send_response(200)
            self.send_header("Content-Type", "text/plain")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler)
    server.serve_forever()


def serve_search(camera, address, port, path):
    # Every camera listens on the same port for the broadcast.
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    sock.bind(("", port))
    while True:
        data, sender = sock.recvfrom(2048)
        log(path, {"camera": camera, "search": data.hex()})
        if data != b"\x02ENQ:network\xff\x03":
            continue
        fields = ["MAC:00-00-00-00-00-%02x" % camera, "MODEL:PTZ", "SOFTVERSION:1.0", "IPADR:" + address,
                  "MASK:255.0.0.0", "GATEWAY:127.0.0.1", "NAME:CAM%d" % (camera + 1), "WRITE:on"]
        sock.sendto(b"\x02" + b"".join(f.encode() + b"\xff" for f in fields) + b"\x03", sender)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--visca", type=int, nargs="*", default=[], help="one UDP port per camera")
    parser.add_argument("--http", type=int, default=0)
    parser.add_argument("--search", nargs="*", default=[], help="one address per camera answering searches")
    parser.add_argument("--search-port", type=int, default=1259)
    parser.add_argument("--log", required=True)
    parser.add_argument("--host", default="127.0.0.1", help="the address the VISCA ports listen on")
    args = parser.parse_args()
    threads = [threading.Thread(target=serve_visca, args=(i, args.host, port, args.log), daemon=True)
               for i, port in enumerate(args.visca)]
    threads += [threading.Thread(target=serve_search, args=(i, address, args.search_port, args.log), daemon=True)
                for i, address in enumerate(args.search)]
    if args.http:
        threads.append(threading.Thread(target=serve_http, args=(args.http, args.log), daemon=True))
    for t in threads:
        t.start()
    print("ready", flush=True)
    for t in threads:
        t.join()


if __name__ == "__main__":
    main()
