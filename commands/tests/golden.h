// Golden tables of the builders: each row calls one builder and lists every
// record it must queue, field by field, with the queue it must reach.
#pragma once
#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "biz_cmdswork.h"
#include "biz_cmdwork_web.h"
#include "dal_updatetool.h"
#include "dal_vesk.h"
#include "dal_yarro1.h"
#include "dal_zorv.h"

namespace golden {

enum class Queue { Device, Web };

// Bytes written as hexadecimal pairs, spaces ignored: "81 01 06 04 ff".
QByteArray hex(const char* text);
// The bytes of `text` (hexadecimal pairs) followed by their 8-bit sum.
QByteArray S(const char* text);
QByteArray S(const QByteArray& bytes);

struct Expect {
  int command = 0, sub = 0, p1 = 0, p2 = 0, p3 = 0;
  int timeout = 3000;
  QByteArray payload;
  int linkType = 0, httpKind = 0, webRoute = 0;
  QString ip = QStringLiteral("100.100.100.100");
  int port = 1000;
  int broadcast = 0;
  int deviceType = 0x410100;
  Queue queue = Queue::Device;
  QString text;

  Expect& t(int ms) { return timeout = ms, *this; }
  Expect& pay(const QByteArray& bytes) { return payload = bytes, *this; }
  Expect& pay(const char* hexText) { return payload = hex(hexText), *this; }
  Expect& com() { return linkType = 1, *this; }
  // HTTP camera record: command text, kind 2.
  Expect& http(const QString& commandText, const QString& toIp, int toPort) {
    linkType = 3, httpKind = 2, text = commandText;
    return to(toIp, toPort);
  }
  Expect& to(const QString& toIp, int toPort) { return ip = toIp, port = toPort, *this; }
  // Local web path: web queue, route 2.
  Expect& web(const QString& toIp, int toPort) {
    webRoute = 2, queue = Queue::Web;
    return to(toIp, toPort);
  }
  Expect& txt(const QString& t) { return text = t, *this; }
  Expect& bcast() { return broadcast = 1, *this; }
  Expect& anyFamily() { return deviceType = -1, *this; }
};

// A switcher-family record (device type 0x410100).
inline Expect K(int command, int sub, int p1 = 0, int p2 = 0, int p3 = 0) {
  Expect e;
  e.command = command, e.sub = sub, e.p1 = p1, e.p2 = p2, e.p3 = p3;
  return e;
}
// A record that keeps device type -1.
inline Expect A(int command, int sub, int p1 = 0, int p2 = 0, int p3 = 0) {
  return K(command, sub, p1, p2, p3).anyFamily();
}

// Models with values that tell the fields apart.
struct Builders {
  Builders();
  dal_vesk vesk;
  dal_zorv zorv;
  dal_yarro1 yarro;
  Dal_UpdateTool tool;
  ModelKovaQuarn kova;  // time-out 1500
  ModelScene scene;     // time-out 1600
  ModelAudio audio;
  model_zorvparam zorvModel;  // time-out 1700
};

struct Row {
  std::string name;
  std::function<void(Builders&)> call;
  std::vector<Expect> expect;
};

// The class-wide state of a freshly loaded library, both worker classes.
void resetQueues();
// Everything waiting in one queue, oldest first; the queue is left empty.
std::vector<model_Protocoldata> drain(Queue queue);

// Runs each row on fresh queues and compares every record field by field.
void runTable(const std::vector<Row>& rows);

}  // namespace golden
