// dal_vesk: PTZ camera control. HTTP commands (connectType 3) become records
// of command 0xC9 whose text the owner sends in a request; VISCA packets become
// records of command 0xC7 (movement, zoom, focus, presets, tally) or 0xC8
// (image settings) whose payload the owner sends as a datagram.
#include <algorithm>

#include "dal_vesk.h"
#include "record_build.h"

using namespace truvo;

namespace {

// Translates camera actions into HTTP command text or VISCA byte packets, chosen at each call by
// connectType. A builder limits or maps its arguments, then passes the result to cameraHttp or
// cameraVisca, which fill in what their path has in common and call the general send primitives.
// Some actions exist on one path only and queue nothing on the other, while the red and blue gains
// go out as VISCA in either case. The selected camera and its sequence counter persist between
// calls, so setCameraIndex has to come before the command it is meant for.
constexpr uint8_t kHttpCommand = 0xC9;
constexpr uint8_t kMove = 0xC7;
constexpr uint8_t kImage = 0xC8;
constexpr uchar kHttpKind = 2;
// Also the divisor of the speed scaling in setCameraSite, where it is written as 17; change both
// together.
constexpr int kMaxPanTiltSpeed = 17;
// Keeps the HTTP value 50 +/- 7 * c within 01-99, two digits, and lets the VISCA speed fit in the
// low four bits of its byte.
constexpr int kMaxLensSpeed = 7;

// Takes int so that constants and computed values can share one brace list without a narrowing
// error. Each value is cut to its low 8 bits.
QByteArray packet(std::initializer_list<int> bytes) {
  QByteArray out;
  for (int b : bytes) out.append(char(b));
  return out;
}

// HTTP zoom or focus text: centre 50, each speed step 7 away from it.
QString lensText(const char* prefix, int b, int c) {
  switch (b) {
    case 0:
      return QString::fromLatin1(prefix) + QStringLiteral("50");
    case 2:
      // With c = 7 this gives 99 and the opposite direction gives 01; c = 0 gives 50, the same as
      // stop.
      return QString::fromLatin1(prefix) + twoDigits(50 + 7 * c);
    case 3:
      return QString::fromLatin1(prefix) + twoDigits(50 - 7 * c);
    default:
      // An empty text means the code b is unknown; the callers test for it and queue nothing.
      return QString();
  }
}

// Movement directions: pan -1 left, +1 right; tilt +1 up, -1 down. Direction 4
// (home) has a packet of its own.
struct Direction {
  int code, pan, tilt;
};
// Codes 0-8 number a 3 x 3 grid row by row from the upper left: code = 3 * (1 - tilt) + pan + 1,
// so right (pan 1, tilt 0) is 5. The centre, 4, is taken by home, which is why stop has the code
// 10.
constexpr Direction kDirections[] = {{0, -1, 1},  {1, 0, 1},  {2, 1, 1},  {3, -1, 0}, {5, 1, 0},
                                     {6, -1, -1}, {7, 0, -1}, {8, 1, -1}, {10, 0, 0}};

const Direction* findDirection(int code) {
  for (const Direction& d : kDirections) {
    if (d.code == code) return &d;
  }
  // Home (4) also ends here, so the caller must deal with it before using the pointer.
  return nullptr;
}

}  // namespace

// An index out of range leaves the former camera selected, and following commands then count on
// that camera's counter.
void dal_vesk::setCameraIndex(int index) {
  if (index < 0 || index >= kCameras) return;  // four counters
  cameraIndex = index;
}

void dal_vesk::setConnectType(int type) { connectType = type; }

void dal_vesk::cameraHttp(int timeout, int sub, int param1, int param3, const QString& text, const QString& ip,
                          int port) {
  sendCmdHttp(timeout, kHttpCommand, sub, param1, 0, param3, text, kHttpKind, QByteArray(), ip, port, 0);
}

void dal_vesk::cameraVisca(int timeout, int cmd, int sub, int param1, int param2, const QByteArray& bytes,
                           const QString& ip, int port) {
  // The size is passed explicitly because packets may contain zero bytes, which would end a C
  // string early.
  sendCmdDirect(timeout, cmd, sub, param1, param2, 0, ip, port, reinterpret_cast<const uchar*>(bytes.constData()),
                bytes.size());
}

void dal_vesk::setCameraSite(ModelKovaQuarn model, int, int b, int c, const QString& ip, int port) {
  // Done before the branch so that both forms scale from the same range and neither can leave its
  // digits or bytes.
  c = std::clamp(c, 0, kMaxPanTiltSpeed);
  const Direction* dir = findDirection(b);
  if (httpForm()) {
    if (b == 4) {
      // %23 is the URL form of '#'. A bare '#' in a URL would start the fragment, and the command
      // would not reach the camera.
      cameraHttp(model.timeoutMs, 0x01, b, 0, QStringLiteral("%23APC80008000"), ip, port);
      return;
    }
    // An unknown direction is dropped on the HTTP path, because the text is computed from dir; the
    // VISCA path below replaces a null dir with zeros instead.
    if (!dir) return;
    // Pan then tilt as two digits each: 50 stops, 50 + s right or up, 50 - s left or down.
    const int s = c * 49 / 17;
    // At c = 17, s is 49: direction 2 (right and up) gives 9999 and direction 3 (left) gives 0150.
    // At c = 1, s is 2, so the slowest right is 5250.
    const QString text = QStringLiteral("%23PTS") + twoDigits(50 + dir->pan * s) + twoDigits(50 + dir->tilt * s);
    cameraHttp(model.timeoutMs, 0x01, b, 0, text, ip, port);
    return;
  }
  // Home has a fixed packet without speed bytes, so c has no effect here.
  if (b == 4) {
    cameraVisca(model.timeoutMs, kMove, 0x01, b, 0, packet({0x81, 0x01, 0x06, 0x04, 0xFF}), ip, port);
    return;
  }
  // Direction bytes: pan 1 left, 2 right, 3 stop; tilt 1 up, 2 down, 3 stop;
  // 0 for an unknown direction.
  const int pan = dir ? (dir->pan < 0 ? 1 : dir->pan > 0 ? 2 : 3) : 0;
  const int tilt = dir ? (dir->tilt > 0 ? 1 : dir->tilt < 0 ? 2 : 3) : 0;
  // Scales 0-17 to 0-30 for pan and 0-29 for tilt in whole numbers. c = 10 gives 17 for both, and
  // c = 1 still gives 1, so a speed above 0 does not round down to nothing.
  const int p = c * 30 / 17, t = c * 29 / 17;
  cameraVisca(model.timeoutMs, kMove, 0x01, b, 0, packet({0x81, 0x01, 0x06, 0x01, p, t, pan, tilt, 0xFF}), ip, port);
}

void dal_vesk::setCameraZoom(ModelKovaQuarn model, int, int b, int c, const QString& ip, int port) {
  c = std::clamp(c, 0, kMaxLensSpeed);
  if (httpForm()) {
    const QString text = lensText("%23Z", b, c);
    if (!text.isEmpty()) cameraHttp(model.timeoutMs, 0x02, b, 0, text, ip, port);
    return;
  }
  // The direction fills the high four bits and the speed the low four: b = 2 with c = 5 gives
  // 0x25. Stop is a plain 0 and must not carry a speed.
  const int z = b == 0 ? 0 : b * 16 + c;
  cameraVisca(model.timeoutMs, kMove, 0x02, b, 0, packet({0x81, 0x01, 0x04, 0x07, z, 0xFF}), ip, port);
}

void dal_vesk::setCameraFocus(ModelKovaQuarn model, int, int b, int c, const QString& ip, int port) {
  c = std::clamp(c, 0, kMaxLensSpeed);
  if (httpForm()) {
    // A negative speed also arrives here, since the clamp has made it 0. Only b = 2 selects OAF:1;
    // every other b gives OAF:0.
    if (c == 0) {
      cameraHttp(model.timeoutMs, 0x03, b, 1, b == 2 ? QStringLiteral("OAF:1") : QStringLiteral("OAF:0"), ip, port);
      return;
    }
    const QString text = lensText("%23F", b, c);
    if (!text.isEmpty()) cameraHttp(model.timeoutMs, 0x03, b, 0, text, ip, port);
    return;
  }
  // The mode b goes into the packet as it is, under its own command byte 0x38 instead of the 0x08
  // used for focus movement.
  if (c == 0) {
    cameraVisca(model.timeoutMs, kMove, 0x03, b, 0, packet({0x81, 0x01, 0x04, 0x38, b, 0xFF}), ip, port);
    return;
  }
  const int f = b == 0 ? 0 : b * 16 + c;
  cameraVisca(model.timeoutMs, kMove, 0x03, b, 0, packet({0x81, 0x01, 0x04, 0x08, f, 0xFF}), ip, port);
}

// Stores a preset. In the VISCA packet the byte ahead of the number is the action: 01 stores, 02
// recalls and 00 clears. Over HTTP the letter after %23 does this, so preset 5 is stored with
// %23M05.
void dal_vesk::setCameraView(ModelKovaQuarn model, int b, const QString& ip, int port) {
  if (httpForm())
    cameraHttp(model.timeoutMs, 0x04, b, 0, QStringLiteral("%23M") + twoDigits(b), ip, port);
  else
    cameraVisca(model.timeoutMs, kMove, 0x04, b, 0, packet({0x81, 0x01, 0x04, 0x3F, 0x01, b, 0xFF}), ip, port);
}

void dal_vesk::takeCameraView(ModelKovaQuarn model, int b, const QString& ip, int port) {
  if (httpForm())
    cameraHttp(model.timeoutMs, 0x05, b, 0, QStringLiteral("%23R") + twoDigits(b), ip, port);
  else
    cameraVisca(model.timeoutMs, kMove, 0x05, b, 0, packet({0x81, 0x01, 0x04, 0x3F, 0x02, b, 0xFF}), ip, port);
}

// Over HTTP this shares sub-command 0x04 with setCameraView and only the text differs; over VISCA
// it has 0x06. Code that reads the records must not take 0x04 alone as a store.
void dal_vesk::clearCameraView(ModelKovaQuarn model, int b, const QString& ip, int port) {
  if (httpForm())
    cameraHttp(model.timeoutMs, 0x04, b, 0, QStringLiteral("%23C") + twoDigits(b), ip, port);
  else
    cameraVisca(model.timeoutMs, kMove, 0x06, b, 0, packet({0x81, 0x01, 0x04, 0x3F, 0x00, b, 0xFF}), ip, port);
}

void dal_vesk::getLastCameraView(ModelKovaQuarn model, const QString& ip, int port) {
  if (httpForm()) return;
  // Sub-command 0x06 also serves clearCameraView and setCameraColor on this path, so only the
  // packet tells the three apart.
  cameraVisca(model.timeoutMs, kMove, 0x06, 0, 0, packet({0x81, 0x09, 0x04, 0x01, 0xFF}), ip, port);
}

void dal_vesk::setCameraColor(ModelKovaQuarn model, int b, int c, const QString& ip, int port) {
  if (!httpForm()) {
    cameraVisca(model.timeoutMs, kMove, 0x06, b, c, packet({0x81, 0x01, 0x7E, 0x01, 0x0A, 0x00, c, 0xFF}), ip, port);
    return;
  }
  // Tally: the red and green lamps, the one switched off second.
  const char* first;
  const char* second;
  switch (c) {
    case 0:
      first = "TLR:0", second = "TLG:0";
      break;
    case 1:
      first = "TLR:1", second = "TLG:0";
      break;
    case 3:
      first = "TLG:1", second = "TLR:0";
      break;
    default:
      // Any other value, 2 included, queues nothing, so the lamps keep their state.
      return;
  }
  // Each text switches one lamp, so a change takes two records. For c = 3 they are TLG:1 and then
  // TLR:0.
  cameraHttp(model.timeoutMs, 0x05, b, 1, QString::fromLatin1(first), ip, port);
  cameraHttp(model.timeoutMs, 0x05, b, 1, QString::fromLatin1(second), ip, port);
}

// Image settings: a is the time-out, b the camera number, c the value.

void dal_vesk::getWBType(int a, int b, const QString& ip, int port) {
  // In the VISCA packets the second byte separates an inquiry (0x09) from a command (0x01); the
  // bytes after it name the setting, here 04 35 for both getWBType and setWBType.
  if (httpForm())
    cameraHttp(a, 0x06, b, 1, QStringLiteral("QAW"), ip, port);
  else
    cameraVisca(a, kImage, 0x00, b, 0, packet({0x81, 0x09, 0x04, 0x35, 0xFF}), ip, port);
}

// The HTTP value is plain decimal without padding, so 3 becomes OAW:3. The VISCA form holds one
// byte of it.
void dal_vesk::setWBType(int a, int b, int c, const QString& ip, int port) {
  if (httpForm())
    cameraHttp(a, 0x07, b, 1, QStringLiteral("OAW:") + QString::number(c), ip, port);
  else
    cameraVisca(a, kImage, 0x10, b, 0, packet({0x81, 0x01, 0x04, 0x35, c, 0xFF}), ip, port);
}

void dal_vesk::setWBOPB(int a, int b, int, const QString& ip, int port) {
  if (httpForm()) return;
  // Shares sub-command 0x10 with the VISCA form of setWBType; the packet makes the difference.
  cameraVisca(a, kImage, 0x10, b, 0, packet({0x81, 0x01, 0x04, 0x10, 0x05, 0xFF}), ip, port);
}

// No test of connectType here or in the next three builders: there is no HTTP text for these
// gains.
void dal_vesk::getRedGain(int a, int b, const QString& ip, int port) {
  cameraVisca(a, kImage, 0x11, b, 0, packet({0x81, 0x09, 0x04, 0x43, 0xFF}), ip, port);
}

void dal_vesk::setRedGain(int a, int b, int c, const QString& ip, int port) {
  cameraVisca(a, kImage, 0x12, b, 0, packet({0x81, 0x01, 0x04, 0x03, c, 0xFF}), ip, port);
}

void dal_vesk::getBlueGain(int a, int b, const QString& ip, int port) {
  cameraVisca(a, kImage, 0x02, b, 0, packet({0x81, 0x09, 0x04, 0x44, 0xFF}), ip, port);
}

void dal_vesk::setBlueGain(int a, int b, int c, const QString& ip, int port) {
  cameraVisca(a, kImage, 0x13, b, 0, packet({0x81, 0x01, 0x04, 0x04, c, 0xFF}), ip, port);
}

void dal_vesk::getGain(int a, int b, const QString& ip, int port) {
  if (httpForm()) cameraHttp(a, 0x08, b, 1, QStringLiteral("QGU"), ip, port);
}

void dal_vesk::setGain(int a, int b, int c, const QString& ip, int port) {
  // Padded to two digits, unlike the white-balance value: a gain of 8 goes out as OGU:08.
  if (httpForm()) cameraHttp(a, 0x09, b, 1, QStringLiteral("OGU:") + twoDigits(c), ip, port);
}

void dal_vesk::getIrisType(int a, int b, const QString& ip, int port) {
  if (httpForm())
    cameraHttp(a, 0x0A, b, 0, QStringLiteral("%23I"), ip, port);
  else
    cameraVisca(a, kImage, 0x03, b, 0, packet({0x81, 0x09, 0x04, 0x4B, 0xFF}), ip, port);
}

// Over HTTP the question and the setting share the prefix %23I. Without digits it asks, with two
// digits it sets, so the number must not be left out here.
void dal_vesk::setIrisType(int a, int b, int c, const QString& ip, int port) {
  if (httpForm())
    cameraHttp(a, 0x0B, b, 0, QStringLiteral("%23I") + twoDigits(c), ip, port);
  else
    cameraVisca(a, kImage, 0x14, b, 0, packet({0x81, 0x01, 0x04, 0x0B, c, 0xFF}), ip, port);
}

void dal_vesk::getIrisAuto(int a, int b, const QString& ip, int port) {
  if (httpForm())
    cameraHttp(a, 0x0C, b, 1, QStringLiteral("QRS"), ip, port);
  else
    cameraVisca(a, kImage, 0x04, b, 0, packet({0x81, 0x09, 0x04, 0x39, 0xFF}), ip, port);
}

// Over VISCA this has the same sub-command, 0x14, as setIrisType. The byte 0x39 in the packet,
// against 0x0B there, marks it as the mode.
void dal_vesk::setIrisAuto(int a, int b, int c, const QString& ip, int port) {
  if (httpForm())
    cameraHttp(a, 0x0D, b, 1, QStringLiteral("ORS:") + QString::number(c), ip, port);
  else
    cameraVisca(a, kImage, 0x14, b, 0, packet({0x81, 0x01, 0x04, 0x39, c, 0xFF}), ip, port);
}

void dal_vesk::getShutterType(int a, int b, const QString& ip, int port) {
  if (httpForm())
    cameraHttp(a, 0x0E, b, 1, QStringLiteral("QSJ:03"), ip, port);
  else
    cameraVisca(a, kImage, 0x05, b, 0, packet({0x81, 0x09, 0x04, 0x4A, 0xFF}), ip, port);
}

// The HTTP text repeats the 03 that getShutterType asks with, followed by the value in plain
// decimal: c = 5 gives OSJ:03:5.
void dal_vesk::setShutterType(int a, int b, int c, const QString& ip, int port) {
  if (httpForm())
    cameraHttp(a, 0x0F, b, 1, QStringLiteral("OSJ:03:") + QString::number(c), ip, port);
  else
    cameraVisca(a, kImage, 0x15, b, 0, packet({0x81, 0x01, 0x04, 0x0C, c, 0xFF}), ip, port);
}

void dal_vesk::setTrack(int a, int b, int c, const QString& ip, int port) {
  if (httpForm()) return;
  cameraVisca(a, kImage, 0x17, b, 0, packet({0x81, 0x0A, 0x11, 0x54, c, 0xFF}), ip, port);
}

void dal_vesk::setHumanoidFrame(int a, int b, int c, const QString& ip, int port) {
  if (httpForm()) return;
  cameraVisca(a, kImage, 0x18, b, 0, packet({0x81, 0x0A, 0x11, 0x56, c, 0xFF}), ip, port);
}

// Start-up and search.

void dal_vesk::initCameraTimes(const QString& ip, int port, int index) {
  // The reset comes before the packets because cameraVisca ends in sendCmdDirect, which adds the
  // VISCA-over-IP header. An index outside 0-4 resets nothing, yet both packets are still queued.
  if (index == 0)
    std::fill(std::begin(viscaCounters), std::end(viscaCounters), 0);
  else if (index >= 1 && index <= kCameras)
    viscaCounters[index - 1] = 0;
  // Asks for the focus mode, the setting that setCameraFocus writes with 04 38, and waits only 500
  // ms. The packet after it brings its own header, whose length field 00 05 counts the five bytes
  // from 81 to FF and must follow any change to them.
  cameraVisca(500, kImage, 0xFE, index, 0, packet({0x81, 0x09, 0x04, 0x38, 0xFF}), ip, port);
  // A VISCA-over-IP command header with the sequence FF FF FF FF ahead of a
  // white-balance inquiry.
  cameraVisca(3000, kMove, 0xFF, 0, 0,
              packet({0x01, 0x00, 0x00, 0x05, 0xFF, 0xFF, 0xFF, 0xFF, 0x81, 0x09, 0x04, 0x35, 0xFF}), ip, port);
}

void dal_vesk::searchCameraList(ModelKovaQuarn) {
  // The literal is split because a hexadecimal escape takes in every hex digit that follows:
  // written as one string, the E of ENQ would become part of \x02. The result is 1 + 11 + 2 = 14
  // bytes.
  const QByteArray enquiry = QByteArrayLiteral("\x02") + "ENQ:network" + QByteArrayLiteral("\xFF\x03");
  sendBroadPTZ(reinterpret_cast<const uchar*>(enquiry.constData()), enquiry.size());
}

// The empty bodies from here on keep calls to the declared methods linking; a caller gets neither
// a record nor an error.
void dal_vesk::cameraBrightness(ModelKovaQuarn, int, int, int, const QString&, int) {}
void dal_vesk::setCameraScene(ModelKovaQuarn, int, int, int, const QString&, int) {}
void dal_vesk::cameraEnable(ModelKovaQuarn, int, int, const QString&, int) {}
void dal_vesk::setCameraIP(ModelKovaQuarn, const QString&, const QString&, int) {}
void dal_vesk::getCameraColor(ModelKovaQuarn, int, const QString&, int) {}
void dal_vesk::getShutterAuto(int, int, const QString&, int) {}
void dal_vesk::setShutterAuto(int, int, int, const QString&, int) {}
void dal_vesk::getCameraState(ModelKovaQuarn, const QString&, int) {}
