// Packet bytes: areas whose length byte lies, the AVI and audio InfoFrame
// fields, and the AVI an output rebuilds for its colour space.
#include <gtest/gtest.h>

#include <vector>

#include "gsv2k11_packets.h"

namespace {

using namespace gsv2k11;

// The list may stop early, since resize fills the rest with zeros. The packet's size comes from
// the length byte bytes[2], not from the list: 0x0D gives 4 + 13 = 17 bytes however few are
// written out.
Packet packetOf(std::vector<uint8_t> bytes) {
  bytes.resize(kPacketBytes);
  return PacketFromArea(bytes.data(), kPacketBytes);
}

TEST(PacketArea, LengthIsClampedToWhatTheAreaAndThePacketHold) {
  // Three header bytes and a checksum come before the payload, so an area holds at most areaSize -
  // 4 payload bytes: 25 keeps 21 of a claimed 255, and 5 keeps 1 of a claimed 200. A length that
  // fits is kept as it is, and 0 leaves a packet of just 4 bytes.
  const struct {
    uint8_t length, areaSize, keptLength;
  } cases[] = {{13, 25, 13}, {21, 25, 21},  {22, 25, 21}, {255, 25, 21}, {27, 31, 27},
               {28, 31, 27}, {255, 31, 27}, {0, 10, 0},   {200, 5, 1}};
  for (const auto& c : cases) {
    std::vector<uint8_t> area(c.areaSize, 0xAB);  // only the area: reading past it is a fault
    area[2] = c.length;
    const Packet p = PacketFromArea(area.data(), c.areaSize);
    EXPECT_EQ(p.bytes[2], c.keptLength) << int(c.length) << "/" << int(c.areaSize);
    EXPECT_EQ(p.size, 4 + c.keptLength) << int(c.length) << "/" << int(c.areaSize);
    // PacketByte counts payload bytes from 1, so this is the first one past the kept length. With
    // length 13 in an area of 25 the area still holds 0xAB there, and a 0 shows that the leftover
    // was not taken over.
    EXPECT_EQ(PacketByte(p, c.keptLength + 1), 0);  // nothing beyond the length
  }
  std::vector<uint8_t> tiny(3, 0xFF);
  EXPECT_EQ(PacketFromArea(tiny.data(), 3).size, 0);  // no room for a checksum
}

// pb1 to pb5 are the payload bytes after the checksum; the rest is what ParseAvi should store. pb4
// is also the expected VIC.
struct AviCase {
  const char* what;
  uint8_t pb1, pb2, pb3, pb4, pb5;
  uint32_t space, colorimetry;
  int32_t aspect;
  uint8_t repetition;
};

TEST(Avi, FieldsBecomeColourSpaceColorimetryAspectAndRepetition) {
  // The colour space is pb1 >> 5, so 0x60 gives 3. The 0x30 bits of pb2 give the aspect: 0x28 is 2
  // and 0x18 is 1. When they are zero, as in 0x08, the VIC decides: 16 gives 2, 6 gives 1 and 118
  // gives 0. The top two bits of pb2 are the colorimetry, and 3 there (0xC8) moves the choice to
  // the extended bits in pb3.
  const AviCase cases[] = {
      {"RGB full range", 0x00, 0x28, 0x08, 16, 0x00, 0, 128, 2, 0},
      {"RGB limited", 0x00, 0x28, 0x04, 16, 0x00, 0, 64, 2, 0},
      {"RGB default range", 0x00, 0x08, 0x00, 16, 0x00, 0, 0, 2, 0},  // aspect from VIC 16
      {"YCbCr 4:4:4, nothing said", 0x40, 0x08, 0x00, 16, 0x00, 2, 66, 2, 0},
      {"YCbCr 4:2:2 BT.601", 0x20, 0x48, 0x00, 16, 0x00, 1, 1, 2, 0},
      {"YCbCr BT.709, YQ 1", 0x40, 0x88, 0x00, 16, 0x40, 2, 66, 2, 0},
      {"YCbCr YQ 1, no C1C0", 0x40, 0x08, 0x00, 16, 0x40, 2, 66, 2, 0},
      {"YCbCr extended xvYCC709", 0x40, 0xC8, 0x10, 16, 0x00, 2, 7, 2, 0},
      {"YCbCr 4:2:0 BT.2020", 0x60, 0xC8, 0x60, 97, 0x00, 3, 27, 2, 0},
      {"4:3 said", 0x00, 0x18, 0x08, 16, 0x00, 0, 128, 1, 0},
      {"480i doubled", 0x00, 0x08, 0x08, 6, 0x01, 0, 128, 1, 1},
      {"VIC above 107: no aspect", 0x00, 0x08, 0x08, 118, 0x00, 0, 128, 0, 0},
  };
  for (const AviCase& c : cases) {
    AvVideoInfo v{};
    // The checksum byte stays 0 and does not add up, so the fields must be read without it
    // matching.
    ParseAvi(packetOf({0x82, 0x02, 0x0D, 0x00, c.pb1, c.pb2, c.pb3, c.pb4, c.pb5}), v);
    EXPECT_EQ(v.colorSpace, c.space) << c.what;
    EXPECT_EQ(v.colorimetry, c.colorimetry) << c.what;
    EXPECT_EQ(v.aspect, c.aspect) << c.what;
    EXPECT_EQ(v.vic, c.pb4) << c.what;
    EXPECT_EQ(v.pixelRepetition, c.repetition) << c.what;
  }
}

TEST(AudioInfoFrame, ChannelCountFromCcOrFromTheSpeakerAllocation) {
  // A non-zero CC, the low three bits of pb1, means CC + 1 channels. With CC 0 the count comes
  // from pb4: 0x0B gives 6 and 0x13 gives 8, while 0x31 falls back to 1. The rows with CC set keep
  // the audio type; the others derive it from the packet kind: 0 gives 1, 2 gives 7 and 4 gives 9.
  const struct {
    const char* what;
    uint8_t pb1, pb4;
    uint32_t kind;
    uint8_t channels, ccSent;
    uint32_t type, coding;
  } cases[] = {
      {"CC says 8", 0x07, 0x13, 0, 8, 7, 12, 1},
      {"CC unset: 5.1 allocation", 0x00, 0x0B, 0, 6, 5, 1, 1},
      {"CC unset: stereo allocation", 0x00, 0x00, 0, 2, 1, 1, 1},
      {"CC unset, allocation beyond the table", 0x00, 0x31, 0, 1, 0, 1, 1},
      {"one-bit audio, CC unset", 0x00, 0x13, 2, 8, 7, 7, 1},
      {"high bit rate, CC unset", 0x00, 0x13, 4, 8, 7, 9, 1},
      {"coding type 2 (AC-3)", 0x25, 0x0B, 0, 6, 5, 12, 2},
  };
  for (const auto& c : cases) {
    AvAudioInfo a{};
    // A preset type lets the rows that expect 12 show that the parser left it alone.
    a.audioType = 12;
    a.packetKind = c.kind;
    Packet p = packetOf({0x84, 0x01, 0x0A, 0x00, c.pb1, 0x00, 0x00, c.pb4});
    ParseAudioIf(p, a);
    EXPECT_EQ(a.channels, c.channels) << c.what;
    // ParseAudioIf also writes a derived count back into the packet, as channels - 1, which is why
    // p is not const.
    EXPECT_EQ(PacketByte(p, 1) & 7, c.ccSent) << c.what;
    EXPECT_EQ(a.audioType, c.type) << c.what;
    EXPECT_EQ(a.codingType, c.coding) << c.what;
  }
}

TEST(OutputAvi, ColourSpaceAndRangeFollowTheOutputColorimetry) {
  // Each row uses this one packet, whose pb1 says RGB, so the space and code arguments must drive
  // the result and not the packet's own colour bits.
  const Packet source = packetOf({0x82, 0x02, 0x0D, 0x00, 0x00, 0x00, 0x00, 16, 0x00});
  // Code 71 is 64 + 7, and 7 is the xvYCC709 value of the parser table, hence colour bits 3 with
  // 0x10 in pb3. The same code without HDMI leaves the space at 0 and only sets the limited range,
  // 0x04.
  const struct {
    const char* what;
    uint32_t space, code;
    bool hdmi;
    uint8_t outSpace, pb1, pb2Colour, pb3, pb5Range, outputFormat;
    bool family;
  } cases[] = {
      {"RGB full stays RGB", 0, 128, true, 0, 0x00, 0, 0x08, 0, 0, false},
      {"RGB source to BT.709 limited: YCbCr 4:4:4", 0, 71, true, 2, 0x40, 3, 0x10, 1, 1, true},
      {"BT.601 YCbCr 4:2:2 stays", 1, 65, true, 1, 0x20, 1, 0x00, 1, 3, true},
      {"4:2:0 stays 4:2:0", 3, 128, true, 3, 0x60, 0, 0x00, 2, 1, false},
      {"YCbCr source, code outside the family: RGB", 2, 128, true, 0, 0x00, 0, 0x08, 0, 0, false},
      {"DVI keeps the source space, range limited", 0, 71, false, 0, 0x00, 0, 0x04, 0, 0, false},
  };
  for (const auto& c : cases) {
    const AviPlan plan = PlanOutputAvi(source, c.space, c.code, c.hdmi, 0, false);
    EXPECT_EQ(plan.outSpace, c.outSpace) << c.what;
    EXPECT_EQ(PacketByte(plan.packet, 1), c.pb1) << c.what;
    EXPECT_EQ(PacketByte(plan.packet, 2) >> 6, c.pb2Colour) << c.what;
    EXPECT_EQ(PacketByte(plan.packet, 2) & 0x30, 0x20) << c.what;  // 16:9 from VIC 16
    EXPECT_EQ(PacketByte(plan.packet, 3), c.pb3) << c.what;
    EXPECT_EQ(PacketByte(plan.packet, 5) >> 6, c.pb5Range) << c.what;
    EXPECT_EQ(plan.outputFormat, c.outputFormat) << c.what;
    EXPECT_EQ(plan.family, c.family) << c.what;
    EXPECT_TRUE(plan.wide) << c.what;
    uint8_t sum = 0;
    // Header, checksum and payload must add up to 0 modulo 256. The source's checksum was 0, so
    // the rebuild has to work out its own.
    for (int i = 0; i < plan.packet.size; ++i) sum = uint8_t(sum + plan.packet.bytes[i]);
    EXPECT_EQ(sum, 0) << c.what;
  }
}

TEST(OutputAvi, ParallelInputsAviNamesItsVicAndColourSpace) {
  AvVideoInfo v{};
  v.vic = 97;
  v.colorSpace = 2;
  const Packet p = LogicInputAvi(v);
  EXPECT_EQ(p.bytes[0], 0x82);
  EXPECT_EQ(p.bytes[1], 0x02);
  EXPECT_EQ(p.bytes[2], 0x0D);
  EXPECT_EQ(PacketByte(p, 1), 0x40);
  EXPECT_EQ(PacketByte(p, 4), 97);
  EXPECT_EQ(p.size, 17);
  v.vic = 16;
  // Only the VIC differs, 16 against 97, and that alone must change the signature.
  EXPECT_NE(PacketSignature(LogicInputAvi(v)), PacketSignature(p));
}

}  // namespace
