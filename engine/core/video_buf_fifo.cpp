/*
 * Passes video frames from one producer to one consumer through rings of slots, without locks. A
 * push claims push_busy, fills the slot at write modulo the slot count and publishes it by raising
 * write; a pop claims pop_busy, uses the slot at read and returns it by raising read. The counts
 * never wrap to the slot count, so write - read is the number of frames queued. The templates hold
 * this logic once for slots with built-in storage and for slots that point at outside memory.
 * copy_buffer is a separate queue of five buffers it allocates itself.
 */
#include "video_buf_fifo.h"

#include <cstdlib>
#include <cstring>

#include "fourcc.h"
#include "rkrga.h"

namespace {

// The two ring kinds differ only in where a slot's header and storage live.
struct Inline {
  using Ring = _video_buf_fifo;
  static int slots(const Ring*) { return VIDEO_BUF_FIFO_SLOTS; }
  static uint32_t& length(Ring* r, int i) { return r->slot[i].header.length; }
  static unsigned char* data(Ring* r, int i) { return r->slot[i].data; }
  static uint64_t capacity(Ring*, int) { return VIDEO_BUF_FIFO_SLOT_BYTES; }
  static void setHeader(Ring* r, int i, uint32_t fourcc, int width, int height, int length) {
    r->slot[i].header = {fourcc, uint32_t(width), uint32_t(height), uint32_t(length)};
  }
};

struct External {
  using Ring = _video_buf_fifo_v3;
  static int slots(const Ring* r) { return r->slot_count; }
  static uint32_t& length(Ring* r, int i) { return r->slot[i].length; }
  static unsigned char* data(Ring* r, int i) { return r->slot[i].data; }
  // A slot without storage counts as capacity 0, so beginPush refuses any frame for it and nothing
  // is copied to a null pointer.
  static uint64_t capacity(Ring* r, int i) { return r->slot[i].data ? r->slot[i].capacity : 0; }
  static void setHeader(Ring* r, int i, uint32_t fourcc, int width, int height, int length) {
    auto& s = r->slot[i];
    s.fourcc = fourcc;
    s.width = uint32_t(width);
    s.height = uint32_t(height);
    s.length = uint32_t(length);
  }
};

// Neither side may be inside a push or pop here, since the counts and busy marks are cleared one
// by one. last_popped gets the slot count because it must differ from read's 0: popStart takes an
// equal value for a frame already popped and would refuse the first one.
template <class K>
void reset(typename K::Ring* ring) {
  ring->write.store(0);
  ring->read.store(0);
  ring->last_popped = uint64_t(K::slots(ring));
  ring->push_busy.store(0);
  ring->pop_busy.store(0);
}

// Producer side: its own count, and the consumer's published with release.
template <class K>
bool isFull(typename K::Ring* ring) {
  const uint64_t write = ring->write.load(std::memory_order_relaxed);
  const uint64_t read = ring->read.load(std::memory_order_acquire);
  // One slot always stays free: a ring of 4 is full at 3 frames, for example write 7 and read 4.
  return write != 0 && write - read >= uint64_t(K::slots(ring) - 1);
}

// Count 9 in a ring of 4 is slot 1. The slot count must not be 0, which is why the v3 entry points
// turn away a ring with fewer than 2 slots.
template <class K>
int slotOf(typename K::Ring* ring, uint64_t count) {
  return int(count % uint64_t(K::slots(ring)));
}

bool badFrame(int length, int width, int height, uint32_t fourcc) {
  return length <= 0 || width <= 0 || height < 1 || fourcc == 0;
}

// Starts a push: the slot to fill, or -1 with the ring left as it was.
template <class K>
int beginPush(typename K::Ring* ring, int length, int width, int height, uint32_t fourcc) {
  // Test and set are separate steps, which is enough for a single producer thread: they stop it
  // from starting a second push before the first has ended.
  if (!ring || badFrame(length, width, height, fourcc) || ring->push_busy.load(std::memory_order_relaxed)) return -1;
  ring->push_busy.store(1, std::memory_order_relaxed);
  const int slot = slotOf<K>(ring, ring->write.load(std::memory_order_relaxed));
  // A frame longer than the slot would be written past it.
  if (isFull<K>(ring) || uint64_t(length) > K::capacity(ring, slot)) {
    ring->push_busy.store(0, std::memory_order_relaxed);
    return -1;
  }
  return slot;
}

template <class K>
void commitPush(typename K::Ring* ring) {
  // Without a started push nothing is published, so a push_end after a failed start does no harm
  // to the count.
  if (!ring || !ring->push_busy.load(std::memory_order_relaxed)) return;
  // The slot's bytes and header become visible with the new count.
  ring->write.fetch_add(1, std::memory_order_release);
  ring->push_busy.store(0, std::memory_order_relaxed);
}

template <class K>
int push(typename K::Ring* ring, const void* source, int length, int width, int height, uint32_t fourcc,
         bool use_blitter) {
  if (!source) return -1;
  const int slot = beginPush<K>(ring, length, width, height, fourcc);
  if (slot < 0) return -1;
  unsigned char* data = K::data(ring, slot);
  // H264 is a compressed stream whose size does not follow from width and height, so it is copied
  // by length even when the blitter is asked for.
  if (fourcc != FOURCC_H264 && use_blitter) {
    const uint64_t bytes = video_picture_bytes(fourcc, width, height);
    // length is what the source holds: a larger picture would be read past it.
    if (bytes == 0 || bytes > K::capacity(ring, slot) || bytes > uint64_t(length) ||
        rkrga_simple_copy_image(const_cast<void*>(source), data, width, height, fourcc) != 1) {
      // write has not moved, so the consumer never sees the half-filled slot and the next push
      // takes it again.
      ring->push_busy.store(0, std::memory_order_relaxed);
      return -1;
    }
  } else {
    memcpy(data, source, size_t(length));
  }
  K::setHeader(ring, slot, fourcc, width, height, length);
  commitPush<K>(ring);
  return slot;
}

// The header is filled in before the caller writes the picture; the consumer sees neither until
// push_end raises write. On failure *out is left as it was.
template <class K>
int pushStartV2(typename K::Ring* ring, unsigned char** out, int length, int width, int height, uint32_t fourcc) {
  const int slot = beginPush<K>(ring, length, width, height, fourcc);
  if (slot < 0) return -1;
  if (out) *out = K::data(ring, slot);
  K::setHeader(ring, slot, fourcc, width, height, length);
  return slot;  // push_busy stays set until push_end
}

// Header-returning start: the slot at the write position, or -1.
template <class K>
int pushStartSlot(typename K::Ring* ring) {
  // No frame size is known yet, so only fullness is tested: the caller must keep within the slot's
  // storage. It must also set a length above 0 before push_end, because popStart does not hand out
  // a slot of length 0 and read would stay there.
  if (!ring || ring->push_busy.load(std::memory_order_relaxed)) return -1;
  ring->push_busy.store(1, std::memory_order_relaxed);
  if (isFull<K>(ring)) {
    ring->push_busy.store(0, std::memory_order_relaxed);
    return -1;
  }
  return slotOf<K>(ring, ring->write.load(std::memory_order_relaxed));
}

// Success leaves pop_busy set and read unmoved, so the slot belongs to the consumer until popEnd
// and a second start meanwhile gives -1. Failure clears the mark, so the consumer can simply try
// again.
template <class K>
int popStart(typename K::Ring* ring) {
  if (!ring || ring->pop_busy.load(std::memory_order_relaxed)) return -1;
  ring->pop_busy.store(1, std::memory_order_relaxed);
  // Acquire pairs with the release in commitPush: once the new count is seen, the slot's header
  // and bytes are too.
  const uint64_t write = ring->write.load(std::memory_order_acquire);
  const uint64_t read = ring->read.load(std::memory_order_relaxed);
  if (write > 0 && read < write && ring->last_popped != read) {
    const int slot = slotOf<K>(ring, read);
    if (K::length(ring, slot) > 0) return slot;
  }
  ring->pop_busy.store(0, std::memory_order_relaxed);
  return -1;
}

template <class K>
void popEnd(typename K::Ring* ring) {
  if (!ring || !ring->pop_busy.load(std::memory_order_relaxed)) return;
  const uint64_t read = ring->read.load(std::memory_order_relaxed);
  ring->last_popped = read;
  // Cleared before read is raised; afterwards the producer may own the slot, and this would wipe
  // the length of its new frame.
  K::length(ring, slotOf<K>(ring, read)) = 0;
  // The producer may reuse the slot once it sees the new count.
  ring->read.store(read + 1, std::memory_order_release);
  ring->pop_busy.store(0, std::memory_order_relaxed);
}

// Two chroma planes, each halved both ways and rounded up: 5x3 gives 2 * 3 * 2 = 12 bytes.
uint64_t chroma420(uint64_t w, uint64_t h) { return 2 * ((w + 1) / 2) * ((h + 1) / 2); }

}  // namespace

// Bytes of an unpadded picture, or 0 for a bad size or unlisted format, which the copying callers
// treat as a refusal. The sums are done in 64 bits, where even the largest int sizes times 4 fit.
// NV12 at 5x3 takes 15 + 12 = 27.
uint64_t video_picture_bytes(uint32_t format, int width, int height) {
  if (width <= 0 || height <= 0) return 0;
  const uint64_t w = uint64_t(width), h = uint64_t(height);
  switch (format) {
    case FOURCC_NV12:
    case FOURCC_YU12:
    case 0xa00:
    case 0xb00:
      return w * h + chroma420(w, h);
    case FOURCC_NV16:
    case 0x800:
      // Chroma is halved across only: 5x3 takes 15 + 2 * 3 * 3 = 33.
      return w * h + 2 * ((w + 1) / 2) * h;
    case FOURCC_YUYV:
      // Two pixels share 4 bytes, so an odd width is rounded up to a whole pair: 5x3 takes 4 * 3 *
      // 3 = 36.
      return 4 * ((w + 1) / 2) * h;
    case FOURCC_RGB3:
    case FOURCC_BGR3:
    case 0x200:
    case 0x700:
      return w * h * 3;
    case FOURCC_BGR4:
      return w * h * 4;
    default:
      return 0;
  }
}

int video_buf_fifo_init(_video_buf_fifo* ring) {
  if (!ring) return -1;
  reset<Inline>(ring);
  for (auto& s : ring->slot) s.header.length = 0;
  return 1;
}

// The storage is part of the ring, so there is nothing to free and emptying it is enough.
int video_buf_fifo_uninit(_video_buf_fifo* ring) { return video_buf_fifo_init(ring); }

int video_buf_fifo_push(_video_buf_fifo* ring, const void* source, int length, int width, int height,
                        uint32_t fourcc, bool use_blitter) {
  return push<Inline>(ring, source, length, width, height, fourcc, use_blitter);
}

_video_buf_header* video_buf_fifo_push_start(_video_buf_fifo* ring) {
  const int slot = pushStartSlot<Inline>(ring);
  return slot < 0 ? nullptr : &ring->slot[slot].header;
}

int video_buf_fifo_push_start_v2(_video_buf_fifo* ring, unsigned char** data, int length, int width, int height,
                                 uint32_t fourcc) {
  return pushStartV2<Inline>(ring, data, length, width, height, fourcc);
}

void video_buf_fifo_push_end(_video_buf_fifo* ring) { commitPush<Inline>(ring); }

int video_buf_fifo_pop_start(_video_buf_fifo* ring) { return popStart<Inline>(ring); }

// Gives the slot at the read position whether or not it holds a frame; its content is the
// consumer's only between a successful pop_start and pop_end.
_video_buf_header* video_buf_fifo_get_cur_buf(_video_buf_fifo* ring) {
  if (!ring) return nullptr;
  return &ring->slot[slotOf<Inline>(ring, ring->read.load(std::memory_order_relaxed))].header;
}

void video_buf_fifo_pop_end(_video_buf_fifo* ring) { popEnd<Inline>(ring); }

int video_buf_fifo_v3_init(_video_buf_fifo_v3* ring, int slots, void* user, video_buf_fifo_v3_fill_fn fill) {
  // With one slot always kept free, a ring needs at least 2 to carry a frame.
  if (!ring || slots < 2 || slots > VIDEO_BUF_FIFO_V3_MAX_SLOTS) return -1;
  // Set before reset, which reads the slot count for last_popped.
  ring->slot_count = slots;
  reset<External>(ring);
  for (auto& s : ring->slot) s = _video_buf_fifo_v3_slot{};
  // Runs last, on cleared slots, so the storage it assigns is not wiped again.
  if (fill) fill(ring, user);
  return 1;
}

// Forgets the storage pointers without freeing them; that stays with whoever supplied the memory.
// The slot count of 0 makes later pushes and pops fail until the next init.
int video_buf_fifo_v3_uninit(_video_buf_fifo_v3* ring) {
  if (!ring) return -1;
  reset<External>(ring);
  for (auto& s : ring->slot) s = _video_buf_fifo_v3_slot{};
  ring->slot_count = 0;
  return 1;
}

int video_buf_fifo_v3_push(_video_buf_fifo_v3* ring, const void* source, int length, int width, int height,
                           uint32_t fourcc, bool use_blitter) {
  // A null ring passes this test and is refused in the template.
  if (ring && ring->slot_count < 2) return -1;
  return push<External>(ring, source, length, width, height, fourcc, use_blitter);
}

_video_buf_fifo_v3_slot* video_buf_fifo_v3_push_start(_video_buf_fifo_v3* ring) {
  if (ring && ring->slot_count < 2) return nullptr;
  const int slot = pushStartSlot<External>(ring);
  return slot < 0 ? nullptr : &ring->slot[slot];
}

int video_buf_fifo_v3_push_start_v2(_video_buf_fifo_v3* ring, unsigned char** data, int length, int width,
                                    int height, uint32_t fourcc) {
  if (ring && ring->slot_count < 2) return -1;
  return pushStartV2<External>(ring, data, length, width, height, fourcc);
}

void video_buf_fifo_v3_push_end(_video_buf_fifo_v3* ring) { commitPush<External>(ring); }

// Gives up a started push: write stays, so the next push gets the same slot.
void video_buf_fifo_v3_push_cancel(_video_buf_fifo_v3* ring) {
  if (ring) ring->push_busy.store(0, std::memory_order_relaxed);
}

int video_buf_fifo_v3_pop_start(_video_buf_fifo_v3* ring) {
  if (ring && ring->slot_count < 2) return -1;
  return popStart<External>(ring);
}

_video_buf_fifo_v3_slot* video_buf_fifo_v3_get_cur_buf(_video_buf_fifo_v3* ring) {
  if (!ring || ring->slot_count < 2) return nullptr;
  return &ring->slot[slotOf<External>(ring, ring->read.load(std::memory_order_relaxed))];
}

void video_buf_fifo_v3_pop_end(_video_buf_fifo_v3* ring) { popEnd<External>(ring); }

copy_buffer::copy_buffer(int width, int height, int format) : width_(width), height_(height) {
  const int64_t pixels = int64_t(width > 0 ? width : 0) * (height > 0 ? height : 0);
  // 640x480 gives 614400 bytes for format 1 and 460800 otherwise. A size of 0 or less gives 0
  // bytes and null buffers, so every write returns -1.
  bytes_ = int(format == 1 ? pixels * 2 : pixels * 3 / 2);
  for (auto& b : buffers_) b = bytes_ > 0 ? static_cast<unsigned char*>(malloc(size_t(bytes_))) : nullptr;
}

// Pointers obtained from read_start end with the object.
copy_buffer::~copy_buffer() {
  for (auto* b : buffers_) free(b);
}

int copy_buffer::nextSlot() const {
  // At most 4 of the 5 buffers are queued, so a write never lands in the one being read: with
  // read_ 2 and write_ 6 it is refused. A buffer that could not be allocated also stops the write.
  if (write_ - read_ >= 4 || !buffers_[write_ % 5]) return -1;
  return int(write_ % 5);
}

int copy_buffer::write_by_memcpy(const void* source, int length) {
  const int slot = nextSlot();
  if (slot < 0 || !source || length <= 0 || length > bytes_) return -1;
  memcpy(buffers_[slot], source, size_t(length));
  lengths_[slot] = length;
  ++write_;
  return slot;
}

int copy_buffer::write_by_rga_copy(void* source, uint32_t fourcc) {
  const int slot = nextSlot();
  const uint64_t bytes = video_picture_bytes(fourcc, width_, height_);
  // The format may need more than the constructor reserved: NV16 at 640x480 takes 614400 bytes and
  // does not fit a buffer of 460800.
  if (slot < 0 || bytes == 0 || bytes > uint64_t(bytes_)) return -1;
  if (rkrga_simple_copy_image(source, buffers_[slot], width_, height_, fourcc) != 1) return -1;
  lengths_[slot] = int(bytes);
  ++write_;
  return slot;
}

int copy_buffer::write_by_rga_crop(void* source, int source_width, int source_height, int x, int y,
                                   uint32_t fourcc) {
  const int slot = nextSlot();
  // Counts the cropped picture that is stored, not the larger source.
  const uint64_t bytes = video_picture_bytes(fourcc, width_, height_);
  if (slot < 0 || bytes == 0 || bytes > uint64_t(bytes_)) return -1;
  if (rkrga_simple_crop_image(source, buffers_[slot], source_width, source_height, x, y, width_, height_, fourcc) != 1)
    return -1;
  lengths_[slot] = int(bytes);
  ++write_;
  return slot;
}

// Does not advance: repeated calls give the same buffer until read_end releases it for writing.
unsigned char* copy_buffer::read_start(int* length) {
  if (read_ >= write_) return nullptr;
  const int slot = int(read_ % 5);
  if (length) *length = lengths_[slot];
  return buffers_[slot];
}

void copy_buffer::read_end() {
  // On an empty queue nothing moves, so read_ cannot overtake write_.
  if (read_ < write_) ++read_;
}
