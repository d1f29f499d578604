#include "rtmp_packetiser.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <librtmp/rtmp.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "systick.h"
#include "thread_services.h"

namespace {

// Engine-wide byte rate over all connections: counted by every link's
// thread under the lock, read by the API without one.
constexpr uint32_t kRateWindowMs = 3000;
std::mutex g_window_mutex;
uint64_t g_window_bytes = 0;
uint32_t g_window_start = 0;
std::atomic<uint32_t> g_last_average{0};
std::atomic<uint32_t> g_last_sent_tick{0};  // when the last packet went out
std::atomic<RtmpPacketObserver> g_observer{nullptr};

// Whether the wait may go on: not cancelled and within the deadline.
bool waitSlice(RtmpCanceller* canceller, int waited_ms, int limit_ms) {
  return waited_ms < limit_ms && !(canceller && canceller->cancelled());
}

constexpr int kWaitSliceMs = 50;

// getaddrinfo has no time-out of its own, and a resolver that never answers
// holds it for its whole retry schedule: the lookup runs on a helper thread
// that is left to finish alone when the bound (or a cancel) comes first.
bool resolveIpv4(const char* host, in_addr* out, RtmpCanceller* canceller) {
  if (inet_pton(AF_INET, host, out) == 1) return true;
  struct Lookup {
    std::mutex mu;
    std::condition_variable done_cv;
    bool done = false, found = false;
    in_addr addr{};
  };
  auto lookup = std::make_shared<Lookup>();
  const std::string name = host;
  const int started = start_detached_thread("rtmp_resolve", [lookup, name] {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const bool ok = getaddrinfo(name.c_str(), nullptr, &hints, &found) == 0 && found;
    std::lock_guard<std::mutex> lock(lookup->mu);
    if (ok) lookup->addr = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
    if (found) freeaddrinfo(found);
    lookup->found = ok;
    lookup->done = true;
    lookup->done_cv.notify_all();
  });
  if (started != 0) return false;
  std::unique_lock<std::mutex> lock(lookup->mu);
  for (int waited = 0; !lookup->done && waitSlice(canceller, waited, kRtmpResolveTimeoutMs); waited += kWaitSliceMs)
    lookup->done_cv.wait_for(lock, std::chrono::milliseconds(kWaitSliceMs));
  if (!lookup->found) return false;
  *out = lookup->addr;
  return true;
}

// TCP connect with a deadline; returns the connected socket (attached to the
// canceller) or -1.
int connectWithTimeout(const char* host, int port, RtmpCanceller* canceller) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(uint16_t(port));
  if (!resolveIpv4(host, &addr.sin_addr, canceller)) return -1;
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (canceller && !canceller->attach(fd)) {
    close(fd);
    return -1;
  }
  const int flags = fcntl(fd, F_GETFL, 0);
  fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  int rc = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  if (rc != 0 && errno == EINPROGRESS) {
    pollfd pfd{fd, POLLOUT, 0};
    int ready = 0;
    for (int waited = 0; ready == 0 && waitSlice(canceller, waited, kRtmpConnectTimeoutMs); waited += kWaitSliceMs)
      ready = poll(&pfd, 1, kWaitSliceMs);
    int err = 0;
    socklen_t len = sizeof err;
    rc = ready == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0 ? 0 : -1;
  }
  if (rc != 0 || (canceller && canceller->cancelled())) {
    if (canceller) canceller->detach();
    close(fd);
    return -1;
  }
  fcntl(fd, F_SETFL, flags);
  int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return fd;
}

// The host librtmp parsed out of the URL, when it is one a socket can reach.
// An over-long host name leaves librtmp's host empty.
bool usableHost(const RTMP* r) {
  const AVal& host = r->Link.hostname;
  return host.av_val && host.av_len > 0 && host.av_len < 256;
}

// A port written after the host must be one a socket can reach, 1 to 65535:
// librtmp leaves its port 0 for 0, for one above 65535 and for none, and 0
// means the default 1935, a server the URL does not name. Read as librtmp
// reads it: the host ends at the first ':' before the path.
bool usablePort(const char* url) {
  const char* scheme = strstr(url, "://");
  if (!scheme) return true;  // librtmp refuses it already
  const char* host = scheme + 3;
  const char* path = strchr(host, '/');
  const char* end = path ? path : host + strlen(host);
  const char* colon = static_cast<const char*>(memchr(host, ':', size_t(end - host)));
  if (!colon) return true;
  long port = 0;
  for (const char* c = colon + 1; c < end; ++c) {
    if (*c < '0' || *c > '9') return false;
    port = port * 10 + (*c - '0');
    if (port > 65535) return false;
  }
  return port >= 1;
}

bool usableLink(const RTMP* r, const char* url) { return usableHost(r) && usablePort(url); }

// librtmp's own connect blocks for as long as TCP retries; connect the socket
// ourselves with a deadline and let librtmp do the handshake and the connect
// and publish commands on it, with a bound on each read.
bool connectBounded(RTMP* r, RtmpCanceller* canceller) {
  char host[256];
  memcpy(host, r->Link.hostname.av_val, size_t(r->Link.hostname.av_len));
  host[r->Link.hostname.av_len] = '\0';
  const int port = r->Link.port ? r->Link.port : 1935;
  const int fd = connectWithTimeout(host, port, canceller);
  if (fd < 0) return false;
  r->m_sb.sb_socket = fd;
  timeval receive{kRtmpConnectTimeoutMs / 1000, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &receive, sizeof receive);
  // A send that makes no progress for this long fails, and with it the
  // stream: this is how a server that stopped reading loses its own slot.
  timeval send{kRtmpSendTimeoutMs / 1000, 0};
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &send, sizeof send);
  return RTMP_Connect1(r, nullptr) >= 1;
}

// librtmp sends in chunks of 128 bytes, one write each: a 1 MiB key frame
// would cost 8000 system calls. Announce larger chunks once connected.
constexpr int kOutChunkSize = 4096;

bool raiseChunkSize(RTMP* r) {
  char buf[RTMP_MAX_HEADER_SIZE + 4];
  RTMPPacket packet;
  memset(&packet, 0, sizeof packet);
  packet.m_headerType = RTMP_PACKET_SIZE_LARGE;
  packet.m_packetType = RTMP_PACKET_TYPE_CHUNK_SIZE;
  packet.m_nChannel = 0x02;  // protocol control
  packet.m_nBodySize = 4;
  packet.m_body = buf + RTMP_MAX_HEADER_SIZE;
  put_be32(reinterpret_cast<uint8_t*>(packet.m_body), kOutChunkSize);
  if (!RTMP_SendPacket(r, &packet, 0)) return false;
  r->m_outChunkSize = kOutChunkSize;
  return true;
}

// librtmp sets up its TLS context in the first RTMP_Init, unguarded: links
// connecting at once on their own threads would each make one. The first
// set-up happens once, under a once-flag.
RTMP* allocHandle() {
  static std::once_flag library_ready;
  std::call_once(library_ready, [] {
    RTMP scratch;
    RTMP_Init(&scratch);
  });
  RTMP* r = RTMP_Alloc();
  if (r) RTMP_Init(r);
  return r;
}

void freeHandle(RTMP* r) {
  RTMP_Close(r);
  RTMP_Free(r);
}

// Grows a work buffer to at least n bytes (only ever grows).
uint8_t* reserve(std::vector<uint8_t>& buffer, size_t n) {
  if (buffer.size() < n) buffer.resize(n);
  return buffer.data();
}

void countBytes(int result, uint32_t size) {
  std::lock_guard<std::mutex> lock(g_window_mutex);
  if (isSysTickTimeout(g_window_start, kRateWindowMs)) {
    const uint32_t average = uint32_t(g_window_bytes / 3072);
    g_last_average.store(average, std::memory_order_relaxed);
    g_window_bytes = 0;
    g_window_start = GetSysTick();
    printf("=====wyl %s,%d, average bps:%d --------\n", __func__, __LINE__, int(average * 8));
  }
  if (result != 0) g_window_bytes += size;
  if (result > 0) g_last_sent_tick.store(GetSysTick(), std::memory_order_relaxed);
}

}  // namespace

void RtmpCanceller::cancel() {
  std::lock_guard<std::mutex> lock(mu_);
  cancelled_ = true;
  if (fd_ >= 0) shutdown(fd_, SHUT_RDWR);
}

void RtmpCanceller::rearm() {
  std::lock_guard<std::mutex> lock(mu_);
  cancelled_ = false;
}

bool RtmpCanceller::cancelled() const {
  std::lock_guard<std::mutex> lock(mu_);
  return cancelled_;
}

bool RtmpCanceller::attach(int fd) {
  std::lock_guard<std::mutex> lock(mu_);
  if (cancelled_) return false;
  fd_ = fd;
  return true;
}

void RtmpCanceller::detach() {
  std::lock_guard<std::mutex> lock(mu_);
  fd_ = -1;
}

bool rtmp_url_is_usable(const char* url) {
  if (!url || strlen(url) <= 4 || strlen(url) >= sizeof(_rtmp_pusher_obj_t::url)) return false;
  // librtmp keeps pointers into the text it parsed.
  std::vector<char> text(url, url + strlen(url) + 1);
  RTMP* r = allocHandle();
  if (!r) return false;
  const bool usable = RTMP_SetupURL(r, text.data()) >= 1 && usableLink(r, url);
  freeHandle(r);
  return usable;
}

_rtmp_pusher_obj_t* rtmp_pusher_connect_create(const char* url, RtmpCanceller* canceller, bool quiet) {
  if (!url || strlen(url) <= 4) {
    if (!quiet) printf("===wyl %s,url is null,create connect failed\n", __func__);
    return nullptr;
  }
  auto* conn = new _rtmp_pusher_obj_t();
  conn->handle = allocHandle();
  if (!conn->handle) {
    printf("RTMP_Alloc faild\r");
    delete conn;
    return nullptr;
  }
  memset(conn->url, 0, sizeof conn->url);
  strncpy(conn->url, url, sizeof conn->url - 1);
  if (!quiet) printf("===========wyl %s,%d,start connect url:%s  ------------------\n", __func__, __LINE__, conn->url);
  RTMP* r = conn->handle;
  r->Link.timeout = kRtmpConnectTimeoutMs / 1000;
  bool ok = RTMP_SetupURL(r, conn->url) >= 1;
  if (ok && !usableLink(r, conn->url)) {
    if (!quiet)
      printf(
          "===wyl %s,url:%s has no host or port to connect to (a host of 1 to 255 characters, a port of 1 to "
          "65535), refused\n",
          __func__, conn->url);
    ok = false;
  }
  if (ok) {
    RTMP_EnableWrite(r);
    ok = connectBounded(r, canceller) && RTMP_ConnectStream(r, 0) >= 1 && raiseChunkSize(r);
  }
  if (!ok) {
    if (canceller) canceller->detach();
    freeHandle(r);
    delete conn;
    return nullptr;
  }
  printf("===========wyl %s,%d,connect url:%s success ------------------\n", __func__, __LINE__, conn->url);
  return conn;
}

void rtmp_pusher_concect_release(_rtmp_pusher_obj_t* conn) {
  if (!conn) return;
  {
    std::lock_guard<std::mutex> lock(conn->send_lock);
    if (conn->handle) {
      freeHandle(conn->handle);
      conn->handle = nullptr;
    }
  }
  printf("===========wyl %s,%d,release url:%s\n", __func__, __LINE__, conn->url);
  delete conn;
}

int rtmp_pusher_send_packet(_rtmp_pusher_obj_t* conn, uint8_t type, const uint8_t* body, uint32_t size,
                            uint32_t timestamp) {
  if (!conn || !conn->handle || !body || size == 0) return 0;
  int result = -1;
  if (size > kRtmpMaxMessage) {
    printf("==wyl %s,%d, message of %u bytes is above the RTMP limit, dropped\n", __func__, __LINE__, size);
    result = 0;
  } else if (conn->handle->m_stream_id > 0) {
    uint8_t* room = reserve(conn->packet, RTMP_MAX_HEADER_SIZE + size_t(size));
    RTMPPacket packet;
    memset(&packet, 0, sizeof packet);
    packet.m_headerType = RTMP_PACKET_SIZE_LARGE;
    packet.m_packetType = type;
    packet.m_nChannel = 0x04;
    packet.m_nTimeStamp = timestamp;
    packet.m_nBodySize = size;
    packet.m_nInfoField2 = conn->handle->m_stream_id;
    packet.m_body = reinterpret_cast<char*>(room + RTMP_MAX_HEADER_SIZE);
    if (body != room + RTMP_MAX_HEADER_SIZE) memcpy(packet.m_body, body, size);
    std::lock_guard<std::mutex> lock(conn->send_lock);
    result = conn->handle ? RTMP_SendPacket(conn->handle, &packet, 1) : 0;
  }
  countBytes(result, size);
  if (RtmpPacketObserver observer = g_observer.load()) observer(conn->url, type, body, size, timestamp, result);
  return result;
}

void rtmp_pusher_set_packet_observer(RtmpPacketObserver observer) { g_observer.store(observer); }

namespace {

// Builds a body straight into the packet buffer behind librtmp's header room,
// then sends it.
template <typename Build>
int sendBuilt(_rtmp_pusher_obj_t* conn, uint8_t type, size_t capacity, uint32_t timestamp, Build build) {
  if (!conn || !conn->handle) return 0;
  if (capacity > kRtmpMaxMessage) capacity = kRtmpMaxMessage;
  uint8_t* body = reserve(conn->packet, RTMP_MAX_HEADER_SIZE + capacity) + RTMP_MAX_HEADER_SIZE;
  const size_t size = build(body, capacity);
  if (size == 0) return 0;
  return rtmp_pusher_send_packet(conn, type, body, uint32_t(size), timestamp);
}

}  // namespace

int rtmp_pusher_send_h26x_spec(_rtmp_pusher_obj_t* conn, const _RTMPMetadata* meta) {
  if (!meta) return 0;
  return rtmp_pusher_send_pps_sps(conn, meta->Pps, meta->nPpsLen, meta->Sps, meta->nSpsLen, 0);
}

int rtmp_pusher_send_aac_spec(_rtmp_pusher_obj_t* conn) {
  return sendBuilt(conn, kRtmpAudio, 16, 0, [](uint8_t* out, size_t cap) { return flv_aac_sequence_header(out, cap); });
}

int rtmp_pusher_send_metadata(_rtmp_pusher_obj_t* conn, const _RTMPMetadata* meta) {
  if (!meta) return 0;
  const int sent =
      sendBuilt(conn, kRtmpData, 512, 0, [&](uint8_t* out, size_t cap) { return flv_metadata_body(out, cap, *meta); });
  if (sent <= 0) return 0;
  if (rtmp_pusher_send_h26x_spec(conn, meta) <= 0) return 0;
  if (rtmp_pusher_send_aac_spec(conn) <= 0) return 0;
  return 1;
}

int rtmp_pusher_send_pps_sps(_rtmp_pusher_obj_t* conn, const uint8_t* pps, uint32_t pps_len, const uint8_t* sps,
                             uint32_t sps_len, uint32_t timestamp) {
  if (!conn || !sps) return 0;
  return sendBuilt(conn, kRtmpVideo, 16 + size_t(sps_len) + pps_len, timestamp, [&](uint8_t* out, size_t cap) {
    return flv_avc_sequence_header(out, cap, sps, sps_len, pps, pps_len);
  });
}

int rtmp_pusher_send_H26x_packet(_rtmp_pusher_obj_t* conn, bool key, const uint8_t* payload, uint32_t size,
                                 uint32_t timestamp, bool annexb) {
  if (!payload || size <= 10) return 0;
  // Re-packing adds at most one byte per three-byte start code.
  const size_t capacity = kFlvVideoHeaderSize + size_t(size) + (annexb ? size / 3 + 4 : 0);
  return sendBuilt(conn, kRtmpVideo, capacity, timestamp, [&](uint8_t* out, size_t cap) {
    const size_t n =
        annexb ? flv_h264_avcc_body(out, cap, key, payload, size) : flv_h264_frame_body(out, cap, key, payload, size);
    if (n == 0)
      printf("==wyl %s,%d, video unit of %u bytes does not fit a message, dropped\n", __func__, __LINE__, size);
    return n;
  });
}

int rtmp_pusher_send_AAC_packet(_rtmp_pusher_obj_t* conn, const uint8_t* frame, uint32_t size, uint32_t timestamp) {
  if (!conn || !conn->handle || !frame || size == 0) return 0;
  return sendBuilt(conn, kRtmpAudio, kFlvAacHeaderSize + size_t(size), timestamp,
                   [&](uint8_t* out, size_t cap) { return flv_aac_frame_body(out, cap, frame, size); });
}

// The average is recomputed only as packets go out: once none has for a
// whole window (a server gone, a link reconnecting), nothing is being sent.
uint32_t rtmp_pusher_get_1s_average_Bps(void) {
  if (isSysTickTimeout(g_last_sent_tick.load(std::memory_order_relaxed), kRateWindowMs)) return 0;
  return g_last_average.load(std::memory_order_relaxed);
}

void rtmp_pusher_clear_average_bps_val(void) { g_last_average.store(0, std::memory_order_relaxed); }

int rtmp_pusher_get_sps_pps(const uint8_t* unit, uint32_t size, uint8_t* sps, uint32_t* sps_len, uint32_t sps_cap,
                            uint8_t* pps, uint32_t* pps_len, uint32_t pps_cap) {
  if (!unit) return 0;
  annexb_for_each_nal(unit, size, [&](const uint8_t* nal, size_t len) {
    const int type = nal[0] & 0x1F;
    if (type == 5 || type == 1) return false;
    if (type == 7 && sps && sps_len && len <= sps_cap) {
      memcpy(sps, nal, len);
      *sps_len = uint32_t(len);
    } else if (type == 8 && pps && pps_len && len <= pps_cap) {
      memcpy(pps, nal, len);
      *pps_len = uint32_t(len);
    }
    return true;
  });
  return 1;
}
