// The design both queue workers share: class-wide queues, locks and channel
// state (one independent set per worker class), the send and receive loops,
// the watchdog pass, queue clearing, the reply filter and the day log. The
// worker classes add their signals; `Worker` is the class itself.
//
// The channel is free while bRetFlag is set; the send loop hands one record at
// a time to the owner by signalSendMessage and keeps it as currentCmd until
// the owner reports the reply or the time-out passes.
#pragma once
#include <QList>
#include <QQueue>
#include <QString>
#include <atomic>
#include <cstdint>
#include <mutex>

#include "model_protocoldata.h"
#include "watchdog_threads.h"

template <class Worker>
class CmdQueueWorker {
 public:
  // The send loop's pacing: each pass sleeps kPassMs; a pass that finds a
  // command waiting sleeps kSettleMs more; a send is followed by kAfterSendMs.
  // The time-out is counted in idle passes of kPassMs.
  static constexpr int kPassMs = 15;
  static constexpr int kSettleMs = 10;
  static constexpr int kAfterSendMs = 30;
  static constexpr int kReceivePassMs = 20;
  static constexpr int kAfterReplyMs = 10;
  static constexpr int kResendGapMs = 20;
  static constexpr int kKovaDeviceType = 0x410100;

  // Class-wide state. HexCmdlock guards queueHexCmd, the channel counters and
  // flag, and each worker's currentCmd; receiveHexCmdlock guards
  // receivequeueHexCmd. The two are never held together.
  static QQueue<model_Protocoldata> queueHexCmd;
  static std::mutex HexCmdlock;
  static QQueue<model_Protocoldata> receivequeueHexCmd;
  static std::mutex receiveHexCmdlock;
  static std::atomic<bool> bRetFlag;          // the channel is free
  static std::atomic<int> iSN;                // its low byte stamps each sent command
  static std::atomic<int> iTimeoutCount;      // time-outs since the last send
  static std::atomic<int> iWatchdogSleepCnt;  // idle passes since the last send
  static std::atomic<int> deviceType;         // the reply length rules apply while 0x410100
  static int iTimeout;                        // for the owner
  static uint8_t iTimeDisplayToUI;            // for the owner
  static QList<model_Protocoldata> ListCMDS;  // for the owner

  // Instance state; the owner sets the run flags before starting the loops.
  std::atomic<bool> bRunSend{false};
  std::atomic<bool> bRunReceive{false};
  model_Protocoldata currentCmd;  // the command in flight; read it under HexCmdlock
  model_Protocoldata lastReceived;
  bool bRunFlag3 = false;

  // Send loop; returns when bRunSend is false.
  void qv8_GetQueueWork();
  // Receive loop; returns when bRunReceive is false.
  void qv8_receiveGetQueueWork();
  // One watchdog pass for the command sent under sequence counter value sn.
  void timeoutWatchdog(int sn);
  // Sleeps for currentCmd.timeoutMs (ends early when the worker goes away).
  void setWatchdogSleepTime();
  // Drops every waiting command once 10 or more time-outs were counted.
  static void timeoutClearQueue();
  // Drops every waiting command, frees the channel and advances the sequence.
  static void clearQueue();

  // Reply filter: true = pass the reply on.
  static bool checkRecvData(model_Protocoldata reply);
  static bool checkRecvData_Kova(model_Protocoldata reply);
  static bool checkDatabuff(uint8_t lo, uint8_t hi, int size, int least);
  static uint16_t combineTwoByte(uint8_t lo, uint8_t hi);

  // Day log: "log/yyyyMMdd.log" under the working directory.
  static void writeLog(QString text);
  static QString get_current_DateTimeStr();

 protected:
  CmdQueueWorker() = default;
  ~CmdQueueWorker() = default;
  // Clears the run flags, ends every watchdog pass and waits for loops still
  // in a pass to leave (at most one pass); the worker class calls it first
  // thing in its destructor, while its signals can still be emitted.
  void shutDown();

 private:
  Worker& self() { return static_cast<Worker&>(*this); }
  // "yyyy-MM-dd hh:mm:ss " and the milliseconds as three digits.
  static QString dateTimeText(const QDateTime& when);

  WatchdogThreads watchdogs_;
};
