// Objects behind the opaque handles of mpp_api.h.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "mpp/mpp_api.h"

namespace mpp {

struct Group;

struct Buffer {
  std::atomic<int> refs{1};
  uint8_t* ptr = nullptr;
  size_t size = 0;
  int fd = -1;
  bool mapped = false;   // imported: mapping given back on release; internal: free
  bool foreign = false;  // imported by address: the caller owns the memory
  Group* group = nullptr;
  // Memory a codec lends: handed back through release on the last unref.
  void (*release)(void* opaque) = nullptr;
  void* release_opaque = nullptr;
};

struct Group {
  std::mutex mutex;
  std::atomic<int> refs{1};  // the caller's handle and every live buffer
  MppBufferType type = MPP_BUFFER_TYPE_NORMAL;
  size_t limit_size = 0;
  int limit_count = 0;
  int live = 0;
  size_t used = 0;
  // Memory of released buffers, kept for the next buffer of its size as the
  // hardware's groups keep theirs: a decoder takes a new one for every
  // picture. Freed by a clear and with the group.
  std::vector<std::pair<size_t, uint8_t*>> idle;
  ~Group();
};

// Picture memory as the hardware's: zeroed, at an alignment a codec may
// decode into; freed with free(). nullptr when memory is short.
uint8_t* picture_memory(size_t size);

// Zeroed memory shared through a descriptor (memfd), as the hardware's
// buffers are: mapped here, and by whoever the descriptor is given to.
struct SharedMemory {
  uint8_t* ptr = nullptr;
  size_t size = 0;
  int fd = -1;
};
SharedMemory* shared_memory(size_t size);  // nullptr when memory is short
void shared_memory_free(SharedMemory* memory);
Buffer* buffer_new(Group* group, size_t size);
// A buffer of the group over memory a codec keeps (as the hardware keeps its
// reference pictures); release(opaque) runs when the last user lets go.
// Counted against the group's limits as any other buffer; nullptr when they
// refuse it (release is not called then).
Buffer* buffer_wrap(Group* group, uint8_t* ptr, size_t size, void (*release)(void*), void* opaque);
void buffer_ref(Buffer* b);
void buffer_unref(Buffer* b);

// Mappings of imported descriptors outlive their buffers so that a
// descriptor imported for every picture is mapped once. Unmaps the idle ones.
void drop_idle_mappings();

// Output storage of put-frame packets, given back when the caller
// deinitialises a packet, so every picture reuses the last one's memory.
struct PacketStore {
  std::mutex mutex;
  std::vector<uint8_t> spare;
  std::vector<uint8_t> take() {
    std::lock_guard<std::mutex> lock(mutex);
    return std::move(spare);
  }
  void give_back(std::vector<uint8_t> bytes) {
    std::lock_guard<std::mutex> lock(mutex);
    if (bytes.size() > spare.size()) spare = std::move(bytes);
  }
};

struct Frame {
  uint32_t width = 0, height = 0, hor_stride = 0, ver_stride = 0;
  MppFrameFormat fmt = MPP_FMT_YUV420SP;
  size_t buf_size = 0;
  uint32_t info_change = 0, eos = 0, errinfo = 0, discard = 0;
  int64_t pts = 0;
  Buffer* buffer = nullptr;
};

struct Packet {
  uint8_t* data = nullptr;
  size_t size = 0;
  uint8_t* pos = nullptr;
  size_t length = 0;
  uint32_t eos = 0;
  uint32_t intra = 0;
  int64_t pts = 0, dts = 0;
  Buffer* buffer = nullptr;            // holds a reference when made on a buffer
  std::vector<uint8_t> owned;          // bytes the library made (stream header, put/get output)
  std::shared_ptr<PacketStore> store;  // where owned goes back on deinit
};

// One task slot: a context runs one task at a time.
struct Task {
  MppFrame input_frame = nullptr;
  MppPacket output_packet = nullptr;
  MppBuffer motion = nullptr;
  MppPacket input_packet = nullptr;
  MppFrame output_frame = nullptr;
};

// A codec behind a context. Encoders: configure, header, encode one picture.
class Encoder {
 public:
  virtual ~Encoder() = default;
  virtual MPP_RET control(MpiCmd cmd, MppParam param) = 0;
  // Encodes the picture into out (capacity bytes); sets *length and *intra.
  // MPP_ERR_BUFFER_FULL when the unit does not fit: nothing is written.
  virtual MPP_RET encode(const Frame& frame, uint8_t* out, size_t capacity, size_t* length, bool* intra) = 0;
};

class Decoder {
 public:
  virtual ~Decoder() = default;
  virtual MPP_RET control(MpiCmd cmd, MppParam param) = 0;
  virtual MPP_RET put_packet(const Packet& packet) = 0;
  // A frame (picture or info change) or nullptr when none is ready.
  virtual MPP_RET get_frame(Frame** frame) = 0;
  // Task mode (pictures given whole, output into the caller's frame).
  virtual MPP_RET decode_into(const Packet& packet, Frame* frame) = 0;
  virtual void reset() = 0;
};

std::unique_ptr<Encoder> make_h26x_encoder(MppCodingType coding);
std::unique_ptr<Encoder> make_jpeg_encoder();
std::unique_ptr<Decoder> make_h26x_decoder(MppCodingType coding);
std::unique_ptr<Decoder> make_jpeg_decoder();

inline uint32_t align_up(uint32_t v, uint32_t a) { return (v + a - 1) / a * a; }

}  // namespace mpp
