// LED sending card (serial link), web service and MQTT relay commands.
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <cstring>

#include "golden.h"

using namespace golden;

namespace {
const QString kLocal = QStringLiteral("127.0.0.1");
}

// Each set command here has an even sub-command and its get is one higher, as with 0x12 and 0x13;
// only the save at 0x3A has no partner. A get that takes an index keeps it in the first parameter
// and leaves the value bytes zero. The numbers 900 to 922 are used once each, so a builder that
// drops or swaps its number fails its own row.
TEST(GoldenLedCard, SerialLinkCommands) {
  // Values wider than a byte travel low byte first in p2 and p3: 1000 is 0x03E8, so the X offset
  // row expects 0xE8, then 0x03. In the two rows that ignore b, the 77 passed in must not reach
  // the record.
  auto led = [](int sub, int p1, int p2, int p3, int t) { return K(0x90, sub, p1, p2, p3).t(t).com(); };
  runTable({
      {"setLedManufacturer", [](Builders& b) { b.vesk.setLedManufacturer(900, 3); }, {led(0x00, 0, 3, 0, 900)}},
      {"getLedManufacturer", [](Builders& b) { b.vesk.getLedManufacturer(901); }, {led(0x01, 0, 0, 0, 901)}},
      {"setLedConnectType", [](Builders& b) { b.vesk.setLedConnectType(902, 1, 2); }, {led(0x02, 1, 2, 0, 902)}},
      {"getLedConnectType", [](Builders& b) { b.vesk.getLedConnectType(903, 1); }, {led(0x03, 1, 0, 0, 903)}},
      {"setSendCardBrightness",
       [](Builders& b) { b.vesk.setSendCardBrightness(904, 200); },
       {led(0x04, 0, 200, 0, 904)}},
      {"getSendCardBrightness", [](Builders& b) { b.vesk.getSendCardBrightness(905); }, {led(0x05, 0, 0, 0, 905)}},
      {"setLedCabinetColumn",
       [](Builders& b) { b.vesk.setLedCabinetColumn(906, 2, 0x0123); },
       {led(0x12, 2, 0x23, 0x01, 906)}},
      {"getLedCabinetColumn", [](Builders& b) { b.vesk.getLedCabinetColumn(907, 2); }, {led(0x13, 2, 0, 0, 907)}},
      {"setLedCabinetRow",
       [](Builders& b) { b.vesk.setLedCabinetRow(908, 3, 0x0456); },
       {led(0x14, 3, 0x56, 0x04, 908)}},
      {"getLedCabinetRow", [](Builders& b) { b.vesk.getLedCabinetRow(909, 3); }, {led(0x15, 3, 0, 0, 909)}},
      {"setLedCabinetHeight ignores b",
       [](Builders& b) { b.vesk.setLedCabinetHeight(910, 77, 512); },
       {led(0x16, 0, 0x00, 0x02, 910)}},
      {"getLedCabinetHeight", [](Builders& b) { b.vesk.getLedCabinetHeight(911); }, {led(0x17, 0, 0, 0, 911)}},
      {"setLedCabinetWidth ignores b",
       [](Builders& b) { b.vesk.setLedCabinetWidth(912, 77, 384); },
       {led(0x18, 0, 0x80, 0x01, 912)}},
      {"getLedCabinetWidth", [](Builders& b) { b.vesk.getLedCabinetWidth(913); }, {led(0x19, 0, 0, 0, 913)}},
      {"setSendCardIndex", [](Builders& b) { b.vesk.setSendCardIndex(914, 258); }, {led(0x1A, 0, 2, 1, 914)}},
      {"getSendCardIndex", [](Builders& b) { b.vesk.getSendCardIndex(915); }, {led(0x1B, 0, 0, 0, 915)}},
      {"setLedCabinetXOffset",
       [](Builders& b) { b.vesk.setLedCabinetXOffset(916, 4, 1000); },
       {led(0x22, 4, 0xE8, 0x03, 916)}},
      {"getLedCabinetXOffset", [](Builders& b) { b.vesk.getLedCabinetXOffset(917, 4); }, {led(0x23, 4, 0, 0, 917)}},
      {"setLedCabinetYOffset",
       [](Builders& b) { b.vesk.setLedCabinetYOffset(918, 5, 2000); },
       {led(0x24, 5, 0xD0, 0x07, 918)}},
      {"getLedCabinetYOffset", [](Builders& b) { b.vesk.getLedCabinetYOffset(919, 5); }, {led(0x25, 5, 0, 0, 919)}},
      {"setLedEthernetIndex",
       [](Builders& b) { b.vesk.setLedEthernetIndex(920, 300); },
       {led(0x26, 0, 0x2C, 0x01, 920)}},
      {"getLedEthernetIndex", [](Builders& b) { b.vesk.getLedEthernetIndex(921); }, {led(0x27, 0, 0, 0, 921)}},
      {"saveLedCabinetToDev", [](Builders& b) { b.vesk.saveLedCabinetToDev(922); }, {led(0x3A, 0, 0, 0, 922)}},
  });
}

TEST(GoldenWeb, StatusTextsAndBindingRequests) {
  const QString state = QStringLiteral("{\"rtmp\":1}");  // 10 characters
  // 300 needs both length bytes (0x2C, then 0x01), while the 10-character state leaves the high
  // byte zero and would not reveal a builder that drops it.
  QString longText(300, QLatin1Char('x'));
  // The text's length takes the last two parameters, low byte first, and the text itself is
  // carried beside them.
  auto service = [&](int cmd, int sub, const QString& text, int t) {
    return K(cmd, sub, 0, text.size() & 0xFF, text.size() >> 8).t(t).web(kLocal, 9700).txt(text);
  };
  // Five different requests share this one record form, so only the text and the number tell them
  // apart.
  auto relay = [&](const QString& text, int t) {
    return K(0xE3, 0xFF, 0xFF, text.size() & 0xFF, text.size() >> 8).t(t).web(kLocal, 1002).txt(text);
  };
  runTable({
      {"webSendRtmpState",
       [&](Builders& b) { b.vesk.webSendRtmpState(930, state); },
       {service(0xE1, 0x01, state, 930)}},
      {"webSendSystemVersion",
       [&](Builders& b) { b.vesk.webSendSystemVersion(931, longText); },
       {service(0xE1, 0x02, longText, 931)}},
      {"webSendUpdateSystemVersion",
       [&](Builders& b) { b.vesk.webSendUpdateSystemVersion(932, state); },
       {service(0xE0, 0x02, state, 932)}},
      {"webBindGetVerifyCode", [&](Builders& b) { b.vesk.webBindGetVerifyCode(933, state); }, {relay(state, 933)}},
      {"webUnBindDev", [&](Builders& b) { b.vesk.webUnBindDev(934, state); }, {relay(state, 934)}},
      {"webGetOnlineUpdateVersion",
       [&](Builders& b) { b.vesk.webGetOnlineUpdateVersion(935, state); },
       {relay(state, 935)}},
      {"webSetStartDownloadPackage",
       [&](Builders& b) { b.vesk.webSetStartDownloadPackage(936, state); },
       {relay(state, 936)}},
      {"webGetDownloadProgress",
       [&](Builders& b) { b.vesk.webGetDownloadProgress(937, longText); },
       {relay(longText, 937)}},
      {"f_sendCmdWeb",
       [](Builders& b) { b.vesk.f_sendCmdWeb(938, 0xE1, 5, 6, 7, 8); },
       {K(0xE1, 5, 6, 7, 8).t(938).web(kLocal, 9700)}},
  });
}

TEST(GoldenWeb, MqttMessage) {
  const QJsonObject json{{"cmd", "stream"}, {"on", true}};
  // The indented form QJsonDocument writes by default.
  const QByteArray text = "{\n    \"cmd\": \"stream\",\n    \"on\": true\n}\n";
  // The length and sums below are derived from this text, so the test stops here if Qt formats the
  // object differently.
  ASSERT_EQ(QJsonDocument(json).toJson(), text);
  // The extra one counts the sum byte that S appends: 40 bytes of text give 41, or 0x29.
  const int length = text.size() + 1;
  // Header 02 00 b c d L: sum 0x02 + 0x11 + 0x22 + 0x33 + L.
  const uint8_t headerSum = uint8_t(0x02 + 0x11 + 0x22 + 0x33 + length);
  // Two digits per length byte hold only while the length stays below 256, and the literal 00
  // after it relies on the same limit.
  char frame[32];
  snprintf(frame, sizeof frame, "<F02001122%02x%02x00%02x>", 0x33, length, headerSum);
  // The record's length covers only the text and its sum, not the marker or the header frame. The
  // arguments 7 and 8 appear in neither the record nor the payload.
  const QByteArray payload = "<mqtt>" + QByteArray(frame) + S(text);
  runTable({
      {"sendCmdDirectForMQTT",
       [&](Builders& b) { b.vesk.sendCmdDirectForMQTT(940, 0x11, 0x22, 0x33, 7, 8, json); },
       {K(0xE2, 0xFF, 0xFF, length, 0).t(940).web(kLocal, 1002).pay(payload)}},
  });
  EXPECT_EQ(strlen(frame), 19u) << "header frame: <F, 16 digits, >";
}

TEST(GoldenWeb, ChangeDataIsTheReplyFrameForm) {
  dal_vesk vesk;
  EXPECT_EQ(vesk.changeData(QByteArray("\x02\xAB", 2)), QByteArray("<F02ab>"));
  EXPECT_EQ(vesk.changeData(QByteArray()), QByteArray("<F>"));
  // The zero byte must survive and keep both digits, and 0xff must give two digits rather than a
  // sign-extended value.
  EXPECT_EQ(vesk.changeData(hex("00 10 ff 7f")), QByteArray("<F0010ff7f>"));
}
