// The owner of the queue workers: runs both workers' loops on threads of its
// own, carries each signalSendMessage record over the link its routing fields
// name and feeds the replies back through the device path's hooks (or the web
// worker's queue). On the device path it also hears the switcher's
// notifications, which arrive on the same local port as the replies.
//
// Carrying, by the record's fields:
//  - webRoute 2: one datagram to ip:port: the "<T" frame, then the payload or,
//    without one, the text;
//  - broadcast 1: one datagram to the broadcast address and the record's port:
//    the payload, or the frame when there is none;
//  - linkType 1 (LED sending card): the frame and payload on the serial link
//    (without a link the channel is freed at once: nothing could answer);
//  - linkType 3 (HTTP camera): a GET of httpPath + text to ip:port;
//  - a camera packet (0xC7/0xC8 with an address of its own): the payload as
//    one datagram to ip:port;
//  - anything else: the frame (address 0, seq, command, sub, param1-3, sum)
//    and the payload in one datagram, to the switcher's link when the record
//    keeps the default address, else to ip:port.
// Replies: "<F" frames with address 0, each 0xF1 frame followed by its block;
// camera answers; HTTP bodies. A reply frees the channel only when it answers
// the record in flight (its seq and command). Frames with address 1 and
// sequence 0 are the switcher's notifications (and copies of replies it gave
// other local clients); they go to the notification callback.
//
// A record for the switcher that goes out while the one before it was never
// answered means the switcher fell silent (controld gone, or starting again);
// the first answer after that calls the switcher-back handler.
//
// A camera packet's reply is what the camera it went to sends back: an ACK
// then the completion, or straight away an inquiry's answer or an error,
// behind the VISCA-over-IP reply header with the packet's sequence number
// when the packet had a header. The reply (payload: the VISCA messages, ACK
// included, without headers) is reported once the completion, answer or
// error is there. Answers from another address, or to an earlier packet of
// the same camera (one that timed out), answer nothing in flight and are
// dropped; while a broadcast is younger than its time-out, datagrams from
// other addresses are its answers instead (payload as received, the
// sender's address and port in ip and port).
#pragma once
#include <netinet/in.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "biz_cmdswork.h"
#include "biz_cmdwork_web.h"

struct CarrierRoutes {
  std::string deviceHost = "127.0.0.1";  // the switcher's link
  int devicePort = 1000;
  int localPort = 0;  // the device path's own UDP port (the switcher notifies 1001); 0 any
  std::string broadcastHost = "127.255.255.255";
  int ledFd = -1;  // the LED sending card's serial link (one end of a pty)
  std::string httpPath = "/cgi-bin/camera?cmd=";
};

class RecordCarrier {
 public:
  // The eight bytes of a notification frame: address, sequence, command,
  // sub-command, three data bytes, sum.
  using Notification = std::function<void(const uint8_t* frame)>;
  // A reply the receive loop of a worker passed on (after its filter).
  using PassedOn = std::function<void(const model_Protocoldata& reply, bool webPath)>;

  // With keepLog, every carried record and reply is kept for carried(),
  // replies() and passedOn() (tests); otherwise nothing accumulates.
  explicit RecordCarrier(CarrierRoutes routes, bool keepLog = false);
  virtual ~RecordCarrier();  // stops the loops and the receive threads

  // Set before start(); called on the carrier's threads.
  void setNotificationHandler(Notification handler) { onNotification_ = std::move(handler); }
  void setPassedOnHandler(PassedOn handler) { onPassedOn_ = std::move(handler); }
  void setSwitcherBackHandler(std::function<void()> handler) { onSwitcherBack_ = std::move(handler); }

  // Connects the workers' signals and starts their loops and the receivers;
  // false when the local port cannot be bound (nothing started then).
  bool start(biz_CMDSWork& device, biz_CMDWork_web& web);
  void stop();
  bool running() const { return device_ != nullptr; }

  // Records as the send loops handed them over, in order (keepLog).
  std::vector<model_Protocoldata> carried() const;
  // Replies as they came off the links, before the reply filter (keepLog).
  std::vector<model_Protocoldata> replies() const;
  // Replies the receive loops passed on (device and web path) (keepLog).
  std::vector<model_Protocoldata> passedOn() const;

  // Waits until pred() holds over the state above; false after ms.
  bool waitFor(const std::function<bool()>& pred, int ms) const;
  size_t carriedCount() const;
  size_t passedOnCount() const;

 private:
  struct Source {
    std::string pending;  // text of a frame being assembled
    int blockLeft = 0;    // bytes of an 0xF1 block still to come
    model_Protocoldata reply;
  };

  void carry(const model_Protocoldata& record, bool webPath);
  void sendDatagram(int fd, const std::string& host, int port, const QByteArray& bytes);
  void httpGet(const model_Protocoldata& record);
  void receiveLoop(int fd, bool webPath);
  void ledLoop();
  // Frames and blocks from one source, in arrival order.
  void feed(Source& source, const QByteArray& bytes, bool webPath);
  void cameraDatagram(const QByteArray& bytes, const sockaddr_in& from);
  void report(const model_Protocoldata& reply, bool webPath);

  CarrierRoutes routes_;
  const bool keepLog_;
  Notification onNotification_;
  PassedOn onPassedOn_;
  std::function<void()> onSwitcherBack_;
  int deviceFd_ = -1;
  int webFd_ = -1;
  std::atomic<bool> running_{false};
  std::vector<std::thread> threads_;
  std::vector<std::thread> httpThreads_;
  biz_CMDSWork* device_ = nullptr;
  biz_CMDWork_web* web_ = nullptr;

  mutable std::mutex mutex_;
  std::vector<model_Protocoldata> carried_;
  std::vector<model_Protocoldata> replies_;
  std::vector<model_Protocoldata> passedOn_;
  size_t carriedCount_ = 0;
  size_t passedOnCount_ = 0;
  model_Protocoldata inFlight_[2];  // the last record carried on each path
  bool switcherAwaited_ = false;    // a record for the switcher is not answered yet
  bool switcherSilent_ = false;     // one went unanswered: the next answer is its return
  // The camera packet in flight on the device path and what came back so far.
  struct CameraWait {
    bool active = false;
    uint32_t host = 0;  // network order, as recvfrom gives it
    uint16_t port = 0;  // host order
    bool headed = false;
    QByteArray sequence;  // the header's four sequence bytes
    QByteArray got;       // VISCA messages received (the ACK)
  } camera_;
  model_Protocoldata broadcast_;  // the last broadcast and when it went out
  std::chrono::steady_clock::time_point broadcastAt_;
  std::map<std::string, Source> sources_[2];  // by path, then by sender; each read by one thread
  Source ledSource_;
};

// The "<T" request frame of a record.
QByteArray requestFrame(const model_Protocoldata& record);
// The eight bytes of a 19-character "<F" reply frame; false when the text is
// not one (letters, digits or sum).
bool replyFrame(const char* text, uint8_t frame[8]);
