// Frame rings: whole raw frames from one producer thread to one consumer
// thread without a lock. _video_buf_fifo holds five 1920x1080x3 slots inline;
// _video_buf_fifo_v3 runs the same discipline over N slots whose storage the
// owner supplies. At most N - 1 frames wait. Pushes and pops come as one call
// (copying push) or in two steps (_start, then _end); every refusal is
// immediate (-1 or NULL) and drops the frame.
#pragma once
#include <atomic>
#include <cstdint>

constexpr int VIDEO_BUF_FIFO_SLOTS = 5;
constexpr uint32_t VIDEO_BUF_FIFO_SLOT_BYTES = 1920 * 1080 * 3;
constexpr int VIDEO_BUF_FIFO_V3_MAX_SLOTS = 8;

struct _video_buf_header {
  uint32_t fourcc;
  uint32_t width;
  uint32_t height;
  uint32_t length;  // 0 once the frame has been popped
};

struct _video_buf_slot {
  _video_buf_header header;
  unsigned char data[VIDEO_BUF_FIFO_SLOT_BYTES];
};

// Counts are 64-bit: they never wrap, so count mod N stays continuous.
struct _video_buf_fifo {
  std::atomic<uint64_t> write;  // frames pushed (producer)
  std::atomic<uint64_t> read;   // frames popped (consumer)
  uint64_t last_popped;         // read count of the last finished pop (consumer)
  std::atomic<uint8_t> push_busy;
  std::atomic<uint8_t> pop_busy;
  _video_buf_slot slot[VIDEO_BUF_FIFO_SLOTS];
};

int video_buf_fifo_init(_video_buf_fifo* ring);
int video_buf_fifo_uninit(_video_buf_fifo* ring);
// Copies length bytes (or, with use_blitter, the picture through the
// blitter; encoded "H264" units always as bytes). Slot index, or -1 when
// refused: bad arguments, a busy or full ring, a frame larger than a slot.
int video_buf_fifo_push(_video_buf_fifo* ring, const void* source, int length, int width, int height,
                        uint32_t fourcc, bool use_blitter);
_video_buf_header* video_buf_fifo_push_start(_video_buf_fifo* ring);
int video_buf_fifo_push_start_v2(_video_buf_fifo* ring, unsigned char** data, int length, int width, int height,
                                 uint32_t fourcc);
void video_buf_fifo_push_end(_video_buf_fifo* ring);
int video_buf_fifo_pop_start(_video_buf_fifo* ring);
_video_buf_header* video_buf_fifo_get_cur_buf(_video_buf_fifo* ring);  // data follows the header
void video_buf_fifo_pop_end(_video_buf_fifo* ring);

struct _video_buf_fifo_v3_slot {
  uint32_t fourcc;
  uint32_t width;
  uint32_t height;
  uint32_t length;
  uint32_t capacity;  // bytes the storage holds
  unsigned char* data;  // owned by the ring's owner
};

struct _video_buf_fifo_v3 {
  std::atomic<uint64_t> write;
  std::atomic<uint64_t> read;
  uint64_t last_popped;
  std::atomic<uint8_t> push_busy;
  std::atomic<uint8_t> pop_busy;
  int slot_count;
  _video_buf_fifo_v3_slot slot[VIDEO_BUF_FIFO_V3_MAX_SLOTS];
};

// Sets every slot's data and capacity.
using video_buf_fifo_v3_fill_fn = void (*)(_video_buf_fifo_v3* ring, void* user);

// 1, or -1 for a NULL ring or a slot count outside 2..VIDEO_BUF_FIFO_V3_MAX_SLOTS.
int video_buf_fifo_v3_init(_video_buf_fifo_v3* ring, int slots, void* user, video_buf_fifo_v3_fill_fn fill);
int video_buf_fifo_v3_uninit(_video_buf_fifo_v3* ring);
int video_buf_fifo_v3_push(_video_buf_fifo_v3* ring, const void* source, int length, int width, int height,
                           uint32_t fourcc, bool use_blitter);
_video_buf_fifo_v3_slot* video_buf_fifo_v3_push_start(_video_buf_fifo_v3* ring);
int video_buf_fifo_v3_push_start_v2(_video_buf_fifo_v3* ring, unsigned char** data, int length, int width,
                                    int height, uint32_t fourcc);
void video_buf_fifo_v3_push_end(_video_buf_fifo_v3* ring);
// Gives back a slot reserved by a push start without committing it (the
// picture could not be made): the ring is as before the start.
void video_buf_fifo_v3_push_cancel(_video_buf_fifo_v3* ring);
int video_buf_fifo_v3_pop_start(_video_buf_fifo_v3* ring);
_video_buf_fifo_v3_slot* video_buf_fifo_v3_get_cur_buf(_video_buf_fifo_v3* ring);
void video_buf_fifo_v3_pop_end(_video_buf_fifo_v3* ring);

// Bytes of a width x height picture in a format the blitter copies (fourcc or
// blitter value); 0 for a format it does not know.
uint64_t video_picture_bytes(uint32_t format, int width, int height);

// A ring of five frame buffers it allocates itself (format 0: width x height
// x 3/2 bytes, format 1: x 2), written by memcpy, blitter copy or blitter
// crop and read oldest first. Not thread-safe.
class copy_buffer {
 public:
  copy_buffer(int width, int height, int format);
  ~copy_buffer();
  copy_buffer(const copy_buffer&) = delete;
  copy_buffer& operator=(const copy_buffer&) = delete;

  // Each returns the slot written, or -1 (full, refused, too large).
  int write_by_memcpy(const void* source, int length);
  int write_by_rga_copy(void* source, uint32_t fourcc);
  int write_by_rga_crop(void* source, int source_width, int source_height, int x, int y, uint32_t fourcc);
  // Oldest frame and its length, or NULL; release it with read_end().
  unsigned char* read_start(int* length);
  void read_end();

 private:
  int nextSlot() const;
  int width_;
  int height_;
  int bytes_;
  unsigned char* buffers_[5] = {};
  int lengths_[5] = {};
  uint64_t write_ = 0;
  uint64_t read_ = 0;
};
