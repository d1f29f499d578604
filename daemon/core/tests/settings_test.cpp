/*
 * Checks how the settings records are loaded, repaired, defaulted and saved, by running the
 * start-up against a temporary device folder and comparing files with memory byte for byte. Most
 * tests plant files or edit a record, start the settings code or call one of its functions, then
 * inspect the printed output, the number of opens and the stored bytes. The settings memory and
 * the neighbours' script are shared by the whole process, so a test that starts up twice has to
 * reset them in between. Cases that could hang, are killed or need a file-size limit run in a
 * forked child.
 */
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <random>
#include <thread>

#include "settings_fixture.h"
#include "systick_clock.h"
#include "video_format.h"

namespace {

namespace fs = std::filesystem;

TEST_F(SettingsTest, ColdStartWritesUserPrefUserSettingAndAudioBoardOnly) {
  std::string out = init();
  EXPECT_EQ(root.readFile(sd("UserPref.sav")).size(), 112u);
  EXPECT_EQ(root.readFile(sd("save0.sav")).size(), 3028u);
  EXPECT_EQ(root.readFile(sd("AudioBoardSetting.sav")).size(), 636u);
  EXPECT_FALSE(root.exists(sd("DevInfo.sav")));
  // Exactly three entries: DevInfo is reset in memory without being written, and no temporary file
  // of a save may be left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(root.root() + "/usr/sddata"), fs::directory_iterator()), 3);
  for (const char* line : {"UserPref ID = 0x0\r\n", "reset userPref", "Device ID = 0x0\r\n", "reset Device info",
                           "reset user save", "save save0.sav\n", "reset audio board setting save"})
    EXPECT_NE(out.find(line), std::string::npos) << line;

  // What is on disk is what is in memory, and the autosave copy agrees.
  EXPECT_TRUE(SameBytes(root.readFile(sd("save0.sav")), bytesOf(*GetUserSetting())));
  EXPECT_TRUE(SameBytes(root.readFile(sd("UserPref.sav")), bytesOf(*GetUserPref())));
  EXPECT_TRUE(SameBytes(root.readFile(sd("AudioBoardSetting.sav")), bytesOf(*GetAudioBoardSetting())));
  EXPECT_TRUE(SameBytes(bytesOf(*UserSetting_GetCopy()), bytesOf(*GetUserSetting())));
  EXPECT_EQ(GetDevInfo()->id, kDevInfoId);
  EXPECT_EQ(GetDevInfo()->version, kDevInfoVersion);
  EXPECT_EQ(GetAudioBoardSetting()->headMagic, kHeadMagic);
  EXPECT_EQ(GetAudioBoardSetting()->tailMagic, kTailMagic);
  EXPECT_EQ(neighbours().boardResets, 1);
  EXPECT_EQ(neighbours().btResets, 1);
  const KeyLedTable& leds = GetUserSetting()->keyLeds;
  EXPECT_EQ(leds.brightness, 100);
  for (int key = 0; key < 37; ++key) EXPECT_EQ(leds.state[key], 1) << key;
  struct Colour {
    int key, red, green, blue;
  };
  // Samples two white keys and the four keys after 32, which each have their own colour: 33 is
  // magenta (255, 0, 255) and 36 is yellow (255, 255, 0).
  for (const Colour c : {Colour{0, 255, 255, 255}, Colour{32, 255, 255, 255}, Colour{33, 255, 0, 255},
                         Colour{34, 0, 255, 0}, Colour{35, 0, 0, 255}, Colour{36, 255, 255, 0}}) {
    EXPECT_EQ(leds.red[c.key], c.red) << c.key;
    EXPECT_EQ(leds.green[c.key], c.green) << c.key;
    EXPECT_EQ(leds.blue[c.key], c.blue) << c.key;
  }

  // Captured only to keep the log quiet; the text is thrown away unchecked.
  testing::internal::CaptureStdout();
  for (int n = 0; n < kViewCount; ++n) EXPECT_EQ(ViewSetting_IsEmpty(n), 1) << n;
  testing::internal::GetCapturedStdout();
}

// Valid files of a cold start, kept to build damaged variants from.
struct ColdFiles {
  std::string pref, user, board;
};

// Runs a start-up in a folder of its own and hands back the three files it wrote. It leaves the
// settings memory filled and the neighbours' counters raised, so a caller must reset both before
// its own init(), otherwise the checks that follow would see traces of this run.
ColdFiles coldFiles() {
  TempDeviceRoot temp;
  neighbours() = Neighbours{};
  Settings_ResetForTests();
  SdData_MakeDir();
  testing::internal::CaptureStdout();
  Settings_Init();
  testing::internal::GetCapturedStdout();
  return {temp.readFile(sd("UserPref.sav")), temp.readFile(sd("save0.sav")),
          temp.readFile(sd("AudioBoardSetting.sav"))};
}

// One row of the damage table. The function builds the broken contents from a valid set, and just
// the named file receives them, so a failure points at the handling of that one record.
struct DamageCase {
  const char* name;
  const char* file;
  std::string (*damage)(const ColdFiles&);
  int opens;          // reads of the file before giving up
  const char* reset;  // the line printed on reset
};

class DamagedFile : public SettingsTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedFile, IsReadTheGivenTimesThenResetAndWrittenBack) {
  const DamageCase& c = GetParam();
  ColdFiles cold = coldFiles();
  neighbours() = Neighbours{};
  Settings_ResetForTests();
  root.writeFile(sd("UserPref.sav"), cold.pref);
  root.writeFile(sd("save0.sav"), cold.user);
  root.writeFile(sd("AudioBoardSetting.sav"), cold.board);
  // Has to come after the three valid files, because it overwrites one of them.
  root.writeFile(sd(c.file), c.damage(cold));
  OpenCounter counter(root.root() + "/usr/sddata");
  std::string out = init();
  // The count is taken over the whole start-up and includes repeated attempts at the same file.
  EXPECT_EQ(counter.opens(c.file), c.opens);
  EXPECT_NE(out.find(c.reset), std::string::npos) << out;
  // The name is turned into a std::string because comparing two char pointers would compare
  // addresses, not text. The reference is the cold-start file: a reset must end in the same bytes
  // as a start without any files.
  std::string reference = c.file == std::string("save0.sav")      ? cold.user
                          : c.file == std::string("UserPref.sav") ? cold.pref
                                                                  : cold.board;
  EXPECT_TRUE(SameBytes(root.readFile(sd(c.file)), reference));
}

// Keeps 3024 of the 3028 bytes. The head word at the front is still right, so only the missing end
// can give the damage away.
std::string truncatedUser(const ColdFiles& f) { return f.user.substr(0, 3024); }
std::string wrongHeadUser(const ColdFiles& f) {
  std::string s = f.user;
  s[0] ^= 1;
  return s;
}
std::string emptyFile(const ColdFiles&) { return ""; }
std::string wrongTailBoard(const ColdFiles& f) {
  std::string s = f.board;
  // 635 is the last byte of the 636-byte record. Flipping one bit there spoils the tail word while
  // the length and the head word stay correct.
  s[635] ^= 0x40;
  return s;
}
std::string shortBoard(const ColdFiles& f) { return f.board.substr(0, 100); }
// The first 40 of 112 bytes still hold a good id, so a matching id alone must not be enough to
// accept the file.
std::string shortPref(const ColdFiles& f) { return f.pref.substr(0, 40); }
std::string wrongIdPref(const ColdFiles& f) {
  std::string s = f.pref;
  // Clears one byte of the id at the front of the record. The case depends on that byte being
  // nonzero in a valid id, or nothing would be damaged.
  s[3] = 0;
  return s;
}

// The save0.sav and AudioBoardSetting.sav rows expect a second read before the reset, whatever the
// damage; the UserPref.sav rows expect a single one.
INSTANTIATE_TEST_SUITE_P(
    Records, DamagedFile,
    ::testing::Values(
        DamageCase{"UserSettingTailMissing", "save0.sav", truncatedUser, 2, "reset user save"},
        DamageCase{"UserSettingWrongHead", "save0.sav", wrongHeadUser, 2, "reset user save"},
        DamageCase{"UserSettingEmpty", "save0.sav", emptyFile, 2, "reset user save"},
        DamageCase{"AudioBoardWrongTail", "AudioBoardSetting.sav", wrongTailBoard, 2, "reset audio board setting save"},
        DamageCase{"AudioBoardShort", "AudioBoardSetting.sav", shortBoard, 2, "reset audio board setting save"},
        DamageCase{"UserPrefWrongId", "UserPref.sav", wrongIdPref, 1, "reset userPref"},
        DamageCase{"UserPrefShortWithGoodId", "UserPref.sav", shortPref, 1, "reset userPref"}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

TEST_F(SettingsTest, ValidFilesAreTakenAsStoredAndNotRewritten) {
  ColdFiles cold = coldFiles();
  neighbours() = Neighbours{};
  Settings_ResetForTests();
  std::string user = cold.user;
  user[offsetof(UserSetting, fanLevel)] = 77;
  user.append(100, 'z');  // a longer file is read only up to the record
  std::string pref = cold.pref;
  // A reset would turn 7 and 9 into 0 and 1, so finding them unchanged after the start shows that
  // the stored record was taken as it is.
  pref[offsetof(UserPref, prefByte4)] = 7;
  pref[offsetof(UserPref, prefByte5)] = 9;
  // DevInfo.sav is built by hand because a cold start does not write one.
  DevInfo info{};
  info.id = kDevInfoId;
  info.version = kDevInfoVersion;
  info.devWord4 = 0xC0FFEE;
  root.writeFile(sd("UserPref.sav"), pref);
  root.writeFile(sd("save0.sav"), user);
  root.writeFile(sd("AudioBoardSetting.sav"), cold.board);
  root.writeFile(sd("DevInfo.sav"), bytesOf(info));
  OpenCounter counter(root.root() + "/usr/sddata");
  std::string out = init();
  EXPECT_EQ(out, "");
  for (const char* f : {"UserPref.sav", "save0.sav", "AudioBoardSetting.sav", "DevInfo.sav"})
    EXPECT_EQ(counter.opens(f), 1) << f;
  // A save goes through this temporary file, so no open of it means that save0.sav was not written
  // again.
  EXPECT_EQ(counter.opens("save0.sav.tmp"), 0);
  EXPECT_EQ(GetUserSetting()->fanLevel, 77);
  EXPECT_EQ(GetUserPref()->prefByte4, 7);
  EXPECT_EQ(GetUserPref()->prefByte5, 9);
  EXPECT_EQ(GetDevInfo()->devWord4, 0xC0FFEEu);
  EXPECT_TRUE(SameBytes(bytesOf(*UserSetting_GetCopy()), user.substr(0, 3028)));
  // The Bluetooth reset belongs to building the defaults and must not run when a valid record was
  // loaded, or it could replace the stored name.
  EXPECT_EQ(neighbours().btResets, 0);
}

// Plants a full-length record with an id that is not accepted. The reset repairs the loaded bytes
// instead of starting from zeros: 7 and 9 lie outside 0 to 1 and become 0 and 1, while the MAC
// address and a reserved byte come through.
TEST_F(SettingsTest, UserPrefResetClampsBytes4And5AndKeepsTheMac) {
  UserPref pref{};
  pref.id = 0x1234;
  pref.prefByte4 = 7;
  pref.prefByte5 = 9;
  const uint8_t mac[6] = {2, 0, 0xAA, 0xBB, 0xCC, 0xDD};
  std::memcpy(pref.mac, mac, 6);
  pref.reserved52[10] = 0x5A;
  root.writeFile(sd("UserPref.sav"), bytesOf(pref));
  // UserPref_Init() is called by itself, so the output and the written file come from this record
  // alone.
  testing::internal::CaptureStdout();
  UserPref_Init();
  EXPECT_NE(testing::internal::GetCapturedStdout().find("UserPref ID = 0x1234\r\n"), std::string::npos);
  const UserPref* p = GetUserPref();
  EXPECT_EQ(p->prefByte4, 0);
  EXPECT_EQ(p->prefByte5, 1);
  EXPECT_EQ(std::memcmp(p->mac, mac, 6), 0);
  EXPECT_EQ(p->reserved52[10], 0x5A);
  EXPECT_EQ(p->autosaveIntervalMs, 2000);
  const uint8_t ip[4] = {192, 168, 0, 100}, mask[4] = {255, 255, 255, 0};
  EXPECT_EQ(std::memcmp(p->ipAddress, ip, 4), 0);
  EXPECT_EQ(std::memcmp(p->netMask, mask, 4), 0);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(p->prefMap[i], i);
  EXPECT_TRUE(SameBytes(root.readFile(sd("UserPref.sav")), bytesOf(*p)));

  // Values 0 and 1 survive a reset.
  pref.prefByte4 = 1;
  pref.prefByte5 = 0;
  // The id in pref is still 0x1234, so this second run goes through the reset again rather than
  // accepting the file.
  root.writeFile(sd("UserPref.sav"), bytesOf(pref));
  testing::internal::CaptureStdout();
  UserPref_Init();
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(GetUserPref()->prefByte4, 1);
  EXPECT_EQ(GetUserPref()->prefByte5, 0);
}

TEST_F(SettingsTest, DefaultsFillTheNamedFieldsAndKeepTheRest) {
  // The pattern makes untouched bytes recognisable: a 16-bit field that the defaults leave alone
  // reads 0xABAB afterwards. On a zeroed record, a field that was kept and one that was set to 0
  // would look the same.
  std::memset(GetUserSetting(), 0xAB, sizeof(UserSetting));
  testing::internal::CaptureStdout();
  UserSetting_SetDefaults();
  testing::internal::GetCapturedStdout();
  const UserSetting* u = GetUserSetting();

  EXPECT_STREQ(u->mvLabel[0].text, "HDMI 0");
  EXPECT_STREQ(u->mvLabel[4].text, "HDMI 4");
  EXPECT_STREQ(u->mvLabel[5].text, "PREVIEW");
  EXPECT_STREQ(u->mvLabel[6].text, "PROGRAM");
  EXPECT_STREQ(u->mvLabel[12].text, "N/A");
  EXPECT_STREQ(u->mvLabel[19].text, "N/A");

  for (int i = 9; i < 16; ++i) EXPECT_EQ(u->inputTiming[i].hTotal, 0xABAB) << i;  // not named: kept
  EXPECT_EQ(u->reserved957[1], 0xAB);
  EXPECT_EQ(u->testPatternType[0], 0xAB);

  // The numbers belong together, so change them as a set. The start values count from the
  // beginning of sync: 216 is 88 of sync plus 128 of back porch. 4400 - 216 - 4096 leaves a front
  // porch of 88 pixels, and 2250 - 82 - 2160 leaves 8 lines.
  const TimingRecord& in = u->inputTiming[8];
  EXPECT_EQ(in.formatIndex, 82);
  EXPECT_EQ(in.hTotal, 4400);
  EXPECT_EQ(in.vTotal, 2250);
  EXPECT_EQ(in.hStart, 216);
  EXPECT_EQ(in.vStart, 82);
  EXPECT_EQ(in.hActive, 4096);
  EXPECT_EQ(in.vActiveField, 2160);
  EXPECT_EQ(in.hSyncWidth, 88);
  EXPECT_EQ(in.vSyncWidth, 10);
  EXPECT_EQ(in.rate, 60);
  EXPECT_EQ(in.syncPolarity, 0);
  // The OR is 0 only when all three bytes are 0; any byte still holding 0xAB would show.
  EXPECT_EQ(in.byte18 | in.byte19 | in.byte21, 0);

  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(u->outputTiming[i].formatIndex, 10);
    EXPECT_EQ(u->outputTiming[i].vActive, 1080);
    EXPECT_EQ(u->outputTiming[i].transitionTimeMs, 1000u);
    EXPECT_EQ(u->inputCfg[i].cropWidth, 4096);
    EXPECT_EQ(u->inputCfg[i].scaleHeight, 2160);
    EXPECT_EQ(u->inputCfg[i].sourceType, 2);
    EXPECT_EQ(u->inputCfg[i].colourGain[2], 128);
    EXPECT_EQ(u->inputAux[i].word10, 208);
  }
  for (int i = 0; i < 4; ++i) {
    const LayerRecord& l = u->pgmLayer[i];
    EXPECT_EQ(l.source, i);
    EXPECT_EQ(l.cropWidth, 4096);
    EXPECT_EQ(l.cropHeight, 2160);
    EXPECT_EQ(l.windowWidth, 1920);
    EXPECT_EQ(l.windowHeight, 1080);
    EXPECT_EQ(l.on, 1);
    EXPECT_EQ(l.byte22, 5);
    EXPECT_EQ(l.byte23[4], 50);
  }
  // 192 is the 44-pixel sync plus the 148-pixel back porch of the standard 1920x1080 timing.
  EXPECT_EQ(u->outputPort[1].hStart, 192);
  EXPECT_EQ(u->outputPort[1].vActiveField, 1080);
  EXPECT_EQ(u->outputPort[1].hdmiMode, 1);

  EXPECT_EQ(u->pgmOverlay.chromaWord[0], 612);
  EXPECT_EQ(u->pgmOverlay.chromaWord[1], 412);
  EXPECT_EQ(u->pgmOverlay.chromaWord[2], 512);
  EXPECT_EQ(u->pgmOverlay.dskWord[3], 1232);
  EXPECT_EQ(u->pgmOverlay.featherWidth, 700);
  EXPECT_EQ(u->pgmOverlay.pipMode, 16);

  // Looks at channels with unlike defaults, such as gainIndex 2 on channel 6 and 3 on channel 8,
  // so filling every channel with the same values would fail.
  EXPECT_EQ(u->audio.channel[6].gainIndex, 2);
  EXPECT_EQ(u->audio.channel[7].gainPreset[1], 8u);
  EXPECT_EQ(u->audio.channel[8].gainIndex, 3);
  EXPECT_EQ(u->audio.channel[10].volume, 0);
  EXPECT_EQ(u->audio.channel[10].hdmiEmbed, 1);
  // 1023 is 0x3FF, the ten lowest bits set.
  EXPECT_EQ(u->audio.output[2].mixMask, 1023);
  EXPECT_EQ(u->audio.outputSource[1], 7);
  EXPECT_EQ(u->vfaTime[1], 2000u);
  EXPECT_EQ(u->vfaInput[3].channel, 5);
  EXPECT_EQ(u->vfaInput[8].threshold, 20);

  // The embedded view shows the programme side, sources of layers 0 and 1 on input 1.
  EXPECT_EQ(u->view.pstLayer[0].source, 1);
  EXPECT_EQ(u->view.pstLayer[1].source, 1);
  EXPECT_EQ(u->view.pstLayer[2].source, 2);
  EXPECT_EQ(u->view.validity, kViewValid);
  EXPECT_TRUE(SameBytes(bytesOf(u->view.audio), bytesOf(u->audio)));
  // The live view behind GetViewSetting() has to agree with the view embedded in the record once
  // the defaults are set.
  EXPECT_TRUE(SameBytes(bytesOf(*GetViewSetting()), bytesOf(u->view)));
  EXPECT_EQ(u->lastView, u->currentView);
}

// The upper indexes used are the first ones past the end: 16 for input timings, 5 for outputs and
// inputs, 4 for layers. A write through such an index could land in a neighbouring field, so the
// whole record is compared and not just the table that was addressed.
TEST_F(SettingsTest, FillersRefuseIndexesOutOfRange) {
  std::memset(GetUserSetting(), 0x5C, sizeof(UserSetting));
  const std::string before = bytesOf(*GetUserSetting());
  UserSetting_SetInputTiming(16, 10);
  UserSetting_SetInputTiming(-1, 10);
  UserSetting_SetOutputTiming(5, 10);
  UserSetting_SetOutputTiming(-3, 10);
  InputCfg_SetDefaults(5);
  InputCfg_SetAdjustDefaults(5);
  InputAux_SetDefaults(5);
  InputAux_SetDefaults(-1);
  PgmLayer_SetDefaults(4);
  PgmLayer_SetDefaults(-1);
  EXPECT_TRUE(SameBytes(bytesOf(*GetUserSetting()), before));
  UserSetting_SetInputTiming(15, 10);  // the last valid index still works
  EXPECT_EQ(GetUserSetting()->inputTiming[15].hActive, 1920);
}

struct BtCase {
  const char* name;
  Neighbours::Bt mode;
  const char* answer;
  std::string expected;
};

class BluetoothName : public SettingsTest, public ::testing::WithParamInterface<BtCase> {};

// Setting the defaults calls the factory reset, which writes straight into btName as the scripted
// mode says. A name left empty by a silent module becomes the default one, and a name that fills
// all 32 bytes is cut to 31 characters and a terminator.
TEST_P(BluetoothName, AfterAResetIsTheModulesAnswerOrTheDefault) {
  neighbours().bt = GetParam().mode;
  neighbours().btAnswer = GetParam().answer;
  UserSetting_SetDefaults();
  EXPECT_EQ(std::string(GetUserSetting()->btName), GetParam().expected);
  // Checked on its own because the conversion above stops at the first zero byte, which could lie
  // beyond the field if the terminator were missing.
  EXPECT_EQ(GetUserSetting()->btName[31], '\0');
  EXPECT_EQ(GetUserSetting()->btPowerOn, 1);
}

INSTANTIATE_TEST_SUITE_P(Module, BluetoothName,
                         ::testing::Values(BtCase{"Echo", Neighbours::Bt::Echo, "", "kova-quarn_s"},
                                           BtCase{"Silent", Neighbours::Bt::Silent, "", "kova-quarn_s"},
                                           BtCase{"Answer", Neighbours::Bt::Answer, "Studio-7", "Studio-7"},
                                           BtCase{"Overrun", Neighbours::Bt::Overrun, "", std::string(31, 'x')}),
                         [](const ::testing::TestParamInfo<BtCase>& info) { return std::string(info.param.name); });

// Two views are in play: the one embedded in the user record and the live one from
// GetViewSetting(). A cleared validity word makes the accessor rebuild the live view from the
// record, while the store functions copy from the live view back to the record.
TEST_F(SettingsTest, AccessorsRepairAndCopyTheViews) {
  init();
  UserSetting* u = GetUserSetting();
  u->view.pstOverlay.logoX = 321;
  ViewSetting* live = GetViewSetting();
  EXPECT_NE(live->pstOverlay.logoX, 321);  // valid already: not rebuilt
  live->validity = 0;
  EXPECT_EQ(GetViewSetting()->pstOverlay.logoX, 321);  // rebuilt from the record
  EXPECT_EQ(GetViewSetting()->validity, kViewValid);

  // One edit in each part of the live view, so that every step below shows both what it copies and
  // what it leaves: 99 arrives with the audio copy, 77 only with the overlay store, 55 only with
  // the whole view.
  live->audio.channel[0].volume = 99;
  live->pstOverlay.stillX = 77;
  live->pstLayer[0].windowX = 55;
  AudioSetting_CopyViewToUser();
  EXPECT_EQ(u->view.audio.channel[0].volume, 99);
  EXPECT_NE(u->view.pstOverlay.stillX, 77);
  Overlay_StoreToUser();
  EXPECT_EQ(u->view.pstOverlay.stillX, 77);
  EXPECT_NE(u->view.pstLayer[0].windowX, 55);
  View_StoreToUser();
  EXPECT_TRUE(SameBytes(bytesOf(u->view), bytesOf(*live)));

  EXPECT_EQ(GetOutputWidth(), 1920);
  EXPECT_EQ(GetOutputHeight(), 1080);

  UserSetting* copy = UserSetting_GetCopy();
  copy->headMagic = 0;
  u->fanLevel = 12;
  EXPECT_EQ(UserSetting_GetCopy()->fanLevel, 12);  // re-copied: its head word was gone
}

TEST_F(SettingsTest, PrefByte4IsStoredAndSaved) {
  init();
  UserPref_SetPrefByte4(1);
  EXPECT_EQ(UserPref_GetPrefByte4(), 1);
  // The setter writes the file itself; no separate save call is needed.
  EXPECT_EQ(root.readFile(sd("UserPref.sav"))[offsetof(UserPref, prefByte4)], 1);
}

// A save that cannot complete must be reported, leave the stored record as it
// was, and leave the autosave copy differing from the live record so that the
// next autosave pass writes again.
TEST_F(SettingsTest, FailedSaveKeepsTheFileAndIsRetried) {
  init();
  const std::string stored = root.readFile(sd("save0.sav"));
  GetUserSetting()->fanLevel = 90;
  // The limit is set in a child because an unprivileged process cannot raise a lowered hard limit
  // again, and every later test in this process would inherit it.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Without this the signal would end the child at the first write past the limit. When it is
    // ignored, the write fails with an error that the save can report.
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit lim = {2048, 2048};  // the file system takes only part of the record
    setrlimit(RLIMIT_FSIZE, &lim);
    freopen("/dev/null", "w", stdout);
    int saved = UserSetting_Save(0);
    // The comparison starts behind the 4-byte head word, so a changed head word alone does not
    // count. What must differ is the content, since that makes the next autosave pass write again.
    bool retried = std::memcmp(reinterpret_cast<char*>(UserSetting_GetCopy()) + 4,
                               reinterpret_cast<char*>(GetUserSetting()) + 4, sizeof(UserSetting) - 4) != 0;
    // _exit() skips destructors, exit handlers and the flushing of inherited buffers, all of which
    // belong to the parent. Exit status 0 means that the save reported failure and the copy still
    // differed.
    _exit(saved == 0 && retried ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(SameBytes(root.readFile(sd("save0.sav")), stored));

  // The same through a failing rename, in this process.
  fs::remove(root.root() + "/usr/sddata/save0.sav");
  // A regular file cannot be renamed over a directory, and the entry inside keeps even a plain
  // remove of it from succeeding.
  fs::create_directories(root.root() + "/usr/sddata/save0.sav/blocker");
  testing::internal::CaptureStdout();
  EXPECT_EQ(UserSetting_Save(0), 0);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("wirte file save0.sav fail"), std::string::npos);
  // The failed save must not bring the copy up to date, or the change in fanLevel would look
  // stored.
  EXPECT_NE(bytesOf(*UserSetting_GetCopy()).substr(4), bytesOf(*GetUserSetting()).substr(4));
  fs::remove_all(root.root() + "/usr/sddata/save0.sav");
  // With the path free again the same call succeeds, and the copy, the live record and the file
  // are all equal.
  EXPECT_EQ(UserSetting_Save(0), 1);
  EXPECT_TRUE(SameBytes(bytesOf(*UserSetting_GetCopy()), bytesOf(*GetUserSetting())));
  EXPECT_TRUE(SameBytes(root.readFile(sd("save0.sav")), bytesOf(*GetUserSetting())));
}

// An explicit save that fails after its command was acknowledged stays
// pending: the periodic retry writes it once the folder takes it again, and the
// failure is printed once, not at every attempt.
TEST_F(SettingsTest, FailedPrefSaveIsRetriedUntilItSucceedsAndPrintedOnce) {
  // The loops below move this clock by 5 ms a pass, so seconds of retries take no real waiting.
  VirtualClock clock;
  init();
  fs::remove(root.root() + "/usr/sddata/UserPref.sav");
  fs::create_directories(root.root() + "/usr/sddata/UserPref.sav/blocker");  // the rename cannot replace it
  testing::internal::CaptureStdout();
  UserPref_SetPrefByte4(7);
  // The setter has already failed to save by now, and this flag is what keeps the record pending
  // for the retries.
  EXPECT_TRUE(Settings_HasFailedSave());
  for (int i = 0; i < 2000; ++i) {  // 10 s of passes
    Settings_RetryFailedSaves();
    clock.advanceMs(5);
  }
  fs::remove_all(root.root() + "/usr/sddata/UserPref.sav");
  // Ends after 400 passes, which is 400 x 5 ms = 2 s of clock time, so a retry that never succeeds
  // fails the check below instead of looping for ever.
  for (int i = 0; i < 400 && Settings_HasFailedSave(); ++i) {
    Settings_RetryFailedSaves();
    clock.advanceMs(5);
  }
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_FALSE(Settings_HasFailedSave());
  EXPECT_EQ(root.readFile(sd("UserPref.sav"))[offsetof(UserPref, prefByte4)], 7);
  // The whole output is compared: one line for the first failure and one for the recovery, with
  // nothing from the attempts in between.
  EXPECT_EQ(out, "wirte file UserPref.sav fail\r\nwrite file UserPref.sav ok again\r\n");
}

// A FIFO at a settings path once held the start-up in open() for ever. It is
// refused like a damaged record; a child process with an alarm shows a hang.
struct NotRegularCase {
  const char* file;
  const char* reset;  // the line printed on reset
};
// GoogleTest finds this overload through the parameter's namespace when it prints a case; without
// it the struct would be shown as raw bytes.
void PrintTo(const NotRegularCase& c, std::ostream* os) { *os << c.file; }

class NotRegularFile : public SettingsTest, public ::testing::WithParamInterface<NotRegularCase> {};

// The child runs the start-up and judges the result itself, since its memory is lost when it
// exits; the parent sees only the exit status and the files left in the folder.
TEST_P(NotRegularFile, CountsAsDamagedWithoutBlocking) {
  const NotRegularCase& c = GetParam();
  const std::string host = root.root() + "/usr/sddata/" + c.file;
  ASSERT_EQ(mkfifo(host.c_str(), 0644), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // SIGALRM is not handled, so its default action ends the child after 10 s, and the parent can
    // tell a hang from a wrong result.
    alarm(10);
    const std::string out = init();
    const bool reset = out.find(c.reset) != std::string::npos;
    // One row puts the FIFO at view0.sav. In the other rows that file is simply absent, so an
    // empty view is the right answer every time.
    const bool viewEmpty = ViewSetting_IsEmpty(0) == 1;
    _exit(reset && viewEmpty && GetUserSetting()->headMagic == kHeadMagic && GetDevInfo()->id == kDevInfoId ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_FALSE(WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) << "start-up blocked on " << c.file;
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The defaults were written back, except over a FIFO at the record's own
  // name, which a save neither writes into nor replaces.
  const std::string save = root.root() + "/usr/sddata/save0.sav";
  if (std::string(c.file) == "save0.sav")
    EXPECT_TRUE(fs::is_fifo(save));
  else
    EXPECT_TRUE(fs::is_regular_file(save));
}

// The last two rows do not block a record that is reset by itself: their message comes from
// save0.sav being absent. The save0.sav.tmp row also shows that a FIFO at the temporary name does
// not keep save0.sav from being written as a regular file.
INSTANTIATE_TEST_SUITE_P(Records, NotRegularFile,
                         ::testing::Values(NotRegularCase{"save0.sav", "reset user save"},
                                           NotRegularCase{"UserPref.sav", "reset userPref"},
                                           NotRegularCase{"AudioBoardSetting.sav", "reset audio board setting save"},
                                           NotRegularCase{"DevInfo.sav", "reset Device info"},
                                           NotRegularCase{"view0.sav", "reset user save"},
                                           NotRegularCase{"save0.sav.tmp", "reset user save"}),
                         [](const ::testing::TestParamInfo<NotRegularCase>& info) {
                           // Test names may hold only letters, digits and underscores, so
                           // save0.sav.tmp becomes save0_sav_tmp.
                           std::string name = info.param.file;
                           for (char& ch : name)
                             if (ch == '.') ch = '_';
                           return name;
                         });

TEST_F(SettingsTest, FailedAudioBoardStoreMarksTheRecordAgain) {
  init();
  fs::remove(root.root() + "/usr/sddata/AudioBoardSetting.sav");
  fs::create_directories(root.root() + "/usr/sddata/AudioBoardSetting.sav/blocker");
  testing::internal::CaptureStdout();
  EXPECT_EQ(AudioBoardSetting_Store(), 0);
  testing::internal::GetCapturedStdout();
  // The failed store raises the changed mark again, so the record still counts as unsaved.
  EXPECT_EQ(neighbours().changedMarks, 1);
  fs::remove_all(root.root() + "/usr/sddata/AudioBoardSetting.sav");
  EXPECT_EQ(AudioBoardSetting_Store(), 1);
  // Still 1, because a store that succeeds raises no new mark.
  EXPECT_EQ(neighbours().changedMarks, 1);
}

// A writer killed at any moment of its saves leaves save0.sav holding one of
// the records it wrote; the next start never falls back to the defaults.
TEST_F(SettingsTest, KilledSaveLeavesTheOldOrTheNewRecord) {
  init();
  UserSetting* u = GetUserSetting();
  // A fixed seed repeats the same sequence of delays in every run, though the moment at which the
  // kill hits the child still varies.
  std::mt19937 random(12345);
  for (int round = 0; round < 25; ++round) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      freopen("/dev/null", "w", stdout);
      // Has no end of its own; the child saves until the parent kills it.
      for (uint32_t i = 1;; ++i) {
        u->autoViewSwitchSeconds = i;
        // Ties the labels to the counter so that a mixed record can be recognised: i = 27 gives
        // 'a' + 1, so all labels are filled with 'b'.
        std::memset(u->mvLabel, static_cast<int>('a' + i % 26), sizeof u->mvLabel);
        UserSetting_Save(0);
      }
    }
    // Waits between 200 and 5199 microseconds, so the kill falls at different points of a save.
    std::this_thread::sleep_for(std::chrono::microseconds(200 + random() % 5000));
    kill(pid, SIGKILL);
    // Once this returns the child is gone, so nothing writes to the folder while the start-up
    // below reads it.
    waitpid(pid, nullptr, 0);

    // Drops the parent's own record, so that what is checked comes from the file.
    Settings_ResetForTests();
    std::string out = init();
    SCOPED_TRACE(round);
    ASSERT_EQ(out.find("reset user save"), std::string::npos);
    char c = GetUserSetting()->mvLabel[0].text[0];
    uint32_t i = GetUserSetting()->autoViewSwitchSeconds;
    // The value 5 is passed over, even if the child wrote it. A record from before the first write
    // has labels such as "HDMI 0", which do not follow the letter rule.
    if (i != 5) {
      EXPECT_EQ(c, 'a' + i % 26);  // one whole record, not a mixture
    }
    u = GetUserSetting();
  }
}

}  // namespace
