/*
 * Carries the workers' records out over UDP, serial or HTTP and brings the answers back to them.
 * start() opens the sockets, connects the workers' signals and launches the threads. carry() notes
 * a record as in flight and then sends it; the receive loops and httpGet() turn incoming bytes
 * into replies, which all end in report(). There a reply is queued and, if it matches the record
 * in flight, the channel is freed. mutex_ guards the state shared between these threads and is
 * released before a handler runs.
 */
#include "record_carrier.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>

#include "dal_zorv.h"

namespace {

// Serves as a marker for the switcher: carry() sends such records to routes_.deviceHost and
// devicePort, not to this address.
const QString kDefaultIp = QStringLiteral("100.100.100.100");

// A UDP socket bound to `port` on every address (0: any port); -1 when the
// port is taken.
int udpSocket(int port) {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const int on = 1;
  // Without SO_BROADCAST the system refuses datagrams to a broadcast address.
  setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
  sockaddr_in any{};
  any.sin_family = AF_INET;
  any.sin_port = htons(uint16_t(port));
  if (bind(fd, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0) {
    fprintf(stderr, "panelcore: cannot bind UDP port %d: %s\n", port, strerror(errno));
    close(fd);
    return -1;
  }
  return fd;
}

// Expects a dotted IPv4 address; no name lookup is done.
sockaddr_in address(const std::string& host, int port) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(uint16_t(port));
  inet_pton(AF_INET, host.c_str(), &to.sin_addr);
  return to;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool isCameraPacket(const model_Protocoldata& r) {
  return (r.command == 0xC7 || r.command == 0xC8) && r.ip != kDefaultIp;
}

// A record that goes to the switcher's link (not a broadcast or to the card).
bool isForSwitcher(const model_Protocoldata& r) { return r.ip == kDefaultIp && r.linkType == 0 && !r.broadcast; }

}  // namespace

// The sum is the low byte of the seven bytes added up. With seq 1, command 0x10 and zeros
// elsewhere the frame is <T0001100000000011>: two lead characters, sixteen hex digits and the
// closing bracket, 19 in all.
QByteArray requestFrame(const model_Protocoldata& r) {
  const uint8_t b[7] = {0, r.seq, r.command, r.subCommand, r.param1, r.param2, r.param3};
  uint8_t sum = 0;
  char text[20] = "<T";
  for (int i = 0; i < 7; ++i) {
    sum = uint8_t(sum + b[i]);
    snprintf(text + 2 + 2 * i, 3, "%02X", b[i]);
  }
  snprintf(text + 16, 4, "%02X>", sum);
  return QByteArray(text, 19);
}

// The caller must supply at least 19 characters. The frame may be partly filled when the result is
// false, so its bytes count only on true.
bool replyFrame(const char* text, uint8_t frame[8]) {
  if (text[0] != '<' || text[1] != 'F' || text[18] != '>') return false;
  uint8_t sum = 0;
  for (int i = 0; i < 8; ++i) {
    const int hi = hexValue(text[2 + 2 * i]), lo = hexValue(text[3 + 2 * i]);
    if (hi < 0 || lo < 0) return false;
    frame[i] = uint8_t(hi << 4 | lo);
    if (i < 7) sum = uint8_t(sum + frame[i]);
  }
  return sum == frame[7];
}

RecordCarrier::RecordCarrier(CarrierRoutes routes, bool keepLog) : routes_(std::move(routes)), keepLog_(keepLog) {}

RecordCarrier::~RecordCarrier() { stop(); }

bool RecordCarrier::start(biz_CMDSWork& device, biz_CMDWork_web& web) {
  // A second start() while running changes nothing and ignores its arguments.
  if (device_) return true;
  deviceFd_ = udpSocket(routes_.localPort);
  if (deviceFd_ < 0) return false;
  webFd_ = udpSocket(0);
  if (webFd_ < 0) {
    close(deviceFd_);
    return false;
  }
  // Set once both sockets are open, so running() stays false after a failed start. The workers are
  // borrowed and must outlive the carrier's run, up to the end of stop().
  device_ = &device;
  web_ = &web;
  // A direct connection runs carry() in the emitting thread, so the record is noted and handed to
  // its link before the emit returns.
  QObject::connect(
      &device, &biz_CMDSWork::signalSendMessage, &device, [this](model_Protocoldata r) { carry(r, false); },
      Qt::DirectConnection);
  QObject::connect(
      &web, &biz_CMDWork_web::signalSendMessage, &web, [this](model_Protocoldata r) { carry(r, true); },
      Qt::DirectConnection);
  auto passOn = [this](const model_Protocoldata& r, bool webPath) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++passedOnCount_;
      if (keepLog_) passedOn_.push_back(r);
    }
    // Called after the lock is released, so the handler may use passedOnCount() and the other
    // getters, which take the same mutex.
    if (onPassedOn_) onPassedOn_(r, webPath);
  };
  QObject::connect(
      &device, &biz_CMDSWork::signalSendReceiveMessage, &device, [passOn](model_Protocoldata r) { passOn(r, false); },
      Qt::DirectConnection);
  QObject::connect(
      &web, &biz_CMDWork_web::signalSendReceiveMessageWeb, &web, [passOn](model_Protocoldata r) { passOn(r, true); },
      Qt::DirectConnection);

  // Must precede the receiver threads, whose loops would otherwise end at their first test.
  running_ = true;
  threads_.emplace_back([this] { receiveLoop(deviceFd_, false); });
  threads_.emplace_back([this] { receiveLoop(webFd_, true); });
  if (routes_.ledFd >= 0) threads_.emplace_back([this] { ledLoop(); });
  device.bRunSend = device.bRunReceive = true;
  web.bRunSend = web.bRunReceive = true;
  threads_.emplace_back([&device] { device.qv8_GetQueueWork(); });
  threads_.emplace_back([&device] { device.qv8_receiveGetQueueWork(); });
  threads_.emplace_back([&web] { web.qv8_GetQueueWork(); });
  threads_.emplace_back([&web] { web.qv8_receiveGetQueueWork(); });
  return true;
}

void RecordCarrier::stop() {
  if (!device_) return;
  device_->bRunSend = device_->bRunReceive = false;
  web_->bRunSend = web_->bRunReceive = false;
  running_ = false;
  // The receivers wake from poll() at least every 20 ms and then see running_ cleared. Descriptors
  // are closed further down, after no thread can still be using them.
  for (auto& t : threads_) t.join();
  threads_.clear();
  // The list is swapped out and joined without the lock, because a request that is finishing needs
  // mutex_ in report(). The send loops have ended by now, so they add no more requests. A join can
  // last as long as a camera keeps httpGet() waiting.
  std::vector<std::thread> http;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    http.swap(httpThreads_);
  }
  for (auto& t : http) t.join();
  // The lambdas were connected with the worker itself as context object, so sender and receiver
  // are the same here.
  QObject::disconnect(device_, nullptr, device_, nullptr);
  QObject::disconnect(web_, nullptr, web_, nullptr);
  close(deviceFd_);
  close(webFd_);
  deviceFd_ = webFd_ = -1;
  for (auto& sources : sources_) sources.clear();
  device_ = nullptr;
  web_ = nullptr;
}

void RecordCarrier::carry(const model_Protocoldata& r, bool webPath) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++carriedCount_;
    if (keepLog_) carried_.push_back(r);
    // Stored before anything is sent, since the answer can reach a receive thread before the send
    // call returns.
    inFlight_[webPath ? 1 : 0] = r;
    if (!webPath && isForSwitcher(r)) {
      // Record A sets switcherAwaited_; if B goes out with A still unanswered, switcherSilent_ is
      // set too. The next matching answer clears both and triggers the switcher-back handler.
      if (switcherAwaited_) switcherSilent_ = true;
      switcherAwaited_ = true;
    }
    if (!webPath) {
      // Any new device record ends the wait for the previous camera packet, so a late answer to
      // that one is not credited to this record.
      camera_ = CameraWait{};
      if (isCameraPacket(r)) {
        const sockaddr_in to = address(r.ip.toStdString(), r.port);
        camera_.active = true;
        camera_.host = to.sin_addr.s_addr;
        camera_.port = uint16_t(r.port);
        // A first byte of 0x01 in a payload longer than eight bytes marks a VISCA-over-IP header;
        // its bytes 4 to 7 are the sequence number that a headed reply must repeat.
        camera_.headed = r.payload.size() > 8 && r.payload[0] == 0x01;
        if (camera_.headed) camera_.sequence = r.payload.mid(4, 4);
      }
      if (r.broadcast) {
        broadcast_ = r;
        broadcastAt_ = std::chrono::steady_clock::now();
      }
    }
  }
  const QByteArray frame = requestFrame(r);
  const std::string ip = r.ip.toStdString();
  // The order of the tests matters: the web path comes first, then broadcast, then linkType, and
  // the address is consulted last. A broadcast record therefore goes out as a datagram whatever
  // its linkType says.
  if (webPath) {
    sendDatagram(webFd_, ip, r.port, frame + (r.payload.isEmpty() ? r.text.toUtf8() : r.payload));
  } else if (r.broadcast) {
    sendDatagram(deviceFd_, routes_.broadcastHost, r.port, r.payload.isEmpty() ? frame : r.payload);
  } else if (r.linkType == 1 && routes_.ledFd < 0) {
    // No sending card attached: nothing can answer, so the channel is freed
    // now rather than held for the record's time-out.
    dal_zorv::setRetFlagStatus(true);
  } else if (r.linkType == 1) {
    const QByteArray bytes = frame + r.payload;
    if (write(routes_.ledFd, bytes.constData(), size_t(bytes.size())) != bytes.size())
      fprintf(stderr, "test owner: short write to the LED link\n");
  } else if (r.linkType == 3) {
    // The request can block for seconds, so it gets a thread of its own with its own copy of the
    // record. The lock covers the thread list, which stop() also touches.
    std::lock_guard<std::mutex> lock(mutex_);
    httpThreads_.emplace_back([this, r] { httpGet(r); });
  } else if (isCameraPacket(r)) {
    sendDatagram(deviceFd_, ip, r.port, r.payload);
  } else if (r.ip == kDefaultIp) {
    sendDatagram(deviceFd_, routes_.deviceHost, routes_.devicePort, frame + r.payload);
  } else {
    sendDatagram(deviceFd_, ip, r.port, frame + r.payload);
  }
}

void RecordCarrier::sendDatagram(int fd, const std::string& host, int port, const QByteArray& bytes) {
  const sockaddr_in to = address(host, port);
  if (sendto(fd, bytes.constData(), size_t(bytes.size()), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) !=
      bytes.size())
    fprintf(stderr, "test owner: sendto %s:%d: %s\n", host.c_str(), port, strerror(errno));
}

void RecordCarrier::httpGet(const model_Protocoldata& record) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  const sockaddr_in to = address(record.ip.toStdString(), record.port);
  if (connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
    close(fd);
    return;  // no reply: the channel frees by time-out
  }
  // HTTP/1.0 without keep-alive has the server close the connection after its response, and that
  // close is what ends the read loop below.
  const std::string request = "GET " + routes_.httpPath + record.text.toStdString() +
                              " HTTP/1.0\r\nHost: " + record.ip.toStdString() + "\r\n\r\n";
  if (write(fd, request.data(), request.size()) != ssize_t(request.size())) {
    close(fd);
    return;
  }
  QByteArray response;
  char buffer[4096];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    // The 3 seconds apply to each wait for more data, not to the whole response. Whatever arrived
    // before a silence is still examined.
    if (poll(&p, 1, 3000) <= 0) break;
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    response.append(buffer, int(n));
  }
  close(fd);
  // The body starts four bytes after the blank line's position. The status code is not looked at,
  // so an error page's body is reported as well.
  const int bodyAt = response.indexOf("\r\n\r\n");
  if (!response.startsWith("HTTP/1.") || bodyAt < 0) return;
  // Starting from the sent record keeps its seq and command, by which report() recognises the
  // answer.
  model_Protocoldata reply = record;
  reply.payload = response.mid(bodyAt + 4);
  report(reply, false);
}

void RecordCarrier::receiveLoop(int fd, bool webPath) {
  char buffer[65536];
  while (running_) {
    pollfd p{fd, POLLIN, 0};
    // The short time-out lets the loop notice stop() even when no datagram arrives.
    if (poll(&p, 1, 20) <= 0) continue;
    sockaddr_in from{};
    socklen_t fromLen = sizeof from;
    const ssize_t n = recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
    if (n <= 0) continue;
    const QByteArray bytes(buffer, int(n));
    // State is kept per sender, so frames or blocks from two senders do not mix. The address is
    // used as a raw number, merely as a key.
    const std::string key = std::to_string(from.sin_addr.s_addr) + ":" + std::to_string(ntohs(from.sin_port));
    Source& source = sources_[webPath ? 1 : 0][key];
    // While a block is incomplete, its next datagram may begin with any byte, so it must go to
    // feed() and not be taken for a camera's answer.
    if (!webPath && bytes[0] != '<' && source.blockLeft == 0) {
      cameraDatagram(bytes, from);
      continue;
    }
    feed(source, bytes, webPath);
  }
}

void RecordCarrier::ledLoop() {
  char buffer[1024];
  while (running_) {
    pollfd p{routes_.ledFd, POLLIN, 0};
    if (poll(&p, 1, 20) <= 0) continue;
    const ssize_t n = read(routes_.ledFd, buffer, sizeof buffer);
    // Serial reads can cut a frame anywhere; ledSource_ holds the unfinished part until the next
    // read.
    if (n > 0) feed(ledSource_, QByteArray(buffer, int(n)), false);
  }
}

// Works byte by byte with its state in source, so a frame or block may span several calls, and one
// call may yield several replies.
void RecordCarrier::feed(Source& source, const QByteArray& bytes, bool webPath) {
  for (char c : bytes) {
    // Block bytes are taken before the search for a frame, since a block may contain the byte '<'
    // as data.
    if (source.blockLeft > 0) {
      source.reply.payload.append(c);
      if (--source.blockLeft == 0) report(source.reply, webPath);
      continue;
    }
    // An opening bracket restarts assembly even in mid-frame, which brings the reader back in step
    // after a damaged frame.
    if (c == '<') {
      source.pending = "<";
      continue;
    }
    if (source.pending.empty()) continue;
    source.pending += c;
    if (source.pending.size() < 19) continue;
    const std::string text = source.pending;
    source.pending.clear();
    uint8_t b[8];
    if (!replyFrame(text.c_str(), b)) continue;
    if (!webPath && b[0] == 1 && b[1] == 0) {
      if (onNotification_) onNotification_(b);
      continue;
    }
    model_Protocoldata reply;
    reply.seq = b[1];
    reply.command = b[2];
    reply.subCommand = b[3];
    reply.param1 = b[4];
    reply.param2 = b[5];
    reply.param3 = b[6];
    // Four 0xFF bytes are an answer without a block; read as a length they would make the reader
    // swallow the next 65535 bytes. Otherwise the length is low byte first: 0x2C, 0x01 means 300.
    // A length of zero is reported at once with an empty payload.
    const bool negative = b[3] == 0xFF && b[4] == 0xFF && b[5] == 0xFF && b[6] == 0xFF;
    const int length = b[5] | b[6] << 8;
    if (reply.command == 0xF1 && !negative && length > 0) {
      source.reply = reply;
      source.blockLeft = length;
      continue;
    }
    report(reply, webPath);
  }
}

void RecordCarrier::cameraDatagram(const QByteArray& bytes, const sockaddr_in& from) {
  model_Protocoldata reply;
  {
    // Held throughout the block because carry() may replace camera_, broadcast_ and inFlight_ from
    // another thread.
    std::lock_guard<std::mutex> lock(mutex_);
    CameraWait& wait = camera_;
    const bool fromCamera = wait.active && from.sin_addr.s_addr == wait.host && ntohs(from.sin_port) == wait.port;
    if (!fromCamera) {
      const auto age = std::chrono::steady_clock::now() - broadcastAt_;
      // broadcast_.broadcast stays false until a first broadcast has gone out, so stray datagrams
      // before that are dropped.
      if (!broadcast_.broadcast || age > std::chrono::milliseconds(broadcast_.timeoutMs)) return;
      reply = broadcast_;
      char host[INET_ADDRSTRLEN] = "";
      inet_ntop(AF_INET, &from.sin_addr, host, sizeof host);
      reply.ip = QString::fromLatin1(host);
      reply.port = ntohs(from.sin_port);
      reply.payload = bytes;
    } else {
      // Behind a reply header (payload type 0x0111) the sequence must be the
      // packet's: an answer to an earlier packet answers nothing now.
      QByteArray messages = bytes;
      if (bytes.size() >= 8 && bytes[0] == 0x01 && bytes[1] == 0x11) {
        if (wait.headed && bytes.mid(4, 4) != wait.sequence) return;
        messages = bytes.mid(8);
      }
      bool done = false;
      int start = 0;
      // Messages end in 0xFF, and the high half of the second byte gives the kind. For 90 41 FF 90
      // 51 FF the ACK is kept in wait.got, then the completion is appended and sets done. If they
      // come in separate datagrams, the ACK waits there for the next call.
      for (int i = 0; i < messages.size() && !done; ++i) {
        if (uint8_t(messages[i]) != 0xFF) continue;
        const QByteArray message = messages.mid(start, i + 1 - start);
        start = i + 1;
        if (message.size() < 3) continue;
        const int kind = uint8_t(message[1]) & 0xF0;
        if (kind != 0x40 && kind != 0x50 && kind != 0x60) continue;
        wait.got += message;
        done = kind != 0x40;  // an ACK: the completion follows
      }
      if (!done) return;
      // The copy supplies the seq and command that report() compares. The wait is reset
      // afterwards, so a repeated answer from the camera is not reported as a second reply to this
      // packet.
      reply = inFlight_[0];
      reply.payload = wait.got;
      wait = CameraWait{};
    }
  }
  report(reply, false);
}

// Queues the reply whether or not it matches; the match on seq and command decides just whether
// the channel is freed. Callers must not hold mutex_, which is locked here.
void RecordCarrier::report(const model_Protocoldata& reply, bool webPath) {
  bool answers, back = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (keepLog_) replies_.push_back(reply);
    const model_Protocoldata& sent = inFlight_[webPath ? 1 : 0];
    answers = sent.seq == reply.seq && sent.command == reply.command;
    if (answers && !webPath && isForSwitcher(sent)) {
      back = switcherSilent_;
      switcherAwaited_ = switcherSilent_ = false;
    }
  }
  // Runs outside the lock and before the reply is queued, so the handler can call the carrier's
  // getters.
  if (back && onSwitcherBack_) onSwitcherBack_();
  if (webPath) {
    {
      // The reply enters the queue before the flag is raised, so it is already there when the send
      // side sees the channel free. The device path below keeps the same order.
      std::lock_guard<std::mutex> lock(biz_CMDWork_web::receiveHexCmdlock);
      biz_CMDWork_web::receivequeueHexCmd.enqueue(reply);
    }
    if (answers) {
      std::lock_guard<std::mutex> lock(biz_CMDWork_web::HexCmdlock);
      biz_CMDWork_web::bRetFlag = true;
    }
    return;
  }
  dal_zorv::addToReceivedQueue(reply);
  if (answers) dal_zorv::setRetFlagStatus(true);
}

std::vector<model_Protocoldata> RecordCarrier::carried() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return carried_;
}

std::vector<model_Protocoldata> RecordCarrier::replies() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return replies_;
}

std::vector<model_Protocoldata> RecordCarrier::passedOn() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return passedOn_;
}

// Counts grow even without keepLog, unlike the record lists, which then stay empty.
size_t RecordCarrier::carriedCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return carriedCount_;
}

size_t RecordCarrier::passedOnCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return passedOnCount_;
}

// Polls about every 5 ms without holding mutex_, so pred may call the getters. It is tested at
// least once, even when ms is 0.
bool RecordCarrier::waitFor(const std::function<bool()>& pred, int ms) const {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}
