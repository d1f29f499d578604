// dal_vesk's common operations, transport primitives and queue appenders.
#include <QDebug>

#include "biz_cmdswork.h"
#include "biz_cmdwork_web.h"
#include "dal_vesk.h"
#include "record_build.h"

using namespace truvo;

namespace {

// The web records are for a service on the same machine; both sendCmdWeb overloads fill in this
// host and port, while the Direct variants take them from the caller.
const QString kLocalHost = QStringLiteral("127.0.0.1");
constexpr int kWebServicePort = 9700;

// PTZ camera packets that carry the VISCA-over-IP header: movement, zoom,
// focus, presets and tally (0xC7) and image settings (0xC8), but not the
// start-up packets (0xC7/0xFF, 0xC8/0xFE) nor the tracking ones (0x17, 0x18).
bool takesViscaHeader(int cmd, int d1) {
  // ptzHead is a static member, so this setting holds for all cameras at once, not for the one
  // being addressed.
  if (ModelKovaQuarn::ptzHead != 1) return false;
  // Cut to a byte so that a value arriving sign-extended still matches: -1 compares as 0xFF.
  const auto sub = uint8_t(d1);
  if (uint8_t(cmd) == 0xC7) return sub != 0xFF;
  if (uint8_t(cmd) == 0xC8) return sub != 0xFE && sub != 0x17 && sub != 0x18;
  return false;
}

}  // namespace

dal_vesk::dal_vesk() = default;

// The sum of the first n bytes is written at index n, so the buffer needs room for n + 1 bytes.
void dal_vesk::setCheckSum(uchar* buffer, int n) {
  if (!buffer || n < 0) return;
  buffer[n] = sum8(reinterpret_cast<const char*>(buffer), n);
}

QByteArray dal_vesk::getBlock(const uchar* buffer, int n) { return bytesAt(buffer, n); }

// 300 (0x012C) gives lo 0x2C and hi 0x01; -2 gives 0xFE and 0xFF.
void dal_vesk::splitTwoByte(short value, uchar& lo, uchar& hi) {
  lo = uchar(value & 0xFF);
  hi = uchar(value >> 8);  // arithmetic shift: a negative value keeps its sign bits
}

QByteArray dal_vesk::changeData(const QByteArray& bytes) { return textFrame(bytes); }

// The common start of the records below. It only adds the device type; link, address and payload
// are up to each sender.
model_Protocoldata dal_vesk::kovaRecord(int timeout, int cmd, int d1, int d2, int d3, int d4) const {
  model_Protocoldata record = makeRecord(timeout, cmd, d1, d2, d3, d4);
  record.deviceType = kKovaDeviceType;
  return record;
}

void dal_vesk::sendCmd(int timeout, int cmd, int d1, int d2, int d3, int d4, const uchar* data, int len) {
  model_Protocoldata record = kovaRecord(timeout, cmd, d1, d2, d3, d4);
  // Without data the payload is left as makeRecord set it.
  if (data && len > 0) record.payload = bytesAt(data, len);
  addToQueue(record);
}

void dal_vesk::sendBlock(int timeout, int cmd, int d1, int d2, const QByteArray& data, const char* caller) {
  model_Protocoldata record = kovaRecord(timeout, cmd, d1, d2, 0, 0);
  // When putBlock refuses the data nothing is queued, so the device never gets the command without
  // its block.
  if (putBlock(record, data, true, caller)) addToQueue(record);
}

void dal_vesk::sendCmdForCom(int timeout, int cmd, int d1, int d2, int d3, int d4, const uchar* data, int len) {
  model_Protocoldata record = kovaRecord(timeout, cmd, d1, d2, d3, d4);
  // Marks the record for the serial link; sendCmd leaves this field alone and sendCmdHttp sets 3.
  record.linkType = 1;
  record.payload = bytesAt(data, len);
  addToQueue(record);
}

void dal_vesk::sendCmdDirect(int timeout, int cmd, int d1, int d2, int d3, int d4, const QString& ip, int port,
                             const uchar* data, int len) {
  model_Protocoldata record = kovaRecord(timeout, cmd, d1, d2, d3, d4);
  record.ip = ip;
  record.port = port;
  const QByteArray packet = bytesAt(data, len);
  // An empty packet gets no header and so uses up no sequence number.
  if (!packet.isEmpty() && takesViscaHeader(cmd, d1)) {
    // Payload type 0x0100, 16-bit payload length, 32-bit sequence number of
    // the addressed camera (big-endian).
    QByteArray header;
    header.append(char(0x01)).append(char(0x00)).append(char(0x00)).append(char(len & 0xFF));
    // The packet carries the counter's value before the increment. Each camera has its own
    // counter, picked by cameraIndex, so that index must be set before the call.
    appendBe32(header, viscaCounters[cameraIndex]++);
    record.payload = header + packet;
  } else {
    record.payload = packet;
  }
  addToQueue(record);
}

// This overload queues the payload exactly as given: it adds no VISCA header and does not touch
// the counters. The last argument is ignored.
void dal_vesk::sendCmdDirect(int timeout, int cmd, int d1, int d2, int d3, int d4, const QString& ip, int port,
                             const QByteArray& payload, int) {
  model_Protocoldata record = kovaRecord(timeout, cmd, d1, d2, d3, d4);
  record.ip = ip;
  record.port = port;
  record.payload = payload;
  addToQueue(record);
}

void dal_vesk::sendCmdHttp(int timeout, int cmd, int d1, int d2, int d3, int d4, const QString& text, uchar httpKind,
                           const QByteArray& payload, const QString& ip, int port, int) {
  // Logged ahead of the empty check, so a dropped request leaves a line in the log as well.
  qDebug().noquote() << text + QStringLiteral("DDDDA");
  // A request without text is dropped silently; the caller gets no result to test.
  if (text.isEmpty()) return;
  model_Protocoldata record = kovaRecord(timeout, cmd, d1, d2, d3, d4);
  record.linkType = 3;
  record.httpKind = httpKind;
  record.text = text;
  record.payload = payload;
  record.ip = ip;
  record.port = port;
  addToQueue(record);
}

void dal_vesk::sendBroadPTZ(const uchar* data, int len) {
  // Built with makeRecord, not kovaRecord, so a broadcast does not carry this family's device
  // type. No address is set either.
  model_Protocoldata record = makeRecord(3000, 0xC7, 0, 0, 0, 0);
  record.broadcast = 1;
  record.payload = bytesAt(data, len);
  addToQueue(record);
}

void dal_vesk::sendCmdWeb(int timeout, int cmd, int d1, int d2, int d3, int d4, const uchar* data, int len) {
  model_Protocoldata record = kovaRecord(timeout, cmd, d1, d2, d3, d4);
  record.webRoute = 2;
  record.ip = kLocalHost;
  record.port = kWebServicePort;
  record.payload = bytesAt(data, len);
  addToQueueWeb(record);
}

// Same route as the overload above, but the content goes in the text field and the payload stays
// unset.
void dal_vesk::sendCmdWeb(int timeout, int cmd, int d1, int d2, int d3, int d4, const QString& text) {
  model_Protocoldata record = kovaRecord(timeout, cmd, d1, d2, d3, d4);
  record.webRoute = 2;
  record.ip = kLocalHost;
  record.port = kWebServicePort;
  record.text = text;
  addToQueueWeb(record);
}

void dal_vesk::f_sendCmdWeb(int timeout, int cmd, int d1, int d2, int d3, int d4) {
  // The explicit empty QString selects the text overload rather than the one taking raw bytes.
  sendCmdWeb(timeout, cmd, d1, d2, d3, d4, QString());
}

void dal_vesk::sendCmdWebDirect(int timeout, int cmd, int d1, int d2, int d3, int d4, const QString& text,
                                const QString& ip, int port) {
  model_Protocoldata record = kovaRecord(timeout, cmd, d1, d2, d3, d4);
  record.webRoute = 2;
  record.ip = ip;
  record.port = port;
  // An empty text leaves the field as makeRecord set it; the record is queued either way.
  if (!text.isEmpty()) record.text = text;
  addToQueueWeb(record);
}

void dal_vesk::sendCmdWebDirectForMQTT(int timeout, int cmd, int d1, int d2, int d3, int d4, const QByteArray& payload,
                                       const QString& ip, int port) {
  model_Protocoldata record = kovaRecord(timeout, cmd, d1, d2, d3, d4);
  record.webRoute = 2;
  record.ip = ip;
  record.port = port;
  // The bytes go into the payload, not the text field, because the MQTT frame ends in a raw sum
  // byte that need not be valid text.
  if (!payload.isEmpty()) record.payload = payload;
  addToQueueWeb(record);
}

// Device records and web records go to the queues of two different workers, so the order between
// the two kinds is not fixed by the order of the calls.
void dal_vesk::addToQueue(const model_Protocoldata& record) { appendCapped<biz_CMDSWork>(record); }

void dal_vesk::addToQueueWeb(const model_Protocoldata& record) { appendCapped<biz_CMDWork_web>(record); }
