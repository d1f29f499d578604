// Host stand-in for the processor's video codec library: the calls the
// engine's encoder, decoder and webcam MJPEG bridge make, with the codes they
// pass. Codecs run on the CPU (libavcodec for H.264/H.265, libturbojpeg for
// MJPEG) and behave as the engine expects of the hardware; see README.md.
#pragma once
#include <cstddef>
#include <cstdint>

// Results.
typedef int MPP_RET;
constexpr MPP_RET MPP_OK = 0;
constexpr MPP_RET MPP_NOK = -1;
constexpr MPP_RET MPP_ERR_UNKNOW = -2;
constexpr MPP_RET MPP_ERR_NULL_PTR = -3;
constexpr MPP_RET MPP_ERR_MALLOC = -4;
constexpr MPP_RET MPP_ERR_VALUE = -6;
constexpr MPP_RET MPP_ERR_TIMEOUT = -8;
constexpr MPP_RET MPP_ERR_BUFFER_FULL = -1004;

// Opaque handles.
typedef void* MppCtx;
typedef void* MppParam;
typedef void* MppBuffer;
typedef void* MppBufferGroup;
typedef void* MppFrame;
typedef void* MppPacket;
typedef void* MppTask;

enum MppCtxType { MPP_CTX_DEC = 0, MPP_CTX_ENC = 1 };

enum MppCodingType {
  MPP_VIDEO_CodingAVC = 7,
  MPP_VIDEO_CodingMJPEG = 8,
  MPP_VIDEO_CodingHEVC = 0x1000004,
};

// Picture formats in frames and encoder input.
enum MppFrameFormat {
  MPP_FMT_YUV420SP = 0,  // NV12
  MPP_FMT_YUV420P = 4,   // I420
  MPP_FMT_YUV422SP = 2,  // NV16
  MPP_FMT_YUV422_YUYV = 8,
  MPP_FMT_RGB888 = 0x10006,
  MPP_FMT_BGR888 = 0x10007,
  MPP_FMT_ARGB8888 = 0x1000b,
  MPP_FMT_ABGR8888 = 0x1000c,
};

enum MppBufferType { MPP_BUFFER_TYPE_NORMAL = 0, MPP_BUFFER_TYPE_ION = 1, MPP_BUFFER_TYPE_DRM = 3 };
enum MppPortType { MPP_PORT_INPUT = 0, MPP_PORT_OUTPUT = 1 };
enum MppPollType { MPP_POLL_NON_BLOCK = 0, MPP_POLL_BLOCK = -1 };

// Keys of a task's meta data.
enum MppMetaKey {
  KEY_INPUT_FRAME = 0x69667276,    // encoder: the picture to encode
  KEY_OUTPUT_PACKET = 0x6f706b74,  // encoder: where the unit goes
  KEY_MOTION_INFO = 0x6d766966,    // encoder: motion information buffer
  KEY_INPUT_PACKET = 0x69706b74,   // decoder: "ipkt", the picture to decode
  KEY_OUTPUT_FRAME = 0x6f66726d,   // decoder: "ofrm", where it goes
};

// Control commands.
enum MpiCmd {
  MPP_SET_OUTPUT_TIMEOUT = 0x200007,  // RK_S64*: 0 non-blocking, -1 blocking, >0 ms
  MPP_DEC_SET_EXT_BUF_GROUP = 0x310002,
  MPP_DEC_SET_INFO_CHANGE_READY = 0x310003,
  MPP_DEC_SET_PARSER_SPLIT_MODE = 0x310005,  // uint32_t*: 1 splits a byte stream into pictures
  MPP_ENC_SET_PREP_CFG = 0x320001,           // MppEncPrepCfg*
  MPP_ENC_SET_RC_CFG = 0x320002,             // MppEncRcCfg*
  MPP_ENC_SET_CODEC_CFG = 0x320003,          // MppEncCodecCfg*
  MPP_ENC_SET_SEI_CFG = 0x320004,            // int*: 0 none
  MPP_ENC_GET_EXTRA_INFO = 0x320005,         // MppPacket*: the stream header
  MPP_ENC_SET_IDR_FRAME = 0x320006,          // no parameter: the next picture is IDR
};

// Encoder input preparation. Change bits say which fields apply.
enum {
  MPP_ENC_PREP_CFG_CHANGE_INPUT = 1 << 0,
  MPP_ENC_PREP_CFG_CHANGE_ROTATION = 1 << 2,
  MPP_ENC_PREP_CFG_CHANGE_FORMAT = 1 << 4,
  MPP_ENC_PREP_CFG_CHANGE_ALL = 0xffffffff
};
struct MppEncPrepCfg {
  uint32_t change;
  int32_t width;
  int32_t height;
  int32_t hor_stride;  // bytes a luma row takes in the input buffer
  int32_t ver_stride;  // luma rows before the chroma plane
  int32_t format;      // MppFrameFormat
  int32_t rotation;    // 0: none (only 0 is taken)
};

enum MppEncRcMode { MPP_ENC_RC_MODE_VBR = 0, MPP_ENC_RC_MODE_CBR = 1, MPP_ENC_RC_MODE_FIXQP = 2 };
enum MppEncRcQuality { MPP_ENC_RC_QUALITY_WORST = 0, MPP_ENC_RC_QUALITY_MEDIUM = 2, MPP_ENC_RC_QUALITY_BEST = 4 };
enum { MPP_ENC_RC_CFG_CHANGE_ALL = 0xffffffff };
struct MppEncRcCfg {
  uint32_t change;
  int32_t rc_mode;
  int32_t quality;
  int32_t bps_target;  // bit/s
  int32_t bps_max;
  int32_t bps_min;
  int32_t fps_in_num, fps_in_denom, fps_in_flex;
  int32_t fps_out_num, fps_out_denom, fps_out_flex;
  int32_t gop;  // frames from one IDR to the next; 0 or less: only the first
  int32_t skip_cnt;
  int32_t max_reenc_times;
  int32_t qp_init;  // 0: the encoder's choice
  int32_t qp_max, qp_max_i;
  int32_t qp_min, qp_min_i;
  int32_t qp_max_step;
  int32_t qp_delta_ip;
  int32_t qp_delta_vi;
};

enum {
  MPP_ENC_H264_CFG_CHANGE_PROFILE = 1 << 0,
  MPP_ENC_H264_CFG_CHANGE_ENTROPY = 1 << 1,
  MPP_ENC_H264_CFG_CHANGE_TRANS_8x8 = 1 << 2
};
struct MppEncH264Cfg {
  uint32_t change;
  int32_t profile;              // profile_idc: 66, 77, 100
  int32_t level;                // level_idc: 40 is 4.0
  int32_t entropy_coding_mode;  // 1: CABAC
  int32_t cabac_init_idc;
  int32_t transform8x8_mode;
};
enum { MPP_ENC_JPEG_CFG_CHANGE_QP = 1 << 0 };
struct MppEncJpegCfg {
  uint32_t change;
  int32_t quant;  // 0 (finest) to 10
};
struct MppEncCodecCfg {
  int32_t coding;  // MppCodingType
  MppEncH264Cfg h264;
  MppEncJpegCfg jpeg;
};

// The call table of a context.
struct MppApi {
  uint32_t size;
  MPP_RET (*decode_put_packet)(MppCtx ctx, MppPacket packet);
  MPP_RET (*decode_get_frame)(MppCtx ctx, MppFrame* frame);
  MPP_RET (*encode_put_frame)(MppCtx ctx, MppFrame frame);
  MPP_RET (*encode_get_packet)(MppCtx ctx, MppPacket* packet);
  MPP_RET (*poll)(MppCtx ctx, MppPortType port, MppPollType timeout);
  MPP_RET (*dequeue)(MppCtx ctx, MppPortType port, MppTask* task);
  MPP_RET (*enqueue)(MppCtx ctx, MppPortType port, MppTask task);
  MPP_RET (*reset)(MppCtx ctx);
  MPP_RET (*control)(MppCtx ctx, MpiCmd cmd, MppParam param);
};

MPP_RET mpp_create(MppCtx* ctx, MppApi** mpi);
MPP_RET mpp_init(MppCtx ctx, MppCtxType type, MppCodingType coding);
MPP_RET mpp_destroy(MppCtx ctx);

// Buffers: plain memory shared with the caller. Internal buffers come from
// a group; imported ones map a dma-buf (or any mappable) descriptor.
struct MppBufferInfo {
  MppBufferType type;
  size_t size;
  void* ptr;  // used when fd is negative
  int fd;
  int index;
};
MPP_RET mpp_buffer_group_get_internal(MppBufferGroup* group, MppBufferType type);
MPP_RET mpp_buffer_group_get_external(MppBufferGroup* group, MppBufferType type);
MPP_RET mpp_buffer_group_put(MppBufferGroup group);
// Frees the group's unused buffers; buffers still held go when released.
MPP_RET mpp_buffer_group_clear(MppBufferGroup group);
// At most count buffers of at most size bytes (0: no limit).
MPP_RET mpp_buffer_group_limit_config(MppBufferGroup group, size_t size, int count);
size_t mpp_buffer_group_usage(MppBufferGroup group);
MPP_RET mpp_buffer_get(MppBufferGroup group, MppBuffer* buffer, size_t size);
MPP_RET mpp_buffer_import_with_tag(MppBufferGroup group, MppBufferInfo* info, MppBuffer* buffer, const char* tag,
                                   const char* caller);
MPP_RET mpp_buffer_put(MppBuffer buffer);
MPP_RET mpp_buffer_put_with_caller(MppBuffer buffer, const char* caller);
MPP_RET mpp_buffer_inc_ref(MppBuffer buffer);
void* mpp_buffer_get_ptr(MppBuffer buffer);
size_t mpp_buffer_get_size(MppBuffer buffer);
int mpp_buffer_get_fd(MppBuffer buffer);

// Frames.
MPP_RET mpp_frame_init(MppFrame* frame);
MPP_RET mpp_frame_deinit(MppFrame* frame);
uint32_t mpp_frame_get_width(MppFrame frame);
uint32_t mpp_frame_get_height(MppFrame frame);
uint32_t mpp_frame_get_hor_stride(MppFrame frame);
uint32_t mpp_frame_get_ver_stride(MppFrame frame);
MppFrameFormat mpp_frame_get_fmt(MppFrame frame);
size_t mpp_frame_get_buf_size(MppFrame frame);
uint32_t mpp_frame_get_info_change(MppFrame frame);
uint32_t mpp_frame_get_eos(MppFrame frame);
uint32_t mpp_frame_get_errinfo(MppFrame frame);
uint32_t mpp_frame_get_discard(MppFrame frame);
int64_t mpp_frame_get_pts(MppFrame frame);
MppBuffer mpp_frame_get_buffer(MppFrame frame);
void mpp_frame_set_width(MppFrame frame, uint32_t width);
void mpp_frame_set_height(MppFrame frame, uint32_t height);
void mpp_frame_set_hor_stride(MppFrame frame, uint32_t stride);
void mpp_frame_set_ver_stride(MppFrame frame, uint32_t stride);
void mpp_frame_set_fmt(MppFrame frame, MppFrameFormat format);
void mpp_frame_set_eos(MppFrame frame, uint32_t eos);
void mpp_frame_set_pts(MppFrame frame, int64_t pts);
// The frame holds a reference on the buffer until it is deinitialised or
// given another one.
void mpp_frame_set_buffer(MppFrame frame, MppBuffer buffer);

// Packets: over the caller's memory, or over a buffer.
MPP_RET mpp_packet_init(MppPacket* packet, void* data, size_t size);
MPP_RET mpp_packet_init_with_buffer(MppPacket* packet, MppBuffer buffer);
MPP_RET mpp_packet_deinit(MppPacket* packet);
void mpp_packet_set_data(MppPacket packet, void* data);
void mpp_packet_set_size(MppPacket packet, size_t size);
void mpp_packet_set_pos(MppPacket packet, void* pos);
void mpp_packet_set_length(MppPacket packet, size_t length);
void mpp_packet_set_eos(MppPacket packet);
void mpp_packet_set_pts(MppPacket packet, int64_t pts);
void mpp_packet_set_dts(MppPacket packet, int64_t dts);
void* mpp_packet_get_data(const MppPacket packet);
void* mpp_packet_get_pos(const MppPacket packet);
size_t mpp_packet_get_size(const MppPacket packet);
size_t mpp_packet_get_length(const MppPacket packet);
uint32_t mpp_packet_get_eos(MppPacket packet);
// Encoder output: 1 when the unit is an IDR picture.
uint32_t mpp_packet_is_intra(MppPacket packet);

// Task meta data (task mode).
MPP_RET mpp_task_meta_set_frame(MppTask task, MppMetaKey key, MppFrame frame);
MPP_RET mpp_task_meta_set_packet(MppTask task, MppMetaKey key, MppPacket packet);
MPP_RET mpp_task_meta_set_buffer(MppTask task, MppMetaKey key, MppBuffer buffer);
MPP_RET mpp_task_meta_get_frame(MppTask task, MppMetaKey key, MppFrame* frame);
MPP_RET mpp_task_meta_get_packet(MppTask task, MppMetaKey key, MppPacket* packet);
MPP_RET mpp_task_meta_get_buffer(MppTask task, MppMetaKey key, MppBuffer* buffer);

// Log: level 2 error, 4 info, 5 debug; lines at or below the level set by
// "mpp_log_level" in the environment (default 4) go to standard error.
void _mpp_log_l(int level, const char* tag, const char* fmt, const char* caller, ...)
    __attribute__((format(printf, 3, 5)));
#ifndef MODULE_TAG
#define MODULE_TAG "mpp"
#endif
#define mpp_log(fmt, ...) _mpp_log_l(4, MODULE_TAG, fmt, nullptr, ##__VA_ARGS__)
#define mpp_err(fmt, ...) _mpp_log_l(2, MODULE_TAG, fmt, nullptr, ##__VA_ARGS__)
