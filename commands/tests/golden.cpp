/*
 * Runs tables of builder calls and compares the records they queue with hand-written ones. For
 * each row runTable resets the static state of both workers, makes fresh models, calls the
 * builder, then drains the device queue and the web queue and checks their records in order. The
 * queues are class-wide, so that reset is what keeps one row's records out of the next.
 */
#include "golden.h"

#include <cctype>

namespace golden {

QByteArray hex(const char* text) {
  QByteArray digits;
  for (const char* c = text; *c; ++c) {
    // The cast matters: isspace is undefined for a negative char value.
    if (!std::isspace(uint8_t(*c))) digits.append(*c);
  }
  return QByteArray::fromHex(digits);
}

QByteArray S(const QByteArray& bytes) {
  uint8_t sum = 0;
  for (char c : bytes) sum = uint8_t(sum + uint8_t(c));
  return bytes + char(sum);
}

QByteArray S(const char* text) { return S(hex(text)); }

Builders::Builders() {
  // 1500, 1600 and 1700 differ from each other and from Expect's default of 3000, so a time-out
  // taken from the wrong model shows up.
  kova.timeoutMs = 1500;
  kova.outputFormat = 0x2B;
  scene.timeoutMs = 1600;
  zorvModel.init();
  zorvModel.timeoutMs = 1700;
  zorvModel.outputFormat = 0x1D;
}

namespace {

template <class W>
void resetWorker() {
  std::lock_guard<std::mutex> lock(W::HexCmdlock);
  W::queueHexCmd.clear();
  W::bRetFlag = true;
  W::iSN = 1;
  W::iTimeoutCount = 0;
  W::iWatchdogSleepCnt = 0;
  // HexCmdlock is still held here; code that nests these two locks must take them in the same
  // order or risk a deadlock.
  std::lock_guard<std::mutex> receiveLock(W::receiveHexCmdlock);
  W::receivequeueHexCmd.clear();
}

template <class W>
std::vector<model_Protocoldata> drainWorker() {
  std::lock_guard<std::mutex> lock(W::HexCmdlock);
  std::vector<model_Protocoldata> out(W::queueHexCmd.begin(), W::queueHexCmd.end());
  W::queueHexCmd.clear();
  return out;
}

std::string hexOf(const QByteArray& bytes) { return bytes.toHex(' ').toStdString(); }

void compare(const Expect& e, const model_Protocoldata& r) {
  EXPECT_EQ(r.command, e.command);
  EXPECT_EQ(r.subCommand, e.sub);
  EXPECT_EQ(r.param1, e.p1);
  EXPECT_EQ(r.param2, e.p2);
  EXPECT_EQ(r.param3, e.p3);
  EXPECT_EQ(r.timeoutMs, e.timeout);
  // Compared as hexadecimal text so that a failure prints readable bytes.
  EXPECT_EQ(hexOf(r.payload), hexOf(e.payload));
  EXPECT_EQ(r.linkType, e.linkType);
  EXPECT_EQ(r.httpKind, e.httpKind);
  EXPECT_EQ(r.webRoute, e.webRoute);
  EXPECT_EQ(r.ip.toStdString(), e.ip.toStdString());
  EXPECT_EQ(r.port, e.port);
  EXPECT_EQ(r.broadcast, e.broadcast);
  EXPECT_EQ(r.deviceType, e.deviceType);
  EXPECT_EQ(r.text.toStdString(), e.text.toStdString());
  // Fields no builder sets keep their construction values.
  EXPECT_EQ(r.seq, 0);
  EXPECT_EQ(r.secondIp, QStringLiteral("100.100.100.100"));
  EXPECT_EQ(r.marker1, 0xF00F);
  EXPECT_EQ(r.marker2, 0xF11F);
}

}  // namespace

void resetQueues() {
  resetWorker<biz_CMDSWork>();
  resetWorker<biz_CMDWork_web>();
}

std::vector<model_Protocoldata> drain(Queue queue) {
  return queue == Queue::Device ? drainWorker<biz_CMDSWork>() : drainWorker<biz_CMDWork_web>();
}

void runTable(const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    resetQueues();
    Builders b;
    row.call(b);
    // Both queues are checked even when a row expects records in one of them, so a record sent to
    // the wrong queue fails. Order is checked within a queue, not between the two.
    for (Queue queue : {Queue::Device, Queue::Web}) {
      std::vector<Expect> expected;
      for (const Expect& e : row.expect) {
        if (e.queue == queue) expected.push_back(e);
      }
      const std::vector<model_Protocoldata> got = drain(queue);
      // A failed ASSERT leaves runTable at once: the indexes below would no longer match, and the
      // remaining rows are not run.
      ASSERT_EQ(got.size(), expected.size()) << (queue == Queue::Device ? "device queue" : "web queue");
      for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE("record " + std::to_string(i));
        compare(expected[i], got[i]);
      }
    }
  }
  resetQueues();
}

}  // namespace golden
