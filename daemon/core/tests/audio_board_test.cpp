// The audio effect board on board link 1 with the board simulated
// in-process: its settings copy, commands and data blocks.
#include <cstring>

#include "audio_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

class EffectBoardTest : public AudioFixture {
 protected:
  AudioBoardSetting& record() { return *GetAudioBoardSetting(); }
  // Bytes 4 to 6 of a frame are its three data bytes; the command and sub-command come before
  // them.
  static Bytes data(const SimFrame& f) { return Bytes{f.bytes[4], f.bytes[5], f.bytes[6]}; }
  // Takes the stage from the daemon's own settings copy and sends the board nothing, so it can be
  // called before frames are counted. Values are 16 bits wide, low byte first.
  static Bytes stage(int s, int ch) {
    Bytes out(size_t(AudioEffect_StageLength(s)));
    AudioEffect_GetSetting(s, ch, out.data());
    return out;
  }
  static uint8_t sum(const Bytes& b, size_t n) {
    uint8_t s = 0;
    for (size_t i = 0; i < n; ++i) s = uint8_t(s + b[i]);
    return s;
  }
};

TEST_F(EffectBoardTest, ResetFillsTheDefaultsSyncsAndTellsTheBoardToTakeThem50msLater) {
  Audio_SetVolume(6, 30);
  Audio_SetVolume(7, 60);
  // Drops the frames the two volume changes caused, so that the three counted below come from the
  // reset alone.
  boardFrames();
  const uint32_t start = GetSysTick();
  ResetAudioBoardSetting();
  // The reset itself waits, and the simulated clock moves on during that wait.
  EXPECT_GE(GetSysTick() - start, kAudioBoardResetSyncMs);
  for (int ch = 0; ch < 3; ++ch) {
    // Stage 3 is 16 bytes, read here as eight signed 16-bit values. The same defaults are expected
    // on all three channels.
    const Bytes s3 = stage(3, ch);
    int16_t values[8];
    std::memcpy(values, s3.data(), sizeof values);
    ASSERT_EQ(s3.size(), 16u);
    EXPECT_EQ((std::vector<int16_t>(values, values + 8)), (std::vector<int16_t>{0, 7500, -200, 400, 1000, 0, 100, 100}))
        << "channel " << ch;
  }
  // The gains are not defaults: they are the 30 and 60 given to channels 6 and 7 before the reset.
  EXPECT_EQ(AudioBoard_GetMicGain(0), 30);
  EXPECT_EQ(AudioBoard_GetMicGain(1), 60);
  const std::vector<SimFrame> frames = boardFrames();
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ((Bytes{frames[0].command(), frames[0].sub()}), (Bytes{0x68, 1}));
  EXPECT_EQ((Bytes{frames[1].command(), frames[1].sub()}), (Bytes{0xF0, 0x81}));
  // The second data byte announces the length of the block that follows, here 13 with its
  // checksum.
  EXPECT_EQ(data(frames[1]), (Bytes{0, 13, 0}));
  // The last byte is the sum of the twelve before it: 1+1+0+2+2+30+60+0+0+20+20+0 = 136. The
  // microphone gains sit at positions 5 and 6.
  EXPECT_EQ(frames[1].block, (Bytes{1, 1, 0, 2, 2, 30, 60, 0, 0, 20, 20, 0, 136}));
  EXPECT_EQ((Bytes{frames[2].command(), frames[2].sub()}), (Bytes{0x68, 6}));
}

TEST_F(EffectBoardTest, AnUnchangedStageBlockSendsNothingAndOneChangedValueOneBlock) {
  Bytes block = stage(1, 2);
  ASSERT_EQ(block.size(), 106u);
  boardFrames();
  // The result 1 means the block was accepted, not that something changed; it is the same for the
  // unchanged and the changed block.
  EXPECT_EQ(AudioEffect_DiffSetting(1, 2, block.data(), int(block.size())), 1);
  EXPECT_TRUE(boardFrames().empty());
  EXPECT_EQ(AudioBoard_IsChanged(), 0);

  // Value 15 occupies bytes 30 and 31, low byte first.
  block[2 * 15] = 0x34;  // value 15: 3000 -> 0x1234
  block[2 * 15 + 1] = 0x12;
  EXPECT_EQ(AudioEffect_DiffSetting(1, 2, block.data(), int(block.size())), 1);
  const std::vector<SimFrame> frames = boardFrames();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ((Bytes{frames[0].command(), frames[0].sub()}), (Bytes{0xF0, 0x80}));
  // The first data byte packs stage and channel as 16 * stage + channel, here 18; the second is
  // the block length, 4.
  EXPECT_EQ(data(frames[0]), (Bytes{16 * 1 + 2, 4, 0}));
  // A changed value travels as its index, low byte, high byte and the sum of these three: 15 + 52
  // + 18 = 85.
  EXPECT_EQ(frames[0].block, (Bytes{15, 0x34, 0x12, uint8_t(15 + 0x34 + 0x12)}));
  EXPECT_EQ(AudioBoard_IsChanged(), 1);
  EXPECT_EQ(record().effectStage1[2][15], 0x1234);
  EXPECT_EQ(stage(1, 2), block);
}

// Stage 2 is 14 bytes long, so one byte more must be refused. The message gives the length
// received first, then the length expected.
TEST_F(EffectBoardTest, AStageBlockOfTheWrongLengthIsRefused) {
  Bytes block = stage(2, 0);
  block.push_back(0);
  capture();
  EXPECT_EQ(AudioEffect_DiffSetting(2, 0, block.data(), int(block.size())), 0);
  EXPECT_TRUE(printedLine("set effect data len error:15,14\r\n"));
  EXPECT_TRUE(boardFrames().empty());
}

TEST_F(EffectBoardTest, AStageRequestForChannel3PrintsTheFailureAndCopiesNothing) {
  // The 0xEE fill makes any byte written by a refused call visible in the comparison below.
  Bytes out(16, 0xEE);
  capture();
  // Channel 3 and stage 5 are both out of range. The compare function applies the same channel
  // check and also returns 0 without sending.
  EXPECT_EQ(AudioEffect_GetSetting(3, 3, out.data()), 0);
  EXPECT_EQ(AudioEffect_GetSetting(5, 0, out.data()), 0);
  EXPECT_EQ(AudioEffect_DiffSetting(0, 3, out.data(), 6), 0);
  EXPECT_TRUE(printedLine("--GetEffectParaMap-- fail\r\n"));
  EXPECT_EQ(out, Bytes(16, 0xEE));
  EXPECT_TRUE(boardFrames().empty());
}

// The level wraps instead of stopping at a limit: 150 - 101 = 49. The stored value and the frame
// must both carry 49, or board and record would disagree.
TEST_F(EffectBoardTest, LevelBIsStoredAndSentModulo101) {
  AudioBoard_SetLevelB(0, 150);
  EXPECT_EQ(AudioBoard_GetLevelB(0), 49);
  // The combined form holds level A in the low 16 bits and level B in the high 16; only level B is
  // large enough here to wrap. One frame, sub-command 10, then carries the index and both levels.
  AudioBoard_SetLevels(1, 150u << 16 | 7);
  EXPECT_EQ(AudioBoard_GetLevels(1), 49u << 16 | 7);
  const std::vector<SimFrame> frames = boardFrames();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ((Bytes{frames[0].sub(), frames[0].bytes[4], frames[0].bytes[5]}), (Bytes{14, 0, 49}));
  EXPECT_EQ((Bytes{frames[1].sub(), frames[1].bytes[4], frames[1].bytes[5], frames[1].bytes[6]}),
            (Bytes{10, 1, 7, 49}));
}

// The calls are plain function pointers, so the lambdas in the table must not capture anything.
// Getters are narrowed to a byte to share one signature.
struct SetterCase {
  const char* name;
  void (*set)();
  uint8_t (*get)();
  uint8_t stored;
  Bytes frame;  // sub-command, d0, d1, d2; empty: nothing sent
};

class Setters : public EffectBoardTest, public testing::WithParamInterface<SetterCase> {};

// An empty expected frame marks a call that must be ignored: no frame, and the record not marked
// as changed. This relies on the fixture starting with an unmarked record.
TEST_P(Setters, StoreSendAndMarkTheRecord) {
  GetParam().set();
  EXPECT_EQ(GetParam().get(), GetParam().stored);
  const std::vector<SimFrame> frames = boardFrames();
  if (GetParam().frame.empty()) {
    EXPECT_TRUE(frames.empty());
    EXPECT_EQ(AudioBoard_IsChanged(), 0);
    return;
  }
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].command(), 0x81);
  EXPECT_EQ((Bytes{frames[0].sub(), frames[0].bytes[4], frames[0].bytes[5], frames[0].bytes[6]}), GetParam().frame);
  EXPECT_EQ(AudioBoard_IsChanged(), 1);
}

// The rows show where stored and sent values part. Flag8 keeps 5 as 1 but sends 5, and LevelA cuts
// 0x1FF to 0xFF before sending. MicGain sends both gains in one frame, so the 50 is microphone 0's
// unchanged gain. Microphone 2 does not exist: its setters do nothing and its getters return 0.
INSTANTIATE_TEST_SUITE_P(
    Table, Setters,
    testing::Values(
        SetterCase{"MicFlag1",
                   [] { AudioBoard_SetMicFlag1(1, 1); },
                   [] { return AudioBoard_GetMicFlag1(1); },
                   1,
                   {1, 1, 1, 0}},
        SetterCase{"MicFlag4",
                   [] { AudioBoard_SetMicFlag4(0, 3); },
                   [] { return AudioBoard_GetMicFlag4(0); },
                   3,
                   {4, 0, 3, 0}},
        SetterCase{"MicGain",
                   [] { AudioBoard_SetMicGain(1, 12); },
                   [] { return uint8_t(AudioBoard_GetMicGain(1)); },
                   12,
                   {6, 50, 12, 0}},
        SetterCase{"Flag8", [] { AudioBoard_SetFlag8(5); }, [] { return AudioBoard_GetFlag8(); }, 1, {8, 0, 5, 0}},
        SetterCase{"LevelA",
                   [] { AudioBoard_SetLevelA(0, 0x1FF); },
                   [] { return uint8_t(AudioBoard_GetLevelA(0)); },
                   0xFF,
                   {12, 0, 0xFF, 0}},
        SetterCase{
            "Mic2Ignored", [] { AudioBoard_SetMicFlag1(2, 1); }, [] { return AudioBoard_GetMicFlag1(2); }, 0, {}},
        SetterCase{"Mic2GainIgnored",
                   [] { AudioBoard_SetMicGain(2, 9); },
                   [] { return uint8_t(AudioBoard_GetMicGain(2)); },
                   0,
                   {}}),
    [](const testing::TestParamInfo<SetterCase>& i) { return std::string(i.param.name); });

struct VersionCase {
  const char* name;
  uint8_t answer;  // top byte of the answer
  bool silent;
  uint8_t version;
};

class BoardVersion : public EffectBoardTest, public testing::WithParamInterface<VersionCase> {};

// The first check plants version 1, so a rejected answer, which leaves 1 in place, can be told
// from one that is stored. Silence is not a rejection: it overwrites the 1 with 0.
TEST_P(BoardVersion, IsTheTopByteOfTheAnswerWhenAtMost1) {
  EffectBoard().setAnswer(0x68, 1, 1, 0, 0, 1);
  AudioEffect_CheckBoardVersion();
  ASSERT_EQ(AudioEffect_GetBoardVersion(), 1);
  // The last argument becomes the top byte of the 32-bit answer.
  EffectBoard().setAnswer(0x68, 1, 1, 0, 0, GetParam().answer);
  EffectBoard().setSilent(GetParam().silent);
  AudioEffect_CheckBoardVersion();
  EXPECT_EQ(AudioEffect_GetBoardVersion(), GetParam().version);
}

INSTANTIATE_TEST_SUITE_P(Table, BoardVersion,
                         testing::Values(VersionCase{"Zero", 0, false, 0}, VersionCase{"One", 1, false, 1},
                                         VersionCase{"TwoIsNotKept", 2, false, 1},
                                         VersionCase{"SilentReadsZero", 0, true, 0}),
                         [](const testing::TestParamInfo<VersionCase>& i) { return std::string(i.param.name); });

TEST_F(EffectBoardTest, TheMainSwitchIsReadFromBit16AndReportedTo1001Only) {
  UdpPeer local1001(1001), local1002(1002);
  ASSERT_TRUE(local1001.bound() && local1002.bound());
  // The answer bytes 3, 0, 1, 0 read low byte first as 0x00010003, so bit 16 is set.
  EffectBoard().setAnswer(0x81, 3, 3, 0, 1, 0);
  EXPECT_EQ(AudioBoard_ReadMainSwitch(), 1);
  // The board's answer is a frame of the same form as its own report.
  EXPECT_EQ(local1001.receive(100), std::vector<std::string>{note(0x81, 3, 0, 1, 0)});
  // A report both stores the switch state and sends the notification.
  AudioBoard_ReportMainSwitch(0);
  EXPECT_EQ(AudioBoard_GetMainSwitch(), 0);
  EXPECT_EQ(local1001.receive(100), std::vector<std::string>{note(0x81, 3, 0, 0, 0)});
  EXPECT_TRUE(local1002.receive(50).empty());
}

TEST_F(EffectBoardTest, AStageReadTakesTheBoardsBlockOfTheStagesLengthPlusOne) {
  // The leading byte is dropped and the 14 after it are the stage data. Numbering them 1 to 14
  // makes a shift by one position show up.
  Bytes answer{0xA5};
  for (int i = 0; i < 14; ++i) answer.push_back(uint8_t(i + 1));
  EffectBoard().setBlockAnswer(0xF1, 0x80, answer);
  Bytes out(14, 0);
  EXPECT_EQ(AudioEffect_ReadSetting(2, 1, out.data()), 14);
  EXPECT_EQ(out, Bytes(answer.begin() + 1, answer.end()));
  const std::vector<SimFrame> frames = boardFrames();
  ASSERT_EQ(frames.size(), 1u);
  // A read request names stage and channel in one byte, 16 * 2 + 1 = 33, and announces no block of
  // its own.
  EXPECT_EQ(data(frames[0]), (Bytes{16 * 2 + 1, 0, 0}));
}

// Stage 2 needs 15 bytes from the board. With 5, or with none after the full wait, the read
// returns 0 and must leave the caller's buffer untouched.
TEST_F(EffectBoardTest, AShortOrMissingStageBlockReadsNothing) {
  EffectBoard().setBlockAnswer(0xF1, 0x80, Bytes(5, 1));
  Bytes out(14, 0xEE);
  capture();
  EXPECT_EQ(AudioEffect_ReadSetting(2, 1, out.data()), 0);
  EXPECT_TRUE(printedLine("--AudioEffect_ReadSetting---read buffer lens = 5\r\n")) << printed();
  EffectBoard().setSilent(true);
  capture();
  const uint32_t start = GetSysTick();
  EXPECT_EQ(AudioEffect_ReadSetting(2, 1, out.data()), 0);
  EXPECT_GE(GetSysTick() - start, kEffectReadWaitMs);
  EXPECT_TRUE(printedLine("--AudioEffect_ReadSetting---read buffer fail = 0\r\n"));
  EXPECT_EQ(out, Bytes(14, 0xEE));
}

TEST_F(EffectBoardTest, AChangedRecordIsWrittenByTheAutosave) {
  GetUserPref()->autosaveIntervalMs = 2000;
  powerOn();
  // Lets the start-up work finish first, including the board sync 15 s after power-on, so that the
  // save checked below belongs to the level change.
  runServices(20000);
  AudioBoard_SetLevelB(1, 77);
  // Just over one autosave interval of 2000 ms; the save also clears the changed mark.
  runServices(2100);
  EXPECT_EQ(AudioBoard_IsChanged(), 0);
  const std::string file = root.readFile(sd("AudioBoardSetting.sav"));
  ASSERT_EQ(file.size(), sizeof(AudioBoardSetting));
  uint16_t levelB = 0;
  // The level pairs start at byte 50 with four bytes per entry, level A before level B. Entry 1 is
  // at 54 and its level B at 56.
  std::memcpy(&levelB, file.data() + 50 + 4 + 2, 2);
  EXPECT_EQ(levelB, 77);
}

}  // namespace
