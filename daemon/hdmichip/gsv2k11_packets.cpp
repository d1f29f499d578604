/*
 * Translates between raw packet bytes and the port records, without touching registers. On the way
 * in, PacketFromArea cuts a packet to its area and the Parse functions fill the video and audio
 * records. On the way out, PlanOutputAvi, LogicInputAvi and OutputAudioIf build packets and finish
 * them with PacketChecksum. Payload access through PacketByte and SetPacketByte is bounded by the
 * packet's size, so size has to be set before bytes are stored.
 */
#include "gsv2k11_packets.h"

#include <cstring>

namespace gsv2k11 {

namespace {

constexpr int kHeader = 3;  // HB0-HB2; PB0 follows

// Picture aspect of VICs 1-107 (CEA-861): 1 4:3, 2 16:9, 0 for the 64:27
// and 256:135 formats.
constexpr uint8_t kVicAspect[108] = {
    0, 1, 1, 2, 2, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 2, 1, 2, 2, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 2, 2, 2, 2, 1,
    2, 1, 2, 2, 2, 2, 1, 2, 1, 2, 2, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 2, 2, 2, 2, 2, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 2, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};

// Channels of each speaker allocation 0x00-0x1F (CEA-861).
constexpr uint8_t kAllocationChannels[32] = {2, 3, 3, 4, 3, 4, 4, 5, 4, 5, 5, 6, 5, 6, 6, 7,
                                             6, 7, 7, 8, 4, 5, 5, 6, 5, 6, 6, 7, 6, 7, 7, 8};

// This and the next table are indexed by the sample-rate code ParseChannelStatus stores; entry 8
// serves rates it does not list.
constexpr uint32_t kHdmiN[9] = {4096, 6272, 6144, 12544, 12288, 25088, 24576, 98304, 4096};
constexpr uint8_t kIecCode[9] = {3, 0, 2, 8, 10, 12, 14, 9, 9};
constexpr const char* kRateNames[8] = {"32KHz", "44KHz", "48KHz", "88KHz", "96KHz", "176KHz", "192KHz", "HBR"};

// Payload bytes after PB0; the test keeps a short or empty packet from wrapping around to a large
// length.
uint8_t length(const Packet& p) { return p.size > kHeader + 1 ? uint8_t(p.size - kHeader - 1) : 0; }

// Changes only the masked bits of PBn; a byte beyond the packet's length stays absent.
void setBits(Packet& p, int n, uint8_t mask, uint8_t shift, uint8_t value) {
  SetPacketByte(p, n, uint8_t((PacketByte(p, n) & ~mask) | ((value << shift) & mask)));
}

}  // namespace

Packet PacketFromArea(const uint8_t* area, uint8_t areaSize) {
  Packet p{};
  // Room left for payload after the header and PB0: a 16-byte area leaves 12, so a length byte of
  // 0D becomes 0C, in the packet too. An area under 4 bytes gives an empty packet.
  const int room = (areaSize < kPacketBytes ? areaSize : kPacketBytes) - kHeader - 1;
  if (room < 0) return p;
  memcpy(p.bytes, area, kHeader + 1);
  const uint8_t len = area[2] > room ? uint8_t(room) : area[2];
  p.bytes[2] = len;
  memcpy(p.bytes + kHeader + 1, area + kHeader + 1, len);
  p.size = uint8_t(kHeader + 1 + len);
  return p;
}

uint8_t PacketByte(const Packet& p, int n) { return n >= 1 && n <= length(p) ? p.bytes[kHeader + n] : 0; }

void SetPacketByte(Packet& p, int n, uint8_t value) {
  if (n >= 1 && n <= length(p)) p.bytes[kHeader + n] = value;
}

void PacketChecksum(Packet& p) {
  uint8_t sum = 0;
  // The old PB0 is left out, so the function can be run again after edits. 82 02 0D with a zero
  // payload sums to 91 and gives PB0 6F.
  for (int i = 0; i < p.size; ++i)
    if (i != kHeader) sum = uint8_t(sum + p.bytes[i]);
  if (p.size > kHeader) p.bytes[kHeader] = uint8_t(-sum);
}

uint16_t PacketSignature(const Packet& p) {
  uint16_t a = 1, b = 0;
  for (int i = 0; i < p.size; ++i) {
    // Both sums stay below 251, so each fits one byte of the result; b adds up the running a,
    // which makes it depend on byte order. An empty packet gives 0001.
    a = uint16_t((a + p.bytes[i]) % 251);
    b = uint16_t((b + a) % 251);
  }
  return uint16_t(b << 8 | a);
}

// The colorimetry code holds C in bits 0-1, the extended colorimetry in bits 2-4 and the range in
// bits 6-7; PlanOutputAvi takes it apart the same way. C 3, extended 1 and range 1 give 64 + 3 + 4
// = 71.
void ParseAvi(const Packet& p, AvVideoInfo& v) {
  const uint8_t pb1 = PacketByte(p, 1), pb2 = PacketByte(p, 2), pb3 = PacketByte(p, 3), pb5 = PacketByte(p, 5);
  v.vic = PacketByte(p, 4);
  v.colorSpace = (pb1 >> 5) & 7;
  if (v.colorSpace != 0) {
    const uint8_t c = (pb2 >> 6) & 3;
    uint32_t code = uint32_t((pb5 >> 6) & 3) << 6 | c;
    if (c == 3) code += uint32_t((pb3 >> 4) & 7) << 2;
    // Nothing given is limited-range BT.709; a range without colorimetry
    // is BT.709 in that range.
    if (code == 0)
      code = 66;
    else if (c == 0)
      code |= 2;
    v.colorimetry = code;
  } else {
    // RGB keeps only its range, from PB3: 1 gives 64 (limited), 2 gives 128 (full), 0 stays 0.
    v.colorimetry = uint32_t((pb3 >> 2) & 3) << 6;
  }
  const uint8_t m = (pb2 >> 4) & 3;
  // Aspect values 0 and 3 say nothing usable, so the VIC decides.
  v.aspect = m == 1 || m == 2 ? m : VicAspect(v.vic);
  v.pixelRepetition = pb5 & 0x0F;
}

void ParseAudioIf(Packet& p, AvAudioInfo& a) {
  const uint8_t pb1 = PacketByte(p, 1);
  const uint8_t cc = pb1 & 7;
  a.channels = uint8_t(cc + 1);
  if (cc == 0) {
    // Only type 12 is replaced, by a type that follows from the kind of audio packet received.
    if (a.audioType == 12) a.audioType = a.packetKind == 2 ? 7 : a.packetKind == 4 ? 9 : 1;
    const uint8_t allocation = PacketByte(p, 4);
    if (allocation <= 31) {
      // Allocation 13 gives 8 channels and writes 7 into CC; above 1F the count stays at 1.
      a.channels = kAllocationChannels[allocation];
      SetPacketByte(p, 1, uint8_t((pb1 & ~7) | ((a.channels - 1) & 7)));
    }
  }
  // A coding type of 0 in the high nibble is stored as 1.
  a.codingType = pb1 < 16 ? 1 : uint32_t(pb1 >> 4);
}

// The identifier arrives low byte first, so 03 0C 00 is HDMI's 000C03. The other kinds return
// before the 3D fields, which then keep their earlier values.
VendorKind ParseVendor(Packet& p, AvVideoInfo& v, uint16_t tmdsClock) {
  const uint8_t o0 = PacketByte(p, 1), o1 = PacketByte(p, 2), o2 = PacketByte(p, 3);
  if (o0 == 0x46 && o1 == 0xD0 && o2 == 0x00) return VendorKind::DolbyVision;
  if (o0 == 0x8B && o1 == 0x84 && o2 == 0x90) return VendorKind::Hdr10Plus;
  if (!(o0 == 0x03 && o1 == 0x0C && o2 == 0x00)) return VendorKind::Other;
  const uint8_t format = (PacketByte(p, 4) >> 5) & 7;
  v.is3d = format == 2;
  v.vendor3dStructure = format == 2 ? PacketByte(p, 5) >> 4 : 0;
  if (tmdsClock < 280 || tmdsClock > 310) {
    if (format == 1) SetPacketByte(p, 5, 0);
  } else if (format == 1) {
    static constexpr uint8_t kFromHdmiVic[5] = {0, 95, 94, 93, 98};
    const uint8_t hdmiVic = PacketByte(p, 5);
    // HDMI VIC 1 becomes VIC 95 and 4 becomes 98; other values leave the VIC from the AVI packet
    // in place.
    if (hdmiVic >= 1 && hdmiVic <= 4) v.vic = kFromHdmiVic[hdmiVic];
  }
  return VendorKind::Hdmi;
}

// Maps the IEC 60958 frequency nibble to the sample-rate code 0-7, the reverse of kIecCode;
// anything unlisted becomes 8. The caller learns of a change because the old code is compared
// before it is overwritten.
bool ParseChannelStatus(const uint8_t cs[5], AvAudioInfo& a) {
  a.csMode = cs[0] & 3;
  a.csCopy = (cs[0] >> 2) & 1;
  a.csEmphasis = (cs[0] >> 3) & 7;
  a.csCategory = cs[1];
  a.csSource = cs[2] & 0x0F;
  a.clockAccuracy = (cs[3] >> 4) & 3;
  a.wordLength = cs[4] & 0x0F;
  uint32_t code;
  switch (cs[3] & 0x0F) {
    case 3:
      code = 0;
      break;
    case 0:
      code = 1;
      break;
    case 2:
      code = 2;
      break;
    case 8:
      code = 3;
      break;
    case 10:
      code = 4;
      break;
    case 12:
      code = 5;
      break;
    case 14:
      code = 6;
      break;
    case 9:
      code = 7;
      break;
    default:
      code = 8;
      break;
  }
  const bool changed = code != a.sampleRate;
  a.sampleRate = code;
  return changed;
}

const char* SampleRateName(uint32_t code) { return code < 8 ? kRateNames[code] : nullptr; }

GeneralControl ParseGeneralControl(const uint8_t* area, uint8_t areaSize) {
  GeneralControl g{-1, 0};
  // Without both SB0 and SB1 the result stays at no mute change and no depth.
  if (areaSize < kHeader + 2) return g;
  const uint8_t sb0 = area[kHeader], sb1 = area[kHeader + 1];
  if (sb0 & 0x01) g.avMute = 1;
  if (sb0 & 0x10) g.avMute = g.avMute == 1 ? -1 : 0;  // both set: neither
  switch (sb1 & 0x0F) {
    case 4:
      g.depth = 24;
      break;
    case 5:
      g.depth = 30;
      break;
    case 6:
      g.depth = 36;
      break;
    default:
      g.depth = 0;
      break;
  }
  return g;
}

int32_t VicAspect(uint8_t vic) { return vic < 108 ? kVicAspect[vic] : 0; }
uint8_t AllocationChannels(uint8_t allocation) { return allocation < 32 ? kAllocationChannels[allocation] : 0; }

// Picks an allocation whose entry in kAllocationChannels matches the count, except that 7 channels
// are sent with the 8-channel allocation 13. Counts below 3 or above 8 get plain stereo.
uint8_t OutputAllocation(uint8_t channels) {
  switch (channels) {
    case 3:
      return 0x01;
    case 4:
      return 0x03;
    case 5:
      return 0x07;
    case 6:
      return 0x0B;
    case 7:
    case 8:
      return 0x13;
    default:
      return 0x00;
  }
}

uint32_t HdmiN(uint32_t code) { return code < 9 ? kHdmiN[code] : kHdmiN[8]; }
uint8_t IecFrequencyCode(uint32_t code) { return code < 9 ? kIecCode[code] : kIecCode[8]; }

bool InBt601709Family(uint32_t c) {
  switch (c) {
    case 1:
    case 2:
    case 3:
    case 7:
    case 11:
    case 15:
    case 23:
    case 27:
    case 65:
    case 66:
    case 67:
    case 71:
    case 75:
    case 79:
    case 87:
    case 91:
      return true;
    default:
      return false;
  }
}

// Settles the colour space first, since that decides where the range goes, then rewrites the
// source's AVI in place. Fields not set here, such as the VIC, pass through.
AviPlan PlanOutputAvi(const Packet& source, uint32_t sourceSpace, uint32_t outColorimetry, bool hdmi,
                      uint8_t pixelRepetition, bool receiver422) {
  AviPlan r{};
  r.packet = source;
  Packet& p = r.packet;
  uint32_t code = outColorimetry;
  uint8_t out;
  if (hdmi) {
    // On HDMI, space 3 is passed on. Otherwise a code outside the family is sent as RGB, and an
    // RGB source with a family code is sent as 4:4:4 (2).
    if (sourceSpace == 3)
      out = 3;
    else if (!InBt601709Family(code))
      out = 0;
    else
      out = sourceSpace == 0 ? 2 : uint8_t(sourceSpace & 7);
  } else {
    out = uint8_t(sourceSpace & 7);
    // Without HDMI the source's space is kept, and any code carrying colorimetry is reduced to
    // limited range, 64.
    if (code != 0 && code != 64 && code != 128 && code != 255) code = 64;
  }
  r.outSpace = out;
  r.family = InBt601709Family(code);
  const uint8_t range = uint8_t((code >> 6) & 3);
  // YCbCr carries its range in PB5 and RGB in PB3; the other field is zeroed so the source's value
  // does not survive. Code 71 splits into range 1, C 3 and extended 1.
  if (out != 0) {
    setBits(p, 3, 0x0C, 2, 0);
    setBits(p, 5, 0xC0, 6, range);
    setBits(p, 2, 0xC0, 6, uint8_t(code & 3));
    setBits(p, 3, 0x70, 4, uint8_t((code >> 2) & 7));
  } else {
    setBits(p, 5, 0xC0, 6, 0);
    setBits(p, 3, 0x0C, 2, range);
  }
  setBits(p, 1, 0xE0, 5, out);
  const int32_t aspect = VicAspect(PacketByte(p, 4));
  // Formats that are neither 4:3 nor 16:9 have aspect 0, which clears the field.
  setBits(p, 2, 0x30, 4, uint8_t(aspect));
  r.wide = aspect == 2;
  setBits(p, 5, 0x0F, 0, pixelRepetition);
  r.repetition = uint8_t(0x80 | (pixelRepetition & 0x0F));
  r.inputFormat = receiver422 ? 1 : 0;
  r.outputFormat = out == 1 ? 3 : out == 0 ? 0 : 1;
  // Has to come after the last byte change, or the receiver would see a wrong sum.
  PacketChecksum(p);
  return r;
}

Packet LogicInputAvi(const AvVideoInfo& v) {
  Packet p{};
  p.bytes[0] = 0x82;
  p.bytes[1] = 0x02;
  p.bytes[2] = 0x0D;
  // Set before the payload, because SetPacketByte ignores bytes beyond the length.
  p.size = kHeader + 1 + 0x0D;
  SetPacketByte(p, 1, uint8_t((v.colorSpace & 7) << 5));
  SetPacketByte(p, 4, v.vic);
  PacketChecksum(p);
  return p;
}

Packet OutputAudioIf(uint8_t channels) {
  Packet p{};
  p.bytes[0] = 0x84;
  p.bytes[1] = 0x01;
  p.bytes[2] = 0x0A;
  p.size = kHeader + 1 + 0x0A;
  // A count of 0 gives CC 0 instead of wrapping to 7; 8 channels give CC 7 with allocation 13.
  SetPacketByte(p, 1, uint8_t((channels ? channels - 1 : 0) & 7));
  SetPacketByte(p, 4, OutputAllocation(channels));
  PacketChecksum(p);
  return p;
}

}  // namespace gsv2k11
