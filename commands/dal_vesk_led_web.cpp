// dal_vesk: LED sending-card commands over its serial link (0x90), status
// texts for the local web service, binding requests and MQTT messages for the
// cloud relay.
#include <QJsonDocument>
#include <cstdio>

#include "dal_vesk.h"
#include "record_build.h"

using namespace truvo;

namespace {
// Loopback host for both relay paths here; the requests built by sendWebDirectText and the MQTT
// messages go to a process on the same machine.
const QString kLocalHost = QStringLiteral("127.0.0.1");
// Relay port used by sendWebDirectText and sendCmdDirectForMQTT. The webSend* status texts go
// through sendCmdWeb instead, which fills in its own host and port.
constexpr int kRelayPort = 1002;
}  // namespace

// LED sending card: a is the time-out.

void dal_vesk::setLedManufacturer(int a, int b) { sendCmdForCom(a, 0x90, 0x00, 0, b, 0); }
// In the 0x90 group a read request is the sub-command of its setter plus one (0x00/0x01,
// 0x12/0x13), with the value bytes left at zero. Keep new pairs in step with this.
void dal_vesk::getLedManufacturer(int a) { sendCmdForCom(a, 0x90, 0x01, 0, 0, 0); }
void dal_vesk::setLedConnectType(int a, int b, int c) { sendCmdForCom(a, 0x90, 0x02, b, c, 0); }
void dal_vesk::getLedConnectType(int a, int b) { sendCmdForCom(a, 0x90, 0x03, b, 0, 0); }
void dal_vesk::setSendCardBrightness(int a, int b) { sendCmdForCom(a, 0x90, 0x04, 0, b, 0); }
void dal_vesk::getSendCardBrightness(int a) { sendCmdForCom(a, 0x90, 0x05, 0, 0, 0); }
// The 16-bit value goes low byte first: a column of 1920 (0x0780) is sent as 0x80, 0x07. Bits
// above the sixteenth are dropped.
void dal_vesk::setLedCabinetColumn(int a, int b, int c) { sendCmdForCom(a, 0x90, 0x12, b, c & 0xFF, (c >> 8) & 0xFF); }
void dal_vesk::getLedCabinetColumn(int a, int b) { sendCmdForCom(a, 0x90, 0x13, b, 0, 0); }
void dal_vesk::setLedCabinetRow(int a, int b, int c) { sendCmdForCom(a, 0x90, 0x14, b, c & 0xFF, (c >> 8) & 0xFF); }
void dal_vesk::getLedCabinetRow(int a, int b) { sendCmdForCom(a, 0x90, 0x15, b, 0, 0); }
// The second argument is ignored and the index byte stays 0, so the height is not addressed to one
// entry as columns and rows are; the width below works the same way.
void dal_vesk::setLedCabinetHeight(int a, int, int c) { sendCmdForCom(a, 0x90, 0x16, 0, c & 0xFF, (c >> 8) & 0xFF); }
void dal_vesk::getLedCabinetHeight(int a) { sendCmdForCom(a, 0x90, 0x17, 0, 0, 0); }
void dal_vesk::setLedCabinetWidth(int a, int, int c) { sendCmdForCom(a, 0x90, 0x18, 0, c & 0xFF, (c >> 8) & 0xFF); }
void dal_vesk::getLedCabinetWidth(int a) { sendCmdForCom(a, 0x90, 0x19, 0, 0, 0); }
void dal_vesk::setSendCardIndex(int a, int b) { sendCmdForCom(a, 0x90, 0x1A, 0, b & 0xFF, (b >> 8) & 0xFF); }
void dal_vesk::getSendCardIndex(int a) { sendCmdForCom(a, 0x90, 0x1B, 0, 0, 0); }
// A negative offset travels as 16-bit two's complement: -10 is sent as 0xF6, 0xFF.
void dal_vesk::setLedCabinetXOffset(int a, int b, int c) { sendCmdForCom(a, 0x90, 0x22, b, c & 0xFF, (c >> 8) & 0xFF); }
void dal_vesk::getLedCabinetXOffset(int a, int b) { sendCmdForCom(a, 0x90, 0x23, b, 0, 0); }
void dal_vesk::setLedCabinetYOffset(int a, int b, int c) { sendCmdForCom(a, 0x90, 0x24, b, c & 0xFF, (c >> 8) & 0xFF); }
void dal_vesk::getLedCabinetYOffset(int a, int b) { sendCmdForCom(a, 0x90, 0x25, b, 0, 0); }
void dal_vesk::setLedEthernetIndex(int a, int b) { sendCmdForCom(a, 0x90, 0x26, 0, b & 0xFF, (b >> 8) & 0xFF); }
void dal_vesk::getLedEthernetIndex(int a) { sendCmdForCom(a, 0x90, 0x27, 0, 0, 0); }
// None of the setters above sends this by itself, so a caller that wants the save has to request
// it after them.
void dal_vesk::saveLedCabinetToDev(int a) { sendCmdForCom(a, 0x90, 0x3A, 0, 0, 0); }

// Web service and cloud relay: the text length (in characters) goes in param2/param3.

void dal_vesk::webSendRtmpState(int a, const QString& text) {
  sendCmdWeb(a, 0xE1, 0x01, 0, text.size() & 0xFF, (text.size() >> 8) & 0xFF, text);
}

void dal_vesk::webSendSystemVersion(int a, const QString& text) {
  sendCmdWeb(a, 0xE1, 0x02, 0, text.size() & 0xFF, (text.size() >> 8) & 0xFF, text);
}

// Same sub-command 0x02 as webSendSystemVersion; only the command byte, 0xE0 instead of 0xE1,
// tells the two apart.
void dal_vesk::webSendUpdateSystemVersion(int a, const QString& text) {
  sendCmdWeb(a, 0xE0, 0x02, 0, text.size() & 0xFF, (text.size() >> 8) & 0xFF, text);
}

// The time-out is the fourth argument here but the first one of sendCmdWebDirect, so the order
// changes in the call below.
void dal_vesk::sendWebDirectText(int cmd, int d1, int d2, int timeout, const QString& text) {
  sendCmdWebDirect(timeout, cmd, d1, d2, text.size() & 0xFF, (text.size() >> 8) & 0xFF, text, kLocalHost, kRelayPort);
}

// These five requests build the same record, 0xE3 with 0xFF, 0xFF; only the text tells the
// receiver which one is meant.
void dal_vesk::webBindGetVerifyCode(int a, const QString& text) { sendWebDirectText(0xE3, 0xFF, 0xFF, a, text); }
void dal_vesk::webUnBindDev(int a, const QString& text) { sendWebDirectText(0xE3, 0xFF, 0xFF, a, text); }
void dal_vesk::webGetOnlineUpdateVersion(int a, const QString& text) { sendWebDirectText(0xE3, 0xFF, 0xFF, a, text); }
void dal_vesk::webSetStartDownloadPackage(int a, const QString& text) { sendWebDirectText(0xE3, 0xFF, 0xFF, a, text); }
void dal_vesk::webGetDownloadProgress(int a, const QString& text) { sendWebDirectText(0xE3, 0xFF, 0xFF, a, text); }

// b, c and d go into the header inside the payload, not into the record's own data bytes, which
// are 0xFF, 0xFF and the length. The two unnamed arguments are ignored.
void dal_vesk::sendCmdDirectForMQTT(int a, int b, int c, int d, int, int, const QJsonObject& json) {
  QByteArray text = QJsonDocument(json).toJson();  // the indented form
  const int length = text.size() + 1;              // with the sum byte
  if (length > kMaxBlockLength) {
    printf("sendCmdDirectForMQTT: JSON text of %d bytes does not fit a 16-bit length, not sent\n", length - 1);
    return;
  }
  QByteArray header;
  // Seven bytes, each cut to its low eight bits. For a JSON text of 299 bytes the length is 300,
  // sent as 0x2C, 0x01.
  for (int v : {0x02, 0x00, b, c, d, length & 0xFF, (length >> 8) & 0xFF}) header.append(char(v));
  header.append(char(sum8(header)));
  // The sum is worked out before the append, so it covers the JSON text alone; the text then has
  // exactly the length announced in the header.
  text.append(char(sum8(text)));
  // Only the header goes through changeData; the JSON text and its sum byte follow unconverted.
  const QByteArray payload = QByteArrayLiteral("<mqtt>") + changeData(header) + text;
  sendCmdWebDirectForMQTT(a, 0xE2, 0xFF, 0xFF, length & 0xFF, (length >> 8) & 0xFF, payload, kLocalHost, kRelayPort);
}
