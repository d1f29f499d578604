/*
 * Encodes raw frames through Rockchip MPP, with one thread for each instance. Producers write
 * frames into a ring whose slots are the encoder's own frame buffers; the thread pops a slot,
 * encodes it and gives the unit to a callback, or to a file when there is none. Init only fills in
 * the settings and starts the thread, which builds the buffers and the encoder and opens the ring
 * itself. Uninit stops the thread and joins it, and the thread waits for producers to leave before
 * it frees the buffers.
 */
#include "rkmpp_encoder.h"

#include <pthread.h>
#include <fcntl.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "fourcc.h"
#include "regular_file.h"
#include "systick.h"
#include "video_buf_fifo.h"

#define MODULE_TAG "mpi_enc"
#include "mpp/mpp_api.h"

namespace {

constexpr int kInstances = 2;
// One index selects a slot's frame, packet and motion buffers alike, so the ring and the three
// arrays must have the same length.
constexpr int kSlots = 4;

// The settings of an instance and its ring. The atomic members are read or written by other
// threads while the encoder thread runs.
struct MpiEncTestCmd {
  int index;
  int type;
  std::atomic<int> width, height, fps, gop;
  int format;
  // In bits a second; init and the getter work in thousands.
  std::atomic<int> bps;
  int write_to_file;
  int rotation;
  uint8_t mirroring;
  std::atomic<uint8_t> run;
  h26x_packet_callback_t callback;
  std::atomic<uint8_t> idr_request;
  std::atomic<uint8_t> h265;
  _video_buf_fifo_v3 ring;
};

// The thread's working context.
struct MpiEncTestData {
  MppCtx ctx = nullptr;
  MppApi* mpi = nullptr;
  int width = 0, height = 0, hor_stride = 0, ver_stride = 0;
  int format = 0;
  int type = 0;
  int gop = 0, fps = 0, bps = 0, rotation = 0;
  uint32_t frame_size = 0, packet_size = 0, mdinfo_size = 0;
  MppBufferGroup frame_group = nullptr, packet_group = nullptr, spare_group = nullptr;
  MppBuffer frame_buf[kSlots] = {};
  MppBuffer packet_buf[kSlots] = {};
  MppBuffer md_buf[kSlots] = {};
  MppFrame frame = nullptr;
  FILE* out = nullptr;
  // Units delivered, without the stream header; the forced IDR pictures are timed by it.
  uint64_t packets = 0;
  uint64_t bytes = 0;
};

struct Instance {
  MpiEncTestCmd cmd;
  // Cleared at the start of uninit to refuse pushes. The record may be taken again only once
  // has_thread is false too, that is, after the join.
  std::atomic<uint8_t> in_use{0};
  // Set while the ring points at live frame buffers.
  std::atomic<bool> ring_ready{false};
  // Producers between a push start and its end (or refusal): the encoder
  // thread keeps the frame buffers until it is 0.
  std::atomic<int> pushers{0};
  pthread_t thread{};
  bool has_thread = false;
  MpiEncTestData* data = nullptr;  // the ring's fill reads it
  // Frames committed to the ring, for the encoder thread to wait on while
  // the ring is empty instead of polling it.
  std::mutex push_lock;
  std::condition_variable pushed;
  // A running count instead of a flag, so the waiter can tell whether anything was committed since
  // it last looked.
  uint64_t pushes = 0;
};

Instance g_enc[kInstances];

bool valid(int index) { return index >= 0 && index < kInstances; }

void signalPush(Instance& inst) {
  {
    std::lock_guard<std::mutex> hold(inst.push_lock);
    // Raised under the lock that the waiter holds when it tests its condition, so a push cannot
    // fall between that test and the sleep.
    ++inst.pushes;
  }
  inst.pushed.notify_one();
}

uint64_t pushesSoFar(Instance& inst) {
  std::lock_guard<std::mutex> hold(inst.push_lock);
  return inst.pushes;
}

// Until a frame is committed after `seen` pushes, or the run flag drops (its
// clearing signals too; the time limit only bounds a missed signal).
void waitForPush(Instance& inst, uint64_t seen) {
  std::unique_lock<std::mutex> hold(inst.push_lock);
  inst.pushed.wait_for(hold, std::chrono::milliseconds(20),
                       [&] { return inst.pushes != seen || !inst.cmd.run.load(); });
}

// Rounds up to the next multiple of a by division, so a need not be a power of two: 1080 with 64
// gives 1088.
uint32_t align(uint32_t v, uint32_t a) { return (v + a - 1) / a * a; }

void fill_ring(_video_buf_fifo_v3* ring, void* user) {
  auto* p = static_cast<MpiEncTestData*>(user);
  for (int i = 0; i < kSlots; ++i) {
    // The slots point directly at the encoder's frame buffers, so a pushed picture is encoded
    // without another copy.
    ring->slot[i].data = static_cast<unsigned char*>(mpp_buffer_get_ptr(p->frame_buf[i]));
    ring->slot[i].capacity = p->frame_size;
  }
}

// Takes a copy of the settings, so the buffers and the encoder keep one consistent size for the
// life of the thread.
MPP_RET test_ctx_init(MpiEncTestData* p, MpiEncTestCmd* cmd) {
  p->width = cmd->width;
  p->height = cmd->height;
  p->hor_stride = cmd->width;
  p->ver_stride = cmd->height;
  p->format = cmd->format;
  p->type = cmd->type;
  p->gop = cmd->gop;
  p->fps = cmd->fps;
  p->bps = cmd->bps;
  p->rotation = cmd->rotation;
  if (p->width <= 0 || p->height <= 0) return MPP_ERR_VALUE;
  p->frame_size = rkmpp_encoder_frame_buffer_size(p->hor_stride, p->ver_stride, p->format);
  // One byte a pixel, 2,073,600 for 1920 x 1080. A picture that encodes to more than this comes
  // out as an empty unit.
  p->packet_size = uint32_t(p->width) * uint32_t(p->height);
  // Four bytes for each 16 x 16 block, the width first rounded up to 256. For 1920 x 1080 that is
  // 128 x 67 x 4 = 34,304 bytes.
  p->mdinfo_size = align(uint32_t(p->hor_stride), 256) / 16 * (uint32_t(p->ver_stride) / 16) * 4;
  if (cmd->write_to_file) {
    char name[64];
    snprintf(name, sizeof name, "mpi_enc_multi_test_%d_output_file", cmd->index);
    p->out = fopen_regular_file_to_write(name, O_CREAT | O_TRUNC);
  }
  return MPP_OK;
}

// Stops at the first failure and leaves what it already took in p, where release frees it.
MPP_RET test_res_init(MpiEncTestData* p) {
  MPP_RET ret = mpp_buffer_group_get_internal(&p->frame_group, MPP_BUFFER_TYPE_ION);
  if (ret == MPP_OK) ret = mpp_buffer_group_get_internal(&p->packet_group, MPP_BUFFER_TYPE_ION);
  if (ret == MPP_OK) ret = mpp_buffer_group_get_internal(&p->spare_group, MPP_BUFFER_TYPE_ION);
  for (int i = 0; i < kSlots && ret == MPP_OK; ++i) {
    ret = mpp_buffer_get(p->frame_group, &p->frame_buf[i], p->frame_size);
    if (ret == MPP_OK) ret = mpp_buffer_get(p->packet_group, &p->packet_buf[i], p->packet_size);
    if (ret == MPP_OK) ret = mpp_buffer_get(p->packet_group, &p->md_buf[i], p->mdinfo_size);
  }
  return ret;
}

MPP_RET test_mpp_init(MpiEncTestData* p) {
  MPP_RET ret = mpp_create(&p->ctx, &p->mpi);
  if (ret != MPP_OK) return ret;
  return mpp_init(p->ctx, MPP_CTX_ENC, MppCodingType(p->type));
}

MPP_RET test_mpp_setup(MpiEncTestData* p) {
  MppEncPrepCfg prep{};
  prep.change = MPP_ENC_PREP_CFG_CHANGE_INPUT | MPP_ENC_PREP_CFG_CHANGE_ROTATION | MPP_ENC_PREP_CFG_CHANGE_FORMAT;
  prep.width = p->width;
  prep.height = p->height;
  prep.hor_stride = p->hor_stride;
  prep.ver_stride = p->ver_stride;
  prep.format = p->format;
  prep.rotation = p->rotation;
  MPP_RET ret = p->mpi->control(p->ctx, MPP_ENC_SET_PREP_CFG, &prep);
  if (ret != MPP_OK) return ret;

  // Without a bit rate, one is derived from size and frame rate: 1920 x 1080 / 8 x 30 is 7,776,000
  // bits a second.
  if (p->bps == 0) p->bps = p->width * p->height / 8 * p->fps;
  MppEncRcCfg rc{};
  rc.change = MPP_ENC_RC_CFG_CHANGE_ALL;
  rc.rc_mode = MPP_ENC_RC_MODE_CBR;
  rc.quality = MPP_ENC_RC_QUALITY_MEDIUM;
  rc.bps_target = p->bps;
  // Constant rate with a sixteenth of play either way: a target of 8,000,000 allows 7,500,000 to
  // 8,500,000. The product is taken in 64 bits because 17 times a high rate would overflow an int.
  rc.bps_max = int32_t(int64_t(p->bps) * 17 / 16);
  rc.bps_min = int32_t(int64_t(p->bps) * 15 / 16);
  rc.fps_in_num = rc.fps_out_num = p->fps;
  rc.fps_in_denom = rc.fps_out_denom = 1;
  rc.fps_in_flex = rc.fps_out_flex = 0;
  rc.gop = p->gop;
  rc.max_reenc_times = 1;
  rc.qp_init = 0;
  rc.qp_max = rc.qp_max_i = 48;
  rc.qp_min = rc.qp_min_i = 4;
  rc.qp_max_step = 16;
  rc.qp_delta_ip = 4;
  rc.qp_delta_vi = 2;
  ret = p->mpi->control(p->ctx, MPP_ENC_SET_RC_CFG, &rc);
  if (ret != MPP_OK) return ret;
  mpp_log("mpi_enc_test bps %d fps %d gop %d\n", rc.bps_target, p->fps, p->gop);

  MppEncCodecCfg codec{};
  codec.coding = p->type;
  if (p->type == MPP_VIDEO_CodingAVC) {
    codec.h264.change =
        MPP_ENC_H264_CFG_CHANGE_PROFILE | MPP_ENC_H264_CFG_CHANGE_ENTROPY | MPP_ENC_H264_CFG_CHANGE_TRANS_8x8;
    // High profile at level 4.0 with CABAC; the 8x8 transform is available only from High profile
    // upwards.
    codec.h264.profile = 100;
    codec.h264.level = 40;
    codec.h264.entropy_coding_mode = 1;
    codec.h264.cabac_init_idc = 0;
    codec.h264.transform8x8_mode = 1;
  } else {
    mpp_log("support encoder coding type %d\n", p->type);
  }
  ret = p->mpi->control(p->ctx, MPP_ENC_SET_CODEC_CFG, &codec);
  if (ret != MPP_OK) return ret;
  // Zero turns off the SEI messages MPP would otherwise insert into the stream.
  int sei = 0;
  return p->mpi->control(p->ctx, MPP_ENC_SET_SEI_CFG, &sei);
}

int codec_fourcc(int type) { return int(type == MPP_VIDEO_CodingMJPEG ? kv_fourcc('M', 'J', 'P', 'G') : FOURCC_H264); }

void deliver(MpiEncTestCmd* cmd, MpiEncTestData* p, unsigned char* data, int length) {
  // Runs on the encoder thread with bytes in the packet's own buffer, so a callback must copy what
  // it wants to keep.
  if (cmd->callback)
    cmd->callback(data, length, codec_fourcc(p->type), p->width, p->height);
  else if (p->out)
    fwrite(data, 1, size_t(length), p->out);
}

MPP_RET test_mpp_preprare(MpiEncTestCmd* cmd, MpiEncTestData* p) {
  MppPacket header = nullptr;
  // Fetches the stream header, such as the parameter sets of H.264, and delivers it ahead of the
  // first picture. It is not counted in packets.
  MPP_RET ret = p->mpi->control(p->ctx, MPP_ENC_GET_EXTRA_INFO, &header);
  if (ret != MPP_OK) return ret;
  if (header)
    deliver(cmd, p, static_cast<unsigned char*>(mpp_packet_get_pos(header)), int(mpp_packet_get_length(header)));
  return MPP_OK;
}

// Pops, encodes and delivers one frame at a time until the run flag drops or an MPP call fails.
MPP_RET test_mpp_run(Instance& inst, MpiEncTestData* p) {
  MpiEncTestCmd* cmd = &inst.cmd;
  MPP_RET ret = mpp_frame_init(&p->frame);
  if (ret != MPP_OK) {
    mpp_err("mpp_frame_init failed\n");
    return ret;
  }
  mpp_frame_set_width(p->frame, uint32_t(p->width));
  mpp_frame_set_height(p->frame, uint32_t(p->height));
  mpp_frame_set_hor_stride(p->frame, uint32_t(p->hor_stride));
  mpp_frame_set_ver_stride(p->frame, uint32_t(p->ver_stride));
  mpp_frame_set_fmt(p->frame, MppFrameFormat(p->format));
  uint64_t last_checked = 0;
  bool popping = false;
  while (cmd->run.load()) {
    // Read before the ring is checked: a frame committed between the failed pop and the wait
    // changes the count, and the wait returns at once.
    const uint64_t seen = pushesSoFar(inst);
    const int slot = rkmpp_encoder_api_pop_video_data_from_buf_fifo_start(cmd->index);
    if (slot < 0) {
      waitForPush(inst, seen);
      continue;
    }
    // Set while a ring slot is held, so that an early exit from the loop still gives it back at
    // the end.
    popping = true;
    mpp_frame_set_buffer(p->frame, p->frame_buf[slot]);
    mpp_frame_set_eos(p->frame, 0);
    MppPacket packet = nullptr;
    mpp_packet_init_with_buffer(&packet, p->packet_buf[slot]);
    // The buffer is reused, so the length is cleared to stop an old one passing for encoded data.
    mpp_packet_set_length(packet, 0);

    MppTask task = nullptr;
    ret = p->mpi->poll(p->ctx, MPP_PORT_INPUT, MPP_POLL_BLOCK);
    if (ret != MPP_OK) {
      mpp_err("mpp task input poll failed ret %d\n", ret);
      mpp_packet_deinit(&packet);
      break;
    }
    ret = p->mpi->dequeue(p->ctx, MPP_PORT_INPUT, &task);
    if (ret != MPP_OK || !task) {
      mpp_err("mpp task input dequeue failed ret %d task %p\n", ret, task);
      mpp_packet_deinit(&packet);
      break;
    }
    mpp_task_meta_set_frame(task, KEY_INPUT_FRAME, p->frame);
    mpp_task_meta_set_packet(task, KEY_OUTPUT_PACKET, packet);
    mpp_task_meta_set_buffer(task, KEY_MOTION_INFO, p->md_buf[slot]);

    // IDR on the delivered count (a GOP of 0 or less never forces one),
    // then on request.
    if (p->packets != 0 && p->packets != last_checked && cmd->gop > 0 && p->packets % uint64_t(cmd->gop) == 0) {
      // Remembers the count, because an empty unit does not advance it and the same multiple would
      // otherwise force a second IDR. With a GOP of 60, the forced ones come at 60, 120 and so on.
      last_checked = p->packets;
      if (p->mpi->control(p->ctx, MPP_ENC_SET_IDR_FRAME, nullptr) != MPP_OK) {
        mpp_err("mpi control enc set idr frame failed\n");
        ret = MPP_NOK;
      }
    }
    // Reading and clearing in one step means that several requests before a frame give one IDR,
    // and a request arriving later is kept for the next frame.
    if (ret == MPP_OK && cmd->idr_request.exchange(0) == 1 &&
        p->mpi->control(p->ctx, MPP_ENC_SET_IDR_FRAME, nullptr) != MPP_OK) {
      mpp_err("mpi control enc set idr frame failed\n");
      ret = MPP_NOK;
    }
    if (ret == MPP_OK && (ret = p->mpi->enqueue(p->ctx, MPP_PORT_INPUT, task)) != MPP_OK)
      mpp_err("mpp task input enqueue failed\n");
    if (ret == MPP_OK && (ret = p->mpi->poll(p->ctx, MPP_PORT_OUTPUT, MPP_POLL_BLOCK)) != MPP_OK)
      mpp_err("mpp task output poll failed ret %d\n", ret);
    if (ret != MPP_OK) {
      mpp_packet_deinit(&packet);
      break;
    }
    // Only after the output poll may a producer refill this slot, since the encoder reads the
    // picture in place. The packet buffer of the same index is used by this thread alone and stays
    // valid through the delivery below.
    rkmpp_encoder_api_pop_video_data_from_buf_fifo_end(cmd->index);
    popping = false;

    ret = p->mpi->dequeue(p->ctx, MPP_PORT_OUTPUT, &task);
    if (ret != MPP_OK || !task) {
      mpp_err("mpp task output dequeue failed ret %d task %p\n", ret, task);
      mpp_packet_deinit(&packet);
      break;
    }
    MppPacket out = nullptr;
    mpp_task_meta_get_packet(task, KEY_OUTPUT_PACKET, &out);
    // Data is delivered only if the task returns the very packet that was attached to it.
    if (out == packet) {
      const size_t length = mpp_packet_get_length(out);
      // An empty unit is a picture the encoder failed (larger than the
      // packet buffer): nothing goes out for it.
      if (length > 0) {
        deliver(cmd, p, static_cast<unsigned char*>(mpp_packet_get_pos(out)), int(length));
        p->bytes += length;
        ++p->packets;
      }
    }
    mpp_packet_deinit(&packet);
    if ((ret = p->mpi->enqueue(p->ctx, MPP_PORT_OUTPUT, task)) != MPP_OK) {
      mpp_err("mpp task output enqueue failed\n");
      break;
    }
    systick_delayMs(1);
  }
  if (popping) rkmpp_encoder_api_pop_video_data_from_buf_fifo_end(cmd->index);
  mpp_frame_deinit(&p->frame);
  // An error that coincides with a requested stop counts as a normal end.
  return ret == MPP_OK || !cmd->run.load() ? MPP_OK : ret;
}

// Stops pushes and waits until no producer holds a frame buffer.
void close_ring(Instance& inst) {
  // The flag is cleared before the count is read, while a push raises the count before it reads
  // the flag. So either the push is refused or this wait sees it.
  inst.ring_ready.store(false);
  while (inst.pushers.load() != 0) systick_delayUs(100);
  video_buf_fifo_v3_uninit(&inst.cmd.ring);
}

void release(Instance& inst, MpiEncTestData* p) {
  // Has to come first: producers write straight into the frame buffers freed below.
  close_ring(inst);
  inst.data = nullptr;
  // The encoder is destroyed before the buffers it may still refer to, and the buffers are
  // returned before their groups.
  if (p->ctx) {
    if (p->mpi->reset(p->ctx) != MPP_OK) mpp_err("mpi->reset failed\n");
    mpp_destroy(p->ctx);
  }
  for (int i = 0; i < kSlots; ++i) {
    if (p->frame_buf[i]) mpp_buffer_put(p->frame_buf[i]);
    if (p->packet_buf[i]) mpp_buffer_put(p->packet_buf[i]);
    if (p->md_buf[i]) mpp_buffer_put(p->md_buf[i]);
  }
  if (p->frame_group) mpp_buffer_group_put(p->frame_group);
  if (p->packet_group) mpp_buffer_group_put(p->packet_group);
  if (p->spare_group) mpp_buffer_group_put(p->spare_group);
  if (p->out) fclose(p->out);
  delete p;
}

void* mpi_enc_test(void* arg) {
  Instance& inst = *static_cast<Instance*>(arg);
  MpiEncTestCmd* cmd = &inst.cmd;
  pthread_setname_np(pthread_self(), "mpi_enc_test");
  mpp_log("mpi_enc_test start\n");
  auto* p = new MpiEncTestData;
  MPP_RET ret = test_ctx_init(p, cmd);
  if (ret != MPP_OK) {
    mpp_err("test data init failed ret %d\n", ret);
  } else if ((ret = test_res_init(p)) != MPP_OK) {
    mpp_err("test resource init failed ret %d\n", ret);
  } else {
    // The ring's init reads this pointer to find the frame buffers, so it is set beforehand.
    inst.data = p;
    rkmpp_encoder_api_buf_fifo_init(cmd->index);
    // Pushes are admitted before the encoder is configured; such frames wait in the ring until the
    // loop starts.
    inst.ring_ready.store(true);
    if ((ret = test_mpp_init(p)) != MPP_OK)
      mpp_err("test mpp init failed ret %d\n", ret);
    else if ((ret = test_mpp_setup(p)) != MPP_OK)
      mpp_err("test mpp setup failed ret %d\n", ret);
    else if ((ret = test_mpp_preprare(cmd, p)) != MPP_OK)
      mpp_err("test mpp prepare failed ret %d\n", ret);
    else if ((ret = test_mpp_run(inst, p)) != MPP_OK)
      mpp_err("test mpp run failed ret %d\n", ret);
  }
  // A thread that failed leaves its instance refusing pushes until uninit.
  release(inst, p);
  return nullptr;
}

}  // namespace

int rkmpp_encoder_frame_format(uint32_t fourcc) {
  // An unlisted fourcc is not refused but treated as NV12.
  switch (fourcc) {
    case FOURCC_NV12:
      return MPP_FMT_YUV420SP;
    case FOURCC_NV16:
      return MPP_FMT_YUV422SP;
    case FOURCC_YUYV:
      return MPP_FMT_YUV422_YUYV;
    case FOURCC_BGR3:
      return 0x10007;
    case kv_fourcc('A', 'R', '2', '4'):
      return 0x1000b;
    case FOURCC_BGR4:
      return 0x1000c;
    default:
      return MPP_FMT_YUV420SP;
  }
}

uint32_t rkmpp_encoder_frame_buffer_size(int hor_stride, int ver_stride, int format) {
  // Both sides are rounded up to 64 and the area is kept in 64 bits: 1920 x 1080 becomes 1920 x
  // 1088, or 3,133,440 bytes at 3/2 bytes a pixel. The tests below raise that to two or four bytes
  // for other formats.
  const uint64_t area = uint64_t(align(uint32_t(hor_stride), 64)) * align(uint32_t(ver_stride), 64);
  uint64_t size = area * 3 / 2;
  if (format == 2 || format == 3 || (format >= 6 && format <= 11)) size = area * 2;
  if (format > 17) size = area * 4;
  return uint32_t(size);
}

// Returns once the thread is started, not once the encoder works: a later setup failure shows only
// in the log and in refused pushes.
int rkmpp_encoder_api_init(int width, int height, int fps, uint32_t fourcc, int coding, int kbps, int gop, int rotation,
                           int mirroring, h26x_packet_callback_t callback) {
  int index = -1;
  for (int i = 0; i < kInstances && index < 0; ++i)
    if (g_enc[i].in_use.load() != 1 && !g_enc[i].has_thread) index = i;
  if (index < 0) return -1;
  Instance& inst = g_enc[index];
  MpiEncTestCmd* cmd = &inst.cmd;
  cmd->index = index;
  cmd->width = width;
  cmd->height = height;
  cmd->fps = fps;
  cmd->callback = callback;
  cmd->write_to_file = callback ? 0 : 1;
  if (kbps > RKMPP_MAX_KBPS) kbps = RKMPP_MAX_KBPS;
  // A rate of 0 passes through and makes the encoder setup work out its own.
  cmd->bps = kbps * 1000;
  cmd->h265 = coding == RKMPP_CODING_HEVC;
  cmd->format = rkmpp_encoder_frame_format(fourcc);
  cmd->type = coding;
  cmd->gop = gop;
  cmd->rotation = rotation;
  cmd->mirroring = mirroring != 0;
  // Drops a request left over from the instance's previous use.
  cmd->idr_request.store(0);
  // Set before the thread exists, because its loop would end at once on a cleared flag.
  cmd->run.store(1);
  inst.pushers.store(0);
  if (pthread_create(&inst.thread, nullptr, mpi_enc_test, &inst) != 0) {
    mpp_err("failed to create thread %d\n", index);
    cmd->run.store(0);
    return -1;
  }
  inst.has_thread = true;
  inst.in_use.store(1);
  return index;
}

// Must not be called from the packet callback, which runs on the very thread joined here.
void rkmpp_encoder_api_uninit(int index) {
  if (!valid(index)) return;
  Instance& inst = g_enc[index];
  inst.in_use.store(0);  // new pushes are refused from now on
  inst.cmd.run.store(0);
  signalPush(inst);  // an encoder thread waiting for a frame sees the flag at once
  if (inst.has_thread) {
    // The thread waits for a push in progress before it lets go of the
    // frame buffers, then releases everything; only then is the record free.
    pthread_join(inst.thread, nullptr);
    inst.has_thread = false;
  }
  video_buf_fifo_v3_uninit(&inst.cmd.ring);
}

int rkmpp_encoder_api_push_video_data_to_buf_fifo_start(int index, unsigned char** buffer, int length, int width,
                                                        int height, uint32_t fourcc) {
  if (!valid(index) || length <= 0) return -1;
  Instance& inst = g_enc[index];
  // Raised before the flags are read, as close_ring relies on. After a successful start it stays
  // raised, so each one needs its matching end or the encoder thread could never shut down.
  inst.pushers.fetch_add(1);
  int slot = -1;
  if (inst.in_use.load() == 1 && inst.ring_ready.load())
    slot = video_buf_fifo_v3_push_start_v2(&inst.cmd.ring, buffer, length, width, height, fourcc);
  if (slot < 0) inst.pushers.fetch_sub(1);
  return slot;
}

void rkmpp_encoder_api_push_video_data_to_buf_fifo_end(int index) {
  if (!valid(index)) return;
  Instance& inst = g_enc[index];
  if (!inst.cmd.ring.push_busy.load()) return;  // nothing reserved
  video_buf_fifo_v3_push_end(&inst.cmd.ring);
  inst.pushers.fetch_sub(1);
  // Signalled after the commit, so the woken thread finds the frame in the ring.
  signalPush(inst);
}

int rkmpp_encoder_api_push_video_data_to_buf_fifo(int index, const unsigned char* data, int length, int width,
                                                  int height, uint32_t fourcc) {
  unsigned char* slot_data = nullptr;
  const int slot =
      rkmpp_encoder_api_push_video_data_to_buf_fifo_start(index, &slot_data, length, width, height, fourcc);
  if (slot < 0 || !data) {
    rkmpp_encoder_api_push_video_data_to_buf_fifo_end(index);
    return -1;
  }
  memcpy(slot_data, data, size_t(length));
  rkmpp_encoder_api_push_video_data_to_buf_fifo_end(index);
  return slot;
}

int rkmpp_encoder_api_pop_video_data_from_buf_fifo_start(int index) {
  return valid(index) ? video_buf_fifo_v3_pop_start(&g_enc[index].cmd.ring) : -1;
}

void rkmpp_encoder_api_pop_video_data_from_buf_fifo_end(int index) {
  if (valid(index)) video_buf_fifo_v3_pop_end(&g_enc[index].cmd.ring);
}

int rkmpp_encoder_api_buf_fifo_init(int index) {
  // Fails until the encoder thread has allocated its frame buffers, which the slots are going to
  // point at.
  if (!valid(index) || !g_enc[index].data) return -1;
  return video_buf_fifo_v3_init(&g_enc[index].cmd.ring, kSlots, g_enc[index].data, fill_ring);
}

int rkmpp_encoder_api_buf_fifo_uninit(int index) {
  if (!valid(index)) return -1;
  // Pushes stay refused afterwards, even if the ring is set up again, because only a new encoder
  // thread sets the ready flag.
  close_ring(g_enc[index]);
  return 1;
}

// The getters report the settings given to init, which remain after uninit; an invalid index gives
// 0.
int rkmpp_encoder_get_width(int index) { return valid(index) ? int(g_enc[index].cmd.width.load()) : 0; }
int rkmpp_encoder_get_height(int index) { return valid(index) ? int(g_enc[index].cmd.height.load()) : 0; }
int rkmpp_encoder_get_fps(int index) { return valid(index) ? int(g_enc[index].cmd.fps.load()) : 0; }
int rkmpp_encoder_get_gop(int index) { return valid(index) ? int(g_enc[index].cmd.gop.load()) : 0; }
int rkmpp_encoder_get_rotation(int index) { return valid(index) ? g_enc[index].cmd.rotation : 0; }
int rkmpp_encoder_get_mh265(int index) { return valid(index) ? int(g_enc[index].cmd.h265.load()) : 0; }
// The requested rate in thousands, so it is 0 when the thread chose its own.
int rkmpp_encoder_get_bps(int index) { return valid(index) ? g_enc[index].cmd.bps / 1000 : 0; }

void rkmpp_encoder_set_idr(int index) {
  // Takes effect with the next frame the thread pops, not on the one being encoded.
  if (valid(index)) g_enc[index].cmd.idr_request.store(1);
}

bool rkmpp_encoder_api_encoder_is_working(int index) {
  // True from a successful init until uninit. A thread that ended on its own error changes neither
  // flag.
  return valid(index) && g_enc[index].in_use.load() == 1 && g_enc[index].cmd.run.load() == 1;
}
