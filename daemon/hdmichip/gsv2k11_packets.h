// Packet bytes of the GSV2K11 layer: what a source sent, parsed into the port
// records, and what an output sends, built from them. Pure functions over
// byte buffers; the register work is the callers'.
#pragma once
#include <cstdint>

#include "av_types.h"

namespace gsv2k11 {

// HB0 HB1 HB2(length) PB0(checksum) PB1..PB27.
constexpr int kPacketBytes = 31;
struct Packet {
  uint8_t bytes[kPacketBytes];
  uint8_t size;  // header, checksum and the (clamped) payload
};

// A packet from an area of the chip: the length byte is clamped so that the
// header, checksum and payload fit the area, and nothing beyond them is kept.
Packet PacketFromArea(const uint8_t* area, uint8_t areaSize);
// PBn (1-27), 0 beyond the packet's length.
uint8_t PacketByte(const Packet& p, int n);
void SetPacketByte(Packet& p, int n, uint8_t value);  // within the length only
void PacketChecksum(Packet& p);                       // PB0 makes header and payload sum to 0
uint16_t PacketSignature(const Packet& p);            // a 16-bit sum that changes with any byte

// AVI InfoFrame -> VIC, colour space, colorimetry code, aspect, repetition.
void ParseAvi(const Packet& p, AvVideoInfo& v);
// Audio InfoFrame -> channel count, coding type; an unset channel count is
// taken from the speaker allocation and written back into the packet.
void ParseAudioIf(Packet& p, AvAudioInfo& a);

enum class VendorKind { Other, DolbyVision, Hdr10Plus, Hdmi };
// Vendor-specific InfoFrame. For the HDMI one, the 3D fields are stored and
// an HDMI VIC becomes its VIC only while the TMDS clock is 280-310 MHz;
// outside that the HDMI VIC byte of the packet is cleared.
VendorKind ParseVendor(Packet& p, AvVideoInfo& v, uint16_t tmdsClock);

// Channel status bytes 0-4 -> the audio record's fields; true when the
// sample-rate code changed.
bool ParseChannelStatus(const uint8_t cs[5], AvAudioInfo& a);
// "32KHz" ... "192KHz", "HBR", or nullptr (from the stream) for a code.
const char* SampleRateName(uint32_t code);

// General control packet: AV mute (set/clear) and colour depth (24/30/36, 0
// when not indicated).
struct GeneralControl {
  int8_t avMute;  // 1 set, 0 clear, -1 neither
  uint32_t depth;
};
// The area holds HB0-HB2 and the subpacket bytes SB0 onwards.
GeneralControl ParseGeneralControl(const uint8_t* area, uint8_t areaSize);

// Tables shared by the receiver and transmitter sides.
int32_t VicAspect(uint8_t vic);                     // 1 4:3, 2 16:9, 0 other or above VIC 107
uint8_t AllocationChannels(uint8_t allocation);     // speaker allocation 0-31 -> channel count
uint8_t OutputAllocation(uint8_t channels);         // channel count -> speaker allocation sent
uint32_t HdmiN(uint32_t sampleRateCode);            // recommended N
uint8_t IecFrequencyCode(uint32_t sampleRateCode);  // IEC 60958 sampling-frequency code
bool InBt601709Family(uint32_t colorimetry);

// The AVI an output sends: the packet of its source rebuilt for the output's
// colour space and colorimetry, and the register values that go with it.
struct AviPlan {
  Packet packet;
  uint8_t outSpace;      // Y2Y1Y0 sent
  bool family;           // 40:20 bit 3: colorimetry in the BT.601/BT.709 family
  uint8_t inputFormat;   // 40:20 bits 4-7: 1 for a YCbCr 4:2:2 receiver source
  uint8_t outputFormat;  // 40:21 bits 6-7
  bool wide;             // 40:22 bit 1: 16:9
  uint8_t repetition;    // 40:23
};
AviPlan PlanOutputAvi(const Packet& source, uint32_t sourceSpace, uint32_t outColorimetry, bool hdmi,
                      uint8_t pixelRepetition, bool receiver422);
// The AVI of a parallel input: 82 02 0D, PB1 colour space << 5, PB4 VIC.
Packet LogicInputAvi(const AvVideoInfo& v);
// Audio InfoFrame for a channel count: CC and the speaker allocation.
Packet OutputAudioIf(uint8_t channels);

}  // namespace gsv2k11
