/*
 * Moves encoded pictures from a supplying thread to the node thread by passing buffer pointers
 * between a free list and a ready list. uvc_buffer_write fills a free buffer and queues it as
 * ready; uvc_user_fill_buffer copies the front one into a V4L2 buffer and keeps it as the node's
 * held buffer. Locks nest in one order: the video list mutex, then the node's buffer_mutex, then a
 * list's own mutex or user_mutex. uvc_buffer_init must have run for a node before pictures can
 * pass.
 */
#include "uvc_buffer.h"

#include <cstdlib>
#include <cstring>

#include "avlog.h"
#include "fourcc.h"
#include "systick.h"
#include "uvc_device.h"
#include "uvc_video.h"

namespace {

constexpr uint32_t FOURCC_MJPG = kv_fourcc('M', 'J', 'P', 'G');
// 65535 minus 2, because a segment's 16-bit length field counts its own two bytes.
constexpr uint32_t kApp2Piece = 65533;  // payload of one APP2 segment

// Unlocks on every return path; a copy would unlock the same mutex twice, so copying is deleted.
struct Lock {
  explicit Lock(pthread_mutex_t* m) : m_(m) { pthread_mutex_lock(m_); }
  ~Lock() { pthread_mutex_unlock(m_); }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;
  pthread_mutex_t* m_;
};

void list_push(uvc_buffer_list& list, uvc_buffer* b) {
  Lock lock(&list.mutex);
  list.items.push_back(b);
}

uvc_buffer* list_pop(uvc_buffer_list& list) {
  Lock lock(&list.mutex);
  if (list.items.empty()) return nullptr;
  uvc_buffer* b = list.items.front();
  list.items.pop_front();
  return b;
}

// Only peeks: the buffer stays in the list.
uvc_buffer* list_front(uvc_buffer_list& list) {
  Lock lock(&list.mutex);
  return list.items.empty() ? nullptr : list.items.front();
}

void free_list_buffers(uvc_buffer_list& list) {
  Lock lock(&list.mutex);
  for (uvc_buffer* b : list.items) {
    free(b->data);
    delete b;
  }
  list.items.clear();
}

// Rounds up: 65533 bytes need one segment, 65534 need two, 0 need none.
uint32_t app2_pieces(uint32_t extra_len) { return (extra_len + kApp2Piece - 1) / kApp2Piece; }

// Length of the SOI marker and the first marker segment, or 0 when the
// picture does not hold them.
uint32_t first_segment_end(const unsigned char* jpeg, uint32_t length) {
  // Six bytes are the least that hold the SOI, the next marker and its length field, which the
  // next step reads.
  if (!jpeg || length < 6 || jpeg[0] != 0xFF || jpeg[1] != 0xD8 || jpeg[2] != 0xFF) return 0;
  // The field counts itself but not its marker: a value of 16 gives 4 + 16 = 20.
  const uint32_t end = 4 + (uint32_t(jpeg[4]) << 8 | jpeg[5]);
  return end <= length ? end : 0;
}

}  // namespace

// Each piece costs 4 more bytes for marker and length: 70000 extra bytes on a 100000-byte picture
// make two pieces, 170008 in all. The sum is 64-bit so that it cannot wrap.
uint64_t uvc_mjpeg_with_extra_bytes(const unsigned char* jpeg, uint32_t length, uint32_t extra_len) {
  if (!first_segment_end(jpeg, length)) return 0;
  return uint64_t(extra_len) + 4ull * app2_pieces(extra_len) + length;
}

uint32_t uvc_mjpeg_insert_extra(unsigned char* out, const unsigned char* jpeg, uint32_t length, const void* extra,
                                uint32_t extra_len) {
  const uint32_t head = first_segment_end(jpeg, length);
  if (!head) return 0;
  unsigned char* p = out;
  memcpy(p, jpeg, head);
  p += head;
  auto* bytes = static_cast<const unsigned char*>(extra);
  // 70000 bytes go out as pieces of 65533 and 4467; with no extra data the picture is copied
  // unchanged.
  for (uint32_t done = 0; done < extra_len;) {
    const uint32_t piece = extra_len - done < kApp2Piece ? extra_len - done : kApp2Piece;
    p[0] = 0xFF;
    p[1] = 0xE2;
    // High byte first: a piece of 4467 stores 4469, as 0x11 0x75.
    p[2] = uint8_t((piece + 2) >> 8);
    p[3] = uint8_t(piece + 2);
    memcpy(p + 4, bytes + done, piece);
    p += 4 + piece;
    done += piece;
  }
  memcpy(p, jpeg + head, length - head);
  p += length - head;
  return uint32_t(p - out);
}

int uvc_buffer_init(int id) {
  uint32_t width = 0, height = 0;
  uvc_get_user_resolution(&width, &height, id);
  Lock list(uvc_video_list_mutex());
  uvc_video* node = uvc_video_find_locked(id);
  if (!node) return -1;
  Lock buffers(&node->buffer_mutex);
  if (node->buffers) return 0;  // already there
  auto* v = new video_uvc;
  pthread_mutex_init(&v->free_list.mutex, nullptr);
  pthread_mutex_init(&v->ready_list.mutex, nullptr);
  node->held = nullptr;
  avPrintf("UVC_BUFFER_NUM = %d\n", UVC_BUFFER_NUM);
  const uint32_t capacity = width * height * 2;
  for (int i = 0; i < UVC_BUFFER_NUM; ++i) {
    // A zero capacity still asks for one byte, so a null pointer can only mean that the allocation
    // failed.
    auto* b =
        new uvc_buffer{static_cast<unsigned char*>(calloc(1, capacity ? capacity : 1)), 0, capacity, width, height, id};
    // Buffers made so far are all in the free list, and the node does not point to v yet, so
    // everything can be undone here.
    if (!b->data) {
      delete b;
      free_list_buffers(v->free_list);
      pthread_mutex_destroy(&v->free_list.mutex);
      pthread_mutex_destroy(&v->ready_list.mutex);
      delete v;
      return -1;
    }
    v->free_list.items.push_back(b);
  }
  node->buffers = v;
  node->process = true;
  return 0;
}

void uvc_buffer_deinit(int id) {
  Lock list(uvc_video_list_mutex());
  uvc_video* node = uvc_video_find_locked(id);
  if (!node) return;
  Lock buffers(&node->buffer_mutex);
  video_uvc* v = node->buffers;
  if (!v) return;
  node->process = false;
  // The held buffer is in neither list; without this step it would leak.
  if (node->held) list_push(v->free_list, node->held);
  node->held = nullptr;
  free_list_buffers(v->free_list);
  free_list_buffers(v->ready_list);
  pthread_mutex_destroy(&v->free_list.mutex);
  pthread_mutex_destroy(&v->ready_list.mutex);
  delete v;
  node->buffers = nullptr;
}

// The answer holds only for this instant, since the locks are dropped before returning;
// uvc_buffer_write therefore checks everything again.
bool uvc_buffer_write_enable(int id) {
  Lock list(uvc_video_list_mutex());
  uvc_video* node = uvc_video_find_locked(id);
  if (!node) return false;
  if (pthread_mutex_trylock(&node->buffer_mutex) != 0) return false;
  const bool ok = node->buffers && list_front(node->buffers->free_list);
  pthread_mutex_unlock(&node->buffer_mutex);
  return ok;
}

// Drops the picture silently when the node, its lists or a free buffer is lacking, or when it is
// too large. Both mutexes stay held while the buffer is out of the lists, so uvc_buffer_deinit
// cannot miss it.
void uvc_buffer_write(uint16_t, const void* extra, uint32_t extra_len, const void* data, uint32_t length,
                      uint32_t fourcc, int id) {
  if (!data) return;
  Lock list(uvc_video_list_mutex());
  uvc_video* node = uvc_video_find_locked(id);
  if (!node) return;
  Lock buffers(&node->buffer_mutex);
  video_uvc* v = node->buffers;
  if (!v) return;
  uvc_buffer* b = list_pop(v->free_list);
  if (!b) return;
  if (uint64_t(b->capacity) < uint64_t(extra_len) + length) {
    list_push(v->free_list, b);
    return;
  }
  auto* jpeg = static_cast<const unsigned char*>(data);
  uint64_t with_extra = 0;
  if (fourcc == FOURCC_MJPG && extra && extra_len) with_extra = uvc_mjpeg_with_extra_bytes(jpeg, length, extra_len);
  // The earlier check left out the segment headers. With a capacity of 170004, the 170008-byte
  // result above does not fit, and the picture goes without its extra data.
  if (with_extra && with_extra <= b->capacity) {
    b->used = uvc_mjpeg_insert_extra(b->data, jpeg, length, extra, extra_len);
  } else {
    memcpy(b->data, data, length);
    b->used = length;
  }
  list_push(v->ready_list, b);
}

// Looks, then sleeps 1 ms, up to wait_ms times: 0 looks once, 5 looks at most six times. The node
// is looked up afresh each round because it may vanish during the sleep.
bool uvc_user_picture_ready(int id, uint32_t wait_ms) {
  for (uint32_t waited = 0;; ++waited) {
    pthread_mutex_t* list_mutex = uvc_video_list_mutex();
    pthread_mutex_lock(list_mutex);
    uvc_video* node = uvc_video_find_locked(id);
    bool ready = !node || !node->buffers || list_front(node->buffers->ready_list);
    if (!ready) {
      pthread_mutex_lock(&node->user_mutex);
      ready = node->user_run_state != 1;  // a node that stops is filled at once
      pthread_mutex_unlock(&node->user_mutex);
    }
    pthread_mutex_unlock(list_mutex);
    if (ready) return true;
    if (waited >= wait_ms) return false;
    systick_delayMs(1);
  }
}

void uvc_user_fill_buffer(uvc_device* dev, v4l2_buffer* buf, int id) {
  pthread_mutex_t* list_mutex = uvc_video_list_mutex();
  pthread_mutex_lock(list_mutex);
  uvc_video* node = uvc_video_find_locked(id);
  // Captures node by reference, so it follows the new lookup in the wait loop; node must not be
  // null when it is called.
  auto run_state = [&] {
    pthread_mutex_lock(&node->user_mutex);
    const bool running = node->user_run_state == 1;
    pthread_mutex_unlock(&node->user_mutex);
    return running;
  };
  if (!node || !node->buffers || buf->index >= dev->mem_count) {
    pthread_mutex_unlock(list_mutex);
    return;
  }
  uvc_mapped_buffer& mem = dev->mem[buf->index];
  // The node waits for the next picture, the list released so the supplier
  // can write: the host gets pictures at the pace they come. A buffer queued
  // with 0 bytes used is no empty payload: the kernel's video-buffer core
  // sends such an output buffer at its whole length, stale bytes and all.
  while (node->buffers && !list_front(node->buffers->ready_list) && run_state()) {
    pthread_mutex_unlock(list_mutex);
    systick_delayMs(1);
    pthread_mutex_lock(list_mutex);
    // The old pointer may be stale after the sleep, and the buffers may be gone too, hence the
    // checks that follow.
    node = uvc_video_find_locked(id);
    if (!node) {
      pthread_mutex_unlock(list_mutex);
      return;
    }
  }
  video_uvc* v = node->buffers;
  if (!v) {
    pthread_mutex_unlock(list_mutex);
    return;
  }
  pthread_mutex_lock(&node->buffer_mutex);
  // The front is the oldest ready picture, so pictures leave in the order they were written.
  uvc_buffer* b = list_front(v->ready_list);
  if (b && b->width == node->user_width && b->height == node->user_height) {
    if (run_state() && node->process) {
      if (mem.length >= b->used) {
        buf->bytesused = b->used;
        memcpy(mem.start, b->data, b->used);
      }
    } else {
      // While stopping, the buffer is declared full without copying the picture.
      buf->bytesused = mem.length;
    }
    // Rotates the buffers: b becomes the held one and the previous held one is free for the
    // supplier again.
    list_pop(v->ready_list);
    if (node->held) list_push(v->free_list, node->held);
    node->held = b;
  } else if (!b && !node->held) {
    // Reached when the node stops before its first picture: a zeroed buffer goes out at full
    // length.
    memset(mem.start, 0, mem.length);
    buf->bytesused = mem.length;
  }
  pthread_mutex_unlock(&node->buffer_mutex);
  pthread_mutex_unlock(list_mutex);
}
