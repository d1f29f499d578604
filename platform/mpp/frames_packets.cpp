// Frames, packets and task meta data.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "internal.h"

using namespace mpp;

namespace {
// These casts check nothing: a handle carries no record of its kind, so a packet handle given to a
// frame call would be read as a Frame. Null stays null.
Frame* F(MppFrame f) { return static_cast<Frame*>(f); }
Packet* P(MppPacket p) { return static_cast<Packet*>(p); }
Task* T(MppTask t) { return static_cast<Task*>(t); }
}  // namespace

MPP_RET mpp_frame_init(MppFrame* frame) {
  if (!frame) return MPP_ERR_NULL_PTR;
  *frame = new Frame;
  return MPP_OK;
}

MPP_RET mpp_frame_deinit(MppFrame* frame) {
  if (!frame || !*frame) return MPP_ERR_NULL_PTR;
  // The frame's reference has to go before the delete, which loses the pointer to it. A frame that
  // never got a buffer passes null here.
  buffer_unref(F(*frame)->buffer);
  delete F(*frame);
  *frame = nullptr;
  return MPP_OK;
}

// The getters accept a null handle and answer 0. For the format that is also MPP_FMT_YUV420SP, so
// the result alone does not tell a null handle from an NV12 frame.
uint32_t mpp_frame_get_width(MppFrame f) { return f ? F(f)->width : 0; }
uint32_t mpp_frame_get_height(MppFrame f) { return f ? F(f)->height : 0; }
uint32_t mpp_frame_get_hor_stride(MppFrame f) { return f ? F(f)->hor_stride : 0; }
uint32_t mpp_frame_get_ver_stride(MppFrame f) { return f ? F(f)->ver_stride : 0; }
MppFrameFormat mpp_frame_get_fmt(MppFrame f) { return f ? F(f)->fmt : MPP_FMT_YUV420SP; }
size_t mpp_frame_get_buf_size(MppFrame f) { return f ? F(f)->buf_size : 0; }
uint32_t mpp_frame_get_info_change(MppFrame f) { return f ? F(f)->info_change : 0; }
uint32_t mpp_frame_get_eos(MppFrame f) { return f ? F(f)->eos : 0; }
uint32_t mpp_frame_get_errinfo(MppFrame f) { return f ? F(f)->errinfo : 0; }
uint32_t mpp_frame_get_discard(MppFrame f) { return f ? F(f)->discard : 0; }
int64_t mpp_frame_get_pts(MppFrame f) { return f ? F(f)->pts : 0; }
// The buffer is lent: no reference is added, so a caller keeping it beyond the frame must take its
// own.
MppBuffer mpp_frame_get_buffer(MppFrame f) { return f ? F(f)->buffer : nullptr; }
// Unlike the getters, the setters need a valid handle.
void mpp_frame_set_width(MppFrame f, uint32_t v) { F(f)->width = v; }
void mpp_frame_set_height(MppFrame f, uint32_t v) { F(f)->height = v; }
void mpp_frame_set_hor_stride(MppFrame f, uint32_t v) { F(f)->hor_stride = v; }
void mpp_frame_set_ver_stride(MppFrame f, uint32_t v) { F(f)->ver_stride = v; }
void mpp_frame_set_fmt(MppFrame f, MppFrameFormat v) { F(f)->fmt = v; }
void mpp_frame_set_eos(MppFrame f, uint32_t v) { F(f)->eos = v; }
void mpp_frame_set_pts(MppFrame f, int64_t v) { F(f)->pts = v; }
void mpp_frame_set_buffer(MppFrame f, MppBuffer b) {
  Frame* frame = F(f);
  if (frame->buffer == b) return;
  // Takes the new reference before dropping the old one. A null b just detaches the current
  // buffer.
  buffer_ref(static_cast<Buffer*>(b));
  buffer_unref(frame->buffer);
  frame->buffer = static_cast<Buffer*>(b);
}

// Wraps the caller's memory without copying, so that memory must outlive the packet; deinit does
// not free it. All of it counts as payload: 500 bytes give size 500 and length 500.
MPP_RET mpp_packet_init(MppPacket* packet, void* data, size_t size) {
  if (!packet) return MPP_ERR_NULL_PTR;
  auto* p = new Packet;
  p->data = p->pos = static_cast<uint8_t*>(data);
  p->size = size;
  p->length = size;
  *packet = p;
  return MPP_OK;
}

MPP_RET mpp_packet_init_with_buffer(MppPacket* packet, MppBuffer buffer) {
  if (!packet || !buffer) return MPP_ERR_NULL_PTR;
  auto* b = static_cast<Buffer*>(buffer);
  auto* p = new Packet;
  p->data = p->pos = b->ptr;
  p->size = b->size;
  // The buffer is room to write into, not payload yet: a 4096-byte buffer gives size 4096 and
  // length 0.
  p->length = 0;
  buffer_ref(b);
  p->buffer = b;
  *packet = p;
  return MPP_OK;
}

MPP_RET mpp_packet_deinit(MppPacket* packet) {
  if (!packet || !*packet) return MPP_ERR_NULL_PTR;
  Packet* p = P(*packet);
  buffer_unref(p->buffer);
  // The bytes must be moved out before the delete for their memory to be reused. Without a store
  // they are freed with the packet.
  if (p->store) p->store->give_back(std::move(p->owned));
  delete p;
  *packet = nullptr;
  return MPP_OK;
}

// Each setter changes one field only: moving data leaves pos and length as they were, so a caller
// reusing a packet must set those too.
void mpp_packet_set_data(MppPacket p, void* d) { P(p)->data = static_cast<uint8_t*>(d); }
void mpp_packet_set_size(MppPacket p, size_t s) { P(p)->size = s; }
void mpp_packet_set_pos(MppPacket p, void* pos) { P(p)->pos = static_cast<uint8_t*>(pos); }
void mpp_packet_set_length(MppPacket p, size_t l) { P(p)->length = l; }
void mpp_packet_set_eos(MppPacket p) { P(p)->eos = 1; }
void mpp_packet_set_pts(MppPacket p, int64_t v) { P(p)->pts = v; }
void mpp_packet_set_dts(MppPacket p, int64_t v) { P(p)->dts = v; }
void* mpp_packet_get_data(const MppPacket p) { return p ? P(p)->data : nullptr; }
void* mpp_packet_get_pos(const MppPacket p) { return p ? P(p)->pos : nullptr; }
size_t mpp_packet_get_size(const MppPacket p) { return p ? P(p)->size : 0; }
size_t mpp_packet_get_length(const MppPacket p) { return p ? P(p)->length : 0; }
uint32_t mpp_packet_get_eos(MppPacket p) { return p ? P(p)->eos : 0; }
uint32_t mpp_packet_is_intra(MppPacket p) { return p ? P(p)->intra : 0; }

// The task keeps the bare handle and takes no reference, so the frame must stay alive while the
// task uses it.
MPP_RET mpp_task_meta_set_frame(MppTask task, MppMetaKey key, MppFrame frame) {
  if (!task) return MPP_ERR_NULL_PTR;
  if (key == KEY_INPUT_FRAME)
    T(task)->input_frame = frame;
  else if (key == KEY_OUTPUT_FRAME)
    T(task)->output_frame = frame;
  else
    return MPP_ERR_VALUE;
  return MPP_OK;
}

MPP_RET mpp_task_meta_set_packet(MppTask task, MppMetaKey key, MppPacket packet) {
  if (!task) return MPP_ERR_NULL_PTR;
  if (key == KEY_OUTPUT_PACKET)
    T(task)->output_packet = packet;
  else if (key == KEY_INPUT_PACKET)
    T(task)->input_packet = packet;
  else
    return MPP_ERR_VALUE;
  return MPP_OK;
}

MPP_RET mpp_task_meta_set_buffer(MppTask task, MppMetaKey key, MppBuffer buffer) {
  if (!task) return MPP_ERR_NULL_PTR;
  if (key != KEY_MOTION_INFO) return MPP_ERR_VALUE;
  T(task)->motion = buffer;
  return MPP_OK;
}

MPP_RET mpp_task_meta_get_frame(MppTask task, MppMetaKey key, MppFrame* frame) {
  if (!task || !frame) return MPP_ERR_NULL_PTR;
  if (key == KEY_INPUT_FRAME)
    *frame = T(task)->input_frame;
  else if (key == KEY_OUTPUT_FRAME)
    *frame = T(task)->output_frame;
  else
    return MPP_ERR_VALUE;
  // An empty slot gives MPP_NOK with *frame set to null, while a wrong key returns earlier and
  // leaves *frame untouched.
  return *frame ? MPP_OK : MPP_NOK;
}

MPP_RET mpp_task_meta_get_packet(MppTask task, MppMetaKey key, MppPacket* packet) {
  if (!task || !packet) return MPP_ERR_NULL_PTR;
  if (key == KEY_OUTPUT_PACKET)
    *packet = T(task)->output_packet;
  else if (key == KEY_INPUT_PACKET)
    *packet = T(task)->input_packet;
  else
    return MPP_ERR_VALUE;
  return *packet ? MPP_OK : MPP_NOK;
}

MPP_RET mpp_task_meta_get_buffer(MppTask task, MppMetaKey key, MppBuffer* buffer) {
  if (!task || !buffer) return MPP_ERR_NULL_PTR;
  if (key != KEY_MOTION_INFO) return MPP_ERR_VALUE;
  *buffer = T(task)->motion;
  // Motion information is optional here: an unset buffer still gives MPP_OK, so callers must test
  // the pointer.
  return MPP_OK;
}

void _mpp_log_l(int level, const char* tag, const char* fmt, const char* caller, ...) {
  // Read once, on the first call; later changes to the environment have no effect. With the
  // default 4, errors (2) and info (4) pass and debug (5) is dropped. Text that is not a number
  // counts as 0.
  static const int threshold = [] {
    const char* env = getenv("mpp_log_level");
    return env ? atoi(env) : 4;
  }();
  if (level > threshold) return;
  char line[1024];
  va_list args;
  va_start(args, caller);
  // Longer messages are cut to 1023 characters plus the terminator.
  vsnprintf(line, sizeof line, fmt, args);
  va_end(args);
  // Adds a newline only where the message lacks one, including when the cut removed it. Testing
  // line[0] first keeps an empty message from indexing before the array.
  fprintf(stderr, "%s: %s%s", tag ? tag : "mpp", line, (line[0] && line[strlen(line) - 1] == '\n') ? "" : "\n");
}
