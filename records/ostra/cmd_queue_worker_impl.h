// Definitions of CmdQueueWorker; included only where the worker classes are
// instantiated.
#pragma once
#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTextStream>
#include <climits>
#include <utility>

#include "cmd_queue_worker.h"
#include "regular_file.h"

template <class W>
QQueue<model_Protocoldata> CmdQueueWorker<W>::queueHexCmd;
template <class W>
std::mutex CmdQueueWorker<W>::HexCmdlock;
template <class W>
QQueue<model_Protocoldata> CmdQueueWorker<W>::receivequeueHexCmd;
template <class W>
std::mutex CmdQueueWorker<W>::receiveHexCmdlock;
template <class W>
std::atomic<bool> CmdQueueWorker<W>::bRetFlag{true};
template <class W>
std::atomic<int> CmdQueueWorker<W>::iSN{1};
template <class W>
std::atomic<int> CmdQueueWorker<W>::iTimeoutCount{0};
template <class W>
std::atomic<int> CmdQueueWorker<W>::iWatchdogSleepCnt{0};
template <class W>
std::atomic<int> CmdQueueWorker<W>::deviceType{CmdQueueWorker<W>::kKovaDeviceType};
template <class W>
int CmdQueueWorker<W>::iTimeout = 6000;
template <class W>
uint8_t CmdQueueWorker<W>::iTimeDisplayToUI = 1;
template <class W>
QList<model_Protocoldata> CmdQueueWorker<W>::ListCMDS;

template <class W>
void CmdQueueWorker<W>::qv8_GetQueueWork() {
  WatchdogThreads::Pass pass(watchdogs_);  // the destructor waits for the loop to leave
  if (!pass) return;
  int lastSn = 0;
  while (bRunSend) {
    WorkerClock::current().sleepMs(kPassMs);

    bool waiting;
    {
      std::lock_guard<std::mutex> lock(HexCmdlock);
      waiting = !queueHexCmd.isEmpty();
    }
    if (waiting) {
      WorkerClock::current().sleepMs(kSettleMs);
      bool taken = false;
      bool gone = false;
      model_Protocoldata sent;
      int left = 0;
      {
        std::lock_guard<std::mutex> lock(HexCmdlock);
        if (bRetFlag) {
          if (queueHexCmd.isEmpty()) {
            gone = true;  // flushed meanwhile
          } else {
            currentCmd = queueHexCmd.dequeue();
            bRetFlag = false;
            currentCmd.seq = static_cast<uint8_t>(iSN.load() & 0xFF);
            ++iSN;
            iTimeoutCount = 0;
            iWatchdogSleepCnt = 0;
            sent = currentCmd;
            left = queueHexCmd.size();
            taken = true;
          }
        }
      }
      if (gone) continue;
      if (taken) {
        emit self().signalSendMessage(sent);
        emit self().signalQueueSize(left);
        WorkerClock::current().sleepMs(kAfterSendMs);
        lastSn = iSN;
        continue;
      }
    }

    // Idle pass: the queue is empty or a command is in flight.
    std::lock_guard<std::mutex> lock(HexCmdlock);
    if (iWatchdogSleepCnt < INT_MAX) ++iWatchdogSleepCnt;
    if (iSN != lastSn || static_cast<int64_t>(iWatchdogSleepCnt.load()) * kPassMs < currentCmd.timeoutMs) continue;
    // The time-out has passed: the command in flight is dropped.
    if (!bRetFlag) ++iTimeoutCount;
    bRetFlag = true;
  }
}

template <class W>
void CmdQueueWorker<W>::qv8_receiveGetQueueWork() {
  WatchdogThreads::Pass pass(watchdogs_);  // the destructor waits for the loop to leave
  if (!pass) return;
  while (bRunReceive) {
    WorkerClock::current().sleepMs(kReceivePassMs);
    {
      std::lock_guard<std::mutex> lock(receiveHexCmdlock);
      if (receivequeueHexCmd.isEmpty()) continue;
      lastReceived = receivequeueHexCmd.dequeue();
    }
    if (!checkRecvData(lastReceived)) continue;
    self().emitReply(lastReceived);
    if (lastReceived.command != 0x16) WorkerClock::current().sleepMs(kAfterReplyMs);
  }
}

template <class W>
void CmdQueueWorker<W>::setWatchdogSleepTime() {
  int ms;
  {
    std::lock_guard<std::mutex> lock(HexCmdlock);
    ms = currentCmd.timeoutMs;
  }
  WorkerClock::current().sleepMs(ms, &watchdogs_.stopFlag());
}

template <class W>
void CmdQueueWorker<W>::timeoutWatchdog(int sn) {
  WatchdogThreads::Pass pass(watchdogs_);
  if (!pass) return;
  setWatchdogSleepTime();
  if (watchdogs_.stopFlag().raised()) return;
  {
    std::lock_guard<std::mutex> lock(HexCmdlock);
    if (iSN != sn) return;  // a newer command went out, or the queue was flushed
    if (bRetFlag) return;   // the reply came
    if (++iTimeoutCount > 1) {
      bRetFlag = true;  // resent once already: give the command up
      return;
    }
  }
  emit self().signalInitCore();
  if (!WorkerClock::current().sleepMs(kResendGapMs, &watchdogs_.stopFlag())) return;
  model_Protocoldata resend;
  {
    std::lock_guard<std::mutex> lock(HexCmdlock);
    // Resend only the command that timed out, never one sent since.
    if (iSN != sn) return;
    resend = currentCmd;
  }
  emit self().signalSendMessage(resend);
  watchdogs_.start([this, sn] { timeoutWatchdog(sn); });
}

template <class W>
void CmdQueueWorker<W>::timeoutClearQueue() {
  QQueue<model_Protocoldata> dropped;
  std::lock_guard<std::mutex> lock(HexCmdlock);
  if (iTimeoutCount < 10) return;
  dropped.swap(queueHexCmd);
  iTimeoutCount = 0;
}

template <class W>
void CmdQueueWorker<W>::clearQueue() {
  QQueue<model_Protocoldata> dropped;  // destroyed after the lock is released
  std::lock_guard<std::mutex> lock(HexCmdlock);
  dropped.swap(queueHexCmd);
  bRetFlag = true;
  ++iSN;
}

template <class W>
uint16_t CmdQueueWorker<W>::combineTwoByte(uint8_t lo, uint8_t hi) {
  return static_cast<uint16_t>(hi << 8 | lo);
}

template <class W>
bool CmdQueueWorker<W>::checkDatabuff(uint8_t lo, uint8_t hi, int size, int least) {
  return combineTwoByte(lo, hi) >= least && size >= least;
}

template <class W>
bool CmdQueueWorker<W>::checkRecvData(model_Protocoldata reply) {
  if (deviceType != kKovaDeviceType) return true;
  return checkRecvData_Kova(std::move(reply));
}

template <class W>
bool CmdQueueWorker<W>::checkRecvData_Kova(model_Protocoldata reply) {
  auto blockAtLeast = [&reply](int least) {
    return checkDatabuff(reply.param2, reply.param3, reply.payload.size(), least);
  };
  if (reply.command == 0x78) return reply.subCommand != 0x08;
  if (reply.command != 0xF1) return true;
  switch (reply.subCommand) {
    case 0x03:
      return blockAtLeast(33);
    case 0x16:
      return blockAtLeast(12);
    case 0x40:
    case 0x44:
      return blockAtLeast(21);
    case 0x41:
      return blockAtLeast(5);
    case 0xC0:
      return blockAtLeast(16);
    default:
      return true;
  }
}

template <class W>
QString CmdQueueWorker<W>::dateTimeText(const QDateTime& when) {
  return when.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss zzz"));
}

template <class W>
QString CmdQueueWorker<W>::get_current_DateTimeStr() {
  return dateTimeText(WorkerClock::current().now());
}

template <class W>
void CmdQueueWorker<W>::writeLog(QString text) {
  if (text.isEmpty()) return;
  // One reading of the clock names both the file and the line, so a line
  // written at midnight lands in the file of its own date.
  const QDateTime now = WorkerClock::current().now();
  const QString folder = QDir::currentPath() + QStringLiteral("/log/");
  QDir().mkpath(folder);
  // Appended where it is, and only to a regular file: a link at the day's
  // name (to a file of the device) is never written through, and a FIFO
  // there never holds the worker in its open.
  const QString path = folder + now.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".log");
  const int fd = open_regular_file_to_write(QFile::encodeName(path).constData(), O_CREAT | O_APPEND);
  if (fd < 0) return;
  QFile file;
  if (!file.open(fd, QIODevice::Append | QIODevice::Text, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return;
  }
  QTextStream out(&file);
  out << '[' << dateTimeText(now) << ']' << text << '\n';
}

template <class W>
void CmdQueueWorker<W>::shutDown() {
  bRunSend = false;
  bRunReceive = false;
  watchdogs_.stop();
}
