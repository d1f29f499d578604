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
// Connecting to an unreachable server gives up after this long, so one dead
// URL cannot stall every stream.
constexpr int kRtmpConnectTimeoutMs = 4000;

_rtmp_pusher_obj_t* rtmp_pusher_connect_create(const char* url);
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
int rtmp_pusher_send_AAC_packet(_rtmp_pusher_obj_t* conn, const uint8_t* frame, uint32_t size,
                                uint32_t timestamp);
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
