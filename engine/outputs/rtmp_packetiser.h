// One RTMP publishing connection on librtmp, and the sends of the FLV tag
// bodies over it. No thread of its own: the pusher thread calls it.
#pragma once
#include <cstdint>
#include <mutex>
#include <vector>

#include "flv_tags.h"

struct RTMP;

struct _rtmp_pusher_obj_t {
  RTMP* handle;
  char url[3072];  // the handle refers to this copy for its whole life
  std::mutex send_lock;
  // Work buffers, reused for every message and grown to the largest one, so
  // the send path allocates nothing per packet. packet keeps librtmp's
  // header room in front of the body.
  std::vector<uint8_t> body;
  std::vector<uint8_t> packet;
};

// RTMP message types.
enum : uint8_t { kRtmpAudio = 8, kRtmpVideo = 9, kRtmpData = 18 };

// A message length is a 24-bit field: nothing larger can be sent.
constexpr uint32_t kRtmpMaxMessage = 0xFFFFFF;
// Each connection runs on a thread of its own, so these bound only how long
// that thread waits: a name lookup, the TCP connect, each read of the
// handshake and of the connect and publish answers, and a send that makes no
// progress (a server that stopped reading) before the connection fails.
constexpr int kRtmpResolveTimeoutMs = 2000;
constexpr int kRtmpConnectTimeoutMs = 4000;
constexpr int kRtmpSendTimeoutMs = 4000;

// Lets another thread cut short a connection's wait on the network: the
// socket is shut down, so a connect, a read or a send that waits returns at
// once and fails.
class RtmpCanceller {
 public:
  // Cuts the attached socket short, and every one attached until re-armed.
  void cancel();
  void rearm();
  bool cancelled() const;
  // false (nothing attached) when cancelled already.
  bool attach(int fd);
  void detach();

 private:
  mutable std::mutex mu_;
  int fd_ = -1;
  bool cancelled_ = false;
};

// Whether librtmp takes the URL with a host and port it can connect to (a
// host name of 1 to 255 characters; a port, when one is written, of 1 to
// 65535); nothing is connected.
bool rtmp_url_is_usable(const char* url);

// canceller: may cut the connect short (and later the sends); null for none.
// quiet: leaves out the log lines of the attempt (a retry of a URL already
// reported as failing).
_rtmp_pusher_obj_t* rtmp_pusher_connect_create(const char* url, RtmpCanceller* canceller = nullptr, bool quiet = false);
void rtmp_pusher_concect_release(_rtmp_pusher_obj_t* conn);
int rtmp_pusher_send_packet(_rtmp_pusher_obj_t* conn, uint8_t type, const uint8_t* body, uint32_t size,
                            uint32_t timestamp);
int rtmp_pusher_send_metadata(_rtmp_pusher_obj_t* conn, const _RTMPMetadata* meta);
int rtmp_pusher_send_h26x_spec(_rtmp_pusher_obj_t* conn, const _RTMPMetadata* meta);
int rtmp_pusher_send_aac_spec(_rtmp_pusher_obj_t* conn);
int rtmp_pusher_send_pps_sps(_rtmp_pusher_obj_t* conn, const uint8_t* pps, uint32_t pps_len, const uint8_t* sps,
                             uint32_t sps_len, uint32_t timestamp);
// payload: the frame as sent. annexb selects the form: false puts the whole
// payload behind one length field; true re-packs each NAL unit of an Annex-B
// payload behind its own length.
int rtmp_pusher_send_H26x_packet(_rtmp_pusher_obj_t* conn, bool key, const uint8_t* payload, uint32_t size,
                                 uint32_t timestamp, bool annexb = false);
int rtmp_pusher_send_AAC_packet(_rtmp_pusher_obj_t* conn, const uint8_t* frame, uint32_t size, uint32_t timestamp);
// The last average of the byte-rate window, in units of 1024 bytes a second;
// 0 once no packet went out for a whole window (3 s).
uint32_t rtmp_pusher_get_1s_average_Bps(void);
void rtmp_pusher_clear_average_bps_val(void);

// Walks an access unit and copies each SPS and PPS (without start code) into
// the caller's buffers, up to their capacity; stops at the first slice.
int rtmp_pusher_get_sps_pps(const uint8_t* unit, uint32_t size, uint8_t* sps, uint32_t* sps_len, uint32_t sps_cap,
                            uint8_t* pps, uint32_t* pps_len, uint32_t pps_cap);

// Every packet sent goes past this observer when one is set (tests record
// what each connection was sent, in order).
typedef void (*RtmpPacketObserver)(const char* url, uint8_t type, const uint8_t* body, uint32_t size,
                                   uint32_t timestamp, int result);
void rtmp_pusher_set_packet_observer(RtmpPacketObserver observer);
