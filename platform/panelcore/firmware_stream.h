// The firmware stream of an update package that is not a launcher package:
// its bytes, cut into numbered 1024-byte blocks (the last padded with zeros),
// each built by Dal_UpdateTool::write_Data and sent to the switcher's update
// receiver only after the reply to the one before. A negative reply or none
// sends the block again; a block refused every time fails the stream.
//
// The blocks go over a UDP socket of their own, not through the device
// worker's queue: the queue paces its records by tens of milliseconds, which
// would stretch a 1 MiB stream to over a minute, and the receiver serves only
// the channel that carries the stream while it runs anyway.
#pragma once
#include <QByteArray>
#include <QString>
#include <atomic>
#include <functional>
#include <string>

namespace panelcore {

struct FirmwareStreamLink {
  std::string host = "127.0.0.1";  // the switcher's command port
  int port = 1000;
  int replyMs = 15000;  // wait for one reply; a flash block may take seconds
  int attempts = 4;     // sends of one block before the stream fails
};

struct FirmwareStreamResult {
  bool ok = false;
  int blocks = 0;  // blocks answered positively
  int resent = 0;  // sends after a negative reply or none
  QString error;   // why it failed
};

constexpr int kFirmwareBlock = 1024;
// Block numbers travel in 16 bits.
constexpr qint64 kFirmwareStreamMax = qint64(kFirmwareBlock) * 65536;

// Sends the stream on the calling thread. `cancel`, when given, ends it
// between replies (a failure).
FirmwareStreamResult sendFirmwareStream(const QByteArray& stream, const FirmwareStreamLink& link,
                                        const std::atomic<bool>* cancel = nullptr);

// The update pages' one update at a time (a stream, or a launcher run that
// writes the recovery partition), off the screens' thread so that they go
// on drawing: runs `job` on a thread of its own; false while one runs.
// `cancel` is set when the program ends.
bool startUpdateJob(std::function<void(const std::atomic<bool>& cancel)> job);
// Waits up to ms for the running update to end; true when none runs.
bool waitUpdateJob(int ms);

// Reads `path` and sends it as an update job, then calls done on that
// thread. False (done not called) while an update runs.
bool startFirmwareStream(const QString& path, std::function<void(const FirmwareStreamResult&)> done,
                         const FirmwareStreamLink& link = {});

}  // namespace panelcore
