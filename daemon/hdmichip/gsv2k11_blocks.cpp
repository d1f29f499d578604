// The input chips' one processing block, as scaler or as colour converter,
// kept in line with the receiver's signal on every pass.
#include "av_core.h"
#include "av_hal.h"
#include "gsv2k11.h"
#include "gsv2k11_csc.h"
#include "gsv2k11_internal.h"
#include "gsv2k11_io.h"

using namespace gsv2k11;

namespace {

// Programs the block shared by a chip's scaler port and colour converter port: the mode in 01:01
// bits 0-2, the code in 12:66 and the colour matrix. Only the port named by lastProcessing, and
// only while it has a sink, configures the block; otherwise its step sets mode 5 if it finds a
// mode of its own kind, and returns. The scaler derives its settings from the receiver's
// measurements, the converter from its own colour info, and both end in ColourConverter.
struct ScalerCode {
  uint8_t code, outVic;
};

// Input VIC -> the code of 12:66 and the VIC the scaler delivers: 4K to
// 1080p at the same rate, interlaced inputs de-interlaced; 0 scales freely.
ScalerCode scalerCode(uint8_t vic) {
  switch (vic) {
    case 5:
      return {16, 16};
    case 6:
    case 7:
      return {2, 2};
    case 20:
      return {31, 31};
    case 21:
    case 22:
      return {17, 17};
    case 93:
    case 103:
      return {93, 32};
    case 94:
    case 104:
      return {94, 33};
    case 95:
    case 105:
      return {95, 34};
    case 96:
    case 106:
      return {96, 31};
    case 97:
    // For example, VIC 97 (2160p60) gives code 97 and output VIC 16 (1080p60); 107 is the same
    // timing at another aspect ratio.
    case 107:
      return {97, 16};
    case 98:
      return {98, 32};
    case 99:
      return {99, 33};
    case 100:
      return {100, 34};
    case 101:
      return {101, 31};
    case 102:
      return {102, 16};
    case 114:
    case 116:
      return {93, 111};
    case 115:
      return {98, 111};
    case 117:
    case 119:
      return {96, 64};
    case 118:
    case 120:
      return {97, 63};
    case 218:
      return {101, 64};
    case 219:
      return {102, 63};
    default:
      // Code 0 makes Gsv2k11_Scaler program the measured input timing, since no fixed code
      // describes it.
      return {0, 0};
  }
}

AvPort* logicOutputBelow(AvPort* port) {
  for (AvPort* p = port->videoSink; p; p = p->videoNext)
    if (AvIsLogicOutput(p)) return p;
  return nullptr;
}

bool sameTiming(const AvTimingCopy& t, const AvVideoInfo& v) {
  return t.hActive == v.hActive && t.vActive == v.vActive && t.hTotal == v.hTotal && t.vTotal == v.vTotal &&
         t.hSync == v.hSync && t.vSync == v.vSync && t.hBack == v.hBack && t.vBack == v.vBack;
}

}  // namespace

namespace gsv2k11 {

// Bit 3 of 01:01 is set to bypass the matrix, also when FindCsc has no entry for the pair. It
// shares the register with the block mode, so each must be changed by mask.
void ColourConverter(const AvDevice* d, uint32_t in, uint32_t out) {
  const uint8_t a = NormaliseColorimetry(in), b = NormaliseColorimetry(out);
  const bool bypass = in == 23 || in == 27 || in == 87 || in == 91 || a == b || ((in == 0 || in == 255) && out == 128);
  const CscEntry* e = bypass ? nullptr : FindCsc(a, b);
  KeepBit(d, 0x01, 0x01, 0x08, e == nullptr);
  if (!e) return;
  uint8_t now[gsv2k11map::kCscBytes];
  ReadBytes(d, 0x12, 0x20, sizeof now, now);
  for (int i = 1; i < gsv2k11map::kCscBytes; ++i) {
    if (now[i] == e->bytes[i]) continue;
    WriteBytes(d, 0x12, 0x20, sizeof now, e->bytes);
    // The scale in bits 5-6 of byte 0 is repeated in 12:38, just past the 24 coefficient bytes; a
    // first byte of 0x2A gives 1.
    WriteField(d, 0x12, 0x38, 0x03, uint8_t((e->bytes[0] >> 5) & 3));
    return;
  }
}

}  // namespace gsv2k11

void Gsv2k11_Scaler(AvPort* port) {
  AvDevice* d = port->device;
  AvScalerInfo& s = *port->scaler;
  if (d->lastProcessing != port || !port->videoSink) {
    const uint8_t mode = ReadField(d, 0x01, 0x01, 0x07);
    // Modes 2 to 4 are set only by the scaler, so a mode the colour converter chose is left alone.
    if (mode >= 2 && mode <= 4) WriteField(d, 0x01, 0x01, 0x07, 5);
    return;
  }
  const ScalerCode c = scalerCode(s.inVic);
  if (Read(d, 0x12, 0x66) != c.code) {
    s.outVic = c.outVic;
    Write(d, 0x12, 0x66, c.code);
  }
  AvPort* rx = port->videoSource;
  const bool receiver = rx && AvIsReceiver(rx);
  const bool tracking = receiver && rx->rxLink->locked;
  KeepField(d, 0x12, 0x82, 0x07, tracking && c.code == 0 ? 0x03 : 0);
  // s.timing holds what was last written, so the 16 bytes go out only when a measurement changes.
  // Each value is sent high byte first: 1920 becomes 07 80.
  if (c.code == 0 && tracking && rx->disabled == 0 && !sameTiming(s.timing, *rx->video)) {
    const AvVideoInfo& v = *rx->video;
    const uint16_t t[8] = {v.hActive, v.vActive, v.hTotal, v.vTotal, v.hSync, v.vSync, v.hBack, v.vBack};
    uint8_t b[16];
    for (int i = 0; i < 8; ++i) b[2 * i] = uint8_t(t[i] >> 8), b[2 * i + 1] = uint8_t(t[i]);
    WriteBytes(d, 0x12, 0x54, sizeof b, b);
    s.timing = AvTimingCopy{v.hActive, v.vActive, v.hTotal, v.vTotal, v.hSync, v.vSync, v.hBack, v.vBack};
  }
  uint8_t mode = s.colorSpace == 3 ? 2 : 3;
  // Interlace is tested first, so a slow interlaced signal gets mode 4, not 5.
  if (tracking && rx->video->interlace)
    mode = 4;
  else if (tracking && rx->video->tmdsClock < 150)
    mode = 5;
  KeepField(d, 0x01, 0x01, 0x07, mode);
  const uint8_t r78 = Read(d, 0x12, 0x78);
  const uint8_t want = s.colorSpace == 3 ? 0x40 : 0;
  // Bits 3 and 7 are preserved: 0x8B with want 0x40 becomes 0xC8.
  if ((r78 & 0x70) != want || (r78 & 0x07)) Write(d, 0x12, 0x78, uint8_t((r78 & ~0x77) | want));

  AvPort* out = logicOutputBelow(port);
  if (!out || !tracking) return;
  uint32_t in = rx->video->colorimetry;
  // ColourConverter bypasses 23 and 27 outright; mapping them to 1 lets a conversion be looked up.
  if (in == 23 || in == 27) in = 1;
  const AvVideoInfo& l = *out->video;
  uint32_t target;
  if (s.colorSpace == 3 || l.colorSpace == 15) {
    target = in;
  } else if (l.colorimetry == 255) {
    // A format beyond the table falls back to row 0.
    const uint8_t* row = AvBusFormatTable[out->busOut->format < kAvBusFormatRows ? out->busOut->format : 0];
    target = (row[1] & 0x04) || (row[2] & 0x40) ? 2 : 64;
  } else {
    target = l.colorimetry;
  }
  ColourConverter(d, in, target);
}

void Gsv2k11_Color(AvPort* port) {
  AvDevice* d = port->device;
  const AvColorInfo& c = *port->color;
  if (d->lastProcessing != port || !port->videoSink) {
    const uint8_t mode = ReadField(d, 0x01, 0x01, 0x07);
    // Modes 0 and 1 are the converter's own; higher ones may belong to the scaler.
    if (mode <= 1) WriteField(d, 0x01, 0x01, 0x07, 5);
    return;
  }
  if (Read(d, 0x12, 0x66) != c.vic) Write(d, 0x12, 0x66, c.vic);
  ColourConverter(d, c.inColorimetry, c.outColorimetry);
  const bool in420 = c.inColorSpace == 3, out420 = c.outColorSpace == 3;
  KeepField(d, 0x01, 0x01, 0x07, out420 && !in420 ? 1 : in420 && !out420 ? 0 : 5);
  KeepField(d, 0x12, 0x78, 0x77, uint8_t((in420 ? 0x40 : 0) | (out420 ? 0x03 : 0)));
}
