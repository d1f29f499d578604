// Contexts: one codec each, reached through the call table. Work is done
// synchronously in the caller's thread: a put or an input enqueue runs the
// codec at once, so output polls never wait.
#include <cstring>
#include <mutex>

#include "internal.h"

using namespace mpp;

namespace {

// Puts a codec behind a table of plain functions, with a context holding everything that lasts
// between calls. mpp_create() makes the context, mpp_init() gives it one encoder or decoder, and
// the table functions then pass work to it under the context's mutex. Work takes one of two
// routes: direct put and get calls, or a single task slot. The slot goes from Free to Input when
// the input port is dequeued, to Ready when it is enqueued and the codec has run, to Output when
// the result is dequeued, and back to Free when that is returned.
enum class TaskState { Free, Input, Ready, Output };

struct Context {
  std::mutex mutex;  // one call at a time per context
  bool initialised = false;
  MppCtxType type = MPP_CTX_DEC;
  MppCodingType coding = MPP_VIDEO_CodingAVC;
  // At most one of encoder and decoder is set, by mpp_init(); until then both are null and the
  // direct put calls return MPP_NOK.
  std::unique_ptr<Encoder> encoder;
  std::unique_ptr<Decoder> decoder;
  // The address of this member is the handle callers receive, and api_enqueue() recognises the
  // task by it.
  Task task;
  TaskState task_state = TaskState::Free;
  MppPacket last_output = nullptr;  // put-frame result waiting for get-packet
  std::shared_ptr<PacketStore> packet_store = std::make_shared<PacketStore>();
  // Options taken before init.
  uint32_t split_mode = 0;
  // Only compared with zero: any other value turns an empty get-frame into MPP_ERR_TIMEOUT, and
  // nothing waits for that long.
  int64_t output_timeout = 0;
};

Context* C(MppCtx ctx) { return static_cast<Context*>(ctx); }

MPP_RET encode_task(Context* c) {
  auto* frame = static_cast<Frame*>(c->task.input_frame);
  auto* packet = static_cast<Packet*>(c->task.output_packet);
  if (!frame || !packet || !frame->buffer || !packet->data) return MPP_ERR_NULL_PTR;
  size_t length = 0;
  bool intra = false;
  MPP_RET ret = c->encoder->encode(*frame, packet->data, packet->size, &length, &intra);
  packet->pos = packet->data;
  // api_enqueue() drops the return value, so the zero length is what tells the caller that
  // encoding failed.
  packet->length = ret == MPP_OK ? length : 0;
  packet->intra = intra;
  return ret;
}

MPP_RET decode_task(Context* c) {
  auto* packet = static_cast<Packet*>(c->task.input_packet);
  auto* frame = static_cast<Frame*>(c->task.output_frame);
  if (!packet || !frame) return MPP_ERR_NULL_PTR;
  // A decoder without task support, such as the H.264/H.265 one, returns MPP_NOK here, which
  // api_enqueue() turns into errinfo.
  return c->decoder->decode_into(*packet, frame);
}

MPP_RET api_decode_put_packet(MppCtx ctx, MppPacket packet) {
  Context* c = C(ctx);
  if (!c || !packet) return MPP_ERR_NULL_PTR;
  std::lock_guard<std::mutex> lock(c->mutex);
  if (!c->decoder) return MPP_NOK;
  // The decoder's answer goes back unchanged; on MPP_ERR_BUFFER_FULL the caller has to take frames
  // and offer the same packet again.
  return c->decoder->put_packet(*static_cast<Packet*>(packet));
}

MPP_RET api_decode_get_frame(MppCtx ctx, MppFrame* frame) {
  Context* c = C(ctx);
  if (!c || !frame) return MPP_ERR_NULL_PTR;
  std::lock_guard<std::mutex> lock(c->mutex);
  *frame = nullptr;
  if (!c->decoder) return MPP_NOK;
  Frame* out = nullptr;
  MPP_RET ret = c->decoder->get_frame(&out);
  if (ret != MPP_OK) return ret;
  *frame = out;
  // Decoding is done in the put: with a time-out set nothing more can come.
  if (!out && c->output_timeout != 0) return MPP_ERR_TIMEOUT;
  // With a zero time-out an empty poll also ends here, so callers must test *frame as well as the
  // result.
  return MPP_OK;
}

MPP_RET api_encode_put_frame(MppCtx ctx, MppFrame frame) {
  Context* c = C(ctx);
  if (!c || !frame) return MPP_ERR_NULL_PTR;
  std::lock_guard<std::mutex> lock(c->mutex);
  if (!c->encoder) return MPP_NOK;
  auto* f = static_cast<Frame*>(frame);
  if (!f->buffer) return MPP_ERR_NULL_PTR;
  // There is one slot for a result: a second put without a get in between discards the first
  // picture.
  if (c->last_output) mpp_packet_deinit(&c->last_output);
  auto* p = new Packet;
  p->store = c->packet_store;
  p->owned = c->packet_store->take();
  // Room for the codec's worst case (twice the raw picture holds a JPEG of
  // incompressible blocks with its headers), so the encoder writes straight
  // into it. The storage keeps its largest size: growing it again would
  // zero-fill what the encoder overwrites anyway.
  const size_t capacity = f->buffer->size * 2 + 65536;
  // A 3133440-byte picture buffer gives a capacity of 6332416 bytes.
  if (p->owned.size() < capacity) p->owned.resize(capacity);
  size_t length = 0;
  bool intra = false;
  MPP_RET ret = c->encoder->encode(*f, p->owned.data(), capacity, &length, &intra);
  if (ret != MPP_OK) {
    // mpp_packet_deinit() takes the address of a handle, hence the extra variable.
    MppPacket failed = p;
    mpp_packet_deinit(&failed);
    return ret;
  }
  // Set once owned has its final size, because a resize can move its bytes.
  p->data = p->pos = p->owned.data();
  // size is the length of the coded data, not the capacity; the storage behind it stays larger.
  p->size = p->length = length;
  p->intra = intra;
  c->last_output = p;
  return MPP_OK;
}

MPP_RET api_encode_get_packet(MppCtx ctx, MppPacket* packet) {
  Context* c = C(ctx);
  if (!c || !packet) return MPP_ERR_NULL_PTR;
  std::lock_guard<std::mutex> lock(c->mutex);
  *packet = c->last_output;  // the caller deinitialises it
  // Ownership has moved to the caller; without this the next put or reset would release a packet
  // still in use.
  c->last_output = nullptr;
  return *packet ? MPP_OK : MPP_ERR_TIMEOUT;
}

// Answers from the current state at once; the poll type is ignored.
MPP_RET api_poll(MppCtx ctx, MppPortType port, MppPollType) {
  Context* c = C(ctx);
  if (!c) return MPP_ERR_NULL_PTR;
  std::lock_guard<std::mutex> lock(c->mutex);
  if (!c->initialised) return MPP_NOK;
  if (port == MPP_PORT_INPUT) return c->task_state == TaskState::Free ? MPP_OK : MPP_NOK;
  return c->task_state == TaskState::Ready ? MPP_OK : MPP_NOK;
}

MPP_RET api_dequeue(MppCtx ctx, MppPortType port, MppTask* task) {
  Context* c = C(ctx);
  if (!c || !task) return MPP_ERR_NULL_PTR;
  std::lock_guard<std::mutex> lock(c->mutex);
  *task = nullptr;
  if (port == MPP_PORT_INPUT && c->task_state == TaskState::Free) {
    // Starts each round with an empty task, so frames and packets from the previous round are not
    // picked up again.
    c->task = Task{};
    c->task_state = TaskState::Input;
  } else if (port == MPP_PORT_OUTPUT && c->task_state == TaskState::Ready) {
    c->task_state = TaskState::Output;
  } else {
    return MPP_NOK;
  }
  *task = &c->task;
  return MPP_OK;
}

MPP_RET api_enqueue(MppCtx ctx, MppPortType port, MppTask task) {
  Context* c = C(ctx);
  // Anything but this context's own task is refused, and a null context gives the same
  // MPP_ERR_VALUE.
  if (!c || task != &c->task) return MPP_ERR_VALUE;
  std::lock_guard<std::mutex> lock(c->mutex);
  if (port == MPP_PORT_OUTPUT) {
    if (c->task_state != TaskState::Output) return MPP_NOK;
    // Only the state changes; the frames and packets named in the task are not released here.
    c->task_state = TaskState::Free;
    return MPP_OK;
  }
  if (c->task_state != TaskState::Input) return MPP_NOK;
  // The result travels with the task: an output packet of length 0 or a
  // frame with errinfo set marks a picture that failed.
  if (c->encoder)
    encode_task(c);
  else if (c->decoder && decode_task(c) != MPP_OK)
    if (auto* f = static_cast<Frame*>(c->task.output_frame)) f->errinfo = 1;
  // Reached even when the codec failed, and MPP_OK follows, so the caller must inspect the output
  // packet or frame.
  c->task_state = TaskState::Ready;
  return MPP_OK;
}

MPP_RET api_reset(MppCtx ctx) {
  Context* c = C(ctx);
  if (!c) return MPP_ERR_NULL_PTR;
  std::lock_guard<std::mutex> lock(c->mutex);
  if (c->decoder) c->decoder->reset();
  if (c->last_output) mpp_packet_deinit(&c->last_output);
  // Abandons a task in any state. If the caller still holds it, enqueueing it returns MPP_NOK
  // until the slot is dequeued again.
  c->task_state = TaskState::Free;
  return MPP_OK;
}

MPP_RET api_control(MppCtx ctx, MpiCmd cmd, MppParam param) {
  Context* c = C(ctx);
  if (!c) return MPP_ERR_NULL_PTR;
  std::lock_guard<std::mutex> lock(c->mutex);
  switch (cmd) {
    case MPP_SET_OUTPUT_TIMEOUT:
      if (!param) return MPP_ERR_NULL_PTR;
      c->output_timeout = *static_cast<int64_t*>(param);
      return MPP_OK;
    case MPP_DEC_SET_PARSER_SPLIT_MODE:
      if (!param) return MPP_ERR_NULL_PTR;
      // Stored even without a decoder, so that mpp_init() can pass it on.
      c->split_mode = *static_cast<uint32_t*>(param);
      if (c->decoder) return c->decoder->control(cmd, param);
      return MPP_OK;
    default:
      break;
  }
  // Commands that reach this point need a codec, so before mpp_init() they end in MPP_NOK.
  if (c->encoder) return c->encoder->control(cmd, param);
  if (c->decoder) return c->decoder->control(cmd, param);
  return MPP_NOK;
}

// One table serves every context, since all state is in the context; the entries must follow the
// member order of MppApi.
MppApi g_api = {sizeof(MppApi),       api_decode_put_packet, api_decode_get_frame,
                api_encode_put_frame, api_encode_get_packet, api_poll,
                api_dequeue,          api_enqueue,           api_reset,
                api_control};

}  // namespace

MPP_RET mpp_create(MppCtx* ctx, MppApi** mpi) {
  if (!ctx || !mpi) return MPP_ERR_NULL_PTR;
  *ctx = new Context;
  *mpi = &g_api;
  return MPP_OK;
}

MPP_RET mpp_init(MppCtx ctx, MppCtxType type, MppCodingType coding) {
  Context* c = C(ctx);
  if (!c) return MPP_ERR_NULL_PTR;
  std::lock_guard<std::mutex> lock(c->mutex);
  // A context takes one codec for life. A failed attempt leaves initialised false, so init can be
  // tried again.
  if (c->initialised) return MPP_NOK;
  c->type = type;
  c->coding = coding;
  if (type == MPP_CTX_ENC) {
    if (coding == MPP_VIDEO_CodingMJPEG)
      c->encoder = make_jpeg_encoder();
    else if (coding == MPP_VIDEO_CodingAVC || coding == MPP_VIDEO_CodingHEVC)
      c->encoder = make_h26x_encoder(coding);
    if (!c->encoder) return MPP_NOK;
  } else {
    if (coding == MPP_VIDEO_CodingMJPEG)
      c->decoder = make_jpeg_decoder();
    else if (coding == MPP_VIDEO_CodingAVC || coding == MPP_VIDEO_CodingHEVC)
      c->decoder = make_h26x_decoder(coding);
    if (!c->decoder) return MPP_NOK;
    // Hands over the split mode, whether the caller set it before init or it is still the default
    // 0.
    c->decoder->control(MPP_DEC_SET_PARSER_SPLIT_MODE, &c->split_mode);
  }
  c->initialised = true;
  return MPP_OK;
}

// Takes no lock, as the mutex is deleted with the context; no other call on it may be running or
// follow.
MPP_RET mpp_destroy(MppCtx ctx) {
  Context* c = C(ctx);
  if (!c) return MPP_ERR_NULL_PTR;
  if (c->last_output) mpp_packet_deinit(&c->last_output);
  // Noted before the delete, because the mappings are dropped only after the encoder's destructor
  // has run.
  const bool encoder = c->encoder != nullptr;
  delete c;
  if (encoder) drop_idle_mappings();
  return MPP_OK;
}
