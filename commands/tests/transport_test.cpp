// Transport primitives, common operations, the queue cap, the VISCA-over-IP
// sequence counters, the update tool's signal path and the re-framing.
#include <QJsonObject>
#include <QStringList>

#include "golden.h"

using namespace golden;

namespace {

// Calls the command builders and compares the records they produce, field by field and in order,
// with hand-written expectations. Most tests take those records from two static queues, one for
// the device path and one for the web path, either through runTable rows or by draining a queue
// after the calls. The queues, their sequence numbers, the reply flags and ModelKovaQuarn::ptzHead
// outlive a test, so tests that touch them reset or restore them. The update tool can also hand
// its records to a signal, and two tests look at plain return values and buffers instead.
const QString kIp = QStringLiteral("10.1.2.3");
const uchar kData[] = {0x81, 0x01, 0x04, 0x3F, 0x02, 0x07, 0xFF};

}  // namespace

TEST(Primitives, EachSetsItsFieldsAndQueue) {
  const uchar data[] = {0x3C, 0x00, 0x41};  // '<', a zero byte, 'A': never read as text
  // A row holds a name, the builder call and the records expected from it. The first row passes
  // 0x301 and 0x104 and expects 0x01 and 0x04, so only the low byte of an argument reaches the
  // record. In the byte array row the trailing 99 must not show up as a length: the payload stays
  // the two bytes of the array.
  runTable({
      {"vesk sendCmd with data",
       [&](Builders& b) { b.vesk.sendCmd(100, 0x301, 1, 2, 3, 0x104, data, 3); },
       {K(0x01, 1, 2, 3, 0x04).t(100).pay("3c 00 41")}},
      {"zorv sendCmd with data",
       [&](Builders& b) { b.zorv.sendCmd(101, 0x20, 1, 2, 3, 4, data, 2); },
       {K(0x20, 1, 2, 3, 4).t(101).pay("3c 00")}},
      {"sendCmdForCom",
       [&](Builders& b) { b.vesk.sendCmdForCom(102, 0x90, 1, 2, 3, 4, data, 3); },
       {K(0x90, 1, 2, 3, 4).t(102).com().pay("3c 00 41")}},
      {"sendCmdDirect bytes, not a camera command",
       [&](Builders& b) { b.vesk.sendCmdDirect(103, 0x68, 1, 2, 3, 4, kIp, 1001, data, 3); },
       {K(0x68, 1, 2, 3, 4).t(103).to(kIp, 1001).pay("3c 00 41")}},
      {"sendCmdDirect byte array never gets a header",
       [&](Builders& b) { b.vesk.sendCmdDirect(104, 0xC7, 1, 0, 0, 0, kIp, 52381, QByteArray("\x81\xff", 2), 99); },
       {K(0xC7, 1).t(104).to(kIp, 52381).pay("81 ff")}},
      {"sendCmdHttp",
       [&](Builders& b) {
         b.vesk.sendCmdHttp(105, 0xC9, 1, 2, 3, 4, QStringLiteral("%23O1"), 2, QByteArray("\x01", 1), kIp, 80, 0);
       },
       {K(0xC9, 1, 2, 3, 4).t(105).http(QStringLiteral("%23O1"), kIp, 80).pay("01")}},
      {"sendCmdHttp with an empty text queues nothing",
       [&](Builders& b) { b.vesk.sendCmdHttp(105, 0xC9, 1, 2, 3, 4, QString(), 2, QByteArray(), kIp, 80, 0); },
       {}},
      {"sendBroadPTZ", [&](Builders& b) { b.vesk.sendBroadPTZ(data, 3); }, {A(0xC7, 0).bcast().pay("3c 00 41")}},
      {"sendCmdWeb bytes",
       [&](Builders& b) { b.vesk.sendCmdWeb(106, 0xE1, 1, 2, 3, 4, data, 3); },
       {K(0xE1, 1, 2, 3, 4).t(106).web(QStringLiteral("127.0.0.1"), 9700).pay("3c 00 41")}},
      {"sendCmdWeb text",
       [&](Builders& b) { b.vesk.sendCmdWeb(107, 0xE1, 1, 2, 3, 4, QStringLiteral("up")); },
       {K(0xE1, 1, 2, 3, 4).t(107).web(QStringLiteral("127.0.0.1"), 9700).txt(QStringLiteral("up"))}},
      {"sendCmdWebDirect",
       [&](Builders& b) { b.vesk.sendCmdWebDirect(108, 0xE3, 1, 2, 3, 4, QStringLiteral("t"), kIp, 1002); },
       {K(0xE3, 1, 2, 3, 4).t(108).web(kIp, 1002).txt(QStringLiteral("t"))}},
      {"sendCmdWebDirectForMQTT",
       [&](Builders& b) { b.vesk.sendCmdWebDirectForMQTT(109, 0xE2, 1, 2, 3, 4, QByteArray("<mqtt>"), kIp, 1002); },
       {K(0xE2, 1, 2, 3, 4).t(109).web(kIp, 1002).pay(QByteArray("<mqtt>"))}},
      {"Dal_UpdateTool f_SendCmd: time-out after the parameters",
       [&](Builders& b) { b.tool.f_SendCmd(0x9A, 1, 2, 3, 4, 110, data, 3); },
       {A(0x9A, 1, 2, 3, 4).t(110).pay("3c 00 41")}},
  });
}

TEST(Primitives, LengthOfZeroOrLessMeansNoPayload) {
  // Binary data starting with a non-zero byte: a C-string read would take it.
  const uchar data[] = {0x41, 0x42, 0x43, 0x00};
  // The null row passes length 5, so the pointer has to be checked as well as the length. The
  // direct camera row uses 0xC7, a command that gets a sequence header when it has data; with
  // length -1 the payload must stay empty rather than become a bare header.
  runTable({
      {"length 0", [&](Builders& b) { b.vesk.sendCmd(1, 0x10, 0, 0, 0, 0, data, 0); }, {K(0x10, 0).t(1)}},
      {"length -1", [&](Builders& b) { b.vesk.sendCmd(1, 0x10, 0, 0, 0, 0, data, -1); }, {K(0x10, 0).t(1)}},
      {"null data", [&](Builders& b) { b.vesk.sendCmd(1, 0x10, 0, 0, 0, 0, nullptr, 5); }, {K(0x10, 0).t(1)}},
      {"com -5", [&](Builders& b) { b.vesk.sendCmdForCom(1, 0x90, 0, 0, 0, 0, data, -5); }, {K(0x90, 0).t(1).com()}},
      {"direct camera -1: no packet, no header",
       [&](Builders& b) { b.vesk.sendCmdDirect(1, 0xC7, 1, 0, 0, 0, kIp, 1, data, -1); },
       {K(0xC7, 1).t(1).to(kIp, 1)}},
      {"broadcast 0", [&](Builders& b) { b.vesk.sendBroadPTZ(data, 0); }, {A(0xC7, 0).bcast()}},
      {"web -2",
       [&](Builders& b) { b.vesk.sendCmdWeb(1, 0xE1, 0, 0, 0, 0, data, -2); },
       {K(0xE1, 0).t(1).web(QStringLiteral("127.0.0.1"), 9700)}},
      {"zorv 0", [&](Builders& b) { b.zorv.sendCmd(1, 0x10, 0, 0, 0, 0, data, 0); }, {K(0x10, 0).t(1)}},
      {"yarro1 -1",
       [&](Builders& b) { b.yarro.f_SendCmd(1, 0x10, 0, 0, 0, 0, data, -1, QString()); },
       {A(0x10, 0).t(1)}},
      {"update tool -1", [&](Builders& b) { b.tool.f_SendCmd(0x10, 0, 0, 0, 0, 1, data, -1); }, {A(0x10, 0).t(1)}},
  });
}

TEST(CommonOperations, SumBlockAndSplit) {
  dal_vesk vesk;
  dal_zorv zorv;
  dal_yarro1 yarro;
  Dal_UpdateTool tool;
  uchar buffer[4] = {0x01, 0x02, 0xFF, 0xEE};
  // The checksum is the low byte of the sum of the first three bytes, stored right behind them:
  // 0x01 + 0x02 + 0xFF = 0x102, so buffer[3] becomes 0x02.
  vesk.setCheckSum(buffer, 3);
  EXPECT_EQ(buffer[3], 0x02);
  // Puts the marker back, otherwise the next class would pass on the result of the previous one
  // even if it wrote nothing.
  buffer[3] = 0xEE;
  zorv.setCheckSum(buffer, 3);
  EXPECT_EQ(buffer[3], 0x02);
  buffer[3] = 0xEE;
  tool.setCheckSum(buffer, 3);
  EXPECT_EQ(buffer[3], 0x02);
  // With length 0 the sum is 0 and its place is index 0, so the first byte is overwritten. It is
  // set back to 0x01 afterwards so that the refused call below has something to preserve.
  tool.setCheckSum(buffer, 0);
  EXPECT_EQ(buffer[0], 0x00);
  buffer[0] = 0x01;
  tool.setCheckSum(buffer, -1);  // refused: would write before the buffer
  EXPECT_EQ(buffer[0], 0x01);

  const uchar bytes[] = {0x00, 0x11, 0x22};
  EXPECT_EQ(vesk.getBlock(bytes, 3), hex("00 11 22"));
  EXPECT_EQ(zorv.getBlock(bytes, 2), hex("00 11"));
  // A length of zero or below gives an empty array, not a read of the source bytes.
  EXPECT_EQ(yarro.getBlock(bytes, 0), QByteArray());
  EXPECT_EQ(tool.getBlock(bytes, -4), QByteArray());

  uchar lo = 0, hi = 0;
  vesk.splitTwoByte(0x1234, lo, hi);
  EXPECT_EQ(lo, 0x34);
  EXPECT_EQ(hi, 0x12);
  // In two's complement the low 16 bits of -2 are 0xFFFE, which splits into 0xFE and 0xFF.
  zorv.splitTwoByte(-2, lo, hi);  // the high byte keeps the sign
  EXPECT_EQ(lo, 0xFE);
  EXPECT_EQ(hi, 0xFF);
}

namespace {

template <class W>
int waiting() {
  // The size is read under the queue's own mutex and the records stay where they are, unlike with
  // drain. std::mutex is not recursive, so a caller must not already hold HexCmdlock.
  std::lock_guard<std::mutex> lock(W::HexCmdlock);
  return W::queueHexCmd.size();
}

}  // namespace

// The cap looks at the size before appending. With 100 records waiting the next still goes in,
// which makes 101; the one after that finds more than 100, clears the queue and is then appended
// alone.
TEST(QueueCap, HundredAndFirstAppendedThenFlushedAtMoreThanHundred) {
  struct Case {
    const char* name;
    // Takes the loop index as an argument so that the appended records can differ from each other.
    std::function<void(Builders&, int)> append;
    bool web;
  };
  const Case cases[] = {
      {"dal_vesk device", [](Builders& b, int i) { b.vesk.setTBarValue(i); }, false},
      {"dal_zorv device", [](Builders& b, int i) { b.zorv.setTBarValue(b.zorvModel, i); }, false},
      {"dal_vesk web", [](Builders& b, int i) { b.vesk.f_sendCmdWeb(1, 0xE1, i, 0, 0, 0); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    resetQueues();
    Builders b;
    for (int i = 0; i < 101; ++i) c.append(b, i);
    // Read before the flush, to show further down that clearing the queue does not restart the
    // sequence numbers.
    const int before = c.web ? biz_CMDWork_web::iSN.load() : biz_CMDSWork::iSN.load();
    EXPECT_EQ(c.web ? waiting<biz_CMDWork_web>() : waiting<biz_CMDSWork>(), 101);
    {
      // A command in flight: the flush frees the channel.
      std::lock_guard<std::mutex> lock(biz_CMDSWork::HexCmdlock);
      // Both flags are lowered, so the check at the end can only pass if the flush itself raised
      // the flag of its path.
      biz_CMDSWork::bRetFlag = false;
      biz_CMDWork_web::bRetFlag = false;
    }
    // 0x2AB does not fit a byte: the web record carries its low byte 0xAB as sub command. The
    // device rows expect their own fixed sub command 0x08 there.
    c.append(b, 0x2AB);
    const std::vector<model_Protocoldata> left = drain(c.web ? Queue::Web : Queue::Device);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].subCommand, c.web ? 0xAB : 0x08);
    // Only the surviving record took a new number, so the counter is one further than before the
    // flush.
    EXPECT_EQ(c.web ? biz_CMDWork_web::iSN.load() : biz_CMDSWork::iSN.load(), before + 1);
    EXPECT_TRUE(c.web ? biz_CMDWork_web::bRetFlag.load() : biz_CMDSWork::bRetFlag.load());
    // The other class's queue is untouched.
    EXPECT_EQ(c.web ? waiting<biz_CMDSWork>() : waiting<biz_CMDWork_web>(), 0);
  }
  resetQueues();
}

TEST(QueueCap, ThirdFamilyAndUpdateToolAreUncapped) {
  resetQueues();
  Builders b;
  for (int i = 0; i < 150; ++i) b.yarro.versionGet(i + 1);
  for (int i = 0; i < 150; ++i) b.tool.read_SN(i + 1);
  EXPECT_EQ(waiting<biz_CMDSWork>(), 300);
  // The 300 records did not advance the counter: these two builders append without drawing a
  // sequence number.
  EXPECT_EQ(biz_CMDSWork::iSN.load(), 1);
  // A capped builder on top of them flushes all 300.
  b.vesk.getOutFormat(b.kova);
  // All the device builders share one queue, so the capped builder counts records it did not add:
  // 300 is above 100, the queue is cleared, and only its own record is left.
  EXPECT_EQ(waiting<biz_CMDSWork>(), 1);
  resetQueues();
}

TEST(ViscaHeader, CountersPerCameraIndex) {
  resetQueues();
  Builders b;
  b.vesk.setCameraIndex(2);
  // Seven packets to camera 2 use up the sequence numbers 0 to 6.
  for (int i = 0; i < 7; ++i) b.vesk.takeCameraView(b.kova, 1, kIp, 1);
  drain(Queue::Device);
  // Counters now {0, 0, 7, 0}: the next packet to camera 2 carries 7.
  b.vesk.sendCmdDirect(3000, 0xC7, 0x05, 0, 0, 0, kIp, 52381, kData, 7);
  // Camera 1 has sent nothing yet, so its packet starts at 0 although camera 2 is already at 7.
  b.vesk.setCameraIndex(1);
  b.vesk.sendCmdDirect(3000, 0xC7, 0x05, 0, 0, 0, kIp, 52381, kData, 7);
  b.vesk.setCameraIndex(2);
  // Back on camera 2 with another command: 0xC8 continues the count of 0xC7 and carries 8, since
  // the counter belongs to the camera and not to the command.
  b.vesk.sendCmdDirect(3000, 0xC8, 0x10, 0, 0, 0, kIp, 52381, kData, 7);
  const auto got = drain(Queue::Device);
  ASSERT_EQ(got.size(), 3u);
  // The VISCA-over-IP header has eight bytes: a two-byte payload type 01 00, the payload length 00
  // 07 and a four-byte sequence number, high byte first. The seven command bytes follow unchanged.
  EXPECT_EQ(got[0].payload, hex("01 00 00 07 00 00 00 07") + hex("81 01 04 3f 02 07 ff"));
  EXPECT_EQ(got[1].payload, hex("01 00 00 07 00 00 00 00") + hex("81 01 04 3f 02 07 ff"));
  EXPECT_EQ(got[2].payload, hex("01 00 00 07 00 00 00 08") + hex("81 01 04 3f 02 07 ff"));
  resetQueues();
}

TEST(ViscaHeader, HeaderlessCases) {
  struct Case {
    const char* name;
    int cmd, d1, ptzHead;
    bool headed;
  };
  // Only 0xC7 and 0xC8 get the header, and each has first data bytes that are exempt: 0xFF for
  // 0xC7, and 0xFE, 0x17 and 0x18 for 0xC8. The last row shows that ptzHead 0 turns the header off
  // even for a preset that normally has one.
  const Case cases[] = {
      {"0xC7 preset", 0xC7, 0x05, 1, true},      {"0xC7 start-up 0xFF", 0xC7, 0xFF, 1, false},
      {"0xC8 image", 0xC8, 0x10, 1, true},       {"0xC8 start-up 0xFE", 0xC8, 0xFE, 1, false},
      {"0xC8 track 0x17", 0xC8, 0x17, 1, false}, {"0xC8 frame 0x18", 0xC8, 0x18, 1, false},
      {"other command", 0x68, 0x05, 1, false},   {"header switched off", 0xC7, 0x05, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    resetQueues();
    // Has to be set before sendCmdDirect, because the header is already part of the payload when
    // the record reaches the queue.
    ModelKovaQuarn::ptzHead = c.ptzHead;
    dal_vesk vesk;
    vesk.sendCmdDirect(3000, c.cmd, c.d1, 0, 0, 0, kIp, 52381, kData, 7);
    const auto got = drain(Queue::Device);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].payload,
              c.headed ? hex("01 00 00 07 00 00 00 00 81 01 04 3f 02 07 ff") : hex("81 01 04 3f 02 07 ff"));
  }
  // ptzHead is static; left at 0 it would strip the headers from which later tests read their
  // sequence numbers.
  ModelKovaQuarn::ptzHead = 1;
  resetQueues();
}

TEST(ViscaHeader, CameraIndexOutsideZeroToThreeIsIgnored) {
  resetQueues();
  Builders b;
  b.vesk.setCameraIndex(1);
  b.vesk.setCameraView(b.kova, 1, kIp, 1);  // camera 1: 0
  // An index outside 0 to 3 neither changes the selection nor falls back to camera 0. If it did,
  // the four packets would not count 0, 1, 2, 3 in one run.
  for (int index : {4, -1, 100}) {
    b.vesk.setCameraIndex(index);
    b.vesk.setCameraView(b.kova, 1, kIp, 1);  // still camera 1: 1, 2, 3
  }
  const auto got = drain(Queue::Device);
  ASSERT_EQ(got.size(), 4u);
  // Byte 7 is the last header byte, the low byte of the sequence number.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(uint8_t(got[size_t(i)].payload[7]), i) << i;
  resetQueues();
}

TEST(ViscaHeader, InitCameraTimesRestartsCounters) {
  struct Case {
    int index;
    int expected[4];  // the next sequence of cameras 0-3 after the reset
  };
  // The index given to initCameraTimes counts from one: 1 restarts camera 0 and 4 restarts camera
  // 3, while 0 restarts all four. Values such as 5 and -1 restart none, so each camera goes on
  // with 2.
  const Case cases[] = {
      {0, {0, 0, 0, 0}}, {1, {0, 2, 2, 2}}, {4, {2, 2, 2, 0}}, {5, {2, 2, 2, 2}}, {-1, {2, 2, 2, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    resetQueues();
    Builders b;
    // Two packets per camera move every counter to 2, which tells a restarted counter (0) from an
    // untouched one.
    for (int cam = 0; cam < 4; ++cam) {
      b.vesk.setCameraIndex(cam);
      b.vesk.setCameraView(b.kova, 1, kIp, 1);
      b.vesk.setCameraView(b.kova, 1, kIp, 1);
    }
    drain(Queue::Device);
    b.vesk.initCameraTimes(kIp, 1, c.index);
    // The start-up packets are sent whatever the index is, and they use up no sequence number:
    // camera 3 is still selected here, yet it expects 2 in the rows that do not restart it.
    EXPECT_EQ(drain(Queue::Device).size(), 2u) << "both start-up packets go out";
    for (int cam = 0; cam < 4; ++cam) {
      b.vesk.setCameraIndex(cam);
      b.vesk.setCameraView(b.kova, 1, kIp, 1);
    }
    const auto got = drain(Queue::Device);
    ASSERT_EQ(got.size(), 4u);
    for (int cam = 0; cam < 4; ++cam) EXPECT_EQ(uint8_t(got[size_t(cam)].payload[7]), c.expected[cam]) << cam;
  }
  resetQueues();
}

TEST(UpdateToolSignal, RecordsGoToTheSignalInsteadOfTheQueue) {
  resetQueues();
  Dal_UpdateTool tool;
  // With bQueueDirect off the tool emits its records instead of appending them to the device
  // queue.
  tool.bQueueDirect = false;
  std::vector<model_Protocoldata> received;
  // The signal passes a bare pointer to the record. A direct connection runs the lambda inside the
  // emit, while the record still exists, and the lambda keeps a copy instead of the pointer.
  QObject::connect(
      &tool, &Dal_UpdateTool::sigAddDataToSlaveQueue, &tool,
      [&](void* record) { received.push_back(*static_cast<model_Protocoldata*>(record)); }, Qt::DirectConnection);
  tool.read_SN(500);
  tool.write_FPGA_Data(1, 2, hex("aa"), 600);
  tool.setDeviceSN(700, QStringLiteral("X"));
  EXPECT_EQ(waiting<biz_CMDSWork>(), 0);
  ASSERT_EQ(received.size(), 3u);
  EXPECT_EQ(received[0].command, 0x6A);
  EXPECT_EQ(received[0].subCommand, 0x11);
  // The single data byte aa is followed by its checksum, and the sum of one byte is that byte.
  EXPECT_EQ(received[1].payload, hex("aa aa"));
  EXPECT_EQ(received[1].timeoutMs, 600);
  EXPECT_EQ(received[2].param2, 21);
  // Switched back, the same tool appends to the queue again and the signal stays silent: still
  // three received, one waiting.
  tool.bQueueDirect = true;
  tool.read_SN(500);
  EXPECT_EQ(received.size(), 3u);
  EXPECT_EQ(waiting<biz_CMDSWork>(), 1);
  resetQueues();
}

TEST(Reframing, OtherProductLine) {
  Dal_UpdateTool tool;
  model_Protocoldata record;
  record.command = 0xF0;
  record.seq = 9;
  record.ip = QStringLiteral("10.0.0.5");
  record.payload = hex("11 22 33");
  const model_Protocoldata out = tool.transformBufToQStringForMarvikNX(record);
  // The frame puts 13 bytes before the data and two after it, the checksum and 0x16, so 3 data
  // bytes make 18. The length field 00 07 counts the data plus the four bytes 00 00 00 01 ahead of
  // it.
  const QByteArray head = hex("68 00 00 00 01 68 0c 00 07 00 00 00 01 11 22 33");
  EXPECT_EQ(out.payload, S(head) + char(0x16));
  EXPECT_EQ(out.payload.size(), 18);
  EXPECT_EQ(out.command, 0xF0);
  EXPECT_EQ(out.seq, 9);
  EXPECT_EQ(out.ip, record.ip);
  EXPECT_EQ(record.payload, hex("11 22 33")) << "the record itself is left alone";

  struct Case {
    int size;
    bool reframed;
  };
  // The length field has 16 bits and holds the size plus 4. 65531 gives 65535 and still fits;
  // 65532 would give 65536, so that payload comes back unchanged.
  for (const Case c : {Case{300, true}, Case{1025, true}, Case{65531, true}, Case{65532, false}}) {
    SCOPED_TRACE(c.size);
    model_Protocoldata big;
    big.payload = QByteArray(c.size, '\x5A');
    const model_Protocoldata framed = tool.transformBufToQStringForMarvikNX(big);
    if (!c.reframed) {
      EXPECT_EQ(framed.payload, big.payload);
      continue;
    }
    ASSERT_EQ(framed.payload.size(), c.size + 15);
    // For 300 bytes the field is 304 = 0x0130, so byte 7 is 0x01 and byte 8 is 0x30.
    EXPECT_EQ(uint8_t(framed.payload[7]), uint8_t((c.size + 4) >> 8));
    EXPECT_EQ(uint8_t(framed.payload[8]), uint8_t(c.size + 4));
    EXPECT_EQ(framed.payload.mid(13, c.size), big.payload) << "every byte copied";
    // The checksum is recomputed over everything in front of it, the 13 leading bytes and the
    // data, and compared together with the closing 0x16.
    EXPECT_EQ(framed.payload.right(2), S(framed.payload.left(c.size + 13)).right(1) + char(0x16));
  }
}

namespace {

// Lives at namespace scope because qInstallMessageHandler takes a plain function pointer, which
// cannot carry captured state.
QStringList g_debugLines;
void captureDebug(QtMsgType, const QMessageLogContext&, const QString& text) { g_debugLines << text; }

}  // namespace

TEST(DebugLines, BuildersThatWriteToTheDebugStream) {
  resetQueues();
  g_debugLines.clear();
  QtMessageHandler previous = qInstallMessageHandler(captureDebug);
  Builders b;
  b.vesk.setConnectType(3);
  b.vesk.setCameraView(b.kova, 4, kIp, 80);
  b.vesk.getAudioEffectParams(2, 3, 1000);
  b.vesk.setBackGroundInfo(QJsonObject{{"scaleX", 1}, {"scaleY", 2}, {"scaleW", 3}, {"scaleH", 4}}, 0, 0);
  b.zorv.write_PICTURE_Data(b.zorvModel, 5, hex("01"));
  // Put back before the comparison, so that messages from later code no longer land in the list.
  // The comparison is exact: an extra line, a missing line or another order fails.
  qInstallMessageHandler(previous);
  EXPECT_EQ(g_debugLines, QStringList({QStringLiteral("%23M04DDDDA"), QStringLiteral("------------nDat2=32"),
                                       QStringLiteral("-------------nScaleX/nScaleY/nScaleW/nScaleH= 1 2 3 4"),
                                       QStringLiteral("dataNum = 5")}));
  resetQueues();
}

TEST(OwnerHooks, ReplyFlagAndReceiveQueueOfTheDevicePath) {
  resetQueues();
  // The setter is static and acts on the device path alone, so no builder object is needed to
  // lower or raise the flag.
  dal_zorv::setRetFlagStatus(false);
  EXPECT_FALSE(biz_CMDSWork::bRetFlag.load());
  EXPECT_TRUE(biz_CMDWork_web::bRetFlag.load()) << "the web path has its own flag";
  dal_zorv::setRetFlagStatus(true);
  EXPECT_TRUE(biz_CMDSWork::bRetFlag.load());
  model_Protocoldata reply;
  reply.command = 0xF1;
  reply.payload = hex("01 02");
  dal_zorv zorv;
  zorv.addToReceivedQueue(reply);
  // Held to the end of the test, so the checks and the clean-up of the receive queue happen under
  // one lock.
  std::lock_guard<std::mutex> lock(biz_CMDSWork::receiveHexCmdlock);
  ASSERT_EQ(biz_CMDSWork::receivequeueHexCmd.size(), 1);
  EXPECT_EQ(biz_CMDSWork::receivequeueHexCmd.head().payload, hex("01 02"));
  EXPECT_TRUE(biz_CMDWork_web::receivequeueHexCmd.isEmpty());
  // Removes the reply by hand, as the queue is static and would carry it into later tests.
  biz_CMDSWork::receivequeueHexCmd.clear();
}
