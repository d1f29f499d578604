/*
 * Decodes H.264, H.265 and MJPEG units through Rockchip MPP in a fixed table of instances. Init
 * claims the first free instance and builds its context; a process call enters by raising a
 * counter, feeds its unit and, for H.26x, drains the ready pictures to a callback or the caller's
 * buffer. Uninit clears the running flag, waits for the counter to reach zero and only then
 * destroys the context. Process calls take no lock, so the order of flag and counter is what keeps
 * the context alive under them.
 */
#include "rkmpp_decoder.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <type_traits>
#include <vector>

#include "fourcc.h"
#include "systick.h"

#define MODULE_TAG "mpi_dec"
#include "mpp/mpp_api.h"

namespace {

constexpr int kInstances = 2;
constexpr size_t kPacketSize = 4096;
// 8 MiB, both the size of the MJPEG input buffer and the largest unit accepted for it.
constexpr size_t kMjpegPacketSize = 8 << 20;
// Timeouts tolerated in one pass, each followed by 2 ms of sleep: 10 ms in all, besides the
// library's own waiting.
constexpr int kFrameRetries = 5;
// A refused unit is offered again every 3 ms while the decoder's pictures are
// taken. A decoder that neither takes it nor hands out a picture (a damaged
// stream can leave it so) would hold its caller, the thread of a media file,
// a camera or an NDI source, for ever: after this many passes, about a third
// of a second, the unit is dropped.
constexpr int kPutPasses = 100;

struct MpiDecParam {
  int width, height;
  int type;
  // True for every coding but MJPEG: the packet then points at the caller's bytes and the decoder
  // takes picture buffers from a group made when the stream's size is known. MJPEG needs its input
  // and output buffers allocated beforehand.
  bool packet_only;
  int64_t output_timeout;  // 0: the library's default
  char dump_name[64];
  bool dump_on;
};

// One decoder context. Members start out null so that a half-built context can be torn down by the
// same function as a complete one.
struct MpiDecCtxInfo {
  // Points into the owning Instance, which has to outlive the context.
  MpiDecParam* param = nullptr;
  MppCtx ctx = nullptr;
  MppApi* mpi = nullptr;
  char* packet_data = nullptr;
  MppBuffer packet_buf = nullptr;
  MppBuffer frame_buf = nullptr;
  MppBufferGroup frame_group = nullptr;
  MppBufferGroup packet_group = nullptr;
  MppPacket packet = nullptr;
  size_t packet_size = 0;
  MppFrame frame = nullptr;
  FILE* dump = nullptr;
  bool eos = false;
  uint64_t frame_count = 0;
  uint64_t first_packet_ms = 0;
  uint64_t first_frame_ms = 0;
};

struct Instance {
  MpiDecParam param{};
  MpiDecCtxInfo* info = nullptr;
  // Set last in init and cleared first in uninit, so info is complete whenever this is 1.
  std::atomic<uint8_t> running{0};
  // Process calls inside the instance: destruction waits until none is.
  std::atomic<int> calls{0};
  // Process calls do not take it, so a long decode never blocks here; uninit waits for them
  // through calls.
  std::mutex lifecycle;  // init against uninit
};

Instance g_dec[kInstances];

// Accepts null and partly built contexts. The packet, frame and decoder go before the buffers they
// use, and the buffers before the groups they came from.
void rkmpp_decoder_uninit_ctxinfo(MpiDecCtxInfo* c) {
  if (!c) return;
  if (c->ctx && c->mpi->reset(c->ctx) != MPP_OK) mpp_err("mpi->reset failed");
  if (c->packet) mpp_packet_deinit(&c->packet);
  if (c->frame) mpp_frame_deinit(&c->frame);
  if (c->ctx) mpp_destroy(c->ctx);
  if (c->packet_buf) mpp_buffer_put(c->packet_buf);
  if (c->frame_buf) mpp_buffer_put(c->frame_buf);
  if (c->frame_group) mpp_buffer_group_put(c->frame_group);
  if (c->packet_group) mpp_buffer_group_put(c->packet_group);
  if (c->dump) fclose(c->dump);
  delete c;
}

// Rounds up to a multiple of 16: 1080 becomes 1088, while 1920 stays.
uint32_t align16(int v) { return (uint32_t(v) + 15u) & ~15u; }

// Returns null on any failure after freeing what was built. The first error stays in ret, and the
// later steps run only while it is MPP_OK.
MpiDecCtxInfo* rkmpp_decoder_init_ctxinfo(MpiDecParam* param) {
  auto* c = new MpiDecCtxInfo;
  c->param = param;
  MPP_RET ret = MPP_OK;
  if (param->packet_only) {
    ret = mpp_packet_init(&c->packet, nullptr, 0);
    if (ret != MPP_OK) mpp_err("mpp_packet_init failed");
  } else {
    // The output buffer has room for two bytes a pixel at the aligned size: 1920 x 1088 x 2 is
    // 4,177,920 bytes.
    const uint32_t w = align16(param->width), h = align16(param->height);
    if ((ret = mpp_buffer_group_get_internal(&c->frame_group, MPP_BUFFER_TYPE_ION)) != MPP_OK ||
        (ret = mpp_buffer_group_get_internal(&c->packet_group, MPP_BUFFER_TYPE_ION)) != MPP_OK)
      mpp_err("get mpp buffer group failed ret %d", ret);
    else if ((ret = mpp_frame_init(&c->frame)) != MPP_OK)
      mpp_err("mpp_frame_init failed");
    else if ((ret = mpp_buffer_get(c->frame_group, &c->frame_buf, size_t(w) * h * 2)) != MPP_OK ||
             (ret = mpp_buffer_get(c->packet_group, &c->packet_buf, kMjpegPacketSize)) != MPP_OK)
      mpp_err("failed to get buffer for input frame ret %d", ret);
    else if ((ret = mpp_packet_init_with_buffer(&c->packet, c->packet_buf)) != MPP_OK)
      mpp_err("failed to init packet ret %d", ret);
    else
      mpp_frame_set_buffer(c->frame, c->frame_buf);
  }
  if (ret == MPP_OK) {
    mpp_log("mpi_dec_test decoder test start w %d h %d type %d", param->width, param->height, param->type);
    if ((ret = mpp_create(&c->ctx, &c->mpi)) != MPP_OK) {
      mpp_err("mpp_create failed");
    } else {
      // Lets the library find the picture boundaries itself, so callers may pass data not cut at
      // them. MPP wants this set before mpp_init.
      uint32_t split = 1;
      if ((ret = c->mpi->control(c->ctx, MPP_DEC_SET_PARSER_SPLIT_MODE, &split)) != MPP_OK)
        mpp_err("mpi->control failed");
      else if (param->output_timeout != 0 &&
               (ret = c->mpi->control(c->ctx, MPP_SET_OUTPUT_TIMEOUT, &param->output_timeout)) != MPP_OK)
        mpp_err("mpi->control failed");
      else if ((ret = mpp_init(c->ctx, MPP_CTX_DEC, MppCodingType(param->type))) != MPP_OK)
        mpp_err("mpp_init failed");
    }
  }
  if (ret != MPP_OK) {
    rkmpp_decoder_uninit_ctxinfo(c);
    return nullptr;
  }
  c->eos = false;
  c->frame_count = 0;
  // Only the MJPEG path checks its units against this value.
  c->packet_size = param->packet_only ? kPacketSize : kMjpegPacketSize;
  return c;
}

// The callbacks that take the picture's pointer and strides.
template <class Callback, class... Stamp>
void deliver(Callback callback, MppFrame, char* base, int hs, int vs, Stamp... stamp) {
  // Size and dimensions are those of the buffer, not of the visible picture: a 1080-line stream
  // gives 1920 x 1088 and 3,133,440 bytes.
  callback(base, hs * vs * 3 / 2, int(FOURCC_NV12), hs, vs, stamp...);
}

// The one that takes the whole picture, buffer and descriptor with it.
void deliver(rkmpp_decoder_picture_callback_t callback, MppFrame frame, char* base, int hs, int vs) {
  // Being no template, this overload wins for the picture callback type. The buffer is only lent:
  // a callee that keeps it must take its own reference before returning.
  MppBuffer buffer = mpp_frame_get_buffer(frame);
  const RkmppPicture picture{
      base,  mpp_buffer_get_fd(buffer), int(mpp_frame_get_width(frame)), int(mpp_frame_get_height(frame)), hs, vs,
      buffer};
  callback(&picture);
}

// Hands one decoded NV12 picture on (dump_mpp_frame).
template <class Callback, class... Stamp>
void dump_mpp_frame(const MpiDecParam& param, MppFrame frame, char* out_buffer, int* out_size, int* out_fourcc,
                    Callback callback, Stamp... stamp) {
  const MppFrameFormat fmt = mpp_frame_get_fmt(frame);
  // Other layouts, such as 10-bit pictures, are logged and dropped, because the delivery code
  // assumes 8-bit NV12.
  if (fmt != MPP_FMT_YUV420SP) {
    mpp_err("not supported format %d", int(fmt));
    return;
  }
  // A callback that takes a pointer runs only if the caller also gave an output buffer, though
  // nothing is copied there in that case. The picture callback needs none.
  if (!out_buffer && !std::is_same<Callback, rkmpp_decoder_picture_callback_t>::value) return;
  MppBuffer buffer = mpp_frame_get_buffer(frame);
  if (!buffer) return;
  const int w = int(mpp_frame_get_width(frame)), h = int(mpp_frame_get_height(frame));
  const int hs = int(mpp_frame_get_hor_stride(frame)), vs = int(mpp_frame_get_ver_stride(frame));
  // The visible size without padding, 3,110,400 bytes for 1920 x 1080, and so smaller than the
  // size the pointer callbacks receive.
  if (out_size) *out_size = w * h * 3 / 2;
  if (out_fourcc) *out_fourcc = int(FOURCC_NV12);
  auto* base = static_cast<char*>(mpp_buffer_get_ptr(buffer));
  if (callback) {
    deliver(callback, frame, base, hs, vs, stamp...);
    return;
  }
  // The caller sized its buffer for the size it created the decoder with: a
  // larger picture from the stream is not copied past it.
  if (int64_t(w) * h > int64_t(param.width) * param.height) {
    mpp_err("picture %dx%d larger than the decoder's %dx%d: not copied", w, h, param.width, param.height);
    return;
  }
  char* out = out_buffer;
  // Copies row by row to leave out the stride padding. If one call yields several pictures, each
  // overwrites the one before and the last remains.
  for (int y = 0; y < h; ++y, out += w) memcpy(out, base + size_t(y) * hs, size_t(w));
  // Chroma starts after the padded luma rows, not the visible ones: at 1920 x 1088 = 2,088,960,
  // where 1080 rows would end at 2,073,600.
  const char* uv = base + size_t(hs) * vs;
  for (int y = 0; y < h / 2; ++y, out += w) memcpy(out, uv + size_t(y) * hs, size_t(w));
}

// Answers the decoder's notice of a new picture size. The first notice creates the buffer group
// and attaches it; a later one empties the group, as its buffers have the old size. False makes
// the caller stop draining for this pass.
bool handle_info_change(MpiDecCtxInfo* c, MppFrame frame) {
  mpp_log("decode_get_frame get info changed found");
  mpp_log("decoder require buffer w:h [%d:%d] stride [%d:%d] buf_size %d", mpp_frame_get_width(frame),
          mpp_frame_get_height(frame), mpp_frame_get_hor_stride(frame), mpp_frame_get_ver_stride(frame),
          int(mpp_frame_get_buf_size(frame)));
  MPP_RET ret;
  if (!c->frame_group) {
    if ((ret = mpp_buffer_group_get_internal(&c->frame_group, MPP_BUFFER_TYPE_ION)) != MPP_OK) {
      mpp_err("get mpp buffer group failed ret %d", ret);
      return false;
    }
    if ((ret = c->mpi->control(c->ctx, MPP_DEC_SET_EXT_BUF_GROUP, c->frame_group)) != MPP_OK) {
      mpp_err("set buffer group failed ret %d", ret);
      return false;
    }
  } else if ((ret = mpp_buffer_group_clear(c->frame_group)) != MPP_OK) {
    mpp_err("clear buffer group failed ret %d", ret);
    return false;
  }
  // Caps the group at 24 buffers of the size the decoder asked for.
  if ((ret = mpp_buffer_group_limit_config(c->frame_group, mpp_frame_get_buf_size(frame), 24)) != MPP_OK) {
    mpp_err("limit buffer group failed ret %d", ret);
    return false;
  }
  // The decoder holds back further pictures until it gets this acknowledgement, so it must follow
  // the buffer setup.
  if ((ret = c->mpi->control(c->ctx, MPP_DEC_SET_INFO_CHANGE_READY, nullptr)) != MPP_OK) {
    mpp_err("info change ready failed ret %d", ret);
    return false;
  }
  return true;
}

template <class Callback, class... Stamp>
int rkmpp_decoder_h26x_process(Instance& inst, char* data, unsigned int length, char* out_buffer, int* out_size,
                               int* out_fourcc, int64_t dts, Callback callback, Stamp... stamp) {
  MpiDecCtxInfo* c = inst.info;
  MppPacket packet = c->packet;
  // The packet refers to the caller's bytes without copying them and is reused for each unit, so
  // position, length and stamps are all set again.
  mpp_packet_set_data(packet, data);
  if (mpp_packet_get_size(packet) < length) mpp_packet_set_size(packet, length);
  mpp_packet_set_pos(packet, data);
  mpp_packet_set_length(packet, length);
  mpp_packet_set_dts(packet, dts);
  mpp_packet_set_pts(packet, dts);
  bool accepted = false;
  MPP_RET ret = MPP_OK;
  // Each pass offers the unit, if not yet taken, and then drains ready pictures, since a full
  // decoder accepts input only after output has been removed. The loop ends after the drain that
  // follows acceptance, at the pass limit, or when the instance is stopped.
  for (int pass = 1; inst.running.load(); ++pass) {
    int retries = kFrameRetries;
    if (!accepted) {
      ret = c->mpi->decode_put_packet(c->ctx, packet);
      if (ret == MPP_OK) {
        accepted = true;
        if (!c->first_packet_ms) c->first_packet_ms = systick_getTick();
      }
    }
    // Tells the inner loop to ask again. A continue in a do-while jumps to the condition, so the
    // timeout branch has to set it as well.
    bool got;
    do {
      got = false;
      MppFrame frame = nullptr;
      ret = c->mpi->decode_get_frame(c->ctx, &frame);
      if (ret == MPP_ERR_TIMEOUT) {
        if (retries > 0) {
          --retries;
          systick_delayMs(2);
          got = inst.running.load();
          continue;
        }
        mpp_err("decode_get_frame failed too much time");
        break;
      }
      if (ret != MPP_OK) {
        mpp_err("decode_get_frame failed ret %d", ret);
        break;
      }
      // Success without a frame means that nothing is ready; pictures of this unit may then come
      // out during a later call.
      if (!frame) break;
      got = true;
      // Such a frame only announces the new layout and carries no picture, so it is released and
      // the drain goes on.
      if (mpp_frame_get_info_change(frame)) {
        const bool ok = handle_info_change(c, frame);
        mpp_frame_deinit(&frame);
        if (!ok) break;
        continue;
      }
      if (!c->first_frame_ms) c->first_frame_ms = systick_getTick();
      const uint32_t err = mpp_frame_get_errinfo(frame), discard = mpp_frame_get_discard(frame);
      // Logged only: a picture marked as damaged is still handed on.
      if (err && discard) mpp_log("decoder_get_frame get err info:%d discard:%d.", err, discard);
      ++c->frame_count;
      if (callback || out_buffer)
        dump_mpp_frame(*c->param, frame, out_buffer, out_size, out_fourcc, callback, stamp...);
      c->eos = mpp_frame_get_eos(frame) != 0;
      // Drops the decoder's frame once the callback has returned, which is why the picture's
      // memory is valid only during the call unless a reference was taken.
      mpp_frame_deinit(&frame);
    } while (got && !c->eos && inst.running.load());
    if (accepted) break;
    if (pass == kPutPasses) {
      mpp_err("decode_put_packet refused the unit %d times: dropped", pass);
      break;
    }
    systick_delayMs(3);
  }
  return int(ret);
}

int rkmpp_decoder_mjpeg_process(MpiDecCtxInfo* c, char* data, unsigned int length) {
  if (length > c->packet_size) return -1;
  // The hardware reads from its own buffer, so the unit is copied there; the check above keeps it
  // inside the 8 MiB.
  memcpy(mpp_buffer_get_ptr(c->packet_buf), data, length);
  mpp_packet_set_pos(c->packet, mpp_buffer_get_ptr(c->packet_buf));
  mpp_packet_set_length(c->packet, length);
  MppTask task = nullptr;
  MPP_RET ret = c->mpi->poll(c->ctx, MPP_PORT_INPUT, MPP_POLL_BLOCK);
  if (ret != MPP_OK) {
    mpp_err("mpp input poll failed");
    return ret;
  }
  if ((ret = c->mpi->dequeue(c->ctx, MPP_PORT_INPUT, &task)) != MPP_OK) {
    mpp_err("mpp task input dequeue failed");
    return ret;
  }
  // MJPEG goes through the task interface: one task carries the input packet together with the
  // frame to decode into, and the blocking polls make the call wait for the result.
  mpp_task_meta_set_packet(task, KEY_INPUT_PACKET, c->packet);
  mpp_task_meta_set_frame(task, KEY_OUTPUT_FRAME, c->frame);
  if ((ret = c->mpi->enqueue(c->ctx, MPP_PORT_INPUT, task)) != MPP_OK) {
    mpp_err("mpp task input enqueue failed");
    return ret;
  }
  if ((ret = c->mpi->poll(c->ctx, MPP_PORT_OUTPUT, MPP_POLL_BLOCK)) != MPP_OK) {
    mpp_err("mpp output poll failed");
    return ret;
  }
  if ((ret = c->mpi->dequeue(c->ctx, MPP_PORT_OUTPUT, &task)) != MPP_OK) {
    mpp_err("mpp task output dequeue failed");
    return ret;
  }
  MppFrame frame = nullptr;
  if (mpp_task_meta_get_frame(task, KEY_OUTPUT_FRAME, &frame) == MPP_OK && frame) {
    MppBuffer b = mpp_frame_get_buffer(frame);
    if (c->dump && b) fwrite(mpp_buffer_get_ptr(b), 1, mpp_frame_get_buf_size(frame), c->dump);
    mpp_log("decoded mjpeg frame %d size %d", int(c->frame_count++), int(mpp_frame_get_buf_size(frame)));
  }
  // The task goes back to the output port, or the library could not use it again.
  if ((ret = c->mpi->enqueue(c->ctx, MPP_PORT_OUTPUT, task)) != MPP_OK) mpp_err("mpp task output enqueue failed");
  return ret;
}

// Admits a process call: false (and nothing held) when the instance is not
// running. The count is raised before the flag is read, so destruction,
// which clears the flag first, either sees the call or the call sees it.
bool enter(Instance& inst) {
  inst.calls.fetch_add(1);
  if (inst.running.load() && inst.info) return true;
  inst.calls.fetch_sub(1);
  return false;
}

template <class Callback, class... Stamp>
int process(int index, char* data, unsigned int length, char* out_buffer, int* out_size, int* out_fourcc, int64_t dts,
            Callback callback, Stamp... stamp) {
  // Invalid arguments are refused before the counter is touched. After a successful enter, the
  // code always reaches the decrement at the end.
  if (index < 0 || index >= kInstances || !data || length == 0) return -1;
  Instance& inst = g_dec[index];
  if (!enter(inst)) return -1;
  MpiDecCtxInfo* c = inst.info;
  const int type = c->param->type;
  if (type == MPP_VIDEO_CodingAVC || type == MPP_VIDEO_CodingHEVC)
    rkmpp_decoder_h26x_process(inst, data, length, out_buffer, out_size, out_fourcc, dts, callback, stamp...);
  else if (type == MPP_VIDEO_CodingMJPEG)
    rkmpp_decoder_mjpeg_process(c, data, length);
  inst.calls.fetch_sub(1);
  return 0;
}

}  // namespace

int rkmpp_decoder_api_init(int width, int height, int coding) {
  mpp_log("rkmpp_decoder_api_init w %d h %d type %d", width, height, coding);
  for (int i = 0; i < kInstances; ++i) {
    Instance& inst = g_dec[i];
    std::lock_guard<std::mutex> lock(inst.lifecycle);
    // Tested under the lock, so two init calls cannot claim the same instance.
    if (inst.running.load()) continue;
    inst.param = MpiDecParam{};
    inst.param.width = width;
    inst.param.height = height;
    inst.param.type = coding;
    inst.param.packet_only = coding != MPP_VIDEO_CodingMJPEG;
    inst.info = rkmpp_decoder_init_ctxinfo(&inst.param);
    // A failed creation ends the search, even if the other instance is free.
    if (!inst.info) return -1;
    // Set only now, because it admits process calls, which use info without the lock.
    inst.running.store(1);
    return i;
  }
  return -1;
}

int rkmpp_decoder_api_process(int index, char* data, unsigned int length, char* out_buffer, int* out_size,
                              int* out_fourcc, rkmpp_decoder_callback_t callback) {
  return process(index, data, length, out_buffer, out_size, out_fourcc, 0, callback);
}

int rkmpp_decoder_api_process_with_pts(int index, char* data, unsigned int length, char* out_buffer, int* out_size,
                                       int* out_fourcc, long stamp, rkmpp_decoder_callback_with_pts_t callback) {
  // The stamp goes both to the packet and straight to the callback. The callback thus gets the
  // stamp of this call, even for a picture that came from an earlier unit.
  return process(index, data, length, out_buffer, out_size, out_fourcc, int64_t(stamp), callback, int64_t(stamp));
}

int rkmpp_decoder_api_process_pictures(int index, char* data, unsigned int length,
                                       rkmpp_decoder_picture_callback_t callback) {
  return process(index, data, length, nullptr, nullptr, nullptr, 0, callback);
}

// Adds a reference, so the memory outlives the decoder's own release of the frame; each hold needs
// one release.
void rkmpp_decoder_picture_hold(void* buffer) { mpp_buffer_inc_ref(buffer); }
void rkmpp_decoder_picture_release(void* buffer) { mpp_buffer_put(buffer); }

// Must not be called from a callback of the same instance: the wait below would count the caller's
// own process call and never end.
void rkmpp_decoder_api_uninit(int index) {
  if (index < 0 || index >= kInstances) return;
  Instance& inst = g_dec[index];
  std::lock_guard<std::mutex> lock(inst.lifecycle);
  // The exchange lets one call do the teardown; a repeated one returns here.
  if (!inst.running.exchange(0)) return;
  // A call still inside (a retry, a callback) ends at its next check of the
  // running flag; only then does the context go.
  while (inst.calls.load() != 0) systick_delayUs(200);
  rkmpp_decoder_uninit_ctxinfo(inst.info);
  inst.info = nullptr;
}

// Reports what init was given, not the size found in the stream, and keeps the last values after
// uninit. A bad index leaves the outputs untouched.
void rkmpp_decoder_get_width_height_fps(int index, int* width, int* height, float* fps) {
  if (index < 0 || index >= kInstances) return;
  if (width) *width = g_dec[index].param.width;
  if (height) *height = g_dec[index].param.height;
  if (fps) *fps = 0;
}

int rkmpp_decoder_test_main(void) {
  FILE* f = fopen("geth264.h264", "rb");
  if (!f) return -1;
  std::vector<char> stream;
  char chunk[65536];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) stream.insert(stream.end(), chunk, chunk + n);
  fclose(f);
  const int index = rkmpp_decoder_api_init(1920, 1080, MPP_VIDEO_CodingAVC);
  if (index < 0) return -1;
  // The whole file goes in as one unit with no callback, so its pictures are copied here one over
  // another.
  std::vector<char> out(1920 * 1088 * 3 / 2);
  int size = 0, fourcc = 0;
  const int ret = stream.empty() ? -1
                                 : rkmpp_decoder_api_process(index, stream.data(), unsigned(stream.size()), out.data(),
                                                             &size, &fourcc, nullptr);
  rkmpp_decoder_api_uninit(index);
  return ret;
}
