// The data-block codecs (byte order and field placement of every record, and
// exact round trips of random records) and the count-up clock block, which
// needs the clock at a given time (virtual clock, in-process daemon).
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "channels.h"
#include "cmd_reply.h"
#include "data_blocks.h"
#include "netns.h"
#include "services_fixture.h"
#include "text_windows.h"
#include "udp.h"
#include "udp_peer.h"

namespace {

// The cast keeps the low eight bits of each generated number.
std::vector<uint8_t> randomBytes(std::mt19937& rng, size_t n) {
  std::vector<uint8_t> v(n);
  for (uint8_t& b : v) b = uint8_t(rng());
  return v;
}

// Eight 16-bit words, low byte first, are followed by three single bytes: 0x01, 0x02 become
// 0x0201. Nearly all the bytes differ, so a swapped or shifted field shows up.
TEST(DataBlockCodecs, LayerWindowIsLittleEndianInFieldOrder) {
  const uint8_t b[kPgmLayerInBytes] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A,
                                       0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0xA1, 0xA2, 0x03};
  LayerRecord layer{};
  PgmLayer_Decode(b, &layer);
  EXPECT_EQ(layer.cropX, 0x0201);
  EXPECT_EQ(layer.cropHeight, 0x0807);
  EXPECT_EQ(layer.windowX, 0x0A09);
  EXPECT_EQ(layer.windowHeight, 0x100F);
  EXPECT_EQ(layer.byte1, 0xA1);
  EXPECT_EQ(layer.byte2, 0xA2);
  EXPECT_EQ(layer.source, 3);
}

// Bytes 4 and 5 feed two fields: together they are word 3, 0xABCD, and byte 5 alone is word 0,
// 0xCD. Bytes 2 and 3 land in the opposite order, in dskByte[2] and dskByte[1].
TEST(DataBlockCodecs, KeyWordsAreBigEndianAndTheLongTailNeedsFourteenBytes) {
  uint8_t b[kDskLongBytes] = {1, 0x10, 0x12, 0x11, 0xAB, 0xCD, 0x01, 0x02, 0x03, 0x04, 0x55, 0x61, 0x62, 0x63};
  OverlayBlock o{};
  // This mark must survive the 13-byte decode; only the full 14 bytes may replace it, with 0x61
  // from byte 11.
  o.dskWord[6] = 0x77;
  // Twelve or thirteen bytes do not carry the three extra words.
  Dsk_Decode(b, 13, &o);
  EXPECT_EQ(o.dskWord[3], 0xABCD);
  EXPECT_EQ(o.dskWord[0], 0xCD);
  EXPECT_EQ(o.dskWord[5], 0x0304);
  EXPECT_EQ(o.dskByte[1], 0x11);
  EXPECT_EQ(o.dskByte[2], 0x12);
  EXPECT_EQ(o.keyByte, 0x55);
  EXPECT_EQ(o.dskWord[6], 0x77);
  Dsk_Decode(b, kDskLongBytes, &o);
  EXPECT_EQ(o.dskWord[6], 0x61);
  EXPECT_EQ(o.dskWord[8], 0x63);

  const uint8_t chroma[kChromaBytes] = {1, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
  Chroma_Decode(chroma, &o);
  EXPECT_EQ(o.chromaWord[0], 0x1234);
  EXPECT_EQ(o.chromaWord[2], 0x9ABC);
}

// Times take four bytes, high byte first: 0x0000012C is 300. Time 3 starts at byte 53, eight bytes
// after time 0, which leaves room for just one time between them. The preset 999 shows that
// decoding leaves time 2 as it was.
TEST(DataBlockCodecs, FollowVideoTimesAreBigEndianAndTimeTwoIsNotCarried) {
  std::vector<uint8_t> b(kVfaBytes, 0);
  b[0] = 7;                                                // input 0: channel
  b[4] = 1;                                                // input 0: enabled
  b[45] = 0, b[46] = 0, b[47] = 0x01, b[48] = 0x2C;        // time 0: 300
  b[53] = 0x00, b[54] = 0x01, b[55] = 0x00, b[56] = 0x00;  // time 3: 65536
  b[57] = 12;                                              // silence view
  b[62] = 1;                                               // on
  UserSetting u{};
  u.vfaTime[2] = 999;
  Vfa_Decode(b.data(), &u);
  EXPECT_EQ(u.vfaInput[0].channel, 7);
  EXPECT_EQ(u.vfaInput[0].enabled, 1);
  EXPECT_EQ(u.vfaTime[0], 300u);
  EXPECT_EQ(u.vfaTime[3], 65536u);
  EXPECT_EQ(u.vfaTime[2], 999u);
  EXPECT_EQ(u.vfaSilenceView, 12);
  EXPECT_EQ(u.vfaOn, 1);
}

TEST(DataBlockCodecs, TextWindowStartsOnAMultipleOfFourAndTakesItsTailsByCount) {
  uint8_t b[kTextWindowFullBytes] = {1, 0x00, 0x02, 0x20, 0x00, 0x07, 0x01, 0x10, 0x00};
  b[17] = 2, b[18] = 9;
  b[19] = 0x34, b[20] = 0x12;
  // One record goes through all three decodes, so each length shows what it adds: 17 bytes leave
  // the preset scroll mode 5, the scroll length brings in 2 from byte 17, and only the full length
  // fills the bitmap width, low byte first, as 0x1234.
  TextWindowRecord w{};
  w.scrollMode = 5;
  TextWindow_Decode(b, kTextWindowBytes, &w);
  EXPECT_EQ(w.windowWidth, 0x200);
  EXPECT_EQ(w.x, 0x104) << "0x107 rounds down to a multiple of 4";
  EXPECT_EQ(w.scrollMode, 5) << "17 bytes carry no scroll";
  TextWindow_Decode(b, kTextWindowScrollBytes, &w);
  EXPECT_EQ(w.scrollMode, 2);
  EXPECT_EQ(w.bitmapWidth, 0);
  TextWindow_Decode(b, kTextWindowFullBytes, &w);
  EXPECT_EQ(w.bitmapWidth, 0x1234);
}

// Random blocks through decode and encode come back byte for byte.
TEST(DataBlockCodecs, RandomRecordsRoundTrip) {
  // The fixed seed gives the same blocks on every run, so a failing round can be repeated; the
  // trace names its number.
  std::mt19937 rng(23);
  for (int i = 0; i < 200; ++i) {
    SCOPED_TRACE(i);
    {
      // The encoded layer is longer than the decoded one. Filling the output with 0xEE first
      // proves that the encoder itself writes the zeros at bytes 19 and 20.
      std::vector<uint8_t> in = randomBytes(rng, kPgmLayerInBytes), out(kLayerOutBytes, 0xEE);
      LayerRecord r{};
      PgmLayer_Decode(in.data(), &r);
      Layer_Encode(r, out.data());
      EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + kPgmLayerInBytes), in);
      EXPECT_EQ(out[19] | out[20], 0);
    }
    {
      std::vector<uint8_t> in = randomBytes(rng, kInputAuxBytes), out(kInputAuxBytes);
      InputAux r{};
      InputAux_Decode(in.data(), &r);
      InputAux_Encode(r, out.data());
      EXPECT_EQ(out, in);
    }
    {
      std::vector<uint8_t> in = randomBytes(rng, kChromaBytes), out(kChromaBytes);
      OverlayBlock o{};
      Chroma_Decode(in.data(), &o);
      Chroma_Encode(o, out.data());
      EXPECT_EQ(out, in);
    }
    {
      // Only the short form is compared, so the three extra words of the long tail play no part
      // here.
      std::vector<uint8_t> in = randomBytes(rng, kDskBytes), out(kDskBytes);
      OverlayBlock o{};
      Dsk_Decode(in.data(), kDskBytes, &o);
      Dsk_Encode(o, out.data());
      EXPECT_EQ(out, in);
    }
    {
      std::vector<uint8_t> in = randomBytes(rng, kVfaBytes), out(kVfaBytes);
      UserSetting u{};
      Vfa_Decode(in.data(), &u);
      Vfa_Encode(u, out.data());
      EXPECT_EQ(out, in);
    }
    {
      std::vector<uint8_t> in = randomBytes(rng, kTextWindowFullBytes), out(kTextWindowFullBytes);
      // Byte 5 is the low byte of x, which decoding rounds down to a multiple of 4. Without this
      // mask a value such as 0x07 would come back as 0x04 and fail the comparison.
      in[5] &= 0xFC;
      TextWindowRecord w{};
      TextWindow_Decode(in.data(), kTextWindowFullBytes, &w);
      TextWindow_Encode(w, out.data());
      EXPECT_EQ(out, in);
    }
    {
      // This record does not come back whole: bytes 0 to 15 are left out of the comparison and
      // byte 18 is checked through the decoded field instead.
      std::vector<uint8_t> in = randomBytes(rng, kInputCfgBytes), out(kInputCfgBytes);
      InputCfg c{};
      InputCfg_Decode(in.data(), &c);
      InputCfg_Encode(c, out.data());
      // The crop and scale are the device's; byte 18 reads back as 0.
      EXPECT_TRUE(std::equal(out.begin() + 16, out.begin() + 18, in.begin() + 16));
      EXPECT_EQ(out[18], 0);
      EXPECT_TRUE(std::equal(out.begin() + 19, out.end(), in.begin() + 19));
      EXPECT_EQ(c.sourceSelect, in[18]);
    }
  }
}

// The clock block needs the recording clock at 1:02:03: the virtual clock
// runs it there, the in-process daemon answers a client.
class ClockBlock : public ServicesFixture {};

TEST_F(ClockBlock, RecordingClockAtOneHourTwoMinutesThreeSeconds) {
  powerOn();
  // Ten seconds of virtual time pass in 5 ms steps before the recording clock is started.
  for (int i = 0; i < 2000; ++i) {
    clock.advanceMs(5);
    Clock_Task();
  }
  Clock_SetState0(1);
  // 3,723,000 ms is 3600 + 120 + 3 seconds. The clock task runs after every half second, so the
  // time is counted up step by step instead of being set.
  for (uint32_t ms = 0; ms < 3723000; ms += 500) {
    clock.advanceMs(500);
    Clock_Task();
  }
  // Checked before the request is sent, so that a clock standing at the wrong time is not mistaken
  // for a wrong encoding of the block.
  ASSERT_EQ(Clock_GetValue0(0), 1);
  ASSERT_EQ(Clock_GetValue0(1), 2);
  ASSERT_EQ(Clock_GetValue0(2), 3);
  // The body runs in a forked process, which inherits the clock as it stands now. The channels and
  // the UDP server are started inside it, so they belong to the private network. A result of 0
  // means that the body passed.
  ASSERT_EQ(run_in_private_netns([] {
              InitRs232CommandVariable();
              Udp_Init();
              UdpPeer client(5000);
              // The checksum is left at 0 because the encoder below works it out.
              Command_TypeDef c{0, 7, 0xF1, 0xB2, 0, 0, 0, 0};
              char text[] = "<T................>";
              Rs232CommandToStr(&c, text);
              client.send(text);
              // Waits at most 500 times 10 ms for the receive thread to take in the datagram. The
              // single command pass that follows would otherwise find nothing to answer.
              for (int i = 0; i < 500 && Udp_ReceivedCount() < UdpPeer::sentToDaemon.load(); ++i) usleep(10000);
              TaskCommand();
              const std::vector<std::string> got = client.receive();
              // The answer comes as two datagrams, the text frame and then the binary block. The
              // frame announces the block's length in its last two data bytes, low byte first: 0b
              // 00 is 11, the sum byte included.
              ASSERT_EQ(got.size(), 2u);
              EXPECT_EQ(got[0].substr(0, 12), "<F0007f1b200");
              EXPECT_EQ(got[0].substr(12, 4), "0b00") << "L = 11";
              const std::string block = got[1];
              ASSERT_EQ(block.size(), 11u);
              EXPECT_EQ(uint8_t(block[0]), 1) << "running";
              // The length 4 has to be given, because the text begins with a zero byte and would
              // otherwise end there as an empty string.
              EXPECT_EQ(block.substr(1, 4), std::string("\x00\x01\x02\x03", 4));
              // The last byte is the sum of the ten before it, modulo 256.
              uint8_t sum = 0;
              for (int i = 0; i < 10; ++i) sum = uint8_t(sum + uint8_t(block[i]));
              EXPECT_EQ(uint8_t(block[10]), sum);
            }),
            0);
}

}  // namespace
