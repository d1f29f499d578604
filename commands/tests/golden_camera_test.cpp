// PTZ camera control: HTTP texts (connect type 3) and VISCA packets.
#include "golden.h"

using namespace golden;

namespace {

// The address and port differ from the defaults in Expect, so a builder that fails to pass on the
// camera's address is caught.
const QString kIp = QStringLiteral("10.0.0.9");
constexpr int kPort = 52381;

// A VISCA packet behind the VISCA-over-IP command header with sequence `seq`.
QByteArray headed(const char* packetHex, uint32_t seq) {
  // The result is an 8-byte header and then the packet. For the home packet 81 01 06 04 ff with
  // sequence 0 the header is 01 00 00 05 00 00 00 00.
  const QByteArray packet = hex(packetHex);
  QByteArray out = hex("01 00 00");
  // Only the low byte of the 2-byte length is written, after a fixed 00, so this helper is good
  // for packets of up to 255 bytes.
  out.append(char(packet.size()));
  // The sequence goes out high byte first: 1 would give 00 00 00 01.
  for (int shift = 24; shift >= 0; shift -= 8) out.append(char((seq >> shift) & 0xFF));
  return out + packet;
}

// Expected HTTP record. In these tables p3 is 0 for texts that begin with %23, the percent-encoded
// '#', and 1 for the others, so a new row has to pick the one that fits its text.
Expect http(int sub, int p1, int p3, const QString& text, int timeout = 1500) {
  return K(0xC9, sub, p1, 0, p3).t(timeout).http(text, kIp, kPort);
}
// Expected VISCA record; param3 stays 0. The payload is taken as given, so the caller decides
// whether it has a header.
Expect visca(int cmd, int sub, int p1, int p2, const QByteArray& payload, int timeout = 1500) {
  return K(cmd, sub, p1, p2).t(timeout).to(kIp, kPort).pay(payload);
}

// Runs `call` on builders set to HTTP form.
std::function<void(Builders&)> asHttp(std::function<void(Builders&)> call) {
  // The call is captured by value, because the returned function runs later, inside runTable, when
  // the parameter is gone.
  return [call](Builders& b) {
    // This has to come before the call, as it decides which form the builder produces. Each row
    // gets its own Builders, and rows without this step expect VISCA packets.
    b.vesk.setConnectType(3);
    call(b);
  };
}

}  // namespace

// The text holds two two-digit numbers, pan then tilt, with 50 as standstill; left and down go
// below it, right and up above. The expected numbers fit an offset of speed * 49 / 17 with the
// fraction dropped. Speed 17 gives 49, hence 99 or 01; speed 15 gives 43, hence 07 for down; speed
// 1 gives 2, hence 52 and 48.
TEST(GoldenCamera, MovementHttp) {
  // Directions 0 to 8 read like a 3 by 3 grid, row by row from up-left, with home at 4 in the
  // middle; 10 is stop.
  auto site = [](int dir, int speed) {
    // The direction and speed are captured by value because the row runs after this lambda has
    // returned. The 99 passed here is not part of the expected records: the 99 in some texts is
    // full speed.
    return asHttp([=](Builders& b) { b.vesk.setCameraSite(b.kova, 99, dir, speed, kIp, kPort); });
  };
  // Speed 0 gives the same text as stop whatever the direction, but param1 still carries the
  // direction asked for. Speeds outside 0 to 17 are clamped rather than refused, whereas an
  // unknown direction queues nothing.
  runTable({
      {"up-left speed 17", site(0, 17), {http(0x01, 0, 0, "%23PTS0199")}},
      {"up speed 17", site(1, 17), {http(0x01, 1, 0, "%23PTS5099")}},
      {"up-right speed 17", site(2, 17), {http(0x01, 2, 0, "%23PTS9999")}},
      {"left speed 17", site(3, 17), {http(0x01, 3, 0, "%23PTS0150")}},
      {"home", site(4, 17), {http(0x01, 4, 0, "%23APC80008000")}},
      {"right speed 17", site(5, 17), {http(0x01, 5, 0, "%23PTS9950")}},
      {"down-left speed 17", site(6, 17), {http(0x01, 6, 0, "%23PTS0101")}},
      {"down speed 15: 07 keeps its zero", site(7, 15), {http(0x01, 7, 0, "%23PTS5007")}},
      {"down-right speed 1", site(8, 1), {http(0x01, 8, 0, "%23PTS5248")}},
      {"stop", site(10, 9), {http(0x01, 10, 0, "%23PTS5050")}},
      {"speed 0 up", site(1, 0), {http(0x01, 1, 0, "%23PTS5050")}},
      {"speed 0 down-left", site(6, 0), {http(0x01, 6, 0, "%23PTS5050")}},
      {"unknown direction queues nothing", site(9, 10), {}},
      {"speed 40 is held at 17", site(1, 40), {http(0x01, 1, 0, "%23PTS5099")}},
      {"speed -5 is held at 0", site(7, -5), {http(0x01, 7, 0, "%23PTS5050")}},
  });
}

// After 81 01 06 01 come the pan speed, the tilt speed and one direction byte for each axis: 01 is
// left or up, 02 right or down, 03 no movement. The expected speeds fit speed * 30 / 17 for pan
// and speed * 29 / 17 for tilt, fractions dropped. Speed 17 gives 1e 1d, speed 10 gives 11 11 and
// speed 3 gives 05 05.
TEST(GoldenCamera, MovementVisca) {
  auto site = [](int dir, int speed) {
    return [=](Builders& b) { b.vesk.setCameraSite(b.kova, 99, dir, speed, kIp, kPort); };
  };
  // Home is a shorter packet without speed bytes. Unlike the HTTP form, an unknown direction still
  // queues a record here, with 00 00 as its direction bytes. Clamping works as in the HTTP rows:
  // 200 gives the bytes of speed 17, and -3 those of speed 0.
  runTable({
      {"up-left speed 17: 30 and 29", site(0, 17), {visca(0xC7, 0x01, 0, 0, headed("81 01 06 01 1e 1d 01 01 ff", 0))}},
      {"up", site(1, 10), {visca(0xC7, 0x01, 1, 0, headed("81 01 06 01 11 11 03 01 ff", 0))}},
      {"up-right", site(2, 10), {visca(0xC7, 0x01, 2, 0, headed("81 01 06 01 11 11 02 01 ff", 0))}},
      {"left", site(3, 10), {visca(0xC7, 0x01, 3, 0, headed("81 01 06 01 11 11 01 03 ff", 0))}},
      {"home whatever the speed", site(4, 10), {visca(0xC7, 0x01, 4, 0, headed("81 01 06 04 ff", 0))}},
      {"right", site(5, 10), {visca(0xC7, 0x01, 5, 0, headed("81 01 06 01 11 11 02 03 ff", 0))}},
      {"down-left", site(6, 10), {visca(0xC7, 0x01, 6, 0, headed("81 01 06 01 11 11 01 02 ff", 0))}},
      {"down", site(7, 10), {visca(0xC7, 0x01, 7, 0, headed("81 01 06 01 11 11 03 02 ff", 0))}},
      {"down-right", site(8, 10), {visca(0xC7, 0x01, 8, 0, headed("81 01 06 01 11 11 02 02 ff", 0))}},
      {"stop", site(10, 1), {visca(0xC7, 0x01, 10, 0, headed("81 01 06 01 01 01 03 03 ff", 0))}},
      {"unknown direction", site(11, 3), {visca(0xC7, 0x01, 11, 0, headed("81 01 06 01 05 05 00 00 ff", 0))}},
      {"speed 200 is held at 17", site(1, 200), {visca(0xC7, 0x01, 1, 0, headed("81 01 06 01 1e 1d 03 01 ff", 0))}},
      {"negative speed is held at 0", site(1, -3), {visca(0xC7, 0x01, 1, 0, headed("81 01 06 01 00 00 03 01 ff", 0))}},
  });
}

// HTTP zoom and focus use one number around 50, moved by 7 per speed step: tele 7 is 50 + 49 = 99,
// wide 3 is 50 - 21 = 29, focus far 4 is 50 + 28 = 78. VISCA puts the action in the high half of a
// byte and the speed in the low half, so action 2 at speed 7 is 27. Stop is 00 whatever the speed.
// For focus, speed 0 with action 2 or 3 selects the focus mode instead of moving.
TEST(GoldenCamera, ZoomFocusPresetsTally) {
  // The return type is spelled out so that the model is returned by reference; a plain lambda
  // would return a copy.
  const auto m = [](Builders& b) -> const ModelKovaQuarn& { return b.kova; };
  // The two forms do not share all their subcommands: clearing a preset is 0x04 over HTTP but 0x06
  // in VISCA. Preset numbers are two decimal digits in the text and one byte in the packet, so 12
  // becomes R12 or 0c. An HTTP tally takes two records, one for each lamp, and their order is
  // checked: green switches TLG on before it switches TLR off. VISCA needs one record, with the
  // colour in param2.
  runTable({
      // Zoom.
      {"http zoom tele 7",
       asHttp([&](Builders& b) { b.vesk.setCameraZoom(m(b), 0, 2, 7, kIp, kPort); }),
       {http(0x02, 2, 0, "%23Z99")}},
      {"http zoom wide 3",
       asHttp([&](Builders& b) { b.vesk.setCameraZoom(m(b), 0, 3, 3, kIp, kPort); }),
       {http(0x02, 3, 0, "%23Z29")}},
      {"http zoom stop",
       asHttp([&](Builders& b) { b.vesk.setCameraZoom(m(b), 0, 0, 5, kIp, kPort); }),
       {http(0x02, 0, 0, "%23Z50")}},
      {"http zoom 1 queues nothing", asHttp([&](Builders& b) { b.vesk.setCameraZoom(m(b), 0, 1, 5, kIp, kPort); }), {}},
      {"http zoom speed 9 is held at 7",
       asHttp([&](Builders& b) { b.vesk.setCameraZoom(m(b), 0, 3, 9, kIp, kPort); }),
       {http(0x02, 3, 0, "%23Z01")}},
      {"visca zoom 1: 0x10 + c",
       [&](Builders& b) { b.vesk.setCameraZoom(m(b), 0, 1, 5, kIp, kPort); },
       {visca(0xC7, 0x02, 1, 0, headed("81 01 04 07 15 ff", 0))}},
      {"visca zoom tele",
       [&](Builders& b) { b.vesk.setCameraZoom(m(b), 0, 2, 7, kIp, kPort); },
       {visca(0xC7, 0x02, 2, 0, headed("81 01 04 07 27 ff", 0))}},
      {"visca zoom stop",
       [&](Builders& b) { b.vesk.setCameraZoom(m(b), 0, 0, 7, kIp, kPort); },
       {visca(0xC7, 0x02, 0, 0, headed("81 01 04 07 00 ff", 0))}},
      {"visca zoom speed 12 is held at 7",
       [&](Builders& b) { b.vesk.setCameraZoom(m(b), 0, 3, 12, kIp, kPort); },
       {visca(0xC7, 0x02, 3, 0, headed("81 01 04 07 37 ff", 0))}},
      // Focus.
      {"http auto focus on",
       asHttp([&](Builders& b) { b.vesk.setCameraFocus(m(b), 0, 2, 0, kIp, kPort); }),
       {http(0x03, 2, 1, "OAF:1")}},
      {"http auto focus off",
       asHttp([&](Builders& b) { b.vesk.setCameraFocus(m(b), 0, 3, 0, kIp, kPort); }),
       {http(0x03, 3, 1, "OAF:0")}},
      {"http focus far",
       asHttp([&](Builders& b) { b.vesk.setCameraFocus(m(b), 0, 2, 4, kIp, kPort); }),
       {http(0x03, 2, 0, "%23F78")}},
      {"http focus near",
       asHttp([&](Builders& b) { b.vesk.setCameraFocus(m(b), 0, 3, 7, kIp, kPort); }),
       {http(0x03, 3, 0, "%23F01")}},
      {"http focus stop",
       asHttp([&](Builders& b) { b.vesk.setCameraFocus(m(b), 0, 0, 7, kIp, kPort); }),
       {http(0x03, 0, 0, "%23F50")}},
      {"http focus 1 queues nothing",
       asHttp([&](Builders& b) { b.vesk.setCameraFocus(m(b), 0, 1, 7, kIp, kPort); }),
       {}},
      {"visca focus mode",
       [&](Builders& b) { b.vesk.setCameraFocus(m(b), 0, 2, 0, kIp, kPort); },
       {visca(0xC7, 0x03, 2, 0, headed("81 01 04 38 02 ff", 0))}},
      {"visca focus far",
       [&](Builders& b) { b.vesk.setCameraFocus(m(b), 0, 2, 3, kIp, kPort); },
       {visca(0xC7, 0x03, 2, 0, headed("81 01 04 08 23 ff", 0))}},
      {"visca focus stop",
       [&](Builders& b) { b.vesk.setCameraFocus(m(b), 0, 0, 3, kIp, kPort); },
       {visca(0xC7, 0x03, 0, 0, headed("81 01 04 08 00 ff", 0))}},
      // Presets.
      {"http set preset 5",
       asHttp([&](Builders& b) { b.vesk.setCameraView(m(b), 5, kIp, kPort); }),
       {http(0x04, 5, 0, "%23M05")}},
      {"http recall preset 12",
       asHttp([&](Builders& b) { b.vesk.takeCameraView(m(b), 12, kIp, kPort); }),
       {http(0x05, 12, 0, "%23R12")}},
      {"http clear preset 3",
       asHttp([&](Builders& b) { b.vesk.clearCameraView(m(b), 3, kIp, kPort); }),
       {http(0x04, 3, 0, "%23C03")}},
      {"http last preset queues nothing", asHttp([&](Builders& b) { b.vesk.getLastCameraView(m(b), kIp, kPort); }), {}},
      {"visca set preset",
       [&](Builders& b) { b.vesk.setCameraView(m(b), 5, kIp, kPort); },
       {visca(0xC7, 0x04, 5, 0, headed("81 01 04 3f 01 05 ff", 0))}},
      {"visca recall preset",
       [&](Builders& b) { b.vesk.takeCameraView(m(b), 12, kIp, kPort); },
       {visca(0xC7, 0x05, 12, 0, headed("81 01 04 3f 02 0c ff", 0))}},
      {"visca clear preset",
       [&](Builders& b) { b.vesk.clearCameraView(m(b), 3, kIp, kPort); },
       {visca(0xC7, 0x06, 3, 0, headed("81 01 04 3f 00 03 ff", 0))}},
      {"visca last preset",
       [&](Builders& b) { b.vesk.getLastCameraView(m(b), kIp, kPort); },
       {visca(0xC7, 0x06, 0, 0, headed("81 09 04 01 ff", 0))}},
      // Tally.
      {"http tally off",
       asHttp([&](Builders& b) { b.vesk.setCameraColor(m(b), 2, 0, kIp, kPort); }),
       {http(0x05, 2, 1, "TLR:0"), http(0x05, 2, 1, "TLG:0")}},
      {"http tally red",
       asHttp([&](Builders& b) { b.vesk.setCameraColor(m(b), 2, 1, kIp, kPort); }),
       {http(0x05, 2, 1, "TLR:1"), http(0x05, 2, 1, "TLG:0")}},
      {"http tally green",
       asHttp([&](Builders& b) { b.vesk.setCameraColor(m(b), 2, 3, kIp, kPort); }),
       {http(0x05, 2, 1, "TLG:1"), http(0x05, 2, 1, "TLR:0")}},
      {"http tally 2 queues nothing", asHttp([&](Builders& b) { b.vesk.setCameraColor(m(b), 2, 2, kIp, kPort); }), {}},
      {"visca tally",
       [&](Builders& b) { b.vesk.setCameraColor(m(b), 2, 1, kIp, kPort); },
       {visca(0xC7, 0x06, 2, 1, headed("81 01 7e 01 0a 00 01 ff", 0))}},
  });
}

TEST(GoldenCamera, ImageSettings) {
  using Call = std::function<void(Builders&)>;
  // Makes two rows from one call, first in HTTP form and then in VISCA form. An empty list is a
  // check as well: that form must queue nothing.
  auto bothForms = [](const std::string& name, Call call, std::vector<Expect> httpRecords,
                      std::vector<Expect> viscaRecords) {
    return std::vector<Row>{{name + " http", asHttp(call), httpRecords}, {name + " visca", call, viscaRecords}};
  };
  // Every image setting is called with time-out 820 and camera 4, so these helpers fix both.
  // Passing false for header expects the bare packet.
  auto img = [](int sub, const char* packet, bool header = true) {
    return visca(0xC8, sub, 4, 0, header ? headed(packet, 0) : hex(packet), 820);
  };
  // p3 defaults to 1, and the two iris texts that begin with %23 pass 0.
  auto txt = [](int sub, const char* text, int p3 = 1) { return http(sub, 4, p3, text, 820); };
  std::vector<Row> rows;
  auto add = [&](std::vector<Row> two) { rows.insert(rows.end(), two.begin(), two.end()); };
  add(bothForms("getWBType", [](Builders& b) { b.vesk.getWBType(820, 4, kIp, kPort); }, {txt(0x06, "QAW")},
                {img(0x00, "81 09 04 35 ff")}));
  // The subcommand depends on the form as well as the setting: 0x07 as text, 0x10 as a packet.
  add(bothForms("setWBType", [](Builders& b) { b.vesk.setWBType(820, 4, 3, kIp, kPort); }, {txt(0x07, "OAW:3")},
                {img(0x10, "81 01 04 35 03 ff")}));
  // The 9 does not show in the expected packet, whose last data byte is 05, and the HTTP form has
  // no record at all.
  add(bothForms("setWBOPB", [](Builders& b) { b.vesk.setWBOPB(820, 4, 9, kIp, kPort); }, {},
                {img(0x10, "81 01 04 10 05 ff")}));
  // Both gains expect the same VISCA packet in either form: with connect type 3 the record still
  // has command 0xC8 and no HTTP text.
  add(bothForms("getRedGain", [](Builders& b) { b.vesk.getRedGain(820, 4, kIp, kPort); }, {img(0x11, "81 09 04 43 ff")},
                {img(0x11, "81 09 04 43 ff")}));
  add(bothForms("setRedGain", [](Builders& b) { b.vesk.setRedGain(820, 4, 0x20, kIp, kPort); },
                {img(0x12, "81 01 04 03 20 ff")}, {img(0x12, "81 01 04 03 20 ff")}));
  add(bothForms("getBlueGain", [](Builders& b) { b.vesk.getBlueGain(820, 4, kIp, kPort); },
                {img(0x02, "81 09 04 44 ff")}, {img(0x02, "81 09 04 44 ff")}));
  add(bothForms("setBlueGain", [](Builders& b) { b.vesk.setBlueGain(820, 4, 0x30, kIp, kPort); },
                {img(0x13, "81 01 04 04 30 ff")}, {img(0x13, "81 01 04 04 30 ff")}));
  // The reverse of setWBOPB: gain exists as text only, and the VISCA form queues nothing.
  add(bothForms("getGain", [](Builders& b) { b.vesk.getGain(820, 4, kIp, kPort); }, {txt(0x08, "QGU")}, {}));
  // The value is padded to two digits, so 6 is sent as 06.
  add(bothForms("setGain", [](Builders& b) { b.vesk.setGain(820, 4, 6, kIp, kPort); }, {txt(0x09, "OGU:06")}, {}));
  add(bothForms("getIrisType", [](Builders& b) { b.vesk.getIrisType(820, 4, kIp, kPort); }, {txt(0x0A, "%23I", 0)},
                {img(0x03, "81 09 04 4b ff")}));
  add(bothForms("setIrisType", [](Builders& b) { b.vesk.setIrisType(820, 4, 8, kIp, kPort); }, {txt(0x0B, "%23I08", 0)},
                {img(0x14, "81 01 04 0b 08 ff")}));
  add(bothForms("getIrisAuto", [](Builders& b) { b.vesk.getIrisAuto(820, 4, kIp, kPort); }, {txt(0x0C, "QRS")},
                {img(0x04, "81 09 04 39 ff")}));
  // In VISCA form this shares subcommand 0x14 with setIrisType; only the packet tells the two
  // records apart.
  add(bothForms("setIrisAuto", [](Builders& b) { b.vesk.setIrisAuto(820, 4, 1, kIp, kPort); }, {txt(0x0D, "ORS:1")},
                {img(0x14, "81 01 04 39 01 ff")}));
  add(bothForms("getShutterType", [](Builders& b) { b.vesk.getShutterType(820, 4, kIp, kPort); }, {txt(0x0E, "QSJ:03")},
                {img(0x05, "81 09 04 4a ff")}));
  // The same 12 is decimal in the text and the byte 0c in the packet, which would expose a mix-up
  // of the two notations.
  add(bothForms("setShutterType", [](Builders& b) { b.vesk.setShutterType(820, 4, 12, kIp, kPort); },
                {txt(0x0F, "OSJ:03:12")}, {img(0x15, "81 01 04 0c 0c ff")}));
  // This packet and the one of setHumanoidFrame go out without the 8-byte header, and neither has
  // an HTTP form.
  add(bothForms("setTrack: no header", [](Builders& b) { b.vesk.setTrack(820, 4, 1, kIp, kPort); }, {},
                {img(0x17, "81 0a 11 54 01 ff", false)}));
  add(bothForms("setHumanoidFrame: no header", [](Builders& b) { b.vesk.setHumanoidFrame(820, 4, 2, kIp, kPort); }, {},
                {img(0x18, "81 0a 11 56 02 ff", false)}));
  runTable(rows);
}

// initCameraTimes queues two records in a fixed order with time-outs of 500 and 3000. The first
// payload is a bare packet; the second spells out eight bytes laid out as headed() would, with
// length 05 and ff in all four sequence places. The index lands in param1 of the first record
// only, and 9 is not refused. The search keeps the default time-out and address although the model
// holds 1500.
TEST(GoldenCamera, StartUpSearchAndBuildersThatQueueNothing) {
  runTable({
      {"initCameraTimes: two packets, neither headed",
       [](Builders& b) { b.vesk.initCameraTimes(kIp, kPort, 2); },
       {visca(0xC8, 0xFE, 2, 0, hex("81 09 04 38 ff"), 500),
        visca(0xC7, 0xFF, 0, 0, hex("01 00 00 05 ff ff ff ff 81 09 04 35 ff"), 3000)}},
      {"initCameraTimes index 9 still queues both",
       [](Builders& b) { b.vesk.initCameraTimes(kIp, kPort, 9); },
       {visca(0xC8, 0xFE, 9, 0, hex("81 09 04 38 ff"), 500),
        visca(0xC7, 0xFF, 0, 0, hex("01 00 00 05 ff ff ff ff 81 09 04 35 ff"), 3000)}},
      {"searchCameraList: broadcast, device type -1",
       [](Builders& b) { b.vesk.searchCameraList(b.kova); },
       {A(0xC7, 0x00).bcast().pay(QByteArray("\x02") + "ENQ:network" + QByteArray("\xff\x03"))}},
      {"builders kept for the screens",
       [](Builders& b) {
         // Eight builders share this row, and both queues must be empty after the last one. A
         // failure therefore names the row, not the builder that queued something.
         b.vesk.cameraBrightness(b.kova, 1, 2, 3, kIp, kPort);
         b.vesk.setCameraScene(b.kova, 1, 2, 3, kIp, kPort);
         b.vesk.cameraEnable(b.kova, 1, 2, kIp, kPort);
         b.vesk.setCameraIP(b.kova, kIp, kIp, kPort);
         b.vesk.getCameraColor(b.kova, 1, kIp, kPort);
         b.vesk.getShutterAuto(1, 2, kIp, kPort);
         b.vesk.setShutterAuto(1, 2, 3, kIp, kPort);
         b.vesk.getCameraState(b.kova, kIp, kPort);
       },
       {}},
  });
}
