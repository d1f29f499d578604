// The Bluetooth module's AT dialogue with the simulated module on serial port
// 2: what the module hears, and what the daemon keeps of its answers.
#include <algorithm>
#include <cstring>

#include "audio_fixture.h"

namespace {

using Lines = std::vector<std::string>;

// Every test here starts with "kova-quarn_s" as the stored name. btLines() hands over the lines
// heard since its last call, so each expectation covers only the time since the one before it, and
// an extra call changes what the next one sees.
class Bluetooth : public AudioFixture {
 protected:
  void SetUp() override {
    AudioFixture::SetUp();
    setStoredName("kova-quarn_s");
  }
  void setStoredName(const char* name) {
    // The whole field is zeroed and at most size - 1 characters are copied, so the last byte stays
    // 0 and storedName() can read the field as a C string.
    std::memset(GetUserSetting()->btName, 0, sizeof GetUserSetting()->btName);
    std::strncpy(GetUserSetting()->btName, name, sizeof GetUserSetting()->btName - 1);
  }
  std::string storedName() { return GetUserSetting()->btName; }
};

// i2s and moduleName are what the module answers when asked. lines is what it hears during
// Bt_PowerOn() itself.
struct PowerOnCase {
  const char* name;
  int i2s;
  const char* moduleName;
  uint8_t powerOn;
  Lines lines;
  Lines before3s;  // what the module hears later, before the state poll
};

class BtPowerOn : public Bluetooth, public testing::WithParamInterface<PowerOnCase> {};

TEST_P(BtPowerOn, SendsWhatTheModuleLacksThenReadsItsState3sLater) {
  BtModule().setI2s(GetParam().i2s);
  BtModule().setName(GetParam().moduleName);
  BtModule().setStat("1,0,0,0,2,0,0,0");
  GetUserSetting()->btPowerOn = GetParam().powerOn;
  Bt_PowerOn();
  EXPECT_EQ(btLines(), GetParam().lines);
  // Stopping 1 ms short of the poll shows that AT+STAT does not come early. In the StoredOff case
  // the delayed AT+BTEN=0 falls into this stretch.
  runTimersWithModule(kBtStatePollDelayMs - 1);
  EXPECT_EQ(btLines(), GetParam().before3s);
  runTimersWithModule(1);
  EXPECT_EQ(btLines(), Lines{"AT+STAT"});
  // The state is the fifth number of the answer: "1,0,0,0,2,0,0,0" gives 2.
  EXPECT_EQ(Bt_GetA2dpState(), 2);
}

// 65 is the I2S setting the daemon wants: a module that answers 0 is given 65 and rebooted before
// its name is asked. A name is sent only when the answer differs from the stored one.
INSTANTIATE_TEST_SUITE_P(
    Table, BtPowerOn,
    testing::Values(PowerOnCase{"AllInPlace", 65, "kova-quarn_s", 1, {"AT+I2SCFG", "AT+NAME", "AT+BTEN=1"}, {}},
                    PowerOnCase{"I2sSetAndRebooted",
                                0,
                                "kova-quarn_s",
                                1,
                                {"AT+I2SCFG", "AT+I2SCFG=65", "AT+REBOOT", "AT+NAME", "AT+BTEN=1"},
                                {}},
                    PowerOnCase{"OtherNameReplaced",
                                65,
                                "BT-AUDIO",
                                1,
                                {"AT+I2SCFG", "AT+NAME", "AT+NAME=kova-quarn_s,0", "AT+BTEN=1"},
                                {}},
                    PowerOnCase{
                        "StoredOff", 65, "kova-quarn_s", 0, {"AT+I2SCFG", "AT+NAME", "AT+DSCA"}, {"AT+BTEN=0"}}),
    [](const testing::TestParamInfo<PowerOnCase>& i) { return std::string(i.param.name); });

TEST_F(Bluetooth, OffThenOnWithin2sDisconnectsAndNeverSwitchesOff) {
  Bt_SetPower(0);
  // 1500 ms lies inside the switch-off delay, so the switch-off is still pending when power is set
  // again. The 5000 ms that follow would bring out an AT+BTEN=0 that had not been cancelled.
  runTimersWithModule(1500);
  Bt_SetPower(1);
  runTimersWithModule(5000);
  EXPECT_EQ(btLines(), (Lines{"AT+DSCA", "AT+BTEN=1"}));
  EXPECT_EQ(Bt_GetPower(), 1);
}

TEST_F(Bluetooth, OffSwitchesTheModuleOff2sAfterTheDisconnect) {
  Bt_SetPower(0);
  EXPECT_EQ(btLines(), Lines{"AT+DSCA"});
  runTimersWithModule(kBtPowerOffDelayMs - 1);
  EXPECT_EQ(btLines(), Lines{});
  runTimersWithModule(1);
  EXPECT_EQ(btLines(), Lines{"AT+BTEN=0"});
  EXPECT_EQ(Bt_GetPower(), 0);
}

// 31 characters and the closing zero fill a 32-byte name. Of the forty, the cut keeps "0123456789"
// and "a" to "u". Cutting is no error: the call still returns 0.
TEST_F(Bluetooth, ALongNameIsStoredAndSentAsItsFirst31Characters) {
  const std::string forty = "0123456789abcdefghijklmnopqrstuvwxyzABCD";
  EXPECT_EQ(Bt_SetName(forty.c_str()), 0);
  EXPECT_EQ(storedName(), forty.substr(0, 31));
  EXPECT_EQ(btLines(), Lines{"AT+NAME=" + forty.substr(0, 31) + ",0"});
  EXPECT_EQ(BtModule().name(), forty.substr(0, 31));
}

class NameRefused : public Bluetooth, public testing::WithParamInterface<const char*> {};

// A line break inside a name would end the AT+NAME line early, and the module would take the rest
// as a command of its own. The name is therefore refused whole, before anything is stored or sent.
TEST_P(NameRefused, ANameWithALineBreakOrControlByteIsRefusedAndTheStoredOneKept) {
  EXPECT_EQ(Bt_SetName(GetParam()), -1);
  EXPECT_EQ(storedName(), "kova-quarn_s");
  EXPECT_EQ(btLines(), Lines{});
}

INSTANTIATE_TEST_SUITE_P(Bytes, NameRefused,
                         testing::Values("evil\r\nAT+RESTORE", "evil\nAT+RESTORE", "cr\r", "del\x7f", "tab\tname",
                                         "\x01"));

struct QueryCase {
  const char* name;
  uint32_t delayMs;
  bool silent;
  Lines lines;
};

class LateAnswers : public Bluetooth, public testing::WithParamInterface<QueryCase> {};

TEST_P(LateAnswers, AQueryIsAskedOnceMoreOnlyWhenNothingCameWithin10ms) {
  BtModule().setI2s(65);
  BtModule().setAnswerDelayMs(GetParam().delayMs);
  BtModule().setSilent(GetParam().silent);
  // The module already holds 65, so an answer that is heard ends the dialogue. Without one the
  // daemon cannot know that, and it writes the setting and reboots the module.
  Bt_EnsureI2sConfig();
  EXPECT_EQ(btLines(), GetParam().lines);
}

// At 15 ms the first wait of 10 ms has run out, but the answer still falls into the second one. At
// 25 ms both waits, 20 ms together, are over.
INSTANTIATE_TEST_SUITE_P(
    Table, LateAnswers,
    testing::Values(QueryCase{"AtOnce", 0, false, {"AT+I2SCFG"}}, QueryCase{"Within10ms", 10, false, {"AT+I2SCFG"}},
                    QueryCase{"LateOnce", 15, false, {"AT+I2SCFG", "AT+I2SCFG"}},
                    QueryCase{"TooLate", 25, false, {"AT+I2SCFG", "AT+I2SCFG", "AT+I2SCFG=65", "AT+REBOOT"}},
                    QueryCase{"Silent", 0, true, {"AT+I2SCFG", "AT+I2SCFG", "AT+I2SCFG=65", "AT+REBOOT"}}),
    [](const testing::TestParamInfo<QueryCase>& i) { return std::string(i.param.name); });

TEST_F(Bluetooth, ACutNameAnswerDiffersAndTheStoredNameIsSent) {
  BtModule().setName("kova-quarn_s");
  // Ten characters leave four after the six of "+NAME=", which is the length Bt_ReadName()
  // returns.
  BtModule().setCutAnswers(10);  // "+NAME=kova"
  EXPECT_NE(Bt_CompareName("kova-quarn_s"), 0);
  char name[32];
  EXPECT_EQ(Bt_ReadName(name), 4);
  EXPECT_STREQ(name, "kova");
}

struct StateCase {
  const char* name;
  const char* stat;
  uint8_t state;
};

class StatePoll : public Bluetooth, public testing::WithParamInterface<StateCase> {};

TEST_P(StatePoll, OnlyEightNumbersSetTheA2dpState) {
  // 9 occurs in none of the answers, so finding it afterwards means that the poll left the state
  // alone. In "1,2,3,4,5,6,7,8" each number equals its place, so 5 shows which one was taken.
  Bt_SetA2dpState(9);
  BtModule().setStat(GetParam().stat);
  Bt_PollState();
  EXPECT_EQ(Bt_GetA2dpState(), GetParam().state);
}

INSTANTIATE_TEST_SUITE_P(Table, StatePoll,
                         testing::Values(StateCase{"Eight", "1,2,3,4,5,6,7,8", 5},
                                         StateCase{"Seven", "1,2,3,4,5,6,7", 9},
                                         StateCase{"NotNumbers", "a,b,c,d,e,f,g,h", 9}, StateCase{"Empty", "", 9}),
                         [](const testing::TestParamInfo<StateCase>& i) { return std::string(i.param.name); });

TEST_F(Bluetooth, FactoryResetRestoresSetsUpAndStoresTheModulesName) {
  // The restore undoes this setting, which is why 65 is written again below. The name goes out
  // with a "-" appended and is then read back, and that answer is what gets stored.
  BtModule().setI2s(65);
  Bt_FactoryReset();
  EXPECT_EQ(btLines(),
            (Lines{"AT+RESTORE", "AT+I2SCFG", "AT+I2SCFG=65", "AT+REBOOT", "AT+NAME=kova-quarn_s-,1", "AT+NAME"}));
  EXPECT_EQ(storedName(), "kova-quarn_s-");
}

TEST_F(Bluetooth, FactoryResetWithASilentModuleKeepsTheStoredName) {
  BtModule().setSilent(true);
  Bt_FactoryReset();
  EXPECT_EQ(storedName(), "kova-quarn_s");
  // The next power-on sends the kept name, not an empty one.
  BtModule().setSilent(false);
  BtModule().setI2s(65);
  // Drops the lines of the reset, so that only those of the power-on are searched below.
  btLines();
  Bt_PowerOn();
  const Lines lines = btLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "AT+NAME=kova-quarn_s,0"), lines.end());
}

TEST_F(Bluetooth, PairingDisconnectsFirstAndSwitchesPairing50msLater) {
  const uint32_t start = GetSysTick();
  Bt_Pair(1);
  // The wait happens inside Bt_Pair(), between the disconnect and the pairing command: the tick
  // has moved by one step when the call returns.
  EXPECT_EQ(GetSysTick() - start, kBtStepMs);
  EXPECT_EQ(btLines(), (Lines{"AT+DSCA", "AT+PAIR=1"}));
  Bt_Pair(0);
  EXPECT_EQ(btLines(), (Lines{"AT+DSCA", "AT+PAIR=0"}));
}

TEST_F(Bluetooth, TheStoredNameIsAnsweredWithoutAskingTheModule) {
  char name[32];
  Bt_GetName(name);
  EXPECT_STREQ(name, "kova-quarn_s");
  EXPECT_EQ(btLines(), Lines{});
  setStoredName("");
  // This name differs from the one stored at the start, so the result tells which source answered.
  BtModule().setName("BT-AUDIO");
  Bt_GetName(name);
  EXPECT_STREQ(name, "BT-AUDIO");
  EXPECT_EQ(btLines(), Lines{"AT+NAME"});
}

}  // namespace
