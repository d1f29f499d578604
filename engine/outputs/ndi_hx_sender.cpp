/*
 * Sends already encoded H.264 and AAC as one NDI source. Init fills g_tx, creates both queues and
 * starts the video thread, which creates the sender, sets running and starts the audio thread;
 * until running is set, pushes are dropped. A push copies its bytes into a unit, queues it under
 * the shared lock and sets an event. Each sending thread takes units off its queue, copies them
 * into one of two slots and passes NDI a packet header and payload as separate blocks. Uninit
 * clears running under the exclusive lock, wakes and joins the threads, and only then destroys the
 * queues.
 */
#include "ndi_hx_sender.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "avlog.h"
#include "fourcc.h"
#include "ndi/ndi_runtime.h"
#include "ndi_config.h"
#include "platform_thread.h"
#include "rising_stamp.h"
#include "systick.h"

namespace {

constexpr uint32_t kVideoBufferSize = 0xA00000;  // 10 MiB
constexpr uint32_t kVideoExtraSize = 10240;
constexpr uint32_t kAudioBufferSize = 51200;
constexpr uint32_t kAudioExtraSize = 36;
constexpr uint8_t kAacConfig[2] = {0x11, 0x90};  // AAC-LC, 48000 Hz, 2 channels
constexpr int kNameRetries = 10;

// One slot of the asynchronous video send: what was handed over must stay
// untouched until the next send, so two slots are used in turn.
struct video_send_data {
  NDIlib_compressed_packet_t packet;
  NDIlib_video_frame_v2_t frame;
  uint8_t* data;
  uint8_t* extra;
  // The pieces of one packet in sending order, with their lengths at the same index in sizes. A
  // null entry ends the list, which leaves room for three pieces.
  const uint8_t* blocks[4];
  int sizes[4];
};

struct NDI_AUDIO_DATA_T {
  NDIlib_compressed_packet_t packet;
  NDIlib_audio_frame_v3_t frame;
  uint8_t* data;
  uint8_t* extra;
  const uint8_t* blocks[4];
  int sizes[4];
};

_NDI_HX_TX_Struct_t g_tx;
// init and uninit one at a time.
std::mutex g_lifecycle;
// Pushes hold it shared while they queue; uninit takes it alone to stop them,
// so no push reaches a queue that uninit destroys.
pthread_rwlock_t g_push_lock = PTHREAD_RWLOCK_INITIALIZER;
// Set by uninit: a video thread that has not set running yet never does.
std::atomic<bool> g_stop{false};
// Raised whenever a video thread starts, so that the stream can open with a picture receivers can
// decode; it stays up until the caller clears it.
std::atomic<uint8_t> g_need_idr{0};
// Set after each push and by uninit: an idle sending thread sleeps until
// there is something to send or it is told to stop, instead of polling.
Zarkeno::Event g_video_ready;
Zarkeno::Event g_audio_ready;

// The steady clock keeps timestamps from jumping when the wall clock is set.
int64_t monotonicMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Leaves out empty on failure, which is what setDefaultName tests. The socket sends nothing; it
// only gives ioctl a descriptor to ask through.
bool readEth0Address(char* out, size_t size) {
  out[0] = '\0';
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  ifreq ifr{};
  // The structure is zeroed and the copy stops one byte short, so the name stays terminated.
  std::strncpy(ifr.ifr_name, "eth0", IFNAMSIZ - 1);
  ifr.ifr_addr.sa_family = AF_INET;
  if (ioctl(fd, SIOCGIFADDR, &ifr) < 0) {
    perror("ioctl error");
    close(fd);
    return false;
  }
  close(fd);
  inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&ifr.ifr_addr)->sin_addr, out, socklen_t(size));
  return out[0] != '\0';
}

// Retries once a second because the interface may not have an address yet. It runs inside init,
// which can therefore block for about ten seconds; without an address the name is just the prefix.
void setDefaultName() {
  char address[INET_ADDRSTRLEN] = "";
  readEth0Address(address, sizeof address);
  for (int i = 0; address[0] == '\0' && i < kNameRetries; ++i) {
    systick_delayMs(1000);
    readEth0Address(address, sizeof address);
  }
  snprintf(g_tx.name, sizeof g_tx.name, "KOVA %s", address);
}

// Clears the slot first, so a failed allocation shows as a null pointer, which the sending loop
// checks before using the slot.
void prepareVideoSlot(video_send_data* s) {
  std::memset(s, 0, sizeof *s);
  s->frame.width = g_tx.width;
  s->frame.height = g_tx.height;
  s->frame.fourcc = FOURCC_H264;
  s->frame.frame_rate_n = int(g_tx.fps);
  s->frame.frame_rate_d = 1;
  s->frame.frame_format = NDIlib_frame_format_type_progressive;
  s->data = static_cast<uint8_t*>(malloc(kVideoBufferSize));
  s->extra = static_cast<uint8_t*>(malloc(kVideoExtraSize));
}

void prepareAudioSlot(NDI_AUDIO_DATA_T* s) {
  std::memset(s, 0, sizeof *s);
  s->frame.sample_rate = g_tx.sample_rate;
  s->frame.channels = g_tx.channels;
  s->frame.samples = g_tx.samples_per_frame;
  s->frame.fourcc = NDIlib_FourCC_AAC;
  s->data = static_cast<uint8_t*>(malloc(kAudioBufferSize));
  s->extra = static_cast<uint8_t*>(malloc(kAudioExtraSize));
}

// The unit must already be in s->data. A 5000-byte unit goes out as the packet header, a block of
// 5000 bytes and the terminator, so the payload is not copied again to join the two. Packet times
// and frame timecode all carry the same millisecond value.
void sendVideo(NDIlib_send_instance_t sender, video_send_data* s, uint32_t size, bool key, int64_t ms) {
  NDIlib_compressed_packet_t& p = s->packet;
  p.version = sizeof(NDIlib_compressed_packet_t);
  p.fourcc = FOURCC_H264;
  p.pts = ms;
  p.dts = ms;
  p.flags = key ? NDIlib_compressed_packet_flags_keyframe : 0;
  p.data_size = size;
  p.extra_data_size = 0;
  s->frame.timecode = ms;
  int n = 0;
  s->blocks[n] = reinterpret_cast<const uint8_t*>(&s->packet);
  s->sizes[n++] = int(sizeof s->packet);
  s->blocks[n] = s->data;
  s->sizes[n++] = int(size);
  if (key && p.extra_data_size > 0) {
    s->blocks[n] = s->extra;
    s->sizes[n++] = int(p.extra_data_size);
  }
  s->blocks[n] = nullptr;
  s->sizes[n] = 0;
  const NDIlib_frame_scatter_t scatter{s->blocks, s->sizes};
  // Without a sender nothing goes out, but the loop still empties the queue.
  if (sender) NDIlib_send_send_video_scatter_async(sender, &s->frame, &scatter);
}

void sendAudio(NDIlib_send_instance_t sender, NDI_AUDIO_DATA_T* s, uint32_t size, int64_t ms) {
  NDIlib_compressed_packet_t& p = s->packet;
  p.version = sizeof(NDIlib_compressed_packet_t);
  p.fourcc = NDIlib_FourCC_AAC;
  // Every AAC frame can start decoding, so each is marked as a key frame and carries the two
  // configuration bytes with it.
  p.flags = NDIlib_compressed_packet_flags_keyframe;
  p.pts = ms;
  p.dts = ms;
  p.data_size = size;
  p.extra_data_size = sizeof kAacConfig;
  s->frame.timecode = ms;
  s->blocks[0] = reinterpret_cast<const uint8_t*>(&s->packet);
  s->sizes[0] = int(sizeof s->packet);
  s->blocks[1] = s->data;
  s->sizes[1] = int(size);
  s->blocks[2] = s->extra;
  s->sizes[2] = int(sizeof kAacConfig);
  s->blocks[3] = nullptr;
  s->sizes[3] = 0;
  const NDIlib_frame_scatter_t scatter{s->blocks, s->sizes};
  if (sender) NDIlib_send_send_audio_scatter(sender, &s->frame, &scatter);
}

// Drains the audio queue until running is cleared. The sender is borrowed from the video thread,
// which joins this one before destroying it.
void* send_aac_audio(void* arg) {
  NDIlib_send_instance_t sender = static_cast<NDIlib_send_instance_t>(arg);
  const int64_t start = monotonicMs();
  NDI_AUDIO_DATA_T slots[2];
  prepareAudioSlot(&slots[0]);
  prepareAudioSlot(&slots[1]);
  RisingStamp stamps;  // frames that waited go out within a millisecond
  int current = 0;
  while (g_tx.running) {
    _AVData* frame = nullptr;
    avqueue_popAVQueue(&g_tx.audio_queue, &frame);
    if (!frame) {
      // Both running and the queue are looked at again after waking, so a wake-up without a frame
      // does no harm.
      g_audio_ready.Wait(-1);
      continue;
    }
    NDI_AUDIO_DATA_T* s = &slots[current];
    // Limits the copy to the slot's 51200 bytes.
    const uint32_t size = frame->size < kAudioBufferSize ? frame->size : kAudioBufferSize;
    if (s->data && s->extra) {
      std::memcpy(s->data, frame->data, size);
      std::memcpy(s->extra, kAacConfig, sizeof kAacConfig);
      // The rate must agree with kAacConfig, which announces 48000 Hz. The slot keeps the
      // corrected value, so the message appears at most once per slot.
      if (s->frame.sample_rate != 48000) {
        avPrintf("[Audio] sample_rate:%d -> %d\n", s->frame.sample_rate, 48000);
        s->frame.sample_rate = 48000;
      }
      sendAudio(sender, s, size, int64_t(stamps.next(uint64_t(monotonicMs() - start))));
      current ^= 1;
    }
    avqueue_freeAvData(frame);
  }
  for (auto& s : slots) {
    free(s.data);
    free(s.extra);
  }
  return nullptr;
}

void* NDI_HX_thread(void*) {
  pthread_setname_np(pthread_self(), "ndi_pusher");
  NDIlib_send_create_t create{};
  create.name = g_tx.name;
  create.groups = nullptr;
  create.clock_video = true;
  create.clock_audio = true;
  NDIlib_send_instance_t sender = NDIlib_send_create_v2(&create, ndi_builtin_config_json());
  const int64_t start = monotonicMs();
  video_send_data slots[2];
  prepareVideoSlot(&slots[0]);
  prepareVideoSlot(&slots[1]);
  RisingStamp stamps;  // units that waited go out within a millisecond

  // Taking the lock alone makes this exclusive with uninit. Either uninit came first and g_stop
  // keeps running at 0, so the thread goes straight to its cleanup, or running is set here and
  // uninit clears it afterwards.
  pthread_rwlock_wrlock(&g_push_lock);
  if (!g_stop) g_tx.running = 1;
  pthread_rwlock_unlock(&g_push_lock);
  pthread_t audio;
  // If the audio thread cannot be started, video is sent alone; the flag also keeps the join below
  // from using an unset handle.
  const bool audio_started = g_tx.running && pthread_create(&audio, nullptr, send_aac_audio, sender) == 0;
  g_need_idr = 1;

  int current = 0;
  while (g_tx.running) {
    _AVData* unit = nullptr;
    avqueue_popAVQueue(&g_tx.video_queue, &unit);
    if (!unit) {
      g_video_ready.Wait(-1);
      continue;
    }
    // Byte 4 is the first NAL header after a four-byte start code: an H.264
    // SPS or an H.265 VPS opens a key frame.
    const bool key = unit->size > 4 && (unit->data[4] == 0x67 || unit->data[4] == 0x40);
    video_send_data* s = &slots[current];
    if (unit->size > kVideoBufferSize) {
      // Only this unit is lost; the picture goes on with the next key frame.
      avPrintf("[Error] The datalen of video than buffer(data:%d, extra:%d)\n", int(kVideoBufferSize),
               int(kVideoExtraSize));
    } else if (s->data) {
      std::memcpy(s->data, unit->data, unit->size);
      sendVideo(sender, s, unit->size, key, int64_t(stamps.next(uint64_t(monotonicMs() - start))));
      // Switches only after a send. A skipped unit leaves the index alone, because the other slot
      // may still be in use by the last asynchronous send.
      current ^= 1;
    }
    avqueue_freeAvData(unit);
  }

  // Sending a null frame waits until the library has finished with the last slot; freeing the
  // buffers before that would pull memory from under it.
  if (sender) NDIlib_send_send_video_scatter_async(sender, nullptr, nullptr);
  // The audio thread still uses the sender, so it must end before the sender is destroyed.
  if (audio_started) pthread_join(audio, nullptr);
  for (auto& s : slots) {
    free(s.data);
    free(s.extra);
  }
  NDIlib_send_destroy(sender);
  avPrintf("[Video] -- END --\n");
  return nullptr;
}

// A copy of the bytes as a unit; null when out of memory.
_AVData* copyUnit(const uint8_t* bytes, uint32_t size, uint32_t kind) {
  _AVData* unit = new (std::nothrow) _AVData;
  if (!unit) return nullptr;
  // Both callers have refused size 0, so a null result here means that memory ran out.
  unit->data = static_cast<unsigned char*>(malloc(size));
  if (!unit->data) {
    delete unit;
    return nullptr;
  }
  std::memcpy(unit->data, bytes, size);
  unit->size = size;
  unit->capacity = size;
  unit->kind = kind;
  return unit;
}

// Takes over the unit in every case: it ends up in the queue or is freed. The callers' own check
// of running is made without the lock and may be outdated by now, so it is repeated here. The lock
// is shared, so video and audio pushes do not hold each other up.
void queueWhileRunning(_AVQueue* queue, Zarkeno::Event& ready, _AVData* unit) {
  pthread_rwlock_rdlock(&g_push_lock);
  if (g_tx.running) {
    avqueue_pushAVQueue(queue, unit);
    // The queue owns the unit now; clearing the pointer keeps the free below from releasing it.
    unit = nullptr;
    ready.Set();
  }
  pthread_rwlock_unlock(&g_push_lock);
  avqueue_freeAvData(unit);
}

}  // namespace

// Returns 0 when the thread was started, 1 when already initialised (the earlier settings stay)
// and -1 when the thread could not be created. After 0 the sender may not exist yet;
// ndi_hx_tx_ctrl_is_enable tells when pushes are taken.
int ndi_hx_tx_ctrl_init(const char* name, unsigned short width, unsigned short height, float fps, int unused,
                        int audio_channels, unsigned sample_rate, unsigned samples_per_frame) {
  std::lock_guard<std::mutex> lock(g_lifecycle);
  if (g_tx.initialised) return 1;
  std::memset(g_tx.name, 0, sizeof g_tx.name);
  g_tx.initialised = 1;
  if (name)
    snprintf(g_tx.name, sizeof g_tx.name, "%s", name);
  else
    setDefaultName();
  avPrintf("ndi_hx_tx_ctrl_init %s,width:%d,height:%d,fps:%f\n", g_tx.name, width, height, double(fps));
  g_tx.width = width;
  g_tx.height = height;
  g_tx.fps = fps;
  g_tx.reserved = unused;
  g_tx.channels = audio_channels;
  g_tx.sample_rate = int(sample_rate);
  g_tx.samples_per_frame = int(samples_per_frame);
  avqueue_initAVQueue(&g_tx.video_queue, 120);
  avqueue_initAVQueue(&g_tx.audio_queue, 10);
  // Must come before the thread is created: a value left from an earlier uninit would keep the new
  // thread from ever setting running.
  g_stop = false;
  if (pthread_create(&g_tx.video_thread, nullptr, NDI_HX_thread, nullptr) != 0) {
    avqueue_uninitAVQueue(&g_tx.video_queue);
    avqueue_uninitAVQueue(&g_tx.audio_queue);
    g_tx.initialised = 0;
    return -1;
  }
  return 0;
}

void ndi_hx_tx_ctrl_uninit(void) {
  std::lock_guard<std::mutex> lock(g_lifecycle);
  if (!g_tx.initialised) return;
  // Waits for pushes in progress to finish; later ones see running at 0 and free their unit.
  pthread_rwlock_wrlock(&g_push_lock);
  g_stop = true;
  g_tx.running = 0;
  pthread_rwlock_unlock(&g_push_lock);
  // Both sending threads may be waiting for a unit.
  g_video_ready.Set();
  g_audio_ready.Set();
  // The video thread joins the audio thread before it ends, so this one join covers both and
  // nothing reads the queues afterwards.
  pthread_join(g_tx.video_thread, nullptr);
  avqueue_uninitAVQueue(&g_tx.video_queue);
  avqueue_uninitAVQueue(&g_tx.audio_queue);
  g_tx.initialised = 0;
}

// False after init until the video thread has created its sender and set running.
bool ndi_hx_tx_ctrl_is_enable(void) { return g_tx.running; }

// Drops the unit silently when not running, empty or out of memory. The bytes are copied, so the
// caller may reuse its buffer at once. Picture size and time in the NDI frame come from init and
// from the moment of sending, not from these arguments.
void ndi_hx_tx_ctrl_push_video_data(const uint8_t* unit, uint32_t size, uint16_t width, uint16_t height,
                                    uint64_t timestamp) {
  if (!g_tx.running || !unit || size == 0) return;
  _AVData* d = copyUnit(unit, size, 0);
  if (!d) return;
  d->fourcc = FOURCC_H264;
  d->width = width;
  d->height = height;
  d->timestamp = timestamp;
  queueWhileRunning(&g_tx.video_queue, g_video_ready, d);
}

void ndi_hx_tx_ctrl_push_audio_data(const uint8_t* frame, uint32_t size) {
  if (!g_tx.running || !frame || size == 0) return;
  _AVData* d = copyUnit(frame, size, 1);
  if (d) queueWhileRunning(&g_tx.audio_queue, g_audio_ready, d);
}

bool ndi_hx_tx_crtl_video_is_need_idr_frame(void) { return g_need_idr; }
void ndi_hx_tx_crtl_video_clear_need_idr_frame(void) { g_need_idr = 0; }
// Points into g_tx, so the text changes with the next init that takes effect.
const char* ndi_hx_tx_ctrl_get_name(void) { return g_tx.name; }
