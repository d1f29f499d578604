// The periodic services: the autosave, the retry of failed saves and the
// count-up clocks, on the virtual clock.
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "file_size_limit.h"
#include "services_fixture.h"

namespace {

namespace fs = std::filesystem;

class AutoSave : public ServicesFixture {
 protected:
  void SetUp() override {
    ServicesFixture::SetUp();
    GetUserPref()->autosaveIntervalMs = 2000;
    stampSaved();
  }
  // Every save replaces the file: a new inode shows a write.
  void stampSaved() {
    saved_ = root.readFile(sd("save0.sav"));
    inode_ = inode();
  }
  ino_t inode() {
    struct stat st {};
    return ::stat((root.root() + sd("save0.sav")).c_str(), &st) == 0 ? st.st_ino : 0;
  }
  bool written() {
    const ino_t now = inode();
    if (now == inode_) return false;
    inode_ = now;
    saved_ = root.readFile(sd("save0.sav"));
    return true;
  }
  // Powers on and runs the services past the autosave's start delay and the
  // save of what the power-on set-up itself changed.
  void settled() {
    powerOn();
    runServices(20000);
    stampSaved();
  }
  // Runs passes until the record reaches the disk; the virtual time it took
  // from now, or -1 within limit_ms.
  long msUntilWritten(uint32_t limit_ms) {
    const uint32_t start = GetSysTick();
    for (uint32_t t = 0; t <= limit_ms; t = GetSysTick() - start) {
      Service_Task();
      if (written()) return long(t);
      clock.advanceMs(5);
    }
    return -1;
  }
  std::string saved_;
  ino_t inode_ = 0;
};

TEST_F(AutoSave, IntervalZeroNeverWrites) {
  GetUserPref()->autosaveIntervalMs = 0;
  powerOn();
  GetUserSetting()->fanLevel = 91;
  EXPECT_EQ(msUntilWritten(60000), -1);
}

TEST_F(AutoSave, AChangeTenSecondsAfterPowerOnIsSavedAtFifteenSecondsPlusTheInterval) {
  powerOn();
  runServices(10000);
  GetUserSetting()->fanLevel = 91;
  const long after = msUntilWritten(20000);
  // Power-on at 0: the checks start at 15 s, the first one is due one interval later.
  EXPECT_GE(after, 15000 + 2000 - 10000);
  EXPECT_LE(after, 15000 + 2000 - 10000 + 10);
  const std::string disk = root.readFile(sd("save0.sav"));
  EXPECT_EQ(uint8_t(disk[offsetof(UserSetting, fanLevel)]), 91);
}

TEST_F(AutoSave, KnobEventsHoldTheSaveUntilTwoSecondsAfterTheLast) {
  settled();
  GetUserSetting()->fanLevel = 92;
  for (int i = 0; i < 40; ++i) {  // a knob turned for 4 s, an event every 100 ms
    PanelKey_MarkTime();
    Service_Task();
    EXPECT_FALSE(written()) << i;
    clock.advanceMs(100);
  }
  const long after = msUntilWritten(10000);
  EXPECT_GE(after, 2000 - 100);
  EXPECT_LE(after, 2000 - 100 + 10);
}

TEST_F(AutoSave, AnUndoneChangeWritesNothing) {
  settled();
  const uint8_t was = GetUserSetting()->fanLevel;
  GetUserSetting()->fanLevel = uint8_t(was + 1);
  runServices(1000);
  GetUserSetting()->fanLevel = was;
  EXPECT_EQ(msUntilWritten(10000), -1);
}

TEST_F(AutoSave, PowerOffStopsItAndPowerOnWaitsFifteenSecondsAgain) {
  settled();
  Power_Off();
  GetUserSetting()->fanLevel = 93;
  runServices(5000);
  EXPECT_FALSE(written());
  capture();
  Power_On();
  printed();
  const long after = msUntilWritten(30000);
  EXPECT_GE(after, 15000);
  EXPECT_LE(after, 17000 + 10);
}

TEST_F(AutoSave, AMarkedAudioBoardRecordIsStoredWithTheCheck) {
  settled();
  const std::string before = root.readFile(sd("AudioBoardSetting.sav"));
  GetAudioBoardSetting()->boardFlag8 = uint8_t(before[4] + 1);
  AudioBoard_SetChanged(1);
  runServices(2100);
  EXPECT_EQ(uint8_t(root.readFile(sd("AudioBoardSetting.sav"))[4]), uint8_t(before[4] + 1));
  EXPECT_EQ(AudioBoard_IsChanged(), 0);
}

// A folder that cannot be written (read-only, disk full) and later can: the
// saves acknowledged meanwhile reach the disk without another change.
TEST_F(AutoSave, AReadOnlyFolderMadeWritableIsSavedAtTheNextInterval) {
  settled();
  const std::string folder = root.root() + "/usr/sddata";
  AsUnprivileged(root.root(), [&] {
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    GetUserSetting()->fanLevel = 94;  // for the autosave
    capture();
    UserPref_SetPrefByte4(1);  // an explicit save, acknowledged before it ran
    runServices(10000);
    const std::string failing = printed();
    capture();
    EXPECT_EQ(uint8_t(root.readFile(sd("save0.sav"))[offsetof(UserSetting, fanLevel)]),
              uint8_t(saved_[offsetof(UserSetting, fanLevel)]));
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
    runServices(2100);
    const std::string out = printed();
    EXPECT_EQ(uint8_t(root.readFile(sd("save0.sav"))[offsetof(UserSetting, fanLevel)]), 94);
    EXPECT_EQ(uint8_t(root.readFile(sd("UserPref.sav"))[offsetof(UserPref, prefByte4)]), 1);
    // Each failure printed once, each recovery once, however many tries.
    for (const char* line : {"open file UserPref.sav fail\r\n", "open file save0.sav fail\r\n",
                             "write file UserPref.sav ok again\r\n", "write file save0.sav ok again\r\n"}) {
      size_t n = 0;
      for (size_t at = out.find(line); at != std::string::npos; at = out.find(line, at + 1)) ++n;
      EXPECT_EQ(n, 1u) << line << out;
    }
    EXPECT_NE(failing.find("open file UserPref.sav fail"), std::string::npos) << failing;
    EXPECT_FALSE(Settings_HasFailedSave());
  });
}

// Between due times a pass only compares ticks: no file, no FPGA register.
TEST_F(AutoSave, APassWithNoTaskDueTouchesNoFileAndNoRegister) {
  root.writeFile(kThermalFile, "45000\n");
  powerOn();
  Clock_SetState0(1);
  runServices(30000);
  Service_Task();
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  for (const std::string dir : {"/usr/sddata", "/sys/class/thermal/thermal_zone0", "/sys/class/hwmon/hwmon0"})
    ASSERT_GE(inotify_add_watch(watch, (root.root() + dir).c_str(), IN_OPEN | IN_ACCESS | IN_MODIFY | IN_CREATE), 0);
  sim.clearLog();
  panelFrames();
  for (int i = 0; i < 200; ++i) Service_Task();
  char events[4096];
  EXPECT_LE(read(watch, events, sizeof events), 0) << "a file was touched";
  close(watch);
  EXPECT_EQ(sim.transferCount(), 0u);
  EXPECT_TRUE(panelFrames().empty());
}

class Clocks : public ServicesFixture {
 protected:
  std::vector<int> time0() { return {Clock_GetValue0(0), Clock_GetValue0(1), Clock_GetValue0(2)}; }
  std::vector<int> time1() { return {Clock_GetValue1(0), Clock_GetValue1(1), Clock_GetValue1(2)}; }
  int seconds0() { return (Clock_GetValue0(0) * 60 + Clock_GetValue0(1)) * 60 + Clock_GetValue0(2); }
  // controld ending as a crash ends it (its memory gone, the RAM disk kept)
  // and started again `downMs` later, up to its power-on.
  void restartAfter(uint32_t downMs) {
    Clock_ResetForTests();
    Power_ResetForTests();
    clock.advanceMs(downMs);
    Clock_Restore();
  }
  // Runs passes 5-9 ms apart until at least ms have passed.
  void runPasses(uint64_t ms) {
    uint64_t t = 0;
    for (int i = 0; t < ms; ++i) {
      Clock_Task();
      const uint32_t step = 5 + uint32_t(i % 5);
      clock.advanceMs(step);
      t += step;
    }
    Clock_Task();
  }
  // Runs passes until the clocks have just stepped.
  void alignToStep() {
    const int s = Clock_GetValue1(2);
    Clock_SetState1(1);
    for (int i = 0; i < 300 && Clock_GetValue1(2) == s; ++i) {
      clock.advanceMs(5);
      Clock_Task();
    }
    Clock_SetState1(0);
  }
};

TEST_F(Clocks, CountOnlyFromFiveSecondsAfterPowerOn) {
  Clock_SetState0(1);
  runPasses(10000);
  EXPECT_EQ(time0(), (std::vector<int>{0, 0, 0})) << "counted while off";
  powerOn();
  runPasses(4990);
  EXPECT_EQ(time0(), (std::vector<int>{0, 0, 0}));
  runPasses(2600);
  EXPECT_EQ(time0(), (std::vector<int>{0, 0, 3}));  // at 5 s, 6 s and 7 s
}

TEST_F(Clocks, PassesFiveToNineMsApartFor3661SecondsShowOneHourOneMinuteOneSecond) {
  powerOn();
  runPasses(6000);
  alignToStep();
  Clock_SetState0(1);
  EXPECT_EQ(time0(), (std::vector<int>{0, 0, 0}));
  runPasses(3661000);
  EXPECT_EQ(time0(), (std::vector<int>{1, 1, 1}));
  EXPECT_EQ(GetTimerState0(), 1);
}

TEST_F(Clocks, APassBlockedTwoSecondsLosesNoSecond) {
  powerOn();
  runPasses(6000);
  alignToStep();
  Clock_SetState0(1);
  runPasses(10000);
  clock.advanceMs(2000);  // a take or a board wait holds the loop
  runPasses(8000);
  EXPECT_EQ(time0(), (std::vector<int>{0, 0, 20}));
}

TEST_F(Clocks, StopZeroesBlinkHoldsAndTheWallClockSetBackDoesNotCountBackwards) {
  powerOn();
  runPasses(6000);
  alignToStep();
  Clock_SetState0(1);
  Clock_SetState1(1);
  runPasses(3000);
  Clock_SetState0(2);  // blinking: the counters hold
  runPasses(3000);
  EXPECT_EQ(time0(), (std::vector<int>{0, 0, 3}));
  EXPECT_TRUE(GetTimerState0() == 2 || GetTimerState0() == 18);
  clock.stepWallBackMs(3600 * 1000);
  runPasses(2000);
  EXPECT_GE(Clock_GetValue1(2), 7);  // one step at the set-back, then on a new grid
  EXPECT_LE(Clock_GetValue1(2), 9);
  Clock_SetState0(0);
  EXPECT_EQ(time0(), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(GetTimerState0(), 0);
  EXPECT_EQ(Clock_GetValue0(3), 0);
}

// A controld started again while the recording and the stream run on in the
// engine goes on with the clocks as it kept them: shown at once by the
// power-on's redraw, the running one counting the time it was down and the
// time to its first step, on a grid that keeps its seconds; a blinking one
// holds its count.
TEST_F(Clocks, ARestartedDaemonGoesOnFromTheKeptClocks) {
  powerOn();
  runPasses(6000);
  alignToStep();
  Clock_SetState0(1);
  Clock_SetState1(1);
  runPasses(65000);
  Clock_SetState1(2);
  ASSERT_EQ(time0(), (std::vector<int>{0, 1, 5}));
  const std::vector<int> held = time1();
  const int64_t keptAt = system_time_millis();

  restartAfter(3000);
  EXPECT_EQ(GetTimerState0(), 1);
  EXPECT_EQ(time0(), (std::vector<int>{0, 1, 5}));
  powerOn();
  runPasses(5000);
  const int64_t down = system_time_millis() - keptAt;
  EXPECT_NEAR(seconds0(), 65 + down / 1000, 1) << "down " << down << " ms";
  EXPECT_TRUE(GetTimerState1() == 2 || GetTimerState1() == 18);
  EXPECT_EQ(time1(), held);
  const int resumed = seconds0();
  runPasses(10000);
  EXPECT_EQ(seconds0(), resumed + 10);
}

// A RAM disk that cuts the kept file's writes (here: the file-size limit)
// leaves the counts of the last whole write, and a restart goes on from them.
TEST_F(Clocks, AKeptFileWriteTheDiskCutsKeepsTheCountsBefore) {
  powerOn();
  runPasses(6000);
  alignToStep();
  Clock_SetState0(1);
  runPasses(65000);
  ASSERT_EQ(time0(), (std::vector<int>{0, 1, 5}));
  const std::string kept = root.readFile("/tmp/count_up_clocks");
  ASSERT_EQ(kept.substr(0, 8), "1 0 1 5 ");
  {
    const FileSizeLimit cut(10);
    ASSERT_TRUE(cut.ok());
    runPasses(3000);
  }
  EXPECT_EQ(time0(), (std::vector<int>{0, 1, 8}));
  EXPECT_EQ(root.readFile("/tmp/count_up_clocks"), kept) << "the counts before, whole";
  restartAfter(0);
  EXPECT_EQ(GetTimerState0(), 1);
  EXPECT_EQ(time0(), (std::vector<int>{0, 1, 5}));
}

// What the kept file cannot give leaves the clocks as a first start has them.
TEST_F(Clocks, AMissingOrDamagedKeptFileLeavesThemStoppedAtZero) {
  for (const char* kept : {"", "garbage", "7 0 1 5 0 0 0 0 1000", "1 0 61 5 0 0 0 0 1000", "1 0 1 5 0 0 0"}) {
    SCOPED_TRACE(kept);
    Clock_ResetForTests();
    if (*kept) root.writeFile("/tmp/count_up_clocks", kept);
    Clock_Restore();
    EXPECT_EQ(GetTimerState0(), 0);
    EXPECT_EQ(time0(), (std::vector<int>{0, 0, 0}));
  }
}

}  // namespace
