// The fan task on the virtual clock: the temperature table with its filter,
// the ramp, the override and the power state, through the sysfs files.
#include "services_fixture.h"

namespace {

class Fan : public ServicesFixture {
 protected:
  void SetUp() override {
    ServicesFixture::SetUp();
    GetUserPref()->fanAuto = 1;
    GetUserSetting()->fanMode = 0;
  }
  void temperature(int degrees) { root.writeFile(kThermalFile, std::to_string(degrees * 1000 + 400) + "\n"); }
  int pwm() { return std::stoi(root.readFile(kFanPwmFile)); }
  // Runs fan steps 3 s apart until the level settles; the levels written.
  std::vector<int> settle(int steps = 12) {
    std::vector<int> levels;
    for (int i = 0; i < steps; ++i) {
      Fan_Task();
      if (levels.empty() || levels.back() != Fan_GetLevel(0)) levels.push_back(Fan_GetLevel(0));
      clock.advanceMs(3000);
    }
    return levels;
  }
};

// The level a temperature gives once the ramp has reached it.
struct TableCase {
  int degrees, level;
};

class FanTable : public Fan, public testing::WithParamInterface<TableCase> {};

TEST_P(FanTable, LevelOfATemperature) {
  powerOn();
  temperature(GetParam().degrees);
  EXPECT_EQ(settle().back(), GetParam().level);
  EXPECT_EQ(pwm(), (100 - GetParam().level) * 255 / 100);
}

INSTANTIATE_TEST_SUITE_P(Degrees, FanTable,
                         testing::Values(TableCase{71, 95}, TableCase{72, 100}, TableCase{30, 30}, TableCase{20, 30},
                                         TableCase{31, 30}, TableCase{37, 35}, TableCase{53, 54}, TableCase{50, 50},
                                         TableCase{66, 88}),
                         [](const testing::TestParamInfo<TableCase>& i) { return std::to_string(i.param.degrees); });

TEST_F(Fan, RisesTenPercentEveryThreeSecondsAndDropsAtOnce) {
  powerOn();
  temperature(72);
  std::vector<int> written;
  for (int i = 0; i < 12; ++i) {
    Fan_Task();
    written.push_back(Fan_GetLevel(0));
    clock.advanceMs(1500);  // half the interval: every other call is too early
    Fan_Task();
    EXPECT_EQ(Fan_GetLevel(0), written.back()) << "stepped within 3 s";
    clock.advanceMs(1500);
  }
  EXPECT_EQ(written, (std::vector<int>{10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 100, 100}));
  temperature(40);  // the filtered 40 is not above the 40 entry
  Fan_Task();
  EXPECT_EQ(Fan_GetLevel(0), 35);  // 40.4 degrees: the 36 entry
  EXPECT_EQ(pwm(), (100 - 35) * 255 / 100);
}

TEST_F(Fan, SmallChangesAreFilteredOut) {
  powerOn();
  temperature(50);
  EXPECT_EQ(settle().back(), 50);
  temperature(52);  // within 2 degrees of the filtered 50
  EXPECT_EQ(settle(3).back(), 50);
  temperature(53);
  EXPECT_EQ(settle(3).back(), 54);
}

TEST_F(Fan, ManualStepsAndTheOverride) {
  powerOn();
  GetUserPref()->fanAuto = 0;
  GetUserPref()->fanStep = 4;
  EXPECT_EQ(settle(), (std::vector<int>{10, 20, 30, 40, 50, 60, 70, 80, 90, 100}));
  GetUserSetting()->fanMode = 1;
  GetUserSetting()->fanLevel = 40;
  Fan_Task();
  clock.advanceMs(3000);
  EXPECT_EQ(settle(1), (std::vector<int>{40}));
  EXPECT_EQ(pwm(), 153);
}

TEST_F(Fan, OffWritesPwm255AtTheNextStep) {
  powerOn();
  temperature(60);
  settle();
  EXPECT_LT(pwm(), 255);
  Power_Off();
  Fan_Task();
  EXPECT_EQ(pwm(), 255);
  EXPECT_EQ(Fan_GetLevel(0), 0);
}

TEST_F(Fan, StepMappings) {
  const std::vector<int> toPercent = {0, 40, 60, 80, 100, 40, 40};
  for (int step = 0; step < int(toPercent.size()); ++step) EXPECT_EQ(Fan_StepToPercent(uint8_t(step)), toPercent[step]);
  struct Case {
    int percent, step;
  };
  for (const Case c : {Case{0, 0}, Case{1, 1}, Case{40, 1}, Case{41, 2}, Case{60, 2}, Case{61, 3}, Case{80, 3},
                       Case{81, 4}, Case{100, 4}})
    EXPECT_EQ(Fan_PercentToStep(uint8_t(c.percent)), c.step) << c.percent;
  Fan_SetLevel(2, 50);  // no such fan
  EXPECT_EQ(Fan_GetLevel(2), 0);
  Fan_SetLevel(0, 130);
  EXPECT_EQ(Fan_GetLevel(0), 100);
  EXPECT_EQ(pwm(), 0);
}

TEST_F(Fan, TemperatureCarriesTenthsInTheHighHalf) {
  root.writeFile(kThermalFile, "47813\n");
  EXPECT_EQ(Fan_ReadTemperature(), 47u | 8u << 16);
}

// A sensor that cannot be read must not leave the fan slow: full speed until
// a reading comes, the last reading afterwards; the failure printed once.
TEST_F(Fan, AnUnreadableSensorRunsFullBeforeAnyReadingAndKeepsTheLastAfter) {
  powerOn();
  capture();
  EXPECT_EQ(settle().back(), 100);
  temperature(45);  // 46 %: the 43 entry
  EXPECT_EQ(settle().back(), 46);
  root.writeFile(kThermalFile, "garbage");
  EXPECT_EQ(settle().back(), 46);
  EXPECT_EQ(Fan_ReadTemperature() & 0xFFFF, 45u);
  const std::string out = printed();
  size_t lines = 0;
  for (size_t at = out.find("Fan_ReadTemperature: "); at != std::string::npos;
       at = out.find("Fan_ReadTemperature: ", at + 1))
    ++lines;
  EXPECT_EQ(lines, 2u) << out;  // one for each episode
}

}  // namespace
