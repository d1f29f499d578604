/*
 * Keeps one encoder bridge, g_enc, between the camera and the first node's picture buffers.
 * uvc_control_init opens it when a stream starts, uvc_read_camera_buffer feeds it and
 * uvc_control_exit closes it; the three take g_enc_mutex, so a picture cannot meet a half-opened
 * encoder. Below them the uvc_encode_* functions choose by format, and the mpi_enc_test_*
 * functions own the MPP context, which is created for MJPEG alone. The camera callbacks run after
 * the mutex is released.
 */
#include "uvc_encode.h"

#include <pthread.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "avlog.h"
#include "fourcc.h"
#include "uvc_buffer.h"
#include "uvc_video.h"

namespace {

constexpr uint32_t FOURCC_MJPG = kv_fourcc('M', 'J', 'P', 'G');
constexpr uint32_t kReopenAfter = 500;  // successful hand-overs before a one-time reopen

pthread_mutex_t g_enc_mutex = PTHREAD_MUTEX_INITIALIZER;
uvc_encode g_enc;
// H.264 pictures are dropped until this is set by a picture that starts with a parameter set or an
// IDR slice. Opening or closing an H.264 bridge clears it, so a reopen waits for the next such
// picture.
bool g_h264_started = false;
uint32_t g_handovers = 0;
uint32_t g_opens = 0;
std::atomic<int> g_live_contexts{0};  // MJPEG encoder contexts not yet destroyed
uvc_open_camera_cb g_open_cb = nullptr;
uvc_close_camera_cb g_close_cb = nullptr;

void print_fcc(const char* what, int width, int height, uint32_t fcc) {
  avPrintf("%s: width = %d, height = %d, fcc = %c%c%c%c\n", what, width, height, char(fcc), char(fcc >> 8),
           char(fcc >> 16), char(fcc >> 24));
}

// Closes and opens the bridge again with its size and format (the encoder
// mutex is held).
void reopen_locked() {
  // Copied first, because uvc_encode_exit sets the size to -1 and the memset clears the format.
  const int width = g_enc.width, height = g_enc.height;
  const uint32_t fcc = g_enc.fcc;
  uvc_encode_exit(&g_enc);
  memset(&g_enc, 0, sizeof g_enc);
  if (uvc_encode_init(&g_enc, width, height, fcc) < 0) {
    avPrintf("%s fail!\n", "uvc_encode_init");
    memset(&g_enc, 0, sizeof g_enc);
  }
}

bool is_h264_start(const unsigned char* p, uint32_t n) {
  // The length test comes first so that p[4] exists. The match needs the four-byte start code,
  // followed by a header byte of 0x67 (sequence parameter set) or 0x65 (IDR slice).
  return n >= 5 && p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] == 1 && (p[4] == 0x67 || p[4] == 0x65);
}

}  // namespace

// Returns 0 for YUYV and H.264 too, which need no encoder here; -1 means an unknown format, for
// which uvc_encode_init opens nothing.
int mpi_enc_cmd_config(MpiEncTestCmd* cmd, int width, int height, uint32_t fcc) {
  memset(cmd, 0, sizeof *cmd);
  cmd->width = width;
  cmd->height = height;
  cmd->format = MPP_FMT_YUV420SP;
  if (fcc == FOURCC_MJPG) {
    cmd->type = MPP_VIDEO_CodingMJPEG;
  } else if (fcc == FOURCC_YUYV) {
    avPrintf("%s: yuyv not need mpp encodec: %d\n", __func__, int(fcc));
  } else if (fcc == FOURCC_H264) {
    avPrintf("%s: h264 comes encoded from the programme encoder: %d\n", __func__, int(fcc));
  } else {
    avPrintf("%s: not support fcc: %d\n", __func__, int(fcc));
    return -1;
  }
  return 0;
}

// On success the caller owns *out and releases it with mpi_enc_test_deinit. On failure *out stays
// null and whatever was created has been released.
int mpi_enc_test_init(MpiEncTestCmd* cmd, MpiEncTestData** out) {
  avPrintf("mpi_enc_test start\n");
  *out = nullptr;
  auto* p = static_cast<MpiEncTestData*>(calloc(1, sizeof(MpiEncTestData)));
  if (!p) {
    avPrintf("create MpiEncTestData failed\n");
    return -1;
  }
  p->width = cmd->width;
  p->height = cmd->height;
  p->hor_stride = cmd->width;
  p->ver_stride = cmd->height;
  p->fmt = cmd->format;
  p->type = MPP_VIDEO_CodingMJPEG;
  avPrintf("mpi_enc_test encoder test start w %d h %d type %d\n", p->width, p->height, p->type);
  MPP_RET ret = mpp_create(&p->ctx, &p->mpi);
  if (ret != MPP_OK) {
    avPrintf("mpp_create failed ret %d\n", ret);
    free(p);
    return -1;
  }
  ret = mpp_init(p->ctx, MPP_CTX_ENC, MPP_VIDEO_CodingMJPEG);
  if (ret != MPP_OK) {
    avPrintf("mpp_init failed ret %d\n", ret);
    mpp_destroy(p->ctx);
    free(p);
    return -1;
  }
  MppEncPrepCfg prep{};
  prep.change = MPP_ENC_PREP_CFG_CHANGE_INPUT | MPP_ENC_PREP_CFG_CHANGE_ROTATION | MPP_ENC_PREP_CFG_CHANGE_FORMAT;
  prep.width = p->width;
  prep.height = p->height;
  prep.hor_stride = p->hor_stride;
  prep.ver_stride = p->ver_stride;
  prep.format = p->fmt;
  prep.rotation = 0;
  int64_t timeout = -1;  // blocking
  MppEncRcCfg rc{};
  rc.change = MPP_ENC_RC_CFG_CHANGE_ALL;
  rc.rc_mode = MPP_ENC_RC_MODE_CBR;
  rc.quality = MPP_ENC_RC_QUALITY_MEDIUM;
  // The limits lie a sixteenth either side of the target. At 1920x1080 the target is 2073600 / 8 *
  // 30 = 7776000 bits per second, the maximum 486000 * 17 = 8262000 and the minimum 486000 * 15 =
  // 7290000.
  rc.bps_target = p->width * p->height / 8 * 30;
  rc.bps_max = rc.bps_target / 16 * 17;
  rc.bps_min = rc.bps_target / 16 * 15;
  rc.fps_in_num = rc.fps_out_num = 30;
  rc.fps_in_denom = rc.fps_out_denom = 1;
  rc.gop = 60;
  MppEncCodecCfg codec{};
  codec.coding = MPP_VIDEO_CodingMJPEG;
  codec.jpeg.change = MPP_ENC_JPEG_CFG_CHANGE_QP;
  codec.jpeg.quant = 4;
  if ((ret = p->mpi->control(p->ctx, MPP_ENC_SET_PREP_CFG, &prep)) != MPP_OK) {
    avPrintf("mpi control enc set prep cfg failed ret %d\n", ret);
  } else if ((ret = p->mpi->control(p->ctx, MPP_SET_OUTPUT_TIMEOUT, &timeout)) != MPP_OK) {
    avPrintf("mpi->control MPP_SET_OUTPUT_TIMEOUT failed\n");
  } else if (avPrintf("mpi_enc_test bps %d fps %d gop %d\n", rc.bps_target, rc.fps_out_num, rc.gop),
             (ret = p->mpi->control(p->ctx, MPP_ENC_SET_RC_CFG, &rc)) != MPP_OK) {
    avPrintf("mpi control enc set rc cfg failed ret %d\n", ret);
  } else if ((ret = p->mpi->control(p->ctx, MPP_ENC_SET_CODEC_CFG, &codec)) != MPP_OK) {
    avPrintf("mpi control enc set codec cfg failed ret %d\n", ret);
  }
  if (ret != MPP_OK) {
    avPrintf("test mpp setup failed ret %d\n", ret);
    mpp_destroy(p->ctx);
    free(p);
    return -1;
  }
  int sei = 2;
  if ((ret = p->mpi->control(p->ctx, MPP_ENC_SET_SEI_CFG, &sei)) != MPP_OK)
    avPrintf("mpi control enc set sei cfg failed ret %d\n", ret);
  ++g_live_contexts;
  *out = p;
  return 0;
}

// Encodes one picture from the dma-buf fd. out_data points into the packet held in p, so it is
// valid until the next run or deinit releases that packet; uvc_encode_process passes the bytes on
// straight after the call.
int mpi_enc_test_run(MpiEncTestData* p, int fd, size_t length) {
  if (!p) return -1;
  if (p->packet) mpp_packet_deinit(&p->packet);
  p->out_data = nullptr;
  p->out_len = 0;
  MppFrame frame = nullptr;
  if (mpp_frame_init(&frame) != MPP_OK) {
    avPrintf("mpp_frame_init failed\n");
    return -1;
  }
  mpp_frame_set_width(frame, uint32_t(p->width));
  mpp_frame_set_height(frame, uint32_t(p->height));
  mpp_frame_set_hor_stride(frame, uint32_t(p->hor_stride));
  mpp_frame_set_ver_stride(frame, uint32_t(p->ver_stride));
  mpp_frame_set_fmt(frame, MppFrameFormat(p->fmt));
  MppBufferInfo info{};
  info.type = MPP_BUFFER_TYPE_DRM;
  info.size = length;
  info.fd = fd;
  MppBuffer buffer = nullptr;
  int result = -1;
  if (mpp_buffer_import_with_tag(nullptr, &info, &buffer, "mpi_enc", __func__) != MPP_OK) {
    avPrintf("import input picture buffer failed\n");
  } else {
    mpp_frame_set_buffer(frame, buffer);
    if (p->mpi->encode_put_frame(p->ctx, frame) != MPP_OK) {
      avPrintf("mpp encode put frame failed\n");
    } else if (p->mpi->encode_get_packet(p->ctx, &p->packet) != MPP_OK || !p->packet) {
      avPrintf("mpp encode get packet failed\n");
    } else {
      p->out_data = mpp_packet_get_pos(p->packet);
      p->out_len = mpp_packet_get_length(p->packet);
      result = 0;
    }
    mpp_buffer_put_with_caller(buffer, __func__);
  }
  mpp_frame_deinit(&frame);
  if (result != 0) avPrintf("test mpp run failed ret %d\n", result);
  return result;
}

// Accepts a null pointer or an already closed context, and nulls the caller's pointer so that a
// second call does nothing.
int mpi_enc_test_deinit(MpiEncTestData** pp) {
  MpiEncTestData* p = pp ? *pp : nullptr;
  if (!p) return 0;
  if (p->packet) mpp_packet_deinit(&p->packet);
  if (p->mpi->reset(p->ctx) != MPP_OK) avPrintf("mpi->reset failed\n");
  mpp_destroy(p->ctx);
  free(p);
  --g_live_contexts;
  *pp = nullptr;
  return 0;
}

// Returns -1 only when the MJPEG encoder cannot be created; an unsupported format returns 0 with
// no encoder. g_opens counts the attempt either way.
int uvc_encode_init(uvc_encode* e, int width, int height, uint32_t fcc) {
  e->width = width;
  e->height = height;
  e->fcc = fcc;
  print_fcc(__func__, width, height, fcc);
  ++g_opens;
  if (mpi_enc_cmd_config(&e->cmd, width, height, fcc) != 0) return 0;
  if (fcc == FOURCC_H264) g_h264_started = false;
  if (fcc != FOURCC_MJPG) return 0;
  return mpi_enc_test_init(&e->cmd, &e->ctx) == 0 ? 0 : -1;
}

// Acts on the stored format, so a zeroed bridge has nothing to release and may be closed again.
void uvc_encode_exit(uvc_encode* e) {
  if (e->fcc == FOURCC_MJPG) mpi_enc_test_deinit(&e->ctx);
  if (e->fcc == FOURCC_H264) g_h264_started = false;
  e->width = e->height = -1;
}

// False means the node is not running or uvc_buffer_write_enable refused, and makes the caller
// reopen the bridge. Once past that test the result is true, even for a picture that is dropped or
// fails to encode.
bool uvc_encode_process(uvc_encode* e, void* data, int fd, uint32_t length) {
  const int id = e->video_id;
  if (!uvc_get_user_run_state(id) || !uvc_buffer_write_enable(id)) return false;
  const uint32_t fcc = uvc_get_user_fcc(id);
  auto* p = static_cast<unsigned char*>(data);
  if (fcc == FOURCC_YUYV) {
    uint32_t width = 0, height = 0;
    uvc_get_user_resolution(&width, &height, id);
    if (p) uvc_buffer_write(0, nullptr, 0, p, width * height * 2, fcc, id);
  } else if (fcc == FOURCC_H264) {
    if (p && is_h264_start(p, length)) g_h264_started = true;
    if (p && g_h264_started) uvc_buffer_write(0, nullptr, 0, p, length, fcc, id);
  } else if (fcc == FOURCC_MJPG) {
    // The committed format comes from the node and can differ from the one the bridge was opened
    // with, so the encoder's presence is checked before use.
    if (fd >= 0 && e->ctx && mpi_enc_test_run(e->ctx, fd, length) == 0)
      uvc_buffer_write(0, e->extra_data, e->extra_size, e->ctx->out_data, uint32_t(e->ctx->out_len), fcc, id);
  } else {
    avPrintf("%s: not support fcc: %u\n", __func__, fcc);
  }
  return true;
}

int uvc_control_init(int width, int height, uint32_t fcc) {
  pthread_mutex_lock(&g_enc_mutex);
  // A start without a stop in between (a new commit while streaming) closes
  // what the last start opened rather than dropping it.
  uvc_encode_exit(&g_enc);
  memset(&g_enc, 0, sizeof g_enc);
  const int ret = uvc_encode_init(&g_enc, width, height, fcc);
  if (ret < 0) {
    // No encoder: the stream is refused (pictures are dropped) until the
    // host starts it again.
    avPrintf("%s fail!\n", __func__);
    memset(&g_enc, 0, sizeof g_enc);
  }
  pthread_mutex_unlock(&g_enc_mutex);
  // Called after the unlock, since a callback that hands in a picture would otherwise wait on the
  // mutex its own thread holds.
  if (ret == 0 && g_open_cb) g_open_cb(width, height);
  return ret;
}

void uvc_control_exit(void) {
  pthread_mutex_lock(&g_enc_mutex);
  uvc_encode_exit(&g_enc);
  memset(&g_enc, 0, sizeof g_enc);
  pthread_mutex_unlock(&g_enc_mutex);
  if (g_close_cb) g_close_cb();
}

void uvc_read_camera_buffer(void* data, int fd, uint32_t length, void* extra, uint32_t extra_len) {
  pthread_mutex_lock(&g_enc_mutex);
  // Two bytes per pixel is the largest picture accepted: 1280x720 gives 1843200. The product is
  // taken in 64 bits, and a closed bridge, with size 0 or -1, has a limit of 0.
  const uint64_t limit = g_enc.width > 0 && g_enc.height > 0 ? uint64_t(g_enc.width) * uint64_t(g_enc.height) * 2 : 0;
  if (length > limit) {
    if (g_enc.width > 0 && g_enc.height > 0)
      avPrintf("%s: cam_size = %u, uvc_enc.width = %d, uvc_enc.height = %d\n", __func__, length, g_enc.width,
               g_enc.height);
    pthread_mutex_unlock(&g_enc_mutex);
    return;
  }
  // Set again for each picture, because a reopen zeroes the whole struct.
  g_enc.video_id = uvc_video_id_get(0);
  g_enc.extra_data = extra;
  g_enc.extra_size = extra_len;
  if (!uvc_encode_process(&g_enc, data, fd, length)) {
    reopen_locked();
  } else if (g_handovers++ == kReopenAfter) {
    // The old value is compared, so the reopen follows the 501st accepted picture; the counter is
    // not reset, so later stream starts do not bring it back.
    reopen_locked();
  }
  pthread_mutex_unlock(&g_enc_mutex);
}

void register_uvc_open_camera(uvc_open_camera_cb cb) { g_open_cb = cb; }
void register_uvc_close_camera(uvc_close_camera_cb cb) { g_close_cb = cb; }
uint32_t uvc_encode_handover_count(void) { return g_handovers; }
uint32_t uvc_encode_open_count(void) { return g_opens; }
int uvc_encode_live_contexts(void) { return g_live_contexts; }
