// Our host NDI runtime: finders, senders, receivers with a frame-sync and PTZ
// control. It speaks only to itself: senders announce themselves by UDP
// multicast on the loopback interface, receivers fetch media from the sender
// over TCP in our own framing (see README.md). No initialise call is needed.
//
// FourCC values are little-endian character codes ('H','2','6','4' -> "H264"),
// except the compressed AAC code 255. Times are in the units each field names.
#pragma once
#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define NDI_RUNTIME_FOURCC(a, b, c, d) \
  ((uint32_t)(uint8_t)(a) | (uint32_t)(uint8_t)(b) << 8 | (uint32_t)(uint8_t)(c) << 16 | (uint32_t)(uint8_t)(d) << 24)

enum {
  NDIlib_FourCC_H264 = NDI_RUNTIME_FOURCC('H', '2', '6', '4'),
  NDIlib_FourCC_HEVC = NDI_RUNTIME_FOURCC('H', 'E', 'V', 'C'),
  NDIlib_FourCC_UYVY = NDI_RUNTIME_FOURCC('U', 'Y', 'V', 'Y'),
  NDIlib_FourCC_FLTp = NDI_RUNTIME_FOURCC('F', 'L', 'T', 'p'),  // planar 32-bit float audio
  NDIlib_FourCC_AAC = 255,                                      // compressed AAC audio
};

typedef enum NDIlib_frame_type_e {
  NDIlib_frame_type_none = 0,
  NDIlib_frame_type_video = 1,
  NDIlib_frame_type_audio = 2,
  NDIlib_frame_type_metadata = 3,
  NDIlib_frame_type_error = 4,
  NDIlib_frame_type_status_change = 100,  // connected, lost, or the source's capabilities changed
} NDIlib_frame_type_e;

// What a receiver asks for. Our runtime never converts pictures: compressed
// video arrives compressed and uncompressed video as sent, whatever is asked.
typedef enum NDIlib_recv_color_format_e {
  NDIlib_recv_color_format_default = 1,
  NDIlib_recv_color_format_fastest = 100,
  NDIlib_recv_color_format_compressed = 303,  // compressed pass-through
} NDIlib_recv_color_format_e;

typedef enum NDIlib_recv_bandwidth_e {
  NDIlib_recv_bandwidth_highest = 100,
} NDIlib_recv_bandwidth_e;

typedef enum NDIlib_frame_format_type_e {
  NDIlib_frame_format_type_progressive = 1,
} NDIlib_frame_format_type_e;

enum { NDIlib_compressed_packet_flags_keyframe = 1 };

// One source as a finder lists it. url_address is "host:port" of its media.
typedef struct NDIlib_source_t {
  const char* name;
  const char* url_address;
} NDIlib_source_t;

typedef struct NDIlib_find_create_t {
  bool show_local_sources;
  const char* groups;  // accepted; every source is in every group here
} NDIlib_find_create_t;

typedef struct NDIlib_recv_create_v3_t {
  NDIlib_source_t source;  // connected at creation when it has an address
  int color_format;        // NDIlib_recv_color_format_e
  int bandwidth;           // NDIlib_recv_bandwidth_e
  bool allow_video_fields;
  const char* recv_name;  // may be null
} NDIlib_recv_create_v3_t;

typedef struct NDIlib_send_create_t {
  const char* name;
  const char* groups;
  bool clock_video;  // accepted; frames go out as they are handed in
  bool clock_audio;
} NDIlib_send_create_t;

// Header of one compressed packet, handed as the first scatter block.
#pragma pack(push, 4)
typedef struct NDIlib_compressed_packet_t {
  uint32_t version;  // the header's size in bytes: 44
  uint32_t fourcc;   // NDIlib_FourCC_H264, NDIlib_FourCC_HEVC or NDIlib_FourCC_AAC
  int64_t pts;
  int64_t dts;
  uint32_t flags;  // NDIlib_compressed_packet_flags_keyframe
  uint32_t data_size;
  uint32_t extra_data_size;
  uint8_t reserved[8];
} NDIlib_compressed_packet_t;
#pragma pack(pop)

typedef struct NDIlib_video_frame_v2_t {
  int width;
  int height;
  uint32_t fourcc;
  int frame_rate_n;
  int frame_rate_d;
  float aspect_ratio;
  int frame_format;  // NDIlib_frame_format_type_e
  int64_t timecode;  // 100 ns units, as the sender gave it
  uint8_t* data;     // null when the frame carries no picture
  int line_stride;   // bytes per row of an uncompressed picture, 0 for compressed data
  int data_size;     // bytes at data
  const char* metadata;
  int64_t timestamp;  // when the sender sent it (100 ns units); a repeated frame keeps it
} NDIlib_video_frame_v2_t;

typedef struct NDIlib_audio_frame_v3_t {
  int sample_rate;
  int channels;
  int samples;  // per channel
  int64_t timecode;
  uint32_t fourcc;
  uint8_t* data;
  int channel_stride;  // bytes from one channel to the next (planar)
  int data_size;
  const char* metadata;
  int64_t timestamp;
} NDIlib_audio_frame_v3_t;

typedef struct NDIlib_metadata_frame_t {
  int length;
  int64_t timecode;
  char* data;
} NDIlib_metadata_frame_t;

// Scatter list of one send: blocks until an entry with a null pointer.
typedef struct NDIlib_frame_scatter_t {
  const uint8_t* const* blocks;
  const int* sizes;
} NDIlib_frame_scatter_t;

typedef struct ndi_runtime_finder* NDIlib_find_instance_t;
typedef struct ndi_runtime_sender* NDIlib_send_instance_t;
typedef struct ndi_runtime_receiver* NDIlib_recv_instance_t;
typedef struct ndi_runtime_framesync* NDIlib_framesync_instance_t;

// Kept for callers that start and release the runtime; both are optional.
bool NDIlib_initialize(void);
void NDIlib_destroy(void);

// Finders. The list from get_current_sources stays valid until the finder is
// destroyed. wait_for_sources is true when the list changed since the last
// get_current_sources (waiting at most timeout_ms for a change).
NDIlib_find_instance_t NDIlib_find_create_v2(const NDIlib_find_create_t* settings);
void NDIlib_find_destroy(NDIlib_find_instance_t finder);
bool NDIlib_find_wait_for_sources(NDIlib_find_instance_t finder, uint32_t timeout_ms);
const NDIlib_source_t* NDIlib_find_get_current_sources(NDIlib_find_instance_t finder, uint32_t* count);

// Receivers. config_json is accepted as given (null: built-in settings).
NDIlib_recv_instance_t NDIlib_recv_create_v3(const NDIlib_recv_create_v3_t* settings);
NDIlib_recv_instance_t NDIlib_recv_create_v4(const NDIlib_recv_create_v3_t* settings, const char* config_json);
void NDIlib_recv_destroy(NDIlib_recv_instance_t receiver);
// Connects (or moves) to a source; null disconnects. The source's texts are copied.
void NDIlib_recv_connect(NDIlib_recv_instance_t receiver, const NDIlib_source_t* source);
// Frames go to the frame-sync: this reports status changes only (100), else
// none after timeout_ms. The frame pointers are accepted and left untouched.
NDIlib_frame_type_e NDIlib_recv_capture_v2(NDIlib_recv_instance_t receiver, NDIlib_video_frame_v2_t* video,
                                           NDIlib_audio_frame_v3_t* audio, NDIlib_metadata_frame_t* metadata,
                                           uint32_t timeout_ms);

// PTZ: true when the connected source takes PTZ commands (and the command was sent).
bool NDIlib_recv_ptz_is_supported(NDIlib_recv_instance_t receiver);
bool NDIlib_recv_ptz_pan_tilt_speed(NDIlib_recv_instance_t receiver, float pan_speed, float tilt_speed);
bool NDIlib_recv_ptz_pan_tilt(NDIlib_recv_instance_t receiver, float pan, float tilt);
bool NDIlib_recv_ptz_zoom_speed(NDIlib_recv_instance_t receiver, float zoom_speed);
bool NDIlib_recv_ptz_auto_focus(NDIlib_recv_instance_t receiver);
bool NDIlib_recv_ptz_focus(NDIlib_recv_instance_t receiver, float focus);

// Frame-sync on a receiver (destroy it before the receiver). Video: compressed
// frames come out in order, each once, and uncompressed ones newest first;
// when nothing new came the last frame is given again with its timestamp;
// before the first frame the frame has no data. Audio: planar float at the
// asked rate, in the source's channel count; no data before the first audio,
// silence while fewer samples than asked wait.
NDIlib_framesync_instance_t NDIlib_framesync_create(NDIlib_recv_instance_t receiver);
void NDIlib_framesync_destroy(NDIlib_framesync_instance_t framesync);
void NDIlib_framesync_capture_video(NDIlib_framesync_instance_t framesync, NDIlib_video_frame_v2_t* frame,
                                    int frame_format);
void NDIlib_framesync_free_video(NDIlib_framesync_instance_t framesync, NDIlib_video_frame_v2_t* frame);
void NDIlib_framesync_capture_audio_v2(NDIlib_framesync_instance_t framesync, NDIlib_audio_frame_v3_t* frame,
                                       int sample_rate, int channels, int samples);
void NDIlib_framesync_free_audio_v2(NDIlib_framesync_instance_t framesync, NDIlib_audio_frame_v3_t* frame);

// Senders. A compressed send hands a frame without pixels and the scatter
// list: the packet header, the data, the extra data when the header counts
// some, then the empty entry. The async video send keeps using the caller's
// blocks until the next video send (or a call with a null frame) returns.
NDIlib_send_instance_t NDIlib_send_create_v2(const NDIlib_send_create_t* settings, const char* config_json);
void NDIlib_send_destroy(NDIlib_send_instance_t sender);
void NDIlib_send_send_video_scatter_async(NDIlib_send_instance_t sender, const NDIlib_video_frame_v2_t* frame,
                                          const NDIlib_frame_scatter_t* scatter);
void NDIlib_send_send_audio_scatter(NDIlib_send_instance_t sender, const NDIlib_audio_frame_v3_t* frame,
                                    const NDIlib_frame_scatter_t* scatter);

#ifdef __cplusplus
}
static_assert(sizeof(NDIlib_compressed_packet_t) == 44, "the packet header is 44 bytes");
#endif
