// Exports that do more than forward: the capture flag file, the longest
// paths taken, NDI discovery and the sender's fixed format, encoder parameters
// and the stubs' fixed results. The module entry points they reach are
// replaced by recorders defined here, which the dynamic linker prefers to
// the library's own.
#include "castkit_api.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "device_root.h"
#include "engine_gate.h"
#include "engine_steps_fixture.h"
#include "fifo_link.h"

// ---- recorders of the module entry points ----
namespace {
// The module recorders append here in call order, with their arguments as text where they have
// some, so one list comparison checks which calls were made, in what order and with what values.
// The player and sender recorders keep lists of their own instead.
std::vector<std::string> g_calls;

// Each entry is a std::string built from the char pointer, so it holds the text as it was at the
// call, whatever the caller's buffer holds later.
std::vector<std::string> g_player_starts;  // the paths the players were given
// Shared by the media and the audio recorder. SetUp puts it back to 1, which the tests that don't
// set it rely on.
int g_player_result = 1;

_ndi_sources_t g_found[NDI_SOURCES_MAX];
// SetUp does not reset the table or this count, so a test whose call reaches discovery has to set
// the count first, or it sees what an earlier test left.
unsigned g_found_count = 0;
// The fields stand in the parameter order of ndi_hx_tx_ctrl_init, whose recorder fills them by
// position: reordering them here alone would swap values. The name is kept as a bare pointer, not
// copied, so compare it with null only and don't read its text later.
struct NdiSenderStart {
  const char* name;
  unsigned short width, height;
  float fps;
  int unused, channels;
  unsigned rate, samples;
};
std::vector<NdiSenderStart> g_sender_starts;
}  // namespace

// The recorders stay outside the unnamed namespaces: with internal linkage the dynamic linker
// could not see them, and the library's calls would go to its own functions.
int kovavesk_start_dvp_capture_vdieo(void) {
  g_calls.push_back("start multiview");
  return 1;
}
int kovavesk_stop_dvp_capture_vdieo(void) {
  g_calls.push_back("stop multiview");
  return 1;
}
int kovavesk_start_csi_capture_vdieo(void) {
  g_calls.push_back("start programme");
  return 1;
}
int kovavesk_stop_csi_capture_vdieo(void) {
  g_calls.push_back("stop programme");
  return 1;
}

int kovavesk_meida_file_ctrl_play_start(char* path) {
  g_player_starts.push_back(path);
  return g_player_result;
}
// The callback parameter is left unnamed and is not called, so no test here sees a playback end.
int audio_file_ctrl_play_start(char* path, void (*)(void)) {
  g_player_starts.push_back(path);
  return g_player_result;
}

// Gives out the address of g_found itself, which lets a test tell by pointer whether the export
// passes the table on or copies it.
unsigned mykova_vesk_ndi_find_source(_ndi_sources_t** list, unsigned* count, unsigned timeout_s) {
  g_calls.push_back("find " + std::to_string(timeout_s));
  *list = g_found;
  *count = g_found_count;
  return g_found_count;
}
int ndi_find_source(unsigned timeout_s, unsigned probe_attempts) {
  g_calls.push_back("receive-side find " + std::to_string(timeout_s) + " " + std::to_string(probe_attempts));
  return int(g_found_count);
}
// Reports 0 whatever it is given; the tests judge the start by the recorded arguments alone.
int ndi_hx_tx_ctrl_init(const char* name, unsigned short width, unsigned short height, float fps, int unused,
                        int channels, unsigned rate, unsigned samples) {
  g_sender_starts.push_back({name, width, height, fps, unused, channels, rate, samples});
  return 0;
}

namespace {

using testing::ElementsAre;

// GoogleTest builds a new fixture object for each test, so root_ starts afresh, but the recorders'
// globals live as long as the process. SetUp therefore clears the lists and the player result, or
// the calls of one test would count in the next.
class CastkitApi : public testing::Test {
 protected:
  void SetUp() override {
    g_calls.clear();
    g_player_starts.clear();
    g_player_result = 1;
    g_sender_starts.clear();
    root_.prepare("/tmp/will_reboot_flag");  // the device's /tmp
  }
  TempDeviceRoot root_;
};

// ---- capture devices and the flag file ----

struct CaptureCase {
  const char* action;
  int device;
  const char* capture_call;
  // Whether /tmp/will_reboot_flag exists after the call: a stop leaves it in place, a start
  // removes it.
  bool flag_after;
};

TEST_F(CastkitApi, CaptureStopAndStartActOnTheRightDeviceAndTheFlagFile) {
  // The rows run in order on one device root and build on each other. The first stop makes the
  // flag file, the second meets it already there, the first start removes it and the second start
  // must succeed with no file to remove. Device 0 selects multiview, while 5 and 7 both select the
  // programme capture.
  const CaptureCase cases[] = {
      {"stop", 0, "stop multiview", true},
      {"stop", 7, "stop programme", true},
      {"start", 5, "start programme", false},
      {"start", 0, "start multiview", false},
  };
  for (const CaptureCase& c : cases) {
    g_calls.clear();
    // The action is a C string; the std::string makes this compare the text rather than two
    // addresses.
    const bool stop = std::string(c.action) == "stop";
    EXPECT_EQ(stop ? castkit_video_dev_stop_capture(c.device) : castkit_video_dev_start_capture(c.device), 1);
    EXPECT_THAT(g_calls, ElementsAre(c.capture_call)) << c.action << " " << c.device;
    EXPECT_EQ(root_.exists("/tmp/will_reboot_flag"), c.flag_after) << c.action << " " << c.device;
  }
}

TEST_F(CastkitApi, TheFlagFileIsMadeAndRemovedWithoutAShell) {
  // A device root whose name a shell would run a command from: made and
  // removed directly, the file lands where it should and nothing runs.
  const std::string odd = root_.root() + "/a b;$(touch ran)'";
  ASSERT_EQ(mkdir(odd.c_str(), 0755), 0);
  ASSERT_EQ(mkdir((odd + "/tmp").c_str(), 0755), 0);
  // The working directory belongs to the whole process, so it is saved here and put back at the
  // end for the tests that follow.
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  // A shell expanding the name would run "touch ran" with a relative path. From inside the odd
  // directory that file would land exactly where the last access check looks for it.
  ASSERT_EQ(chdir(odd.c_str()), 0);
  setenv("DEVICE_ROOT", odd.c_str(), 1);
  castkit_video_dev_stop_capture(0);
  // From here to the restore the checks are EXPECT, not ASSERT: an ASSERT returns from the test at
  // once and would leave the changed directory and DEVICE_ROOT behind.
  EXPECT_EQ(access((odd + "/tmp/will_reboot_flag").c_str(), F_OK), 0);
  castkit_video_dev_start_capture(0);
  EXPECT_EQ(access((odd + "/tmp/will_reboot_flag").c_str(), F_OK), -1);
  EXPECT_EQ(access((odd + "/ran").c_str(), F_OK), -1) << "nothing ran through a shell";
  setenv("DEVICE_ROOT", root_.root().c_str(), 1);
  ASSERT_EQ(chdir(cwd), 0);
}

// ---- paths ----

struct PathExport {
  const char* name;
  int (*start)(char*);  // the export's result as an int
};
// Lambdas without captures convert to plain function pointers, which gives both exports one
// signature, so the same length checks run on each.
const PathExport kPathExports[] = {
    {"media", [](char* p) { return castkit_start_play_media_file(p); }},
    {"audio", [](char* p) { return int(castkit_start_play_audio_file(p)); }},
};

TEST_F(CastkitApi, PathsUpTo10239BytesArePassedWholeLongerOnesAndNullAreRefused) {
  for (const PathExport& e : kPathExports) {
    g_player_starts.clear();
    EXPECT_EQ(e.start(nullptr), 0) << e.name;
    // 10239 characters and the terminating NUL make 10240 bytes, the most that is taken. The
    // string of 10240 characters below needs one byte more and is refused with 0, as null is.
    std::string longest(10239, 'p');
    longest[0] = '/';
    EXPECT_EQ(e.start(longest.data()), 1) << e.name;
    std::string too_long(10240, 'q');
    EXPECT_EQ(e.start(too_long.data()), 0) << e.name;
    // ASSERT, because the next line reads element 0. That line compares the whole text, so a path
    // cut short on its way would fail too.
    ASSERT_EQ(g_player_starts.size(), 1u) << e.name << ": only the path that fits reaches the player";
    EXPECT_EQ(g_player_starts[0], longest) << e.name;
  }
}

TEST_F(CastkitApi, MediaAndAudioStartsReportThePlayersResult) {
  char path[] = "/media/udisk/a.mp4";
  // The media export hands negative results through unchanged, so -2 stays distinct from -3. The
  // audio export below only tells above zero from the rest: 1 gives true, -1 gives false.
  for (int result : {1, -1, -2, -3}) {
    g_player_result = result;
    EXPECT_EQ(castkit_start_play_media_file(path), result);
  }
  // The audio export reports whether the player took the path.
  for (int result : {1, -1}) {
    g_player_result = result;
    EXPECT_EQ(castkit_start_play_audio_file(path), result > 0);
  }
}

// ---- NDI ----

TEST_F(CastkitApi, FindingNoSourceSkipsTheReceiveSideDiscovery) {
  g_found_count = 0;
  _ndi_sources_t* list = nullptr;
  // Starts at 99 so that the 0 checked below must have been written by the call.
  unsigned count = 99;
  EXPECT_EQ(castkit_ndi_find_source(&list, &count, 4), 0);
  EXPECT_EQ(count, 0u);
  EXPECT_THAT(g_calls, ElementsAre("find 4"));
}

TEST_F(CastkitApi, FoundSourcesAreHandedOutAsTheEnginesOwnTableAndProbedOnTheReceiveSide) {
  const char* names[] = {"CAM A (1)", "CAM B (2)", "KOVA 10.0.0.7"};
  for (int i = 0; i < 3; ++i) {
    // Clears what an earlier test may have left in the entry before the index and name are set.
    g_found[i] = {};
    g_found[i].index = uint32_t(i);
    strcpy(g_found[i].name, names[i]);
  }
  g_found_count = 3;
  _ndi_sources_t* list = nullptr;
  unsigned count = 0;
  testing::internal::CaptureStdout();
  EXPECT_EQ(castkit_ndi_find_source(&list, &count, 6), 0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(list, g_found) << "not a copy";
  // The caller's timeout of 6 reaches both searches. The 300 probe attempts come from the export,
  // since the caller passes no such number.
  EXPECT_THAT(g_calls, ElementsAre("find 6", "receive-side find 6 300"));
  for (int i = 0; i < 3; ++i)
    EXPECT_NE(out.find("g_ndi_sources_found[" + std::to_string(i) + "].name=" + names[i]), std::string::npos) << out;
}

TEST_F(CastkitApi, TheNdiSenderStartsAt1080p60StereoWhateverTheArguments) {
  char name[] = "my sender";
  // The two calls differ in every argument, one asking for 1280x720 at 25 and the other passing
  // null and zeros, yet both must record the same start.
  castkit_ndi_tx_ctrl_push_start(name, 1280, 720, 25, 7, 9, false);
  castkit_ndi_tx_ctrl_push_start(nullptr, 0, 0, 0, 0, 0, true);
  ASSERT_EQ(g_sender_starts.size(), 2u);
  for (const NdiSenderStart& s : g_sender_starts) {
    EXPECT_EQ(s.name, nullptr) << "the default sender name";
    EXPECT_EQ(s.width, 1920);
    EXPECT_EQ(s.height, 1080);
    EXPECT_FLOAT_EQ(s.fps, 60.0f);
    EXPECT_EQ(s.unused, 0);
    EXPECT_EQ(s.channels, 2);
    EXPECT_EQ(s.rate, 48000u);
    EXPECT_EQ(s.samples, 1024u);
  }
}

// ---- starts while the engine stops ----

struct RefusedStart {
  const char* name;
  // Reports as text, so that int, bool and size results fit one table. Where the start's own
  // result doesn't tell enough, the lambda reads the state back or counts what was recorded.
  std::function<std::string()> call;  // the start, and what it reports after
  const char* refused;                // that report when refused
};

// Fills the callback argument of the two fifo starts, which this test calls only while they are
// refused.
void noBytes(unsigned char*, int) {}

// Every start while castkit_uninit runs (the window it holds): nothing
// reaches a module, the caller gets the refusal's result and the log says
// which start was refused. Once the stop is over the starts pass again.
TEST_F(CastkitApi, EveryStartIsRefusedWhileAStopRunsAndPassesAfterIt) {
  // Declared before the table because its lambdas hold steps, path and name by reference. For
  // castkit_init the report is the size of this log, so "0" means that no step ran.
  RecordedSteps steps;
  char path[] = "/no/such/file";
  char name[] = "KOVA 1";
  const std::vector<RefusedStart> starts = {
      {"castkit_init",
       [&] {
         castkit_init();
         return std::to_string(steps.log().size());
       },
       "0"},
      {"castkit_video_dev_start_capture", [] { return std::to_string(castkit_video_dev_start_capture(1)); }, "0"},
      {"castkit_start_record", [] { return std::to_string(castkit_start_record(1920, 1080, 60, 2, 48000)); }, "0"},
      {"castkit_enable_rtmp_pusher",
       [] {
         castkit_enable_rtmp_pusher(true);
         return std::to_string(castkit_rtmp_pusher_is_enabled());
       },
       "0"},
      {"castkit_ndi_find_source",
       [] {
         _ndi_sources_t* list = nullptr;
         // Preset to 7: the expected "0" shows that a refused search still writes the count.
         unsigned count = 7;
         castkit_ndi_find_source(&list, &count, 1);
         return std::to_string(count);
       },
       "0"},
      {"castkit_ndi_rx_ctrl_connect_source", [&] { return std::to_string(castkit_ndi_rx_ctrl_connect_source(name)); },
       "0"},
      {"castkit_ndi_tx_ctrl_push_start",
       [] {
         castkit_ndi_tx_ctrl_push_start(nullptr, 0, 0, 0, 0, 0, true);
         return std::to_string(g_sender_starts.size());
       },
       "0"},
      {"castkit_uvc_camera_enable",
       [] {
         castkit_uvc_camera_enable(true);
         return std::to_string(castkit_uvc_camera_is_enable());
       },
       "0"},
      {"castkit_start_play_media_file", [&] { return std::to_string(castkit_start_play_media_file(path)); }, "-1"},
      {"castkit_start_play_audio_file", [&] { return std::to_string(castkit_start_play_audio_file(path)); }, "0"},
      {"castkit_picture_display_start", [&] { return std::to_string(castkit_picture_display_start(path)); }, "0"},
      {"castkit_start_html_overlay", [&] { return std::to_string(castkit_start_html_overlay(path)); }, "-1"},
      {"castkit_usb_audio_playback_enable",
       [] {
         castkit_usb_audio_playback_enable(true);
         return std::to_string(castkit_usb_audio_playback_is_enable());
       },
       "0"},
      {"castkit_usb_audio_record_enable",
       [] {
         castkit_usb_audio_record_enable(true);
         return std::to_string(castkit_usb_audio_record_is_enable());
       },
       "0"},
      {"castkit_delayed_playback_enabled", [] { return std::to_string(castkit_delayed_playback_enabled(true)); }, "-1"},
      {"castkit_delayed_playback_start", [] { return std::to_string(castkit_delayed_playback_start(true)); }, "-1"},
      {"zark_fifo_server_init", [] { return std::to_string(zark_fifo_server_init(noBytes)); }, "0"},
      {"zark_fifo_client_init", [] { return std::to_string(zark_fifo_client_init(noBytes)); }, "0"},
  };
  {
    // The stop lasts as long as this object, so the inner braces matter: the starts after them
    // pass only because it has been destroyed by then.
    EngineStopWindow stopping(false);
    for (const RefusedStart& start : starts) {
      // Captured anew for each start, so a refusal logged for one can't satisfy the check of
      // another.
      testing::internal::CaptureStdout();
      const std::string result = start.call();
      const std::string out = testing::internal::GetCapturedStdout();
      EXPECT_EQ(result, start.refused) << start.name;
      EXPECT_NE(out.find(std::string("castkit: ") + start.name + " refused: the engine is stopping\n"),
                std::string::npos)
          << start.name << ": " << out;
    }
    EXPECT_TRUE(g_calls.empty());
    EXPECT_TRUE(g_player_starts.empty());
    EXPECT_TRUE(g_sender_starts.empty());
    EXPECT_TRUE(steps.log().empty());
  }
  // The stop is over: the starts that reach only the recorders here pass.
  EXPECT_EQ(castkit_video_dev_start_capture(1), 1);
  EXPECT_EQ(castkit_start_play_media_file(path), 1);
  EXPECT_TRUE(castkit_start_play_audio_file(path));
  castkit_ndi_tx_ctrl_push_start(nullptr, 0, 0, 0, 0, 0, true);
  // Only the capture start writes to g_calls. The two player starts and the sender start show in
  // their own lists, hence the counts of 2 and 1.
  EXPECT_THAT(g_calls, ElementsAre("start programme"));
  EXPECT_EQ(g_player_starts.size(), 2u);
  EXPECT_EQ(g_sender_starts.size(), 1u);
}

// ---- encoder parameters ----

TEST_F(CastkitApi, EncoderParametersRoundTripWithKindAndReservedReadAsZero) {
  // Set under first argument 3 but read back under 2 and 0, so that argument does not keep
  // separate settings here. The 5 and the 9 are the two values that read back as 0; the others
  // return as given.
  castkit_set_h26x_encoder_params(3, 5, 8000, 1280, 720, 30, 60, 1, 9);
  int values[8];
  // Filled with -7 so that the zeros expected at both ends must have been written by the getter.
  std::fill(std::begin(values), std::end(values), -7);
  castkit_get_h26x_encoder_params(2, &values[0], &values[1], &values[2], &values[3], &values[4], &values[5], &values[6],
                                  &values[7]);
  EXPECT_THAT(values, ElementsAre(0, 8000, 1280, 720, 30, 60, 1, 0));
  int fps = -7;
  castkit_get_h26x_encoder_params(0, nullptr, nullptr, nullptr, nullptr, &fps, nullptr, nullptr, nullptr);
  EXPECT_EQ(fps, 30) << "null pointers are skipped";
  // The fixture does not reset these parameters, which outlast a call, so the test replaces its
  // 1280x720 values before it ends.
  castkit_set_h26x_encoder_params(0, 0, 4096, 1920, 1080, 60, 30, 0, 0);
}

// ---- stubs ----

TEST_F(CastkitApi, StubsGiveTheirFixedResultsWhateverTheState) {
  char url[] = "rtmp://example/live";
  struct Stub {
    const char* name;
    // A common result type for int, bool and pointer results; the url getter is reduced to whether
    // it returned non-null.
    long (*call)();
    long result;
  } stubs[] = {
      {"castkit_video_dev_set_crop",
       [] {
         return long(castkit_video_dev_set_crop(0, _image_rect{0, 0, 640, 360}));
       },
       -1},
      {"castkit_set_rtmppush_url", [] { return long(castkit_set_rtmppush_url(1, nullptr)); }, 1},
      {"castkit_get_rtmppush_url", [] { return long(castkit_get_rtmppush_url(0) != nullptr); }, 0},
      {"castkit_set_rtmppush_params", [] { return long(castkit_set_rtmppush_params(0, 1, 2, 3, 4, 5)); }, 0},
      {"castkit_start_rtmppush_params", [] { return long(castkit_start_rtmppush_params(2, true)); }, 1},
      {"castkit_uvc_gadget_is_connect", [] { return long(castkit_uvc_gadget_is_connect()); }, 0},
      {"castkit_get_uvc_gadget_video_width", [] { return long(castkit_get_uvc_gadget_video_width()); }, 0},
      {"castkit_get_uvc_gadget_video_height", [] { return long(castkit_get_uvc_gadget_video_height()); }, 0},
      {"castkit_dp_is_connect", [] { return long(castkit_dp_is_connect()); }, 0},
      {"castkit_pop_pcm_data",
       [] {
         unsigned char b[16] = {};
         return long(castkit_pop_pcm_data(0, b, sizeof b));
       },
       0},
      {"castkit_audio_dev_is_connected", [] { return long(castkit_audio_dev_is_connected(1)); }, 0},
      {"castkit_audio_dev_pcm_data_length", [] { return long(castkit_audio_dev_pcm_data_length(1)); }, 0},
      {"castkit_audio_mixer_pcm_data_length", [] { return long(castkit_audio_mixer_pcm_data_length()); }, 0},
      {"castkit_pop_audio_mixer_pcm_data",
       [] {
         unsigned char b[16] = {};
         return long(castkit_pop_audio_mixer_pcm_data(b, sizeof b));
       },
       0},
      {"castkit_srt_server_working", [] { return long(castkit_srt_server_working()); }, 0},
      {"castkit_srt_client_working", [] { return long(castkit_srt_client_working()); }, 0},
  };
  // Before and after the calls that a working interface would act on.
  for (int round = 0; round < 2; ++round) {
    // Round 0 checks the results before any setter or start has run, round 1 after all of them
    // have, so a stub that began to keep state would show in round 1.
    for (const Stub& s : stubs) EXPECT_EQ(s.call(), s.result) << s.name << ", round " << round;
    castkit_set_rtmppush_url(0, url);
    castkit_set_rtmppush_params(0, 6000, 1920, 1080, 60, 30);
    castkit_start_rtmppush_params(0, true);
    castkit_srt_server_start(1, 2, 3, 4, 5, true);
    castkit_srt_client_start("srt://example:9000");
    castkit_audio_dev_start_capture(1, true);
  }
  // Five different values, so any write would show. Channel 0 was given parameters in the loop
  // above, and the getter must still leave these alone.
  int params[5] = {11, 12, 13, 14, 15};
  castkit_get_rtmppush_params(0, &params[0], &params[1], &params[2], &params[3], &params[4]);
  EXPECT_THAT(params, ElementsAre(11, 12, 13, 14, 15)) << "writes nothing";
}

}  // namespace
