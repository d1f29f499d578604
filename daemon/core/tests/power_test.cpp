// Power on and off, the board versions and the factory reset.
#include <dirent.h>

#include <fstream>

#include "services_fixture.h"

namespace {

// Counts this process's threads by the name the kernel keeps for each. The "." entry has no comm
// file, and a thread that ends during the walk fails to open or read, so neither counts.
int monitorThreads() {
  int count = 0;
  DIR* dir = opendir("/proc/self/task");
  while (dirent* e = readdir(dir)) {
    std::ifstream comm(std::string("/proc/self/task/") + e->d_name + "/comm");
    std::string name;
    if (comm >> name && name == "hdmi_monitor") ++count;
  }
  closedir(dir);
  return count;
}

int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class Power : public ServicesFixture {};

TEST_F(Power, OnTwiceRunsTheSequenceOnce) {
  capture();
  Power_On();
  // The "Power ON" line carries the tick, so this value, read before the second call, is what the
  // line must show.
  const uint32_t on = GetSysTick();
  Power_On();
  const std::string out = printed();
  EXPECT_EQ(count(out, "PowerOnSetup\r\n"), 1) << out;
  EXPECT_EQ(count(out, "Power ON "), 1) << out;
  EXPECT_NE(out.find("Power ON " + std::to_string(int(on)) + "\r\n"), std::string::npos) << out;
  EXPECT_EQ(Chips().inits, 1);
  EXPECT_TRUE(Power_IsOn());
  // The limit is inclusive: false at once, true when exactly 5000 ms have passed.
  EXPECT_FALSE(Power_OnFor(5000));
  clock.advanceMs(5000);
  EXPECT_TRUE(Power_OnFor(5000));
}

TEST_F(Power, OffWhileOffSaysNothingAndOnAgainLeavesOneMonitor) {
  capture();
  EXPECT_EQ(Power_Off(), 0);
  EXPECT_EQ(printed(), "");
  capture();
  Power_On();
  EXPECT_EQ(Power_Off(), 1);
  EXPECT_FALSE(Power_IsOn());
  // While off, even a wait of 0 ms does not count as reached.
  EXPECT_FALSE(Power_OnFor(0));
  Power_On();
  const std::string out = printed();
  EXPECT_NE(out.find("Power OFF\r\n"), std::string::npos) << out;
  EXPECT_EQ(count(out, "PowerOnSetup\r\n"), 2);
  EXPECT_EQ(Chips().inits, 2);  // the chips are started afresh
  // The monitor steps in real time, not on the virtual clock. Waiting up to about 2 s for five
  // more steps shows that the new monitor runs before the threads are counted; one left over from
  // the first power-on would make the count 2.
  const int steps = Chips().steps;
  for (int i = 0; i < 2000 && Chips().steps < steps + 5; ++i) usleep(1000);
  EXPECT_EQ(monitorThreads(), 1);
}

TEST_F(Power, SetupSendsTheLedBlockAndAppliesTheStoredFormat) {
  GetUserSetting()->outputTiming[0].formatIndex = 2;
  root.writeFile(sd("view4.sav"), "");  // damaged: counted as empty
  // The file buffer gets a valid record before the save, so slot 7 is the one slot that counts as
  // filled. Slot 4 has an empty file and slot 0 none, and both must read as empty.
  ViewSetting* buffer = GetViewFileBuffer();
  std::memcpy(buffer, GetViewSetting(), sizeof *buffer);
  ASSERT_EQ(ViewSetting_Save(7), 1);
  capture();
  PowerOnSetup();
  printed();
  EXPECT_EQ(root.readFile(sd("out_format.sav")).substr(0, 1), "2");
  EXPECT_EQ(View_IsEmptyCached(7), 0);
  EXPECT_EQ(View_IsEmptyCached(4), 1);
  EXPECT_EQ(View_IsEmptyCached(0), 1);
  // The fixture's set-up drained the capture, so frames[0] is the first frame PowerOnSetup itself
  // sent.
  const std::vector<PanelFrame> frames = panelFrames();
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(frames[0].command, 0xF0);
  EXPECT_EQ(frames[0].block.size(), size_t(kLedBlockBytes));
}

// One pair of GPIO files with the versions and the exact output expected from them.
struct VersionCase {
  const char* name;
  const char* main;   // content of gpio40's value, nullptr: missing
  const char* audio;  // gpio39
  int mainVersion, audioVersion;
  const char* lines;
};
// Lets the test framework print a case by its name instead of its raw bytes.
void PrintTo(const VersionCase& c, std::ostream* os) { *os << c.name; }

class BoardVersions : public ServicesFixture, public testing::WithParamInterface<VersionCase> {};

TEST_P(BoardVersions, AreTheDigitOfEachGpioValue) {
  const VersionCase& c = GetParam();
  // A nullptr leaves the file out, while "" creates an empty one; the two give different output.
  if (c.main) root.writeFile("/sys/class/gpio/gpio40/value", c.main);
  if (c.audio) root.writeFile("/sys/class/gpio/gpio39/value", c.audio);
  capture();
  checkBoardVersion();
  checkAudioBoardVersion();
  EXPECT_EQ(printed(), c.lines);
  EXPECT_EQ(GetMainBoardVersion(), c.mainVersion);
  EXPECT_EQ(GetAudioBoardVersion(), c.audioVersion);
}

// A missing file prints a "fail" line, an empty one prints nothing, and both leave the version at
// 0. The audio value "0" has no newline and must still be read.
INSTANTIATE_TEST_SUITE_P(Gpio, BoardVersions,
                         testing::Values(VersionCase{"Both", "1\n", "2\n", 1, 2,
                                                     "checkBoardVersion value =1\r\nSetMainBoardVersion: 1\r\n"
                                                     "checkAudioBoardVersion value =2\r\nSetAudioBoardVersion: 2\r\n"},
                                         VersionCase{"Missing", nullptr, nullptr, 0, 0,
                                                     "checkBoardVersion fail\r\ncheckAudioBoardVersion fail\r\n"},
                                         VersionCase{"EmptyFileReadsNothing", "", "0", 0, 0,
                                                     "checkAudioBoardVersion value =0\r\nSetAudioBoardVersion: 0\r\n"}),
                         [](const testing::TestParamInfo<VersionCase>& i) { return std::string(i.param.name); });

TEST_F(Power, FactoryResetLeavesNoViewAndDefaultKeys) {
  powerOn();
  ViewSetting* buffer = GetViewFileBuffer();
  std::memcpy(buffer, GetViewSetting(), sizeof *buffer);
  for (int n : {0, 9, 35}) ASSERT_EQ(ViewSetting_Save(n), 1);
  UserSetting* u = GetUserSetting();
  // Each value set here differs from what the reset must leave, so a field the reset skipped would
  // fail its check below.
  u->keyLeds.red[33] = 1;
  u->afterFactoryReset = 0;
  u->workMode = 0;
  GetUserPref()->autosaveIntervalMs = 9000;
  capture();
  FactoryReset();
  printed();
  for (int n = 0; n < kViewCount; ++n) EXPECT_FALSE(root.exists(sd("view" + std::to_string(n) + ".sav"))) << n;
  for (int n : {0, 9, 35}) EXPECT_EQ(View_IsEmptyCached(n), 1) << n;
  EXPECT_EQ(u->afterFactoryReset, 1);
  EXPECT_EQ(u->workMode, 1);
  EXPECT_EQ(GetUserPref()->autosaveIntervalMs, 2000);
  const std::string pref = root.readFile(sd("UserPref.sav"));
  ASSERT_EQ(pref.size(), sizeof(UserPref));
  // 2000 is 7 * 256 + 208, so the low byte, stored first, is 208.
  EXPECT_EQ(uint8_t(pref[offsetof(UserPref, autosaveIntervalMs)]), 2000 & 0xFF);
  // Key 33 magenta, key 0 white: in the record, on disk and in the block sent.
  uint8_t r, g, b;
  KeyLed_GetColour(33, &r, &g, &b);
  EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{255, 0, 255}));
  KeyLed_GetColour(0, &r, &g, &b);
  EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{255, 255, 255}));
  const std::string saved = root.readFile(sd("save0.sav"));
  ASSERT_EQ(saved.size(), sizeof(UserSetting));
  // Each colour is a table of its own inside keyLeds, so key 33's red lies at the record's offset
  // plus the red table's offset plus 33.
  const size_t leds = offsetof(UserSetting, keyLeds);
  EXPECT_EQ(uint8_t(saved[leds + offsetof(KeyLedTable, red) + 33]), 255);
  EXPECT_EQ(uint8_t(saved[leds + offsetof(KeyLedTable, green) + 33]), 0);
  EXPECT_EQ(uint8_t(saved[leds + offsetof(KeyLedTable, blue) + 33]), 255);
  const std::vector<PanelFrame> frames = panelFrames();
  ASSERT_FALSE(frames.empty());
  const std::string& block = frames[0].block;
  ASSERT_EQ(block.size(), size_t(kLedBlockBytes));
  // In the block sent, the colours are interleaved instead: key 33 has bytes 133 to 136, holding
  // 1, then red 255, green 0 and blue 255.
  EXPECT_EQ(uint8_t(block[4 * 33 + 1]), 1);
  EXPECT_EQ(uint8_t(block[4 * 33 + 2]), 255);
  EXPECT_EQ(uint8_t(block[4 * 33 + 3]), 0);
  EXPECT_EQ(uint8_t(block[4 * 33 + 4]), 255);
}

// PanelKey_IsQuiet also changes state: when it returns 0 it has lifted the input block, and when
// it returns 1 the block stays. It returns 0 with no panel event marked or once the last is 2000
// ms old, so 1999 ms still holds the block and one more millisecond lifts it.
TEST_F(Power, PanelBlockIsClearedOnlyOnceThePanelIsQuiet) {
  SetPanelInputBlocked(1);
  EXPECT_EQ(PanelKey_IsQuiet(), 0);  // no panel event yet
  EXPECT_EQ(GetPanelInputBlocked(), 0);
  SetPanelInputBlocked(1);
  PanelKey_MarkTime();
  clock.advanceMs(1999);
  EXPECT_EQ(PanelKey_IsQuiet(), 1);
  EXPECT_EQ(GetPanelInputBlocked(), 1);
  clock.advanceMs(1);
  EXPECT_EQ(PanelKey_IsQuiet(), 0);
  EXPECT_EQ(GetPanelInputBlocked(), 0);
}

}  // namespace
