// GSV2K11 register facts this driver relies on beyond the registers its chip
// notes name: where the receiver's interrupt status bits and packet validity
// bits sit, where received and sent packets live, the transmitter's packet
// enable bits, the audio input-format values and the colour converter's
// coefficient layout.
//
// UNVERIFIED AGAINST A CHIP. These were chosen for this driver and its
// simulator (sim/hdmichip), which both include this one header; a bring-up on
// real hardware must check each of them. The registers the chip notes do name
// are written out where they are used (driver) and transcribed separately in
// the simulator, so that the two are never the same text.
#pragma once
#include <cstdint>

namespace gsv2k11map {

struct Area {
  uint8_t page, reg, size;  // size 0: no area
};

// ---- Receiver interrupts ----
// Status bytes 03:30-03:3E and 03:50-03:6B, read in two transfers. A raised
// bit is acknowledged by writing 1 to it (write-one-to-clear). Bits of those
// bytes that carry levels or have acknowledge bits of their own (03:34-03:3A,
// 03:59, 03:5F) are not interrupt bits.
constexpr uint8_t kIrqPage = 0x03;
constexpr uint8_t kIrqFirstA = 0x30, kIrqCountA = 15;
constexpr uint8_t kIrqFirstB = 0x50, kIrqCountB = 28;

enum RxEvent : uint8_t {
  AvMute,
  HdmiModeChg,
  DeRegenLck,
  NewTmds,
  BadTmdsClk,
  Vid3dDet,
  DeepClrChg,
  PktErr,
  AvIfValid,
  SpdValid,
  HdrValid,
  EmpValid,
  MsValid,
  VsValid,
  Isrc1Valid,
  Isrc2Valid,
  GamutValid,
  GcValid,
  AudChanMode,
  InternMute,
  CsDataValid,
  NChange,
  CtsThresh,
  AudFifoOv,
  AudFifoUn,
  AudioPktErr,
  AudModeChg,
  AudSampChg,
  AudPrtyErr,
  AudIfValid,
  AcpValid,
  kRxEventCount,
};

struct IrqBit {
  uint8_t reg, mask;  // page kIrqPage
};
constexpr IrqBit kRxIrq[kRxEventCount] = {
    {0x30, 0x01}, {0x30, 0x02}, {0x30, 0x04}, {0x30, 0x08}, {0x30, 0x10}, {0x30, 0x20}, {0x30, 0x40}, {0x30, 0x80},
    {0x31, 0x01}, {0x31, 0x02}, {0x31, 0x04}, {0x31, 0x08}, {0x31, 0x10}, {0x31, 0x20}, {0x31, 0x40}, {0x31, 0x80},
    {0x32, 0x01}, {0x32, 0x02}, {0x50, 0x01}, {0x50, 0x02}, {0x50, 0x04}, {0x50, 0x08}, {0x50, 0x10}, {0x50, 0x20},
    {0x50, 0x40}, {0x50, 0x80}, {0x51, 0x01}, {0x51, 0x02}, {0x51, 0x04}, {0x51, 0x08}, {0x51, 0x10},
};

// ---- Packets ----
// Packet kinds; the info-frame / audio flag of a kind is kPacketFlag[kind].
enum PacketKind : uint8_t {
  kAvi = 0,
  kAudioIf = 1,
  kAcp = 2,
  kSpd = 3,
  kIsrc1 = 4,
  kIsrc2 = 5,
  kGamut = 6,
  kGcp = 7,
  kMpegSource = 8,
  kVendor = 9,
  kChannelStatus = 10,
  kHdr = 14,
  kExtMeta = 15,
  kPacketKinds = 16,
};
constexpr uint16_t kPacketFlag[kPacketKinds] = {0x0001, 0x0002, 0x0004, 0x0008, 0x0010, 0x0020, 0x0040, 0x0080,
                                                0x0100, 0x0200, 0x0400, 0,      0,      0,      0x2000, 0x4000};
// Audio samples and clock regeneration in the transmitter's enable word.
constexpr uint16_t kAudioSampleFlags = 0x1800;

// Received packets: HB0 HB1 HB2 (length) PB0 (checksum) PB1.. ; the channel
// status area holds IEC 60958 bytes 0-4 with no header.
constexpr Area kRxArea[kPacketKinds] = {
    {0x24, 0x00, 25}, {0x24, 0x19, 18}, {0x25, 0x20, 30}, {0x24, 0x40, 31}, {0x24, 0xC0, 31}, {0x24, 0xE0, 31},
    {0x25, 0x00, 31}, {0x24, 0x33, 10}, {0x24, 0x80, 31}, {0x24, 0x60, 31}, {0x24, 0x2E, 5},  {0, 0, 0},
    {0, 0, 0},        {0, 0, 0},        {0x24, 0xA0, 31}, {0x25, 0x40, 31},
};

// Validity of received packets in 22:17-22:19 (page 0x22), by kind.
constexpr IrqBit kRxValid[kPacketKinds] = {
    {0x18, 0x02}, {0x18, 0x04}, {0x19, 0x40}, {0x18, 0x08}, {0x17, 0x01}, {0x17, 0x20}, {0x19, 0x02}, {0x18, 0x20},
    {0x18, 0x40}, {0x18, 0x10}, {0x18, 0x80}, {0, 0},       {0, 0},       {0, 0},       {0x19, 0x01}, {0x17, 0x40},
};

// Packets to send, same byte layout as received ones (31 bytes: header and
// PB0-PB27). The AVI area 42:1F and the second audio area 41:A0 are the
// documented ones; the enable word 42:FB-FC has kPacketFlag[kind] per kind.
constexpr Area kTxArea[kPacketKinds] = {
    {0x42, 0x1F, 31}, {0x42, 0x3E, 31}, {0x42, 0x65, 31}, {0x42, 0x00, 31}, {0x42, 0x84, 31}, {0x42, 0xA3, 31},
    {0x42, 0xC2, 31}, {0, 0, 0},        {0x40, 0x60, 31}, {0x40, 0x7F, 31}, {0, 0, 0},        {0, 0, 0},
    {0, 0, 0},        {0, 0, 0},        {0x40, 0xE0, 31}, {0x40, 0xB5, 31},
};
constexpr Area kTxAudioIfWide = {0x41, 0xA0, 31};

// ---- Transmitter ----
// Core power: 70:01 bit 0 (the transmitter reset clears it, enabling the core
// sets it).
constexpr uint8_t kTxCorePage = 0x70, kTxCoreReg = 0x01, kTxCoreMask = 0x01;
// Channel status to send: 40:15 mode (bits 0-1), copy (bit 2), emphasis
// (bits 3-5); 40:16 category; 40:17 source number (bits 0-3); 40:18
// sampling-frequency code (bits 0-3); 40:19 word length (bits 0-3) and clock
// accuracy (bits 4-5).
constexpr uint8_t kTxCsReg = 0x15;  // page 0x40, five bytes
// Pixel repetition settings at 40:23: bit 7 set, repetition in bits 0-3.

// Audio input format by packet kind, channel count and layout.
struct AudioFormat {
  uint8_t iface;              // 40:00 bits 1-2
  uint8_t lanes;              // 40:02: one bit per two channels carried
  uint8_t modeB0;             // 40:B0
  uint8_t countB3, layoutB4;  // 40:B3, 40:B4
  uint32_t channelMap;        // 40:DA-DD, most significant byte first
};
constexpr AudioFormat AudioInputFormat(uint32_t kind, uint8_t channels, uint8_t layout) {
  const uint8_t pairs = layout ? uint8_t((channels + 1) / 2) : 1;
  const uint8_t lanes = uint8_t((1u << (pairs > 4 ? 4 : pairs)) - 1u);
  const uint8_t iface = kind == 2 ? 1 : kind == 3 ? 2 : kind == 4 ? 3 : 0;
  return AudioFormat{iface,
                     lanes,
                     uint8_t(kind == 4 ? 0x18 : 0x10),
                     uint8_t(layout ? channels : 2),
                     uint8_t(layout),
                     layout ? 0x76543210u : 0x00000010u};
}

// Receiver audio type written into 22:01 bits 1-4 when the channel status
// arrives.
constexpr uint8_t RxAudioTypeCode(uint32_t audioType) { return audioType == 7 ? 5 : audioType == 9 ? 6 : 4; }

// Lane counters and lane reset of the output chips' parallel input, the
// counterparts of the receiver's 02:33 / 02:36 and 05:62 bit 6.
constexpr uint8_t kParLanePage = 0x06, kParLaneA = 0x33, kParLaneB = 0x36;
constexpr uint8_t kParLaneResetPage = 0x05, kParLaneResetReg = 0x52, kParLaneResetMask = 0x40;

// Timing programming: 16-bit values, most significant byte first.
// Scaler input timing from 12:54: Hactive, Vactive, Htotal, Vtotal, Hsync,
// Vsync, Hback, Vback. Parallel input timing from 14:33: Hactive, Htotal,
// Hsync, Hback, Vsync, Vback; polarities at 14:3F (bit 1 H, bit 0 V).

// ---- Colour converter ----
// 24 bytes: a 3x4 matrix of 16-bit words, most significant byte first, row
// by row (output channel), each row three multipliers then an offset.
// Channel order is R, G, B for RGB and Y, Cb, Cr for YCbCr (8-bit codes).
// A word holds a 13-bit two's complement value in bits 0-12; bits 13-14 of
// the first word (bits 5-6 of byte 0) hold the scale s of the whole matrix.
// Multiplier = value * 2^s / 4096; offset = value / 8 code values, added
// after the multiplication.
constexpr int kCscBytes = 24;

}  // namespace gsv2k11map
