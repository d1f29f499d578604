// The stand-in's network side against the real controld and the simulated
// boards, in a private network namespace: panel events of the board reach the
// screens' signals (with the held stages), a request goes out from port 1001
// and its reply comes back, controld copies its replies to port 1002, and
// the key lamps this program holds go to a controld started again.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QRegularExpression>
#include <QSignalSpy>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "command.h"
#include "device_root.h"
#include "netns.h"
#include "panelcore_link.h"
#include "peer_process.h"
#include "simulated_device.h"
#include "test_app.h"
#include "uiproc_enum.h"
#include "uiproc_objects.h"

namespace {

// A UDP listener on a local port (the other local client, 1002).
class Listener {
 public:
  explicit Listener(int port) {
    fd_ = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    bound_ = bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  ~Listener() { close(fd_); }
  bool bound() const { return bound_; }
  // Datagrams that arrived so far (waiting up to ms for the first).
  std::vector<std::string> take(int ms) {
    std::vector<std::string> got;
    pollfd p{fd_, POLLIN, 0};
    while (poll(&p, 1, got.empty() ? ms : 0) > 0) {
      char buf[2048];
      ssize_t n = recv(fd_, buf, sizeof buf, 0);
      if (n > 0) got.emplace_back(buf, size_t(n));
    }
    return got;
  }
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
  bool bound_ = false;
};

// Asks controld for the T-bar report until it answers (it is up then).
bool controldAnswers(int ms) {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(1000);
  inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
  const char frame[] = "<T0001a218000000bb>";
  bool up = false;
  for (int waited = 0; waited < ms && !up; waited += 100) {
    sendto(fd, frame, sizeof frame - 1, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    pollfd p{fd, POLLIN, 0};
    up = poll(&p, 1, 100) > 0;
  }
  close(fd);
  return up;
}

void boards(const std::string& control, const std::string& log, const std::string& line) {
  const std::string done = "board_sim: " + line + "\n";
  size_t before = 0;
  for (size_t at = readText(log).find(done); at != std::string::npos; at = readText(log).find(done, at + 1)) ++before;
  std::ofstream(control) << line << "\n";
  ASSERT_TRUE(until(
      [&] {
        size_t n = 0;
        const std::string text = readText(log);
        for (size_t at = text.find(done); at != std::string::npos; at = text.find(done, at + 1)) ++n;
        return n > before;
      },
      3000))
      << "board_sim did not take " << line;
}

TEST(LinkSystem, PanelEventsRequestsAndRepliesCrossTheRealDaemon) {
  TempDeviceRoot root;
  const int status = run_in_private_netns([&] {
    const std::string simLog = root.root() + "/boards.log", log = root.root() + "/controld.log";
    const std::string control = root.root() + "/dev/boards.ctl";
    setenv("DEVICE_SIM", "1", 1);  // for the stand-in in this process and the programs it starts
    PeerProcess sim({BOARD_SIM_PATH, root.root()}, simLog);
    ASSERT_TRUE(until([&] { return root.exists("/dev/boards.ctl"); }, 5000)) << sim.log();
    PeerProcess controld({CONTROLD_PATH}, log);
    ASSERT_TRUE(controldAnswers(15000)) << readText(log);
    Listener other(1002);
    ASSERT_TRUE(other.bound());

    ensureTestApp();
    UiprocDealKeyBoard keys;
    keys.setHoldMs(150);
    keys.setHoldLongMs(300);
    keys.setHoldVeryLongMs(450);
    keys.bizConnect();
    ASSERT_TRUE(PanelcoreLink::instance().startNetwork());
    QSignalSpy clicks(&keys, &UiprocDealKeyBoard::updateButtonClick);
    QSignalSpy bars(&keys, &UiprocDealKeyBoard::updateButtonBar);
    QSignalSpy tbar(&keys, &UiprocDealKeyBoard::updateTBarValue);
    QSignalSpy replies(&PanelcoreLink::instance(), &PanelcoreLink::deviceReply);

    // A MENU press held past two stages, then released.
    boards(control, simLog, "panel key 27 1 0");
    ASSERT_TRUE(until([&] { return clicks.size() >= 3; }, 3000)) << clicks.size();
    boards(control, simLog, "panel key 27 2 0");
    ASSERT_TRUE(until([&] { return clicks.size() >= 4 && clicks.last()[1].toInt() == 2; }, 3000));
    std::vector<int> types;
    for (const auto& c : clicks) {
      EXPECT_EQ(c[0].toInt(), UiprocEnum::E_KEY_MENU);
      types.push_back(c[1].toInt());
    }
    EXPECT_EQ(types[0], 1);
    EXPECT_EQ(types[1], 4);
    EXPECT_EQ(types[2], 8);
    EXPECT_EQ(types.back(), 2);

    boards(control, simLog, "panel tbar 1 512");
    ASSERT_TRUE(until([&] { return tbar.size() == 1; }, 3000));
    EXPECT_EQ(tbar[0][0].toInt(), 512);
    boards(control, simLog, "panel knob 5 700");
    ASSERT_TRUE(until([&] { return bars.size() == 1; }, 3000));
    EXPECT_EQ(bars[0][0].toInt(), UiprocEnum::E_KEY_AUDIOBAR_1);
    EXPECT_EQ(bars[0][1].toInt(), 700);

    // A request of the screens: carried from port 1001, answered by controld
    // (the T-bar report above), the copy of the answer at 1002.
    other.take(200);
    CUiSwitchSet_VESK_Desktop switcher;
    switcher.getTBarValue();
    ASSERT_TRUE(until(
        [&] {
          for (const auto& r : replies)
            if (r[0].value<model_Protocoldata>().command == 0xA2) return true;
          return false;
        },
        5000))
        << readText(log);
    model_Protocoldata answer;
    for (const auto& r : replies)
      if (r[0].value<model_Protocoldata>().command == 0xA2) answer = r[0].value<model_Protocoldata>();
    EXPECT_EQ(answer.subCommand, 0x18);
    EXPECT_EQ(answer.param1, 1);
    EXPECT_EQ(answer.param2, 0);
    EXPECT_EQ(answer.param3, 2);
    bool copied = false;
    for (const std::string& d : other.take(2000)) copied = copied || d == "<F0100a218010002be>";
    EXPECT_TRUE(copied) << "controld copies its answer to the UI to port 1002";

    // The MENU LED: the whole table goes to controld as one 0xF0 block, once
    // controld reported its own (as the window's start-up asks); its answer
    // is copied to 1002.
    QSignalSpy table(&keys, &UiprocDealKeyBoard::updateButtonInfoList);
    keys.getButtonColor(255);
    ASSERT_TRUE(until([&] { return table.size() == 1; }, 5000));
    keys.setButtonColorAndTypeByIndex(UiprocEnum::E_KEY_MENU, "#FF0000", UiprocEnum::E_LED_LIGHT_FLASH1, true);
    bool ledCopy = false;
    for (int i = 0; i < 30 && !ledCopy; ++i)
      for (const std::string& d : other.take(200)) ledCopy = ledCopy || d.compare(0, 8, "<F0100f0") == 0;
    EXPECT_TRUE(ledCopy) << readText(log);

    PanelcoreLink::instance().stopNetwork();
  });
  EXPECT_EQ(status, 0);
}

// Sends one request frame to controld from a client of its own (another
// program on the device) and waits for the answer.
bool requestFromAnotherClient(int command, int sub, int d0, int d1, int d2) {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(1000);
  inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
  const int bytes[7] = {0, 7, command, sub, d0, d1, d2};
  int sum = 0;
  char frame[32] = "<T";
  for (int i = 0; i < 7; ++i) {
    sum += bytes[i];
    snprintf(frame + 2 + 2 * i, 3, "%02x", bytes[i]);
  }
  snprintf(frame + 16, 5, "%02x>", sum & 0xFF);
  sendto(fd, frame, 19, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  pollfd p{fd, POLLIN, 0};
  const bool answered = poll(&p, 1, 5000) > 0;
  close(fd);
  return answered;
}

// What the window follows the device by, through the real daemon: the
// panel's joystick and knobs, the temperature of the thermal zone, the
// front-panel board's and the FPGA's versions, and a view another client
// loads.
TEST(LinkSystem, JoystickKnobsTemperatureVersionsAndViewLoadsReachTheScreens) {
  TempDeviceRoot root;
  root.writeFile("/sys/class/thermal/thermal_zone0/temp", "47300\n");
  const int status = run_in_private_netns([&] {
    setenv("DEVICE_SIM", "1", 1);
    SimulatedDevice device(root, {BOARD_SIM_PATH, CONTROLD_PATH}, {"DEVICE_SIM=1"});
    ASSERT_TRUE(device.boardsUp()) << readText(device.boardsLog());
    const std::string &simLog = device.boardsLog(), &log = device.controldLog();
    const std::string control = root.root() + "/dev/boards.ctl";
    ASSERT_TRUE(controldAnswers(15000)) << readText(log);

    ensureTestApp();
    UiprocDealKeyBoard keys;
    CUiSystemSet_VESK_Desktop sys;
    CUiMCUSet_VESK_Desktop boardsObject;
    UiprocScene scene;
    keys.bizConnect();
    sys.bizConnect();
    boardsObject.connectBIZ();
    scene.bizConnect();
    ASSERT_TRUE(PanelcoreLink::instance().startNetwork());
    QSignalSpy joystick(&keys, &UiprocDealKeyBoard::updateButtonBarXY);
    QSignalSpy menuKnob(&keys, &UiprocDealKeyBoard::updateButtonKnobMenu);
    QSignalSpy focusKnob(&keys, &UiprocDealKeyBoard::updateButtonKnobFocus);
    QSignalSpy temperature(&sys, &CUiSystemSet_VESK_Desktop::updateDevTemp);
    QSignalSpy mcu(&boardsObject, &CUiMCUSet_VESK_Desktop::sendMCUVersion);
    QSignalSpy fpga(&boardsObject, &CUiMCUSet_VESK_Desktop::sendFPGAVersion);
    QSignalSpy viewLoaded(&scene, &UiprocScene::updateLoadSenceFinish);

    boards(control, simLog, "panel event 0x11 40 12");  // joystick up and right
    ASSERT_TRUE(until([&] { return joystick.size() == 1; }, 3000));
    EXPECT_EQ(joystick[0], (QList<QVariant>{0x11, 40, 12}));
    boards(control, simLog, "panel key " + std::to_string(UiprocEnum::E_KEY_MenuKnob) + " 1 3");
    boards(control, simLog, "panel key " + std::to_string(UiprocEnum::E_KEY_FocusKnob) + " 0 2");
    ASSERT_TRUE(until([&] { return menuKnob.size() == 1 && focusKnob.size() == 1; }, 3000));
    EXPECT_EQ(menuKnob[0], (QList<QVariant>{1, 3}));
    EXPECT_EQ(focusKnob[0], (QList<QVariant>{0, 2}));

    sys.getDevTemp();
    ASSERT_TRUE(until([&] { return temperature.size() == 1; }, 5000)) << readText(log);
    EXPECT_EQ(temperature[0][0].toString(), "47.3");

    boards(control, simLog, "panel answer 0x9A 0xB1 0xB1 1 0x04 0x01");  // the board's version 0x0104
    boardsObject.f_getSNToolVerSion();
    ASSERT_TRUE(until([&] { return mcu.size() == 1 && fpga.size() == 1; }, 5000)) << readText(log);
    EXPECT_EQ(mcu[0][0].toString(), "1.4");
    EXPECT_TRUE(QRegularExpression("^\\d+\\.\\d+$").match(fpga[0][0].toString()).hasMatch())
        << fpga[0][0].toString().toStdString();

    ASSERT_TRUE(requestFromAnotherClient(0x68, 0x18, 3, 0, 0)) << readText(log);  // load view 4
    ASSERT_TRUE(until([&] { return viewLoaded.size() == 1; }, 5000)) << readText(log);
    EXPECT_EQ(viewLoaded[0][0].toInt(), 3);

    PanelcoreLink::instance().stopNetwork();
  });
  EXPECT_EQ(status, 0);
}

// The joystick let go while the screens were busy: the reports that waited
// for them move nothing (the panel sends no more once it is let go), and the
// next report, fresh, reaches the screens once.
TEST(LinkSystem, JoystickReportsThatWaitedForBusyScreensMoveNothing) {
  TempDeviceRoot root;
  const int status = run_in_private_netns([&] {
    setenv("DEVICE_SIM", "1", 1);
    SimulatedDevice device(root, {BOARD_SIM_PATH, CONTROLD_PATH}, {"DEVICE_SIM=1"});
    ASSERT_TRUE(device.boardsUp()) << readText(device.boardsLog());
    const std::string& simLog = device.boardsLog();
    const std::string control = root.root() + "/dev/boards.ctl";
    ASSERT_TRUE(controldAnswers(15000)) << readText(device.controldLog());
    ensureTestApp();
    UiprocDealKeyBoard keys;
    keys.bizConnect();
    ASSERT_TRUE(PanelcoreLink::instance().startNetwork());
    QSignalSpy joystick(&keys, &UiprocDealKeyBoard::updateButtonBarXY);

    // Held: three reports while this thread (the screens') runs no events.
    const char* held[] = {"panel event 0x01 5 0", "panel event 0x01 6 0", "panel event 0x01 7 0"};
    for (const char* line : held) std::ofstream(control) << line << "\n";
    for (int waited = 0; waited < 10000 && readText(simLog).find(held[2]) == std::string::npos; waited += 10)
      usleep(10000);
    ASSERT_NE(readText(simLog).find(held[2]), std::string::npos) << readText(simLog);
    usleep(1500000);  // let go, the screens still busy
    until([] { return false; }, 1000);
    EXPECT_EQ(joystick.size(), 0) << "reports that waited moved the layer after the joystick was let go";

    boards(control, simLog, "panel event 0x10 0 9");
    ASSERT_TRUE(until([&] { return joystick.size() == 1; }, 3000));
    EXPECT_EQ(joystick[0], (QList<QVariant>{0x10, 0, 9}));
    until([] { return false; }, 300);
    EXPECT_EQ(joystick.size(), 1);
    PanelcoreLink::instance().stopNetwork();
  });
  EXPECT_EQ(status, 0);
}

// An input switched to its SDI connector stays there when its picture is
// adjusted: the property block carries the connector controld reported.
TEST(LinkSystem, BrightnessKeepsAnInputOnItsSdiConnector) {
  TempDeviceRoot root;
  const int status = run_in_private_netns([&] {
    const std::string simLog = root.root() + "/boards.log", log = root.root() + "/controld.log";
    setenv("DEVICE_SIM", "1", 1);
    PeerProcess sim({BOARD_SIM_PATH, root.root()}, simLog);
    ASSERT_TRUE(until([&] { return root.exists("/dev/boards.ctl"); }, 5000)) << sim.log();
    PeerProcess controld({CONTROLD_PATH}, log);
    ASSERT_TRUE(controldAnswers(15000)) << readText(log);

    ensureTestApp();
    CUiInputSet_VESK_Desktop input;
    input.bizConnect();
    ASSERT_TRUE(PanelcoreLink::instance().startNetwork());
    QSignalSpy property(&input, &CUiInputSet_VESK_Desktop::sigInputProperty);
    QSignalSpy source(&input, &CUiInputSet_VESK_Desktop::sigUpdateInputSource);

    input.setInputSource(1, 1);  // IN 2 to SDI
    ASSERT_TRUE(until([&] { return source.size() >= 1; }, 5000)) << readText(log);
    EXPECT_EQ(source.last()[1].toInt(), 1);
    input.getInPropertyForDev(1);
    ASSERT_TRUE(until([&] { return property.size() >= 1; }, 5000)) << readText(log);
    input.setInPropetyInfo(1, 70, 50, 50, 128, 128, 128);
    property.clear();
    input.getInPropertyForDev(1);
    ASSERT_TRUE(until([&] { return property.size() >= 1; }, 5000)) << readText(log);
    EXPECT_EQ(property.last()[1].toMap()["brightness"].toInt(), 70);
    source.clear();
    input.getInputSource();
    ASSERT_TRUE(until([&] { return source.size() >= 4; }, 5000)) << readText(log);
    for (const auto& s : source) {
      if (s[0].toInt() == 1) {
        EXPECT_EQ(s[1].toInt(), 1) << "IN 2 is still on SDI";
      }
    }

    PanelcoreLink::instance().stopNetwork();
  });
  EXPECT_EQ(status, 0);
}

// The output screens' requests against the real daemon: the output format
// lands in its settings file and is confirmed, an output mode (DVI) reads
// back, a routing is echoed in the screens' numbering, and both T-bar
// calibration steps reach the panel board, whose refusal becomes the failure.
TEST(LinkSystem, OutputScreensReachTheDaemonAndThePanelBoard) {
  TempDeviceRoot root;
  const int status = run_in_private_netns([&] {
    const std::string simLog = root.root() + "/boards.log", log = root.root() + "/controld.log";
    const std::string control = root.root() + "/dev/boards.ctl";
    setenv("DEVICE_SIM", "1", 1);
    PeerProcess sim({BOARD_SIM_PATH, root.root()}, simLog);
    ASSERT_TRUE(until([&] { return root.exists("/dev/boards.ctl"); }, 5000)) << sim.log();
    PeerProcess controld({CONTROLD_PATH}, log);
    ASSERT_TRUE(controldAnswers(15000)) << readText(log);

    ensureTestApp();
    CUiOutputSet_VESK_Desktop output;
    CUiSystemSet_VESK_Desktop sys;
    output.bizConnect();
    sys.bizConnect();
    ASSERT_TRUE(PanelcoreLink::instance().startNetwork());
    QSignalSpy finished(&output, &CUiOutputSet_VESK_Desktop::updateOutputFormatFinish);
    QSignalSpy mode(&output, &CUiOutputSet_VESK_Desktop::updateDeOuptType);
    QSignalSpy layer(&output, &CUiOutputSet_VESK_Desktop::updateOutputLayer);
    QSignalSpy tbar(&sys, &CUiSystemSet_VESK_Desktop::updateTbarFaderOnoff);

    ASSERT_TRUE(output.setOutputFormat("1920x1080@50"));
    ASSERT_TRUE(until([&] { return finished.size() >= 1; }, 15000)) << readText(log);
    EXPECT_EQ(readText(root.root() + "/usr/sddata/out_format.sav").substr(0, 2), "12");

    output.setDeOuptType(1, 1);  // the programme output to DVI
    ASSERT_TRUE(until([&] { return mode.size() >= 1; }, 5000)) << readText(log);
    output.getDeOuptType(1);
    ASSERT_TRUE(until([&] { return mode.size() >= 2; }, 5000)) << readText(log);
    EXPECT_EQ(mode.last(), (QVariantList{1, 1})) << "read back as DVI";

    output.setOutputLayer(1, 4);
    ASSERT_TRUE(until([&] { return layer.size() >= 1; }, 5000)) << readText(log);
    EXPECT_EQ(layer.last(), (QVariantList{1, 4}));

    sys.setTbarFaderOnoff(0, 0, 1);
    ASSERT_TRUE(until([&] { return tbar.size() >= 1; }, 5000)) << readText(log);
    EXPECT_EQ(tbar.last(), (QVariantList{0, 0, 1}));
    sys.setTbarFaderOnoff(0, 1, 1);
    ASSERT_TRUE(until([&] { return tbar.size() >= 2; }, 5000)) << readText(log);
    EXPECT_EQ(tbar.last(), (QVariantList{0, 1, 1}));
    const std::string frames = readText(simLog);
    EXPECT_NE(frames.find("68 56 00 00"), std::string::npos) << frames;
    EXPECT_NE(frames.find("68 56 00 01"), std::string::npos) << frames;

    boards(control, simLog, "panel answer 0x68 0x56 0x56 0xff 0xff 0xff");
    sys.setTbarFaderOnoff(0, 1, 1);
    ASSERT_TRUE(until([&] { return tbar.size() >= 3; }, 5000)) << readText(log);
    EXPECT_EQ(tbar.last(), (QVariantList{0xFF, 0xFF, 0xFF}));

    PanelcoreLink::instance().stopNetwork();
  });
  EXPECT_EQ(status, 0);
}

// One request of the independent protocol client (tests/system/controld);
// what it prints.
std::string peer(const std::string& python) {
  return command_output(std::string("cd '") + PEER_DIR + "' && python3 -c 'from kova_peer import *; " + python +
                        "' 2>&1");
}

// The run states of the count-up clocks (0 REC, 1 ON AIR) as controld
// answers that client's 0xF1 0xB2.
std::string clockStates() { return peer("f, b = Peer().read_block(0xB2); print(b[0] & 15, b[5] & 15)"); }

// The clocks' run states cross as controld reads them (0 stopped, any other
// value running), from another client's read of its clock block: the network
// side's start stops the clocks an earlier run of the program left running
// (its recording and stream ended with it), a start runs the stream clock,
// and the window's start-up stop (E_PVW_SWITCH_STOP, E_PVW_SWITCH_STREAM)
// stops it.
TEST(LinkSystem, ClockStatesReachControldAsItReadsThem) {
  TempDeviceRoot root;
  const int status = run_in_private_netns([&] {
    SimulatedDevice device(root, {BOARD_SIM_PATH, CONTROLD_PATH}, {"DEVICE_SIM=1"});
    ASSERT_TRUE(device.boardsUp()) << readText(device.boardsLog());
    ASSERT_TRUE(controldAnswers(15000)) << readText(device.controldLog());
    peer("p = Peer(); p.command(0x68, 0x96, 1, 0); p.command(0x68, 0x96, 1, 1)");
    ASSERT_EQ(clockStates(), "1 1\n") << "an earlier run's recording and stream";

    ensureTestApp();
    ASSERT_TRUE(PanelcoreLink::instance().startNetwork());
    EXPECT_TRUE(until([] { return clockStates() == "0 0\n"; }, 10000)) << clockStates();
    UiprocDealStream stream;
    stream.startStreamTime();
    EXPECT_TRUE(until([] { return clockStates() == "0 1\n"; }, 10000)) << clockStates();
    CUiSwitchSet_VESK_Desktop sw;
    sw.setRecordTimeStart(UiprocEnum::E_PVW_SWITCH_STOP, UiprocEnum::E_PVW_SWITCH_STREAM);
    EXPECT_TRUE(until([] { return clockStates() == "0 0\n"; }, 10000)) << clockStates();
    stream.stopStreamTime();
    PanelcoreLink::instance().stopNetwork();
  });
  EXPECT_EQ(status, 0);
}

// The LED sending card on its serial node under the device root: a cabinet
// width goes out as the card's 0x90 sub 0x18 frame, and the card's answers to
// the page's reads come back as its reports (width, brightness, port).
TEST(LinkSystem, LedCardAnswersBecomeTheLedPageReports) {
  TempDeviceRoot root;
  const int status = run_in_private_netns([&] {
    const std::string cardLog = root.root() + "/led.log";
    PeerProcess card({"python3", LED_CARD_PEER, "--pty-link", root.prepare(PanelcoreLink::kLedNode), "--log", cardLog},
                     root.root() + "/led.out");
    ASSERT_TRUE(card.waitForLog("ready", 30000)) << card.log();  // Python starts slowly on a loaded machine
    ensureTestApp();
    UiprocLedSet led;
    led.bizConnect();
    ASSERT_TRUE(PanelcoreLink::instance().startNetwork());
    QSignalSpy reports(&led, &UiprocLedSet::sigUpdateCabinetInfo);
    const QVariantMap record{{"ethIndex", 1},   {"connectType", 2}, {"cabinetWidth", 500}, {"cabinetHeight", 300},
                             {"cabinetCol", 4}, {"cabinetRow", 3},  {"xOffset", 0},        {"yOffset", 0}};
    led.setLEDRecvCardInfo(record, UiprocLedSet::E_CABINET_WIDTH);
    led.setLEDRecvCardInfo(record, UiprocLedSet::E_CABINET_COLUMN);
    led.setSendCardBrightness(200);
    led.getSendCardEthIndex();
    led.getLEDRecvCardInfo(1);
    // Port, then wiring, width, height, columns, rows, x, y and brightness.
    ASSERT_TRUE(until([&] { return reports.size() >= 9; }, 30000)) << reports.size() << "\n" << readText(cardLog);
    std::map<int, std::pair<int, int>> got;
    for (const auto& r : reports) got[r[0].toInt()] = {r[1].toInt(), r[2].toInt()};
    EXPECT_EQ(got[UiprocLedSet::E_CABINET_WIDTH].second, 500);
    EXPECT_EQ(got[UiprocLedSet::E_CABINET_COLUMN], std::make_pair(1, 4)) << "port 1's column count";
    EXPECT_EQ(got[UiprocLedSet::E_LED_BRIGHTNESS].second, 200);
    EXPECT_EQ(got[UiprocLedSet::E_ETHERNET_INDEX].first, 0) << "no port was set on the card";
    EXPECT_NE(readText(cardLog).find("901800f401"), std::string::npos) << "sub 0x18 with 500:\n" << readText(cardLog);
    PanelcoreLink::instance().stopNetwork();
  });
  EXPECT_EQ(status, 0);
}

// The simulated panel's lamps ("panel leds"): key -> "STATE RED GREEN BLUE".
std::map<int, std::string> panelLamps(const TempDeviceRoot& root, const std::string& simLog) {
  static int asked = 0;
  const std::string list = root.root() + "/lamps." + std::to_string(++asked);
  boards(root.root() + "/dev/boards.ctl", simLog, "panel leds " + list);
  std::map<int, std::string> lamps;
  const QRegularExpression lamp(QStringLiteral("^key (\\d+) (\\d+ \\d+ \\d+ \\d+)$"),
                                QRegularExpression::MultilineOption);
  for (auto it = lamp.globalMatch(QString::fromStdString(readText(list))); it.hasNext();) {
    const auto m = it.next();
    lamps[m.captured(1).toInt()] = m.captured(2).toStdString();
  }
  return lamps;
}

// How often the panel received the one-key block of `key` (a key past the table).
size_t keyBlocks(const std::string& simLog, int key) {
  char frame[32];
  snprintf(frame, sizeof frame, " f0 24 %02x 06 00 ", key);
  const std::string text = readText(simLog);
  size_t n = 0;
  for (size_t at = text.find(frame); at != std::string::npos; at = text.find(frame, at + 1)) ++n;
  return n;
}

// controld killed and started again lights the panel from its stored table.
// This program had read the table at its start and then changed only single
// keys on the panel (ONAIR red), kept colours for the next table (MENU
// flashing red, F3 green) and lit a key past the table (CUSTOM 3): controld's
// power-on brings every one of them back to the panel as this program holds
// it.
TEST(LinkSystem, ControldStartedAgainGetsEveryLampThisProgramHolds) {
  TempDeviceRoot root;
  const int status = run_in_private_netns([&] {
    using K = UiprocEnum;
    const std::string simLog = root.root() + "/boards.log";
    setenv("DEVICE_SIM", "1", 1);
    PeerProcess sim({BOARD_SIM_PATH, root.root()}, simLog);
    ASSERT_TRUE(until([&] { return root.exists("/dev/boards.ctl"); }, 5000)) << sim.log();
    auto controld =
        std::make_unique<PeerProcess>(std::vector<std::string>{CONTROLD_PATH}, root.root() + "/controld.log");
    ASSERT_TRUE(controldAnswers(15000)) << readText(root.root() + "/controld.log");

    ensureTestApp();
    UiprocDealKeyBoard keys;
    keys.bizConnect();
    ASSERT_TRUE(PanelcoreLink::instance().startNetwork());
    QSignalSpy table(&keys, &UiprocDealKeyBoard::updateButtonInfoList);
    keys.getButtonColor(255);
    ASSERT_TRUE(until([&] { return table.size() == 1; }, 5000));
    keys.setButtonColorByIndex(K::E_KEY_ONAIR, "#FF0000");
    keys.setButtonColorAndTypeByIndex(K::E_KEY_MENU, "#FF0000", K::E_LED_LIGHT_FLASH1, false);
    keys.setButtonColor(K::E_KEY_F3, 0, 255, 0);
    keys.setButtonColorAndTypeByIndex(K::E_KEY_CUSTOM_3, "#00FF00", K::E_LED_LIGHT_ON, true);
    const std::map<int, std::string> held = {{K::E_KEY_ONAIR, "1 255 0 0"},
                                             {K::E_KEY_MENU, "2 255 0 0"},
                                             {K::E_KEY_F3, "1 0 255 0"},
                                             {K::E_KEY_CUSTOM_3, "1 0 255 0"}};
    ASSERT_TRUE(until(
        [&] {
          return panelLamps(root, simLog)[K::E_KEY_ONAIR] == held.at(K::E_KEY_ONAIR) &&
                 keyBlocks(simLog, K::E_KEY_CUSTOM_3) == 1;
        },
        5000));

    controld.reset();  // killed, as a crash ends it
    controld = std::make_unique<PeerProcess>(std::vector<std::string>{CONTROLD_PATH}, root.root() + "/controld2.log");
    ASSERT_TRUE(until([&] { return panelLamps(root, simLog)[K::E_KEY_ONAIR] == "1 255 255 255"; }, 15000))
        << "controld's stored table";
    std::map<int, std::string> lamps;
    EXPECT_TRUE(until(
        [&] {
          lamps = panelLamps(root, simLog);
          for (const auto& [key, lamp] : held)
            if (lamps[key] != lamp) return false;
          return true;
        },
        15000))
        << "ONAIR " << lamps[K::E_KEY_ONAIR] << ", MENU " << lamps[K::E_KEY_MENU] << ", F3 " << lamps[K::E_KEY_F3];
    EXPECT_TRUE(until([&] { return keyBlocks(simLog, K::E_KEY_CUSTOM_3) == 2; }, 5000))
        << "the key past the table again";
    PanelcoreLink::instance().stopNetwork();
  });
  EXPECT_EQ(status, 0);
}

// The audio keys' lamps are controld's: an audio key pressed on the panel
// toggles the mix and controld lights it; the tables this program sends then
// (an F key's, a standby's and the wake's) leave it showing the mix, though
// this program holds that key as it was at its start.
TEST(LinkSystem, TablesThisProgramSendsLeaveTheAudioKeysToControld) {
  TempDeviceRoot root;
  const int status = run_in_private_netns([&] {
    using K = UiprocEnum;
    const std::string simLog = root.root() + "/boards.log";
    setenv("DEVICE_SIM", "1", 1);
    PeerProcess sim({BOARD_SIM_PATH, root.root()}, simLog);
    ASSERT_TRUE(until([&] { return root.exists("/dev/boards.ctl"); }, 5000)) << sim.log();
    PeerProcess controld({CONTROLD_PATH}, root.root() + "/controld.log");
    ASSERT_TRUE(controldAnswers(15000)) << readText(root.root() + "/controld.log");

    ensureTestApp();
    UiprocDealKeyBoard keys;
    keys.bizConnect();
    ASSERT_TRUE(PanelcoreLink::instance().startNetwork());
    QSignalSpy table(&keys, &UiprocDealKeyBoard::updateButtonInfoList);
    keys.getButtonColor(255);
    ASSERT_TRUE(until([&] { return table.size() == 1; }, 5000));
    const std::string monitor = panelLamps(root, simLog)[K::E_KEY_AUDIO_MONITOR_1];
    ASSERT_FALSE(monitor.empty());
    const std::string toggled = std::string(monitor[0] == '0' ? "1" : "0") + monitor.substr(1);

    boards(root.root() + "/dev/boards.ctl", simLog, "panel key 13 1 0");
    boards(root.root() + "/dev/boards.ctl", simLog, "panel key 13 2 0");
    ASSERT_TRUE(until([&] { return panelLamps(root, simLog)[K::E_KEY_AUDIO_MONITOR_1] == toggled; }, 5000))
        << "controld lights the key it toggled";
    const std::map<std::string, std::function<void()>> tables = {
        {"an F key's table", [&] { keys.setButtonColor(K::E_KEY_F2, 0, 255, 0); }},
        {"standby", [&] { keys.setKeyBoardStanby(true); }},
        {"the wake", [&] { keys.setKeyBoardStanby(false); }},
    };
    for (const char* what : {"an F key's table", "standby", "the wake"}) {
      tables.at(what)();
      keys.setButtonColor(255, 255, 255, 255, true);
      const std::string want = std::string(what) == "standby" ? "0" + toggled.substr(1) : toggled;
      std::string seen;
      EXPECT_TRUE(until(
          [&] {
            std::map<int, std::string> lamps = panelLamps(root, simLog);
            seen = lamps.count(K::E_KEY_AUDIO_MONITOR_1) ? lamps.at(K::E_KEY_AUDIO_MONITOR_1) : "";
            return seen == want && lamps[K::E_KEY_F2] == (std::string(what) == "standby" ? "0 0 255 0" : "1 0 255 0");
          },
          5000))
          << what << ": key 13 shows " << seen << ", not " << want;
    }
    PanelcoreLink::instance().stopNetwork();
  });
  EXPECT_EQ(status, 0);
}

}  // namespace
