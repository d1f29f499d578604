// The simulated UVC gadget: the V4L2 output node the kernel's UVC function
// shows (UVC events a host causes, answers, S_FMT, V4L2 buffers in memory
// that go to the host as they are queued), and the USB gadget driver's plug
// channel (the greeting is checked byte for byte; plug words on request).
//
// A USB host drives it over a Unix stream socket "/dev/uvc_host" under the
// device root. Each message is a type byte, a 32-bit little-endian length and
// the payload. From the host: 'S' a setup packet (8 bytes), 'D' a data stage,
// 'N'/'F' stream on/off, 'P'/'U' plug/unplug. To the host: 'R' the answer
// bytes (an accepted 'D' gets an empty 'R'), 'T' a stall, 'V' the used bytes
// of each buffer queued while streaming.
//
// A node /dev/video<N> opens while "/sys/class/video4linux/video<N>/name"
// under the device root names a gadget (the test or scripts/run lays it out).
#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "uvc_port.h"

class UvcSim : public UvcPort {
 public:
  UvcSim();
  ~UvcSim() override;
  UvcSim(const UvcSim&) = delete;
  UvcSim& operator=(const UvcSim&) = delete;

  // Listens on "<device root>/dev/uvc_host" (false when it cannot).
  bool listen();
  void stopListening();

  // For tests: the node requests in order ("REQBUFS 4", "QBUF 0", "STREAMON",
  // "S_FMT MJPG 1920x1080", ...), buffers kept from the host (none sent and
  // none handed back) while held, the greeting as received, a plug word.
  std::vector<std::string> log();
  void clearLog();
  void holdBuffers(bool hold);
  bool greetingOk();
  std::vector<uint8_t> greeting();
  bool plugBound();
  void sendPlugWord(uint32_t word);
  void sendPlugEmpty();  // a zero-length message
  void setSendResult(ssize_t result);  // what the plug send returns (default: the length)
  bool nodeOpen();
  int mappedBuffers();

  int open(const char* path) override;
  int close(int fd) override;
  int ioctl(int fd, unsigned long request, void* arg) override;
  void* mmap(size_t length, int fd, off_t offset) override;
  int munmap(void* address, size_t length) override;
  int wait(int fd, int timeout_ms, bool* event, bool* writable) override;
  int plugSocket() override;
  int plugBind(int fd, unsigned port_id) override;
  ssize_t plugSend(int fd, const void* data, size_t length) override;
  ssize_t plugRecv(int fd, void* data, size_t length) override;
  int plugClose(int fd) override;

  // Host messages as the socket delivers them (also for in-process tests).
  void hostMessage(char type, const std::vector<uint8_t>& payload);

 private:
  struct Event {
    uint32_t type;
    uint8_t data[64];
  };
  void toHost(char type, const void* data, uint32_t length);
  void flushDataAnswerLocked();
  void completeLocked(uint32_t index);
  void acceptLoop();
  void serve(int client);

  std::mutex mutex_;
  std::condition_variable cv_;
  int node_fd_ = -1;
  bool streaming_ = false;
  bool hold_ = false;
  std::deque<Event> events_;
  uint16_t last_wlength_ = 0;
  bool data_pending_ = false;
  uint32_t fmt_w_ = 0, fmt_h_ = 0, fmt_fcc_ = 0, fmt_size_ = 0;
  std::vector<std::vector<uint8_t>> buffers_;
  std::vector<uint32_t> used_;   // bytes used as last queued, which DQBUF reports
  std::deque<uint32_t> queued_;  // before STREAMON
  std::deque<uint32_t> done_;    // ready to be taken back
  int mapped_ = 0;
  std::vector<std::string> log_;

  int plug_fd_ = -1, kernel_fd_ = -1;
  bool plug_bound_ = false;
  bool greeting_ok_ = false;
  std::vector<uint8_t> greeting_;
  ssize_t send_result_ = -2;  // -2: the length

  std::mutex host_write_;
  int listen_fd_ = -1;
  int client_fd_ = -1;
  bool stop_ = false;
  std::thread accept_thread_;
  std::string socket_path_;
};

// The gadget of the simulated board (DEVICE_SIM), listening from first use.
UvcSim& UvcSim_Board();
