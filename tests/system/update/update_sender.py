#!/usr/bin/env python3
"""An independent firmware-update sender for the device, written from the
description of the update tool's requests only.

Every request is one text command frame of command 0x9A (see kova_peer):
  write data          sub 0xA0 (microcontroller) or 0xA2 (FPGA), data 0 the
                      chip byte, data 1-2 the block number (low byte first),
                      followed by the block bytes and their 8-bit sum;
  jump to boot loader sub 0x20, data 0 the chip byte;
  valid data length   sub 0xA1 / 0xA3, data 0 the chip byte (answer 04 00);
  chip version        sub 0xB1 / 0xB3, data 0 the device id.
An update is one byte stream of images, each a 128-byte header (16-byte GUID
of its kind, payload size big-endian at byte 48, device id at byte 52,
version big-endian at byte 80) and its payload, cut into 1024-byte blocks
numbered from 0, the last one padded with zeros. Each block goes out only
after the reply to the one before, and again after a negative reply or none.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "controld"))
from kova_peer import Frame, Peer, block_sum, request  # noqa: E402

BLOCK = 1024
HEADER = 128

GUIDS = {
    "mcu": bytes.fromhex("5759ADA85CBB407792D98DFB63145AE7"),
    "nodevice": bytes.fromhex("85F77B73367B24C9B9DA732ADF4A23AE"),
    "fpga": bytes.fromhex("62057F97286345EC8A7BD2B38D9014EC"),
    "skip3": bytes.fromhex("14DFFE0BC3CA4DCEB7D2ABA038539E14"),
    "skip4": bytes.fromhex("63057F97286345EC8A7BD2B38D9014ED"),
}

# The write-data sub-command by the update tool's image kind.
WRITE_SUB = {"mcu": 0xA0, "fpga": 0xA2}


def header(kind, device, size, version=0x0100):
    h = bytearray(HEADER)
    h[0:16] = GUIDS[kind]
    h[48:52] = size.to_bytes(4, "big")
    h[52] = device
    h[80:82] = version.to_bytes(2, "big")
    return bytes(h)


def image(kind, device, payload, version=0x0100):
    return header(kind, device, len(payload), version) + bytes(payload)


def blocks(stream):
    """The stream cut into 1024-byte blocks, the last padded with zeros."""
    stream = bytes(stream)
    if len(stream) % BLOCK:
        stream += bytes(BLOCK - len(stream) % BLOCK)
    return [stream[i:i + BLOCK] for i in range(0, len(stream), BLOCK)]


class UpdateError(Exception):
    pass


class Sender:
    def __init__(self, peer=None, timeout=15.0, attempts=4):
        self.peer = peer or Peer()
        self.timeout = timeout    # seconds to wait for one reply
        self.attempts = attempts  # sends of one block before giving up
        self.sequence = 0
        self.negatives = 0        # negative replies seen
        self.resent = 0           # blocks sent again

    def _ask(self, sub, d0=0, d1=0, d2=0, data=b""):
        """One request (and its data block); the reply with its sequence, or
        None when none came within the time-out."""
        self.sequence = (self.sequence + 1) & 0xFF or 1
        seq = self.sequence
        self.peer.send(request(0, seq, 0x9A, sub, d0, d1, d2) + data)
        for raw in self.peer.datagrams(self.timeout, 0.05):
            f = Frame(raw)
            if f.sequence == seq and f.command == 0x9A:
                return f
        return None

    def jump_to_bootloader(self, chip):
        return self._ask(0x20, chip)

    def valid_data_length(self, kind, chip):
        return self._ask({"mcu": 0xA1, "fpga": 0xA3}[kind], chip)

    def chip_version(self, kind, device):
        return self._ask({"mcu": 0xB1, "fpga": 0xB3}[kind], device)

    def write_data(self, kind, chip, number, data, corrupt=False):
        block = block_sum(data)
        if corrupt:  # as a line error would: the sum no longer matches
            block = block[:-1] + bytes([(block[-1] + 1) & 0xFF])
        return self._ask(WRITE_SUB[kind], chip, number & 0xFF, number >> 8, block)

    def send_stream(self, stream, kind="fpga", chip=0, corrupt=()):
        """Sends every block in order; a block is sent again after a negative
        reply or none. Blocks listed in corrupt go out with a wrong sum the
        first time. Raises UpdateError when a block is refused every time."""
        for number, data in enumerate(blocks(stream)):
            for attempt in range(self.attempts):
                reply = self.write_data(kind, chip, number, data, corrupt=attempt == 0 and number in corrupt)
                if reply is not None and not reply.negative:
                    expected = (WRITE_SUB[kind], (chip, number & 0xFF, number >> 8))
                    if (reply.sub, reply.data) != expected:
                        raise UpdateError("block %d: unexpected reply %r" % (number, reply))
                    break
                self.negatives += reply is not None
                self.resent += 1
            else:
                raise UpdateError("block %d refused %d times" % (number, self.attempts))
        return len(blocks(stream))
