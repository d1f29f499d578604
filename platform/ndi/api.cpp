// The runtime's C calls over its sender, receiver and finder objects.
#include <cstdio>
#include <cstring>

#include "runtime.h"

using ndi_rt::Bytes;
using ndi_rt::MediaMsg;
using ndi_rt::Receiver;

// The handle owns its object through the unique_ptr, so deleting the handle in the destroy call
// also destroys the finder.
struct ndi_runtime_finder {
  std::unique_ptr<ndi_rt::Finder> finder;
};

struct ndi_runtime_receiver {
  std::unique_ptr<Receiver> receiver;
};

// Borrows the receiver without owning it, so the receiver handle has to outlive this one. The
// mutex guards the map of lent frames. The map's shared_ptr keeps a frame's bytes alive while the
// caller holds the bare pointer, and a multimap lets one data pointer be lent several times, with
// one entry for each loan.
struct ndi_runtime_framesync {
  Receiver* receiver = nullptr;
  std::mutex mutex;
  // Frames handed out and not yet freed, by their data pointer.
  std::unordered_multimap<const uint8_t*, std::shared_ptr<Receiver::VideoItem>> lent;
};

namespace ndi_rt {

// Returns null when no sender could be made, so callers get either a handle with a live sender
// inside or nothing.
NDIlib_send_instance_t createSender(const SenderOptions& options) {
  auto sender = Sender::create(options);
  if (!sender) return nullptr;
  return new ndi_runtime_sender{std::move(sender)};
}

}  // namespace ndi_rt

namespace {

// The compressed packet of a scatter list: header, data, extra data. The
// blocks are used in place when they come one part each, else gathered.
struct ScatteredPacket {
  // The header is a copy, while data and extra point either into the caller's blocks or into
  // gathered. Both must therefore stay alive and unchanged until the message has been encoded.
  NDIlib_compressed_packet_t header{};
  const uint8_t* data = nullptr;
  const uint8_t* extra = nullptr;
  Bytes gathered;
};

// Validates the block list and fills the packet, returning false for a list that does not add up.
// The list ends at the first null block, and sizes is read only up to there. A negative size is
// refused before it is cast to size_t, where it would turn into a huge length.
bool readScatter(const NDIlib_frame_scatter_t* scatter, ScatteredPacket* out) {
  if (!scatter || !scatter->blocks || !scatter->sizes) return false;
  std::vector<std::pair<const uint8_t*, size_t>> blocks;
  size_t total = 0;
  for (size_t i = 0; scatter->blocks[i] != nullptr; ++i) {
    if (scatter->sizes[i] < 0) return false;
    blocks.push_back({scatter->blocks[i], size_t(scatter->sizes[i])});
    total += size_t(scatter->sizes[i]);
  }
  constexpr size_t kHead = sizeof(NDIlib_compressed_packet_t);
  if (blocks.empty() || total < kHead) return false;
  // A first block of exactly header size can be read without joining anything. Any other split may
  // cut through the header, so all blocks are joined first and the header is read from the start
  // of the result.
  if (blocks[0].second == kHead) {
    std::memcpy(&out->header, blocks[0].first, kHead);
  } else {
    for (auto& [p, n] : blocks) out->gathered.insert(out->gathered.end(), p, p + n);
    std::memcpy(&out->header, out->gathered.data(), kHead);
  }
  const NDIlib_compressed_packet_t& h = out->header;
  // The version field has to equal the header's own size. The lengths must also match exactly:
  // with a header of H bytes, data_size 1000 and extra_data_size 40, the blocks have to total H +
  // 1040.
  if (h.version != kHead || total != kHead + size_t(h.data_size) + size_t(h.extra_data_size)) return false;
  if (out->gathered.empty()) {
    // In-place use needs block 1 to be the whole data and block 2 the whole extra data, if there
    // is some. Because the total was already checked, further blocks can only be empty. Data split
    // into 600 + 400 bytes fails this test and is gathered instead.
    const bool one_each = blocks.size() >= 2 && blocks[1].second == h.data_size &&
                          (h.extra_data_size == 0 || (blocks.size() >= 3 && blocks[2].second == h.extra_data_size));
    if (!one_each) {
      for (auto& [p, n] : blocks) out->gathered.insert(out->gathered.end(), p, p + n);
    } else {
      out->data = blocks[1].first;
      out->extra = h.extra_data_size ? blocks[2].first : nullptr;
      return true;
    }
  }
  // The joined bytes lie as header, data, extra data, so both pointers are offsets into gathered.
  // They are taken after the last insert, since a growing vector may move its storage.
  out->data = out->gathered.data() + kHead;
  out->extra = out->data + h.data_size;
  return true;
}

// A compressed packet rides in the message as it came.
void carryPacket(const ScatteredPacket& packet, MediaMsg* m) {
  // Only pointers are stored here, so the packet must outlive the encoding of the message. The
  // sizes come from the header, which readScatter has matched against the real block lengths.
  m->compressed = true;
  m->packet = packet.header;
  m->data = packet.data;
  m->data_size = packet.header.data_size;
  m->extra = packet.extra;
  m->extra_size = packet.header.extra_data_size;
}

// Returns void so that the send calls can log and leave in one return statement.
void dropped(const char* what) { fprintf(stderr, "ndi runtime: %s dropped (not a well-formed packet)\n", what); }

}  // namespace

extern "C" {

// There is no global state to set up or tear down here; each create call builds its own object.
bool NDIlib_initialize(void) { return true; }
void NDIlib_destroy(void) {}

// The settings are ignored. A null result means that the finder could not be created.
NDIlib_find_instance_t NDIlib_find_create_v2(const NDIlib_find_create_t*) {
  auto finder = ndi_rt::Finder::create();
  return finder ? new ndi_runtime_finder{std::move(finder)} : nullptr;
}

void NDIlib_find_destroy(NDIlib_find_instance_t finder) { delete finder; }

bool NDIlib_find_wait_for_sources(NDIlib_find_instance_t finder, uint32_t timeout_ms) {
  return finder && finder->finder->waitForChange(timeout_ms);
}

const NDIlib_source_t* NDIlib_find_get_current_sources(NDIlib_find_instance_t finder, uint32_t* count) {
  if (!finder) {
    if (count) *count = 0;
    return nullptr;
  }
  return finder->finder->currentSources(count);
}

NDIlib_recv_instance_t NDIlib_recv_create_v3(const NDIlib_recv_create_v3_t* settings) {
  return NDIlib_recv_create_v4(settings, nullptr);
}

NDIlib_recv_instance_t NDIlib_recv_create_v4(const NDIlib_recv_create_v3_t* settings, const char* config_json) {
  // Used only when the caller passes no settings; given settings are taken whole, without filling
  // in single fields.
  NDIlib_recv_create_v3_t defaults{};
  defaults.color_format = NDIlib_recv_color_format_fastest;
  defaults.bandwidth = NDIlib_recv_bandwidth_highest;
  return new ndi_runtime_receiver{std::make_unique<Receiver>(settings ? *settings : defaults, config_json)};
}

void NDIlib_recv_destroy(NDIlib_recv_instance_t receiver) { delete receiver; }

void NDIlib_recv_connect(NDIlib_recv_instance_t receiver, const NDIlib_source_t* source) {
  if (receiver) receiver->receiver->connect(source);
}

// Delivers no frames: the frame arguments are left untouched, and the call just waits for a status
// change up to the timeout. Video and audio are fetched through the framesync calls.
NDIlib_frame_type_e NDIlib_recv_capture_v2(NDIlib_recv_instance_t receiver, NDIlib_video_frame_v2_t*,
                                           NDIlib_audio_frame_v3_t*, NDIlib_metadata_frame_t*, uint32_t timeout_ms) {
  if (!receiver) return NDIlib_frame_type_error;
  return receiver->receiver->waitStatusChange(timeout_ms);
}

bool NDIlib_recv_ptz_is_supported(NDIlib_recv_instance_t receiver) {
  return receiver && receiver->receiver->ptzSupported();
}

// Shared path of the PTZ calls. A null receiver gives false, and commands with fewer than two
// values pass 0 for the rest.
static bool sendPtz(NDIlib_recv_instance_t receiver, uint32_t command, float a, float b) {
  return receiver && receiver->receiver->sendPtz(ndi_rt::PtzMsg{command, a, b});
}

bool NDIlib_recv_ptz_pan_tilt_speed(NDIlib_recv_instance_t r, float pan_speed, float tilt_speed) {
  return sendPtz(r, ndi_rt::kPtzPanTiltSpeed, pan_speed, tilt_speed);
}
bool NDIlib_recv_ptz_pan_tilt(NDIlib_recv_instance_t r, float pan, float tilt) {
  return sendPtz(r, ndi_rt::kPtzPanTilt, pan, tilt);
}
bool NDIlib_recv_ptz_zoom_speed(NDIlib_recv_instance_t r, float zoom_speed) {
  return sendPtz(r, ndi_rt::kPtzZoomSpeed, zoom_speed, 0);
}
bool NDIlib_recv_ptz_auto_focus(NDIlib_recv_instance_t r) { return sendPtz(r, ndi_rt::kPtzAutoFocus, 0, 0); }
bool NDIlib_recv_ptz_focus(NDIlib_recv_instance_t r, float focus) { return sendPtz(r, ndi_rt::kPtzFocus, focus, 0); }

NDIlib_framesync_instance_t NDIlib_framesync_create(NDIlib_recv_instance_t receiver) {
  if (!receiver) return nullptr;
  auto* fs = new ndi_runtime_framesync;
  fs->receiver = receiver->receiver.get();
  return fs;
}

void NDIlib_framesync_destroy(NDIlib_framesync_instance_t framesync) { delete framesync; }

// Hands out the next video frame without copying its bytes. The frame is cleared first, so a
// caller that finds data null knows that nothing was available. Each frame with data has to be
// given back through NDIlib_framesync_free_video, or its memory stays held until the framesync is
// destroyed.
void NDIlib_framesync_capture_video(NDIlib_framesync_instance_t fs, NDIlib_video_frame_v2_t* frame, int frame_format) {
  if (!frame) return;
  std::memset(frame, 0, sizeof *frame);
  frame->frame_format = frame_format;
  if (!fs) return;
  std::shared_ptr<Receiver::VideoItem> item = fs->receiver->nextVideo();
  if (!item) return;
  const MediaMsg& m = item->msg;
  frame->width = m.width;
  frame->height = m.height;
  frame->fourcc = m.fourcc;
  frame->frame_rate_n = m.rate_n;
  frame->frame_rate_d = m.rate_d;
  // For 1920 by 1080 this gives about 1.78; a height of zero gives 0 instead of a division by
  // zero.
  frame->aspect_ratio = m.height > 0 ? float(m.width) / float(m.height) : 0.0f;
  frame->timecode = m.timecode;
  frame->data = const_cast<uint8_t*>(m.data);
  frame->line_stride = m.compressed ? 0 : m.line_stride;
  frame->data_size = int(m.data_size);
  frame->timestamp = m.timestamp;
  // A frame without data is not recorded, because the free call ignores null data and would never
  // remove the entry.
  if (frame->data) {
    std::lock_guard<std::mutex> lock(fs->mutex);
    fs->lent.emplace(frame->data, std::move(item));
  }
}

void NDIlib_framesync_free_video(NDIlib_framesync_instance_t fs, NDIlib_video_frame_v2_t* frame) {
  if (!fs || !frame || !frame->data) return;
  std::lock_guard<std::mutex> lock(fs->mutex);
  auto it = fs->lent.find(frame->data);
  // Erases by iterator, not by key, so that just one loan ends when the same pointer was lent more
  // than once.
  if (it != fs->lent.end()) fs->lent.erase(it);
  // Clearing the pointer makes a second free of the same frame struct do nothing.
  frame->data = nullptr;
}

// The unnamed int argument is ignored. Without a framesync the frame comes back zeroed.
void NDIlib_framesync_capture_audio_v2(NDIlib_framesync_instance_t fs, NDIlib_audio_frame_v3_t* frame,
                                       int sample_rate, int, int samples) {
  if (!frame) return;
  if (!fs) {
    std::memset(frame, 0, sizeof *frame);
    return;
  }
  fs->receiver->audio().capture(frame, sample_rate, samples);
}

void NDIlib_framesync_free_audio_v2(NDIlib_framesync_instance_t, NDIlib_audio_frame_v3_t* frame) {
  ndi_rt::AudioStore::release(frame);
}

NDIlib_send_instance_t NDIlib_send_create_v2(const NDIlib_send_create_t* settings, const char*) {
  ndi_rt::SenderOptions options;
  if (settings) {
    // A std::string must not be assigned from a null pointer, so missing texts become empty ones.
    options.name = settings->name ? settings->name : "";
    options.groups = settings->groups ? settings->groups : "";
  }
  return ndi_rt::createSender(options);
}

void NDIlib_send_destroy(NDIlib_send_instance_t sender) { delete sender; }

void NDIlib_send_send_video_scatter_async(NDIlib_send_instance_t sender, const NDIlib_video_frame_v2_t* frame,
                                          const NDIlib_frame_scatter_t* scatter) {
  // Every frame is copied out before the call returns, so a flush (no frame)
  // has nothing to wait for.
  if (!sender || !frame) return;
  MediaMsg m;
  m.video = true;
  m.fourcc = frame->fourcc;
  m.width = frame->width;
  m.height = frame->height;
  m.rate_n = frame->frame_rate_n;
  m.rate_d = frame->frame_rate_d;
  m.frame_format = frame->frame_format;
  m.timecode = frame->timecode;
  m.timestamp = sender->sender->nextTimestamp();
  ScatteredPacket packet;
  // Uncompressed frames are always sent as key frames; a compressed packet replaces this with its
  // own keyframe flag.
  bool key = true;
  // Data set means an uncompressed frame; null data means that the content comes from the scatter
  // list.
  if (frame->data) {
    if (frame->width <= 0 || frame->height <= 0 || frame->line_stride <= 0) return dropped("video frame");
    m.line_stride = frame->line_stride;
    m.data = frame->data;
    // A stride of 3840 and a height of 1080 give 4147200 bytes.
    m.data_size = uint32_t(frame->line_stride) * uint32_t(frame->height);
  } else {
    if (!readScatter(scatter, &packet)) return dropped("video packet");
    carryPacket(packet, &m);
    key = packet.header.flags & NDIlib_compressed_packet_flags_keyframe;
  }
  // Encoding happens while packet and the caller's buffers are still alive; the shared result no
  // longer depends on this call's locals.
  sender->sender->broadcast(std::make_shared<const Bytes>(ndi_rt::encodeMedia(m)), true, key);
}

void NDIlib_send_send_audio_scatter(NDIlib_send_instance_t sender, const NDIlib_audio_frame_v3_t* frame,
                                    const NDIlib_frame_scatter_t* scatter) {
  if (!sender || !frame) return;
  MediaMsg m;
  m.video = false;
  m.fourcc = frame->fourcc;
  m.sample_rate = frame->sample_rate;
  m.channels = frame->channels;
  m.samples = frame->samples;
  m.timecode = frame->timecode;
  m.timestamp = sender->sender->nextTimestamp();
  ScatteredPacket packet;
  if (frame->data) {
    // Each sample takes 4 bytes, so 1600 samples need a channel stride of at least 6400. Two
    // channels at that stride make 12800 bytes.
    if (frame->channels <= 0 || frame->samples <= 0 || frame->channel_stride < frame->samples * 4)
      return dropped("audio frame");
    m.channel_stride = frame->channel_stride;
    m.data = frame->data;
    m.data_size = uint32_t(frame->channel_stride) * uint32_t(frame->channels);
  } else {
    if (!readScatter(scatter, &packet)) return dropped("audio packet");
    carryPacket(packet, &m);
  }
  // Audio has no keyframe distinction here, so the key argument is always true.
  sender->sender->broadcast(std::make_shared<const Bytes>(ndi_rt::encodeMedia(m)), false, true);
}

}  // extern "C"
