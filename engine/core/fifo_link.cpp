#include "fifo_link.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>

#include "castkit_api.h"
#include "cmdframe.h"
#include "devroot.h"
#include "engine_gate.h"
#include "rtmp_pusher.h"
#include "systick.h"
#include "thread_services.h"

namespace {

constexpr int kReadChunk = 16384;
constexpr int kReadSliceMs = 100;
// How long the stop at exit waits for each thread of an end.
constexpr int kThreadEndLimitMs = 2000;

// One end of the link. The open threads set a descriptor when it is closed;
// whoever closes one first swaps it to -1, so no thread can use a number the
// system has already handed to another file. Senders write through the write
// descriptor under write_lock, and the client's failed send closes it under
// the same lock, so a write never lands in a descriptor closed under it.
struct FifoEnd {
  FifoEnd(const char* write, const char* read, bool server) : write_name(write), read_name(read), is_server(server) {}
  const char* write_name;  // device paths
  const char* read_name;
  bool is_server;
  std::string write_path;  // under the device root, fixed at init
  std::string read_path;
  std::atomic<int> write_fd{-1};
  std::atomic<int> read_fd{-1};
  std::mutex write_lock;
  std::atomic<fifo_recv_callback> callback{nullptr};
  std::atomic<bool> started{false};
  std::atomic<bool> stopping{false};  // the stop at exit: the threads end
  pthread_t threads[3];
  int thread_count = 0;   // started by init, joined by the stop
  SysWake pauses[3];      // each thread's pause between passes, cut short by the stop
  bool dropping = false;  // the server's reader stopped reading; under write_lock
};

// Never destroyed: a thread of an end may still run while the process leaves
// (its stop at exit ran out of time).
FifoEnd& g_server = *new FifoEnd("/tmp/fifosw", "/tmp/fifocw", true);
FifoEnd& g_client = *new FifoEnd("/tmp/fifocw", "/tmp/fifosw", false);

void closeDescriptor(std::atomic<int>& slot, int fd) {
  int expected = fd;
  if (slot.compare_exchange_strong(expected, -1)) close(fd);
}

void createFifo(const std::string& path) {
  if (access(path.c_str(), F_OK) == 0) return;
  if (mkfifo(path.c_str(), 0777) != 0) {
    printf("Could not create fifo %s\n", path.c_str());
    return;
  }
  chmod(path.c_str(), 0777);  // the creator's umask must not lock the web side out
  printf("Create the fifo pipe.\n");
}

// Opening for writing blocks until the other side has the FIFO open for
// reading; opening for reading until it has it open for writing. The
// server writes without blocking: its senders are the command server's loop
// and the status senders, which a reader that keeps the FIFO open without
// reading must not stop.
void writeOpenLoop(FifoEnd* end, SysWake* pause) {
  while (!end->stopping.load()) {
    if (end->write_fd.load() < 0) {
      const int fd = open(end->write_path.c_str(), O_WRONLY | O_CLOEXEC);
      if (fd < 0) {
        printf("open server fifo file error\n");
      } else {
        if (end->is_server) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        end->write_fd.store(fd);
      }
    }
    systick_waitUs(pause, 1000000);
  }
}

void readOpenLoop(FifoEnd* end, SysWake* pause) {
  while (!end->stopping.load()) {
    if (end->read_fd.load() < 0) {
      const int fd = open(end->read_path.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd >= 0) end->read_fd.store(fd);
    }
    systick_waitUs(pause, 1000000);
  }
}

// Waits for bytes in poll, a slice at a time, not in read: the stop is seen
// also when no byte comes (the other side may hold the FIFO open for ever, or
// its name may be gone).
void readerLoop(FifoEnd* end, SysWake* pause) {
  unsigned char buffer[kReadChunk + 1];
  while (!end->stopping.load()) {
    const int fd = end->read_fd.load();
    if (fd >= 0) {
      pollfd ready{fd, POLLIN, 0};
      if (poll(&ready, 1, kReadSliceMs) <= 0) continue;
      const ssize_t n = read(fd, buffer, kReadChunk);
      if (n > 0) {
        if (!end->is_server) buffer[n] = 0;
        if (fifo_recv_callback callback = end->callback.load()) callback(buffer, int(n));
      } else if (!(n < 0 && errno == EINTR)) {
        // The writer went away (0) or the descriptor failed: reopen.
        closeDescriptor(end->read_fd, fd);
      }
    }
    systick_waitUs(pause, 10000);
  }
}

struct EndThread {
  const char* name;
  void (*body)(FifoEnd*, SysWake*);
  const char* error;  // printed when the thread cannot be created
};

const EndThread kServerThreads[] = {
    {"fifo_server_wr", writeOpenLoop, "Create thrd_fifo_S_R thread error!"},
    {"fifo_server_rd", readOpenLoop, "Create thrd_fifo_S_R thread error!"},
    {"thrd_fifo_S_R", readerLoop, "Create thrd_fifo_S_R thread error!"},
};
const EndThread kClientThreads[] = {
    {"fifo_client_rd", readOpenLoop, "Create thrd_fifo_monitor_rd_fd_func thread error!"},
    {"fifo_client_wr", writeOpenLoop, "Create thrd_fifo_C_R thread error!"},
    {"thrd_fifo_C_R", readerLoop, "Create thrd_fifo_C_R thread error!"},
};

int initEnd(FifoEnd* end, fifo_recv_callback callback, const EndThread (&threads)[3]) {
  signal(SIGPIPE, SIG_IGN);
  end->callback.store(callback);
  if (end->started.exchange(true)) return 1;
  // The threads keep these paths for the life of the process.
  end->write_path = device_path(end->write_name);
  end->read_path = device_path(end->read_name);
  createFifo(end->write_path);
  for (const EndThread& t : threads) {
    void (*body)(FifoEnd*, SysWake*) = t.body;
    SysWake* pause = &end->pauses[end->thread_count];
    if (start_joinable_thread(&end->threads[end->thread_count], t.name, [body, end, pause] { body(end, pause); }) == 0)
      ++end->thread_count;
    else
      printf("%s\n", t.error);
  }
  return 1;
}

// Both ends of the FIFO at `path` at once, without waiting (Linux opens a FIFO
// for reading and writing at once); -1 when nothing there is a FIFO.
int openBothWays(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0 || !S_ISFIFO(st.st_mode)) return -1;
  const int fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode))) {
    close(fd);
    return -1;
  }
  return fd;
}

// Waits up to kThreadEndLimitMs for the thread; one that has not ended by
// then is let go (its end is never destroyed).
void joinWithin(pthread_t thread, const char* name) {
  timespec until{};
  clock_gettime(CLOCK_REALTIME, &until);
  until.tv_sec += kThreadEndLimitMs / 1000;
  if (pthread_timedjoin_np(thread, nullptr, &until) == 0) return;
  printf("fifo %s: a thread of the link did not end\n", name);
  pthread_detach(thread);
}

// The threads wait in a pause, in a poll, or in an open until the other side
// comes: this end holds both sides of its FIFOs until they have ended. An
// open on a FIFO whose name was removed meanwhile cannot be reached: that
// thread is let go.
void stopEnd(FifoEnd* end) {
  if (!end->started.load()) return;
  end->stopping.store(true);
  const int write_side = openBothWays(end->write_path);
  const int read_side = openBothWays(end->read_path);
  for (SysWake& pause : end->pauses) systick_wake(&pause);
  for (int i = 0; i < end->thread_count; ++i) joinWithin(end->threads[i], end->write_name);
  end->thread_count = 0;
  for (const int fd : {write_side, read_side})
    if (fd >= 0) close(fd);
  {
    std::lock_guard<std::mutex> lock(end->write_lock);  // no send writes into it any more
    if (const int fd = end->write_fd.load(); fd >= 0) closeDescriptor(end->write_fd, fd);
  }
  if (const int fd = end->read_fd.load(); fd >= 0) closeDescriptor(end->read_fd, fd);
}

}  // namespace

int zark_fifo_server_init(fifo_recv_callback callback) {
  EngineStartGate start("zark_fifo_server_init");
  return start.passed() ? initEnd(&g_server, callback, kServerThreads) : 0;
}

int zark_fifo_client_init(fifo_recv_callback callback) {
  EngineStartGate start("zark_fifo_client_init");
  return start.passed() ? initEnd(&g_client, callback, kClientThreads) : 0;
}

void fifo_link_stop(void) {
  stopEnd(&g_server);
  stopEnd(&g_client);
}

int zark_fifo_server_send(const unsigned char* bytes, int length) {
  std::lock_guard<std::mutex> lock(g_server.write_lock);
  const int fd = g_server.write_fd.load();
  if (fd < 1) return fd;
  // A full FIFO refuses the whole message (messages are shorter than
  // PIPE_BUF, so none is cut): it is dropped, with one line per stall.
  const int written = int(write(fd, bytes, size_t(length)));
  if (written < 0 && errno == EAGAIN) {
    if (!g_server.dropping) printf("fifo %s full: the reader does not read, messages dropped\n", g_server.write_name);
    g_server.dropping = true;
  } else if (written > 0) {
    g_server.dropping = false;
  }
  return written;
}

int zark_fifo_client_send(const unsigned char* bytes, int length) {
  std::lock_guard<std::mutex> lock(g_client.write_lock);
  const int fd = g_client.write_fd.load();
  if (fd < 1) return fd;
  const int written = int(write(fd, bytes, size_t(length)));
  if (written <= 0) closeDescriptor(g_client.write_fd, fd);  // the write-open thread reopens it
  return written;
}

int zark_fifo_to_webfifo(int, const unsigned char* bytes, int length) { return zark_fifo_server_send(bytes, length); }

int rfifo_client_send_cmd_zarkeno(uint8_t address, uint8_t sequence, uint8_t command, uint8_t sub, uint8_t data0,
                                  uint8_t data1, uint8_t data2) {
  Command_TypeDef request{address, sequence, command, sub, data0, data1, data2, 0};
  char text[kCommandFrameLen + 1] = "<T................>";
  Rs232CommandToStr(&request, text);
  return zark_fifo_client_send(reinterpret_cast<const unsigned char*>(text), kCommandFrameLen);
}

int rfifo_msg_ack_stream_status(void) {
  const unsigned char message[3] = {0xC0, 0xF2, uint8_t(rtmp_pusher_ctrl_is_connected_rtmp_udisk_url())};
  return zark_fifo_server_send(message, sizeof message);
}

int rfifo_msg_ack_record_status(void) {
  const unsigned char message[3] = {0xC0, 0x02, uint8_t(castkit_is_recording() ? 1 : 0)};
  return zark_fifo_server_send(message, sizeof message);
}
