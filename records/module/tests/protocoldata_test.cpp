/*
 * Checks the queued record as a value: its defaults, its copies, its meta-type registration and
 * its passage between threads. everyFieldSet builds the reference and expectSameFields compares
 * against it, so the copy and thread tests share one notion of equality. The last test needs a
 * running event loop on both sides, because queued signals are delivered only there.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include "model_protocoldata.h"

namespace {

// Each field gets a value other than its default, so a field lost in a copy shows up. A field
// added to the record must be added here and in expectSameFields, or the tests will miss it.
model_Protocoldata everyFieldSet() {
  model_Protocoldata r;
  r.ip = "192.168.1.20";
  r.linkType = 3;
  r.httpKind = 2;
  r.secondIp = "10.0.0.1";
  r.webRoute = 2;
  r.marker1 = 0x1234;
  r.marker2 = 0x5678;
  r.auxByte = 9;
  r.auxWord1 = 0xA1A1;
  r.auxWord2 = 0xB2B2;
  r.auxWord3 = 0xC3C3;
  r.seq = 200;
  r.command = 0xF0;
  r.subCommand = 0x09;
  r.param1 = 4;
  r.param2 = 30;
  r.param3 = 1;
  r.trailByte = 0x55;
  r.timeoutMs = 500;
  r.port = 9700;
  r.text = "cgi-bin/ptz?move=left";
  // The last byte is the 8-bit sum: 0x01 + 0x02 + 0xFF = 0x102, which leaves 0x02.
  r.payload = QByteArray("\x01\x02\xff\x02", 4);
  r.broadcast = 1;
  r.deviceType = 0x410100;
  return r;
}

void expectSameFields(const model_Protocoldata& a, const model_Protocoldata& b) {
  EXPECT_EQ(a.ip, b.ip);
  EXPECT_EQ(a.linkType, b.linkType);
  EXPECT_EQ(a.httpKind, b.httpKind);
  EXPECT_EQ(a.secondIp, b.secondIp);
  EXPECT_EQ(a.webRoute, b.webRoute);
  EXPECT_EQ(a.marker1, b.marker1);
  EXPECT_EQ(a.marker2, b.marker2);
  EXPECT_EQ(a.auxByte, b.auxByte);
  EXPECT_EQ(a.auxWord1, b.auxWord1);
  EXPECT_EQ(a.auxWord2, b.auxWord2);
  EXPECT_EQ(a.auxWord3, b.auxWord3);
  EXPECT_EQ(a.seq, b.seq);
  EXPECT_EQ(a.command, b.command);
  EXPECT_EQ(a.subCommand, b.subCommand);
  EXPECT_EQ(a.param1, b.param1);
  EXPECT_EQ(a.param2, b.param2);
  EXPECT_EQ(a.param3, b.param3);
  EXPECT_EQ(a.trailByte, b.trailByte);
  EXPECT_EQ(a.timeoutMs, b.timeoutMs);
  EXPECT_EQ(a.port, b.port);
  EXPECT_EQ(a.text, b.text);
  EXPECT_EQ(a.payload, b.payload);
  EXPECT_EQ(a.broadcast, b.broadcast);
  EXPECT_EQ(a.deviceType, b.deviceType);
}

}  // namespace

TEST(ProtocolRecord, DefaultRecord) {
  model_Protocoldata r;
  EXPECT_EQ(r.ip, "100.100.100.100");
  EXPECT_EQ(r.secondIp, "100.100.100.100");
  EXPECT_EQ(r.linkType, 0);
  EXPECT_EQ(r.httpKind, 0);
  EXPECT_EQ(r.webRoute, 0);
  EXPECT_EQ(r.marker1, 0xF00F);
  EXPECT_EQ(r.marker2, 0xF11F);
  EXPECT_EQ(r.auxByte, 0);
  EXPECT_EQ(r.auxWord1 | r.auxWord2 | r.auxWord3, 0);
  EXPECT_EQ(r.seq, 0);
  EXPECT_EQ(r.command | r.subCommand | r.param1 | r.param2 | r.param3 | r.trailByte, 0);
  EXPECT_EQ(r.timeoutMs, 3000);
  EXPECT_EQ(r.port, 1000);
  EXPECT_TRUE(r.text.isEmpty());
  // Empty and null differ in QString; a default-constructed one would be null.
  EXPECT_FALSE(r.text.isNull());
  EXPECT_TRUE(r.payload.isEmpty());
  EXPECT_EQ(r.broadcast, 0);
  EXPECT_EQ(r.deviceType, -1);
}

TEST(ProtocolRecord, CopiesCarryEveryFieldAndStayIndependent) {
  const model_Protocoldata original = everyFieldSet();
  model_Protocoldata copy(original);
  expectSameFields(copy, original);

  model_Protocoldata assigned;
  assigned = original;
  expectSameFields(assigned, original);

  // QByteArray and QString share data until a write, so these edits test that the copy detaches
  // from the original.
  copy.payload[0] = 0x7F;
  copy.payload.append('\x10');
  copy.text += "&speed=3";
  assigned.ip = "1.2.3.4";
  EXPECT_EQ(original.payload, QByteArray("\x01\x02\xff\x02", 4));
  EXPECT_EQ(original.text, "cgi-bin/ptz?move=left");
  EXPECT_EQ(original.ip, "192.168.1.20");
}

TEST(ProtocolRecord, RegisteredWithTheMetaTypeSystemOnLoad) {
  // Looked up by name first, because qMetaTypeId would register the type itself and hide a missing
  // registration.
  const int id = QMetaType::type("model_Protocoldata");
  ASSERT_NE(id, QMetaType::UnknownType);
  EXPECT_EQ(id, qMetaTypeId<model_Protocoldata>());
}

// Sends a record to an object on another thread and back, both legs over
// queued connections.
class Bouncer : public QObject {
  Q_OBJECT
 public:
  void bounce(const model_Protocoldata& r) { emit out(r); }
 signals:
  void out(model_Protocoldata record);
  void back(model_Protocoldata record);
 public slots:
  void onRecord(model_Protocoldata record) {
    seenOn = QThread::currentThread();
    emit back(record);
  }

 public:
  QThread* seenOn = nullptr;
};

TEST(ProtocolRecord, RoundTripThroughQueuedSignalsBetweenThreads) {
  int argc = 1;
  char name[] = "module_tests";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);

  QThread thread;
  Bouncer sender;
  Bouncer echo;
  // Queued calls run on the receiver's thread, so onRecord now runs on the new thread.
  echo.moveToThread(&thread);
  QObject::connect(&sender, &Bouncer::out, &echo, &Bouncer::onRecord, Qt::QueuedConnection);
  QObject::connect(&echo, &Bouncer::back, &sender, &Bouncer::back, Qt::QueuedConnection);

  model_Protocoldata received;
  bool got = false;
  QEventLoop loop;
  // Sender and loop live on the test thread, so this runs there and can touch the locals without a
  // lock.
  QObject::connect(&sender, &Bouncer::back, &loop, [&](model_Protocoldata r) {
    received = r;
    got = true;
    loop.quit();
  });
  // Ends the wait after 5 seconds if the record never returns; got then stays false and the
  // assertion reports it.
  QTimer::singleShot(5000, &loop, &QEventLoop::quit);
  thread.start();

  model_Protocoldata sent = everyFieldSet();
  sender.bounce(sent);
  sent.payload[0] = 0;  // the queued copies must not follow the sender's record
  sent.text.clear();
  loop.exec();
  // The thread must have stopped before echo and thread are destroyed; wait() also makes seenOn
  // readable here without a race.
  thread.quit();
  thread.wait();

  ASSERT_TRUE(got);
  EXPECT_EQ(echo.seenOn, &thread);
  expectSameFields(received, everyFieldSet());
}

#include "protocoldata_test.moc"
