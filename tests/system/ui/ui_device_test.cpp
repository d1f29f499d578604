// panelui on the simulated device: controld and the simulated boards in a
// private network namespace, panelui in a window on a virtual X display
// (Xvfb), touches by xdotool; the scenario itself is ui_scenarios.py.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "command.h"
#include "device_root.h"
#include "netns.h"
#include "simulated_device.h"
#include "ui_processes.h"

namespace {

using namespace ui_system;

constexpr int kCameraPort = 52381;

// Runs one scenario of a scenario script (ui_scenarios.py unless named)
// against controld, the simulated boards and panelui (with `ini` as its
// stored settings). With `camera`, a VISCA camera listens on kCameraPort and
// the scenario reads its packets from --camera-log. `files` are laid out
// under the device root before anything starts. With `ledCard`, an LED
// sending card answers on the card's serial node, the data and misc
// partitions the update launcher writes and the DHCP client's file that
// controld rewrites are laid out, the namespace has the device's wired
// interface eth0 (up, no address) for controld to read, and the scenario gets
// --led-log and --root; panelui must still run when the scenario ends
// (nothing restarts). "@ROOT@" in `ini` is the device root's folder. With
// `chips`, the simulated HDMI chips give every input a picture (without one
// controld switches off each layer it refreshes).
void runScenario(const std::string& scenario, const std::string& ini, const std::string& script = "ui_scenarios.py",
                 bool camera = false, const std::vector<std::pair<std::string, std::string>>& files = {},
                 bool ledCard = false, bool chips = false) {
  TempDeviceRoot root;
  std::string settings = ini;  // "@ROOT@" names the device root's folder
  for (size_t at = settings.find("@ROOT@"); at != std::string::npos; at = settings.find("@ROOT@", at))
    settings.replace(at, 6, root.root());
  root.writeFile("/usr/sddata/panelcore.ini", settings);
  for (const auto& [path, bytes] : files) root.writeFile(path, bytes);
  if (ledCard) {
    root.writeFile("/dev/block/by-name/misc", std::string(16384, '\0'));
    root.writeFile("/userdata/.keep", "");  // the device's data partition
    // The DHCP client's file as delivered: no static address for eth0.
    root.writeFile("/etc/dhcpcd.conf", "hostname\nclientid\npersistent\n");
  }
  const int status = run_in_private_netns([&] {
    const std::string dir = root.root();
    // The chips are up before controld starts, and go after it.
    std::unique_ptr<PeerProcess> hdmiChips;
    if (chips) {
      hdmiChips = std::make_unique<PeerProcess>(std::vector<std::string>{HDMICHIP_SIM_PATH, dir}, dir + "/chips.log");
      ASSERT_TRUE(waitFor([&] { return root.exists("/dev/hdmichip.ctl"); }, 5000)) << hdmiChips->log();
    }
    if (ledCard) {
      const CommandResult eth0 = run_command(
          "(ip link add eth0 type veth peer name eth0peer && ip link set eth0 up && ip link set eth0peer up) 2>&1");
      ASSERT_EQ(eth0.status, 0) << eth0.output;
    }
    SimulatedDevice device(root, {BOARD_SIM_PATH, CONTROLD_PATH}, {"DEVICE_SIM=1"});
    ASSERT_TRUE(device.boardsUp()) << readFile(device.boardsLog());
    const std::string &simLog = device.boardsLog(), &log = device.controldLog(), uiLog = dir + "/panelui.log";
    const std::string cameraLog = dir + "/camera.log";
    Child cam;
    if (camera)
      cam = start(
          {"python3", TRUVO_PEER_DIR "/camera_peer.py", "--log", cameraLog, "--visca", std::to_string(kCameraPort)},
          dir + "/camera.out");
    const std::string ledLog = dir + "/led.log";
    Child led;
    if (ledCard) {
      led = start({"python3", TRUVO_PEER_DIR "/led_card_peer.py", "--pty-link", dir + "/dev/ttyUSB0", "--log", ledLog},
                  dir + "/led.out");
      ASSERT_TRUE(waitFor([&] { return readFile(dir + "/led.out").find("ready") != std::string::npos; }, 30000))
          << readFile(dir + "/led.out");
    }
    std::string display;
    Child xvfb = startXvfb(dir + "/xvfb.log", &display);
    ASSERT_FALSE(display.empty()) << readFile(dir + "/xvfb.log");
    Child ui = start({PANELUI}, uiLog,
                     {"DISPLAY=" + display, "QT_QPA_PLATFORM=xcb", "QT_QUICK_BACKEND=software", "DEVICE_SIM=1",
                      "ASAN_OPTIONS=detect_leaks=0"});
    ASSERT_TRUE(firstPageLoaded(uiLog)) << readFile(uiLog) << "\nXvfb on " << display << ":\n"
                                        << readFile(dir + "/xvfb.log");
    std::ostringstream cmd;
    cmd << "cd " << PEER_DIR << " && PYTHONPATH=" << PEER_DIR << "/../controld python3 " << script << " " << scenario
        << " --display " << display << " --control " << dir << "/dev/boards.ctl --sim-log " << simLog << " --ui-log "
        << uiLog;
    if (camera) cmd << " --camera-log " << cameraLog;
    if (ledCard) cmd << " --led-log " << ledLog << " --root " << dir;
    const int rc = WEXITSTATUS(system(cmd.str().c_str()));
    const bool uiRunning = ui.running();
    EXPECT_TRUE(uiRunning) << "panelui ended during the scenario";
    if (uiRunning) stop(ui);
    stop(xvfb);
    stop(cam);
    stop(led);
    EXPECT_EQ(rc, 0) << "panelui:\n"
                     << readFile(uiLog) << "\ncontrold:\n"
                     << readFile(log) << "\nboards:\n"
                     << readFile(simLog);
  });
  EXPECT_EQ(status, 0);
}

TEST(PanelUiOnTheDevice, TBarHoldTouchMenuLedAndTheMainMenu) {
  runScenario("lock_menu_led_and_main_menu", "[General]\nsdkInitTime=-11\n");
}

// Layer A is selected at start: home tile 3 makes input 3 its preset source
// on the device, lights F3 green on the panel and turns on camera 3's green
// tally (camera 3 of the PTZ list is the VISCA camera).
TEST(PanelUiOnTheDevice, HomeTileSetsThePresetSourceAndTheF3Led) {
  runScenario("home_tile_preset_led_and_tally",
              "[General]\nsdkInitTime=-11\nptzConfig=1, \"\", \"\", 127.0.0.1, \"\"\nptzPort\\2=" +
                  std::to_string(kCameraPort) + "\n",
              "ui_scenarios.py", true);
}

// F2 on the panel with the home page shown: input 2 becomes the selected
// layer's preset source on the device, read back by an independent client.
TEST(PanelUiOnTheDevice, F2OnTheHomePageSetsThePresetSource) {
  runScenario("f2_puts_input_2_on_the_preset", "[General]\nsdkInitTime=-11\n");
}

// Started in standby: a key leaves it, and once the cover has gone the
// touches act again (the multiview gives way to the home page, Settings
// opens the main menu).
TEST(PanelUiOnTheDevice, LeavingStandbyGivesTheTouchesBack) {
  runScenario("standby_left_then_touches_act", "[General]\nsdkInitTime=-11\nstandBy=true\n");
}

// The transition and chroma key pages on the device: a touched effect tile
// and colour tile reach controld, which an independent client reads back
// (ui_layout_scenarios.py); the reopened chroma key page shows the report.
TEST(PanelUiOnTheDevice, EffectAndChromaKeyReachTheDevice) {
  runScenario("effect_and_chroma_key_to_the_device", "[General]\nsdkInitTime=-11\n", "ui_layout_scenarios.py");
}

// Layer A's window, set by another client, reaches the window through the
// layer window page's question; PIP tile 4 moves it to the output's bottom
// right corner on the device.
TEST(PanelUiOnTheDevice, PipTileMovesLayerAOnTheDevice) {
  runScenario("pip_tile_to_the_device", "[General]\nsdkInitTime=-11\n", "ui_layout_scenarios.py");
}

// The layer window page opened on layer A; the panel's layer B key makes B
// the edited layer while it is open; one step of H Pos then moves layer B's
// window on the device by that step, with B's own other values, and leaves
// layer A's window as it was (ui_layout_scenarios.py).
TEST(PanelUiOnTheDevice, LayerWindowPageFollowsTheEditedLayer) {
  runScenario("layer_window_a_then_b", "[General]\nsdkInitTime=-11\n", "ui_layout_scenarios.py");
}

// The joystick held to the right on the panel: layer A moves right on the
// device while it is held, and stays where it is once let go.
TEST(PanelUiOnTheDevice, HeldJoystickMovesLayerAOnTheDevice) {
  runScenario("held_joystick_moves_layer_a", "[General]\nsdkInitTime=-11\n", "ui_layout_scenarios.py");
}

// Joystick right on the panel (a board frame, through controld and the
// library) selects the display page's next row, up the previous one, as the
// layer bar reads the same reports (pages_scenarios.py). The LED build's
// settings list is the one the scenario knows.
TEST(PanelUiOnTheDevice, JoystickRightSelectsTheNextRowOfTheDisplayPage) {
  runScenario("joystick_right_selects_the_next_display_row", "[General]\nsdkInitTime=-11\nversionType=4\n",
              "pages_scenarios.py");
}

// The input pages reached through the settings list of the SDI build: IN 2
// put on its SDI connector stays there when its brightness changes.
TEST(PanelUiOnTheDevice, InputPagesByTouchKeepSdiThroughABrightnessChange) {
  runScenario("input_pages_by_touch", "[General]\nsdkInitTime=-11\nversionType=1\n", "ui_layout_scenarios.py");
}

// The audio mixer on a version-2 audio board (its version pin reads 2): MIC1's
// fader, a delay step, MIC1's meter from the FPGA's level and the echo
// screen's default reach or come from the device (audio_scenarios.py).
TEST(PanelUiOnTheDevice, MixerFaderDelayMeterAndEchoDefaultOnTheDevice) {
  runScenario("mixer_echo_and_meter", "[General]\nsdkInitTime=-11\nversionType=1\n", "audio_scenarios.py", false,
              {{"/sys/class/gpio/gpio39/value", "2\n"}});
}

// The settings pages of the LED build on the device: a fan level read back
// from controld, a static address in the DHCP client's file, a cabinet width
// at the LED sending card, and the factory reset: controld's settings back at
// their defaults and "--wipe_all" for the recovery at 10 s, without a restart
// (settings_scenarios.py).
TEST(PanelUiOnTheDevice, SettingsPagesReachControldTheLedCardAndTheLauncher) {
  runScenario("settings_pages_to_the_device", "[General]\nsdkInitTime=-11\nversionType=4\n", "settings_scenarios.py",
              false, {}, true);
}

// The screens follow the device (follow_scenarios.py): a view another
// client loads switches the background and the logo on in the layer bar and
// on the panel's layer keys.
TEST(PanelUiOnTheDevice, AViewLoadedByAnotherClientShowsItsPictureLayers) {
  runScenario("view_load_sets_background_and_logo", "[General]\nsdkInitTime=-11\n", "follow_scenarios.py", false,
              {{"/usr/sddata/Background/BKG_001.bin", pictureFile(64, 36)},
               {"/usr/sddata/LOGO/LOGO_001.bin", pictureFile(32, 32)}});
}

// Joystick frames of the panel board move the selected layer A's frame on the
// preset view and its window on the device.
TEST(PanelUiOnTheDevice, TheJoystickMovesTheSelectedLayer) {
  runScenario("joystick_moves_layer_a", "[General]\nsdkInitTime=-11\n", "follow_scenarios.py");
}

// The Tisk panel's menu knob moves the main menu's focus to the PTZ tile
// (its push opens the page) and the focus knob focuses camera 1 there.
TEST(PanelUiOnTheDevice, TheKnobsMoveTheFocus) {
  runScenario("knobs_move_the_focus",
              "[General]\nsdkInitTime=-11\ndevVersion=1\nptzConfig=1, 127.0.0.1\nptzPort\\0=" +
                  std::to_string(kCameraPort) + "\n",
              "follow_scenarios.py", true);
}

// The Tisk panel's scene and CUSTOM key lamps reach the panel board through
// controld: a view stored by its held key lights green, taken red; a
// shortcut flashes red for 5 s (panel_lamps_scenarios.py). CUSTOM 1 makes
// input 1 brighter.
TEST(PanelUiOnTheDevice, TheTiskSceneAndCustomKeyLampsReachThePanel) {
  runScenario("tisk_scene_and_custom_key_lamps", "[General]\nsdkInitTime=-11\ndevVersion=1\nshortCutKey\\0=20\n",
              "panel_lamps_scenarios.py");
}

// The status bar's temperature is the simulated thermal zone's (47.3 °C,
// the picture of 45 to 50 degrees).
TEST(PanelUiOnTheDevice, TheStatusBarShowsTheThermalZonesTemperature) {
  runScenario("temperature_of_the_thermal_zone", "[General]\nsdkInitTime=-11\n", "follow_scenarios.py", false,
              {{"/sys/class/thermal/thermal_zone0/temp", "47300\n"}});
}

// A picture the home page shows: a 24-bit BMP of one colour.
std::string bmpFile(int width, int height, uint8_t red, uint8_t green, uint8_t blue) {
  const int row = (width * 3 + 3) / 4 * 4;
  const uint32_t size = uint32_t(54 + row * height);
  std::string bytes(size, '\0');
  auto put32 = [&bytes](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = char(v >> (8 * i));
  };
  bytes[0] = 'B';
  bytes[1] = 'M';
  put32(2, size);
  put32(10, 54);  // pixels after the two headers
  put32(14, 40);
  put32(18, uint32_t(width));
  put32(22, uint32_t(height));
  bytes[26] = 1;   // planes
  bytes[28] = 24;  // bits a pixel
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const size_t at = size_t(54 + y * row + 3 * x);
      bytes[at] = char(blue);
      bytes[at + 1] = char(green);
      bytes[at + 2] = char(red);
    }
  return bytes;
}

// The background's picture slots 1-3 on the device and in the program's
// store: the layer key selects the background, F2 puts slot 2 on the
// device; its record lights F2 red and the home tile shows slot 2's picture;
// F2 again sends nothing, F3 puts slot 3 on the device (read back over UDP).
TEST(PanelUiOnTheDevice, TheBackgroundSlotOnAirLightsItsFKey) {
  std::vector<std::pair<std::string, std::string>> files;
  std::string slots = "[slots]\n";
  const uint8_t colours[3][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  for (int slot = 1; slot <= 3; ++slot) {
    const std::string n = std::to_string(slot);
    files.push_back({"/usr/sddata/Background/BKG_00" + n + ".bin", pictureFile(64, 36)});
    const uint8_t* c = colours[slot - 1];
    files.push_back({"/usr/sddata/material/bg" + n + ".bmp", bmpFile(64, 36, c[0], c[1], c[2])});
    slots += "background\\" + n + "=@ROOT@/usr/sddata/material/bg" + n + ".bmp\n";
  }
  runScenario("background_slot_lights_its_f_key", "[General]\nsdkInitTime=-11\nwaitTime=0\n" + slots,
              "follow_scenarios.py", false, files);
}

// A preset change and the panel's TAKE key (its take driven by the board over
// the serial link): the layer bar and the F-key LEDs follow the device at
// once (the home page stays: no return to the multiview).
TEST(PanelUiOnTheDevice, APanelTakeIsFollowedByTheLayerBarAndTheFKeys) {
  runScenario("panel_take_follows", "[General]\nsdkInitTime=-11\nwaitTime=0\n", "follow_scenarios.py", false, {}, false,
              true);
}

// The factory test's keypad page on the Tisk panel drives every lamp of the
// panel board, the scene and CUSTOM keys past controld's table included: all
// white on opening, a pressed F key and scene key dark, every lamp as before
// once the window closed, the stored view 3's key lit again
// (panel_lamps_scenarios.py).
TEST(PanelUiOnTheDevice, TheTiskKeypadTestDrivesEveryLampOfThePanel) {
  // View 3's stored picture: one black pixel as PNG.
  const std::string picture(
      "\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x01\0\0\0\x01\x08\x02\0\0\0\x90\x77\x53\xde\0\0\0\x0cIDAT"
      "\x78\x9c\x63\x60\x60\x60\0\0\0\x04\0\x01\xf6\x17\x38\x55\0\0\0\0IEND\xae\x42\x60\x82",
      69);
  runScenario("tisk_keypad_test_lamps", "[General]\nsdkInitTime=-11\ndevVersion=1\n", "panel_lamps_scenarios.py", false,
              {{"/usr/sddata/scene/scene2.png", picture}});
}

}  // namespace
