// The key LEDs: the block sent at power-on, the LED data block by selector,
// the single-key operations and the audio-state mirror.
#include <map>

#include "services_fixture.h"

namespace {

// Gives each test a stored LED table with recognisable values and a silent audio block. With every
// bus off and nothing mixed, keys 7-12 are due to be lit and keys 13-18 dark, because the keys of
// bus 1's mix and of the two on flags work inverted.
class KeyLeds : public ServicesFixture {
 protected:
  void SetUp() override {
    ServicesFixture::SetUp();
    KeyLedTable& t = GetUserSetting()->keyLeds;
    t.brightness = 77;
    // Red runs from 0 to 36, green from 100 to 136 and blue from 200 to 236. The ranges do not
    // overlap, so a swapped channel or a shifted key shows up as a wrong number.
    for (int k = 0; k < kKeyLedCount; ++k) {
      t.state[k] = uint8_t(k % 3);
      t.red[k] = uint8_t(k);
      t.green[k] = uint8_t(100 + k);
      t.blue[k] = uint8_t(200 + k);
    }
    for (AudioOutput& bus : audio().output) bus = AudioOutput{};  // every bus off, nothing mixed
    for (uint8_t& hdmi : audio().outByte) hdmi = 0;
  }
  AudioBlock& audio() { return GetViewSetting()->audio; }
  // Adds all bytes but the last, modulo 256, since the last one holds the sum itself. Writing the
  // bound as i + 1 keeps an empty block from wrapping the unsigned size.
  static uint8_t sum(const std::string& b) {
    uint8_t s = 0;
    for (size_t i = 0; i + 1 < b.size(); ++i) s = uint8_t(s + uint8_t(b[i]));
    return s;
  }
};

// The stored states are overridden for keys 7-18 only. Key 14 is stored as 14 % 3 = 2 but goes out
// as 1, because bit 7 of bus 0's mix is set.
TEST_F(KeyLeds, PowerOnBlockCarriesTheStoredTableWithTheAudioKeysAndItsSum) {
  audio().output[0].mixMask = 1 << 7;  // key 14 lit
  audio().output[1].mixMask = 1 << 5;  // key 10 dark, keys 7-9 lit
  audio().outByte[1] = 1;              // key 18
  audio().output[0].on = 1;            // key 11 dark, key 12 lit
  KeyLeds_LoadAndSend();
  const std::vector<PanelFrame> frames = panelFrames();
  ASSERT_EQ(frames.size(), 1u);
  const PanelFrame& f = frames[0];
  // 255 selects the whole table and 150 is the block length: one brightness byte, four bytes for
  // each of 37 keys, and the sum.
  EXPECT_EQ((std::vector<int>{f.address, f.command, f.sub, f.d0, f.d1, f.d2}),
            (std::vector<int>{0, 0xF0, 36, 255, 150, 0}));
  EXPECT_TRUE(f.sumOk);
  ASSERT_EQ(f.block.size(), 150u);
  EXPECT_EQ(uint8_t(f.block[0]), 77);
  EXPECT_EQ(uint8_t(f.block[149]), sum(f.block));
  const std::map<int, int> audioKeys = {{7, 1},  {8, 1},  {9, 1},  {10, 0}, {11, 0}, {12, 1},
                                        {13, 0}, {14, 1}, {15, 0}, {16, 0}, {17, 0}, {18, 1}};
  // Key k starts at byte 4k + 1 with state, red, green and blue. Key 36 therefore takes bytes
  // 145-148, just before the sum at 149.
  for (int k = 0; k < kKeyLedCount; ++k) {
    const auto found = audioKeys.find(k);
    EXPECT_EQ(uint8_t(f.block[4 * k + 1]), found == audioKeys.end() ? k % 3 : found->second) << "state " << k;
    EXPECT_EQ(uint8_t(f.block[4 * k + 2]), k) << "red " << k;
    EXPECT_EQ(uint8_t(f.block[4 * k + 3]), 100 + k) << "green " << k;
    EXPECT_EQ(uint8_t(f.block[4 * k + 4]), 200 + k) << "blue " << k;
  }
  // The state derived from the audio is in the working table too, not just in the block sent.
  EXPECT_EQ(KeyLed_GetState(14), 1);
  EXPECT_EQ(KeyLed_GetState(0), 0);
}

TEST_F(KeyLeds, SingleKeyOperationsSendAndKeysAbove36AreRefused) {
  KeyLeds_LoadAndSend();
  // Takes the power-on block out of the collected frames, so that the count below covers the
  // single-key calls alone.
  panelFrames();
  KeyLed_SetBrightness(50);
  KeyLed_SetColour(4, 1, 2, 3);
  // State 9 is sent and stored as given: only the key number is limited, not the state.
  KeyLed_SetState(4, 9);
  KeyLed_SetColour(37, 1, 2, 3);
  KeyLed_SetState(37, 1);
  const std::vector<PanelFrame> frames = panelFrames();
  // Five calls, three frames: both calls for key 37 send nothing.
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ((std::vector<int>{frames[0].command, frames[0].sub, frames[0].d0}), (std::vector<int>{0x26, 1, 50}));
  EXPECT_EQ((std::vector<int>{frames[1].command, frames[1].sub, frames[1].d0, frames[1].d1, frames[1].d2}),
            (std::vector<int>{0x24, 4, 1, 2, 3}));
  EXPECT_EQ((std::vector<int>{frames[2].command, frames[2].sub, frames[2].d0, frames[2].d1}),
            (std::vector<int>{0x26, 3, 4, 9}));
  EXPECT_EQ(KeyLed_GetBrightness(), 50);
  EXPECT_EQ(KeyLed_GetState(4), 9);
  EXPECT_EQ(KeyLed_GetState(37), 0);
  uint8_t r = 0, g = 0, b = 0;
  KeyLed_GetColour(4, &r, &g, &b);
  EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{1, 2, 3}));
}

// Indexes 10 and 255 have no colour and must leave the caller's three values as they were, here
// the preset 1, 2, 3. Index 12 gives the same white as index 8.
TEST_F(KeyLeds, ColourByIndex) {
  struct Case {
    uint8_t index;
    int r, g, b;
  };
  for (const Case c :
       {Case{0, 255, 0, 0}, Case{1, 255, 127, 0}, Case{6, 127, 0, 255}, Case{7, 255, 0, 255}, Case{8, 255, 255, 255},
        Case{9, 0, 0, 0}, Case{12, 255, 255, 255}, Case{10, 1, 2, 3}, Case{255, 1, 2, 3}}) {
    uint8_t r = 1, g = 2, b = 3;
    KeyLed_ColourByIndex(c.index, &r, &g, &b);
    EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{c.r, c.g, c.b})) << int(c.index);
  }
}

// The data-block command passes its selector on unchecked; 37-253 (keys past
// the table, the Tisk panel's) go to the panel without reaching past the table.
struct BlockCase {
  const char* name;
  uint8_t selector;
  // What the panel must receive. Selector 254 goes out as 255, so the panel cannot tell the two
  // apart.
  int sentSelector, sentLength;
};
// Lets the framework print a failing case by its name instead of as raw bytes.
void PrintTo(const BlockCase& c, std::ostream* os) { *os << c.name; }

class LedBlock : public KeyLeds, public testing::WithParamInterface<BlockCase> {};

TEST_P(LedBlock, BySelector) {
  const BlockCase& c = GetParam();
  KeyLeds_LoadAndSend();
  panelFrames();
  // Copied by value, because the call below changes the working table in place.
  const KeyLedTable before = *KeyLed_WorkingTable();
  uint8_t block[kLedBlockBytes];
  block[0] = 33;
  // These bytes lie between 192 and 198, values that no field of the stored table has, so each
  // byte compared below shows whether it came from the caller or from the table.
  for (int i = 1; i < kLedBlockBytes; ++i) block[i] = uint8_t(0xC0 + i % 7);
  KeyLed_ApplyBlock(c.selector, block);
  const std::vector<PanelFrame> frames = panelFrames();
  const KeyLedTable& now = *KeyLed_WorkingTable();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ((std::vector<int>{frames[0].command, frames[0].sub, frames[0].d0, frames[0].d1, frames[0].d2}),
            (std::vector<int>{0xF0, 36, c.sentSelector, c.sentLength, 0}));
  const std::string& sent = frames[0].block;
  ASSERT_EQ(int(sent.size()), c.sentLength);
  // The sum is computed afresh, not taken from the caller. For a single key, 33 + 193 + 194 + 195
  // + 196 = 811 gives 43, while the caller's sixth byte is 197.
  EXPECT_EQ(uint8_t(sent.back()), sum(sent));
  if (c.sentLength == 6)  // brightness and the key's four bytes as the caller gave them
    EXPECT_EQ(sent.substr(0, 5), std::string(reinterpret_cast<const char*>(block), 5));
  // Brightness is taken over for every selector here, even for one past the table.
  EXPECT_EQ(now.brightness, 33);
  auto keyOf = [](const KeyLedTable& t, int k) {
    return std::vector<int>{t.state[k], t.red[k], t.green[k], t.blue[k]};
  };
  auto bytesAt = [](const uint8_t* p) { return std::vector<int>{p[0], p[1], p[2], p[3]}; };
  // For a single key the data is at the front of the block, at bytes 1-4, and not at the key's
  // place in a full table. Selectors 37, 56 and 253 match no k, so every key must be unchanged.
  for (int k = 0; k < kKeyLedCount; ++k) {
    const uint8_t* inBlock = block + 4 * k + 1;
    const bool audioKey = k >= 7 && k <= 18;
    if (c.selector == 255)
      EXPECT_EQ(keyOf(now, k), bytesAt(inBlock)) << k;
    else if (c.selector == 254)  // what went out: the block's keys, the audio keys as they were
      EXPECT_EQ(keyOf(now, k), audioKey ? keyOf(before, k) : bytesAt(inBlock)) << k;
    else if (c.selector == k)
      EXPECT_EQ(keyOf(now, k), bytesAt(block + 1)) << k;
    else
      EXPECT_EQ(keyOf(now, k), keyOf(before, k)) << k;
    if (c.selector == 254) {  // keys 7-18 of the working table went out, the rest as the caller gave them
      const uint8_t* out = reinterpret_cast<const uint8_t*>(sent.data()) + 4 * k + 1;
      EXPECT_EQ(bytesAt(out), audioKey ? keyOf(before, k) : bytesAt(inBlock)) << k;
    }
  }
}

// 36 is the last key of the table and 37 the first past it. The higher two check that a larger
// selector does not change the table either.
INSTANTIATE_TEST_SUITE_P(Selectors, LedBlock,
                         testing::Values(BlockCase{"All", 255, 255, 150},
                                         BlockCase{"AudioKeysFromTheTable", 254, 255, 150},
                                         BlockCase{"Key0", 0, 0, 6}, BlockCase{"Key36", 36, 36, 6},
                                         BlockCase{"Key37", 37, 37, 6}, BlockCase{"Key56", 56, 56, 6},
                                         BlockCase{"Selector253", 253, 253, 6}),
                         [](const testing::TestParamInfo<BlockCase>& i) { return std::string(i.param.name); });

// A whole table (255) whose audio keys were another's copy leaves them wrong
// on the panel, and the mirror, which sends only what changes, never puts
// them right. The next table sent with 254 does: its audio keys go out as
// the audio is, its other keys as the sender gave them, and the working
// table holds what went out.
TEST_F(KeyLeds, ATableWithTheAudioKeysLeftToTheDaemonShowsTheAudioState) {
  audio().output[0].mixMask = 1 << 7;  // key 14 lit
  audio().output[1].mixMask = 1 << 6;  // key 7 dark
  KeyLeds_LoadAndSend();
  // The first pass sends frames of its own; it runs here so that they are discarded with the
  // power-on block.
  KeyLed_SyncTask();
  panelFrames();
  uint8_t block[kLedBlockBytes] = {90};
  for (int k = 0; k < kKeyLedCount; ++k) {
    block[4 * k + 1] = 1;
    block[4 * k + 2] = block[4 * k + 3] = block[4 * k + 4] = 255;
  }
  // Byte 57 is key 14's state. Key 7 keeps the 1 from the loop although the audio wants it dark,
  // so both audio keys are now wrong in opposite directions.
  block[4 * 14 + 1] = 0;  // the sender's stale copy: key 14 dark, key 7 lit
  KeyLed_ApplyBlock(255, block);
  // The mirror is due again after 300 ms. Without the wait, its silence would prove only that it
  // was called too early.
  clock.advanceMs(300);
  KeyLed_SyncTask();
  std::vector<PanelFrame> frames = panelFrames();
  ASSERT_EQ(frames.size(), 1u) << "the table alone: the mirror sends nothing";
  EXPECT_EQ(uint8_t(frames[0].block[4 * 14 + 1]), 0);
  EXPECT_EQ(KeyLed_GetState(14), 0);

  // Bytes 82 and 84 are key 20's red and blue; with both cleared, only the green at byte 83 stays
  // at 255.
  block[4 * 20 + 2] = 0;  // F2 green
  block[4 * 20 + 4] = 0;
  KeyLed_ApplyBlock(254, block);
  frames = panelFrames();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ((std::vector<int>{frames[0].command, frames[0].sub, frames[0].d0, frames[0].d1}),
            (std::vector<int>{0xF0, 36, 255, 150}));
  const std::string& sent = frames[0].block;
  EXPECT_EQ(uint8_t(sent[4 * 14 + 1]), 1) << "key 14 as bus 0 mixes";
  EXPECT_EQ(uint8_t(sent[4 * 7 + 1]), 0) << "key 7 as bus 1 mixes";
  // Bit 7 of bus 1 is clear, so key 8 is lit: that bus's mix keys are dark when their bit is set.
  EXPECT_EQ(uint8_t(sent[4 * 8 + 1]), 1);
  std::vector<int> f2;
  for (int i = 1; i <= 4; ++i) f2.push_back(uint8_t(sent[4 * 20 + i]));
  EXPECT_EQ(f2, (std::vector<int>{1, 0, 255, 0})) << "F2 as sent";
  EXPECT_EQ(KeyLed_GetState(14), 1);
  EXPECT_EQ(KeyLed_GetState(7), 0);
  uint8_t r = 0, g = 0, b = 0;
  KeyLed_GetColour(20, &r, &g, &b);
  EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{0, 255, 0}));
}

// One audio state changed at a time, and the key frames the next pass sends.
struct SyncCase {
  const char* name;
  void (*change)(AudioBlock&);
  // Each entry is "key=state", in the order in which the frames must be sent.
  std::vector<std::string> frames;
};
void PrintTo(const SyncCase& c, std::ostream* os) { *os << c.name; }

class AudioKeySync : public KeyLeds, public testing::WithParamInterface<SyncCase> {};

// Checks the timing and the content of the mirror together. A change seen too early is held back,
// not lost: nothing at 299 ms, the frames at 300 ms, and nothing 300 ms later because the state is
// the same.
TEST_P(AudioKeySync, SendsTheKeysOfWhatChanged) {
  KeyLed_SyncTask();  // the first pass sends both HDMI keys
  // The first pass sends the HDMI keys even though both are off. The other ten send nothing, as
  // their buses are off too.
  EXPECT_EQ(keyStates(), (std::vector<std::string>{"17=0", "18=0"}));
  GetParam().change(audio());
  clock.advanceMs(299);
  KeyLed_SyncTask();
  EXPECT_TRUE(keyStates().empty()) << "sent within 300 ms";
  clock.advanceMs(1);
  KeyLed_SyncTask();
  EXPECT_EQ(keyStates(), GetParam().frames);
  clock.advanceMs(300);
  KeyLed_SyncTask();
  EXPECT_TRUE(keyStates().empty()) << "sent again without a change";
}

// Mix bits 6, 7, 8 and 5 belong to keys 13-16 on bus 0 and keys 7-10 on bus 1, where a set bit
// gives state 0. The mask 0x1E1 sets bits 5-8 and bit 0; bit 0 has no key, so four frames follow
// in key order. The on flags are inverted as well, and bus 2 has no keys.
INSTANTIATE_TEST_SUITE_P(
    TwelveKeys, AudioKeySync,
    testing::Values(SyncCase{"Bus0Bit6", [](AudioBlock& a) { a.output[0].mixMask = 1 << 6; }, {"13=1"}},
                    SyncCase{"Bus0Bit7", [](AudioBlock& a) { a.output[0].mixMask = 1 << 7; }, {"14=1"}},
                    SyncCase{"Bus0Bit8", [](AudioBlock& a) { a.output[0].mixMask = 1 << 8; }, {"15=1"}},
                    SyncCase{"Bus0Bit5", [](AudioBlock& a) { a.output[0].mixMask = 1 << 5; }, {"16=1"}},
                    SyncCase{"Bus0TwoBitsAndAnother",
                             [](AudioBlock& a) { a.output[0].mixMask = 0x1E1; },
                             {"13=1", "14=1", "15=1", "16=1"}},
                    SyncCase{"Bus0OtherBitOnly", [](AudioBlock& a) { a.output[0].mixMask = 1; }, {}},
                    SyncCase{"Hdmi0", [](AudioBlock& a) { a.outByte[0] = 1; }, {"17=1"}},
                    SyncCase{"Hdmi1", [](AudioBlock& a) { a.outByte[1] = 1; }, {"18=1"}},
                    SyncCase{"Bus1Bit6", [](AudioBlock& a) { a.output[1].mixMask = 1 << 6; }, {"7=0"}},
                    SyncCase{"Bus1Bit7", [](AudioBlock& a) { a.output[1].mixMask = 1 << 7; }, {"8=0"}},
                    SyncCase{"Bus1Bit8", [](AudioBlock& a) { a.output[1].mixMask = 1 << 8; }, {"9=0"}},
                    SyncCase{"Bus1Bit5", [](AudioBlock& a) { a.output[1].mixMask = 1 << 5; }, {"10=0"}},
                    SyncCase{"Bus0On", [](AudioBlock& a) { a.output[0].on = 1; }, {"11=0"}},
                    SyncCase{"Bus1On", [](AudioBlock& a) { a.output[1].on = 1; }, {"12=0"}},
                    SyncCase{"Bus2IsNotMirrored", [](AudioBlock& a) { a.output[2].on = 1; }, {}}),
    [](const testing::TestParamInfo<SyncCase>& i) { return std::string(i.param.name); });

// A bus that is already on at the first pass is sent along with the HDMI keys, after them.
// Switching it off must light key 11 again, so the mirror reports changes in both directions.
TEST_F(KeyLeds, SyncAfterABusWentOffAndOnAgain) {
  audio().output[0].on = 1;
  KeyLed_SyncTask();
  EXPECT_EQ(keyStates(), (std::vector<std::string>{"17=0", "18=0", "11=0"}));
  audio().output[0].on = 0;
  clock.advanceMs(300);
  KeyLed_SyncTask();
  EXPECT_EQ(keyStates(), (std::vector<std::string>{"11=1"}));
}

}  // namespace
