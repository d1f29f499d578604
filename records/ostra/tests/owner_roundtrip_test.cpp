// The owner's view on the real clock: the loops run on threads of their own,
// the owner lives on the main thread behind queued connections, carries each
// command, reports its reply the way the device path's hooks do, and gets
// the replies back from the receive loop.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <thread>

#include "worker_fixture.h"

TEST(OwnerRoundTrip, CommandsAndRepliesCrossQueuedConnections) {
  using W = biz_CMDSWork;
  resetClassState<W>();
  int argc = 1;
  char name[] = "ostra_tests";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);

  W worker;
  QObject owner;
  std::vector<model_Protocoldata> replies;
  QEventLoop loop;
  QObject::connect(
      &worker, &W::signalSendMessage, &owner,
      [](model_Protocoldata sent) {
        EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
        model_Protocoldata reply = sent;  // the device answers with the same command bytes
        reply.payload = sent.payload + QByteArray(1, char(sent.seq));
        {
          std::lock_guard<std::mutex> lock(W::receiveHexCmdlock);
          W::receivequeueHexCmd.enqueue(reply);
        }
        std::lock_guard<std::mutex> lock(W::HexCmdlock);
        W::bRetFlag = true;
      },
      Qt::QueuedConnection);
  QObject::connect(
      &worker, &W::signalSendReceiveMessage, &owner,
      [&](model_Protocoldata reply) {
        replies.push_back(reply);
        if (replies.size() == 3) loop.quit();
      },
      Qt::QueuedConnection);
  QTimer::singleShot(10000, &loop, &QEventLoop::quit);

  for (uint8_t sub : {0x01, 0x03, 0x05}) {
    model_Protocoldata r = command(0x74, sub);
    r.payload = QByteArray("\x10\x20", 2);
    r.ip = "192.168.0.50";
    enqueue<W>(r);
  }
  worker.bRunSend = true;
  worker.bRunReceive = true;
  std::thread sender([&] { worker.qv8_GetQueueWork(); });
  std::thread receiver([&] { worker.qv8_receiveGetQueueWork(); });
  loop.exec();
  worker.bRunSend = false;
  worker.bRunReceive = false;
  sender.join();
  receiver.join();

  ASSERT_EQ(replies.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(replies[i].subCommand, 1 + 2 * i);
    EXPECT_EQ(replies[i].seq, i + 1);
    EXPECT_EQ(replies[i].ip, "192.168.0.50");
    EXPECT_EQ(replies[i].payload, QByteArray("\x10\x20", 2) + char(i + 1));
  }
  resetClassState<W>();
}
