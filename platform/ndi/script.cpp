/*
 * Plays scripted video and audio through the runtime's C send calls, and records what a source
 * delivers over TCP. A Source owns one sender handle; its player threads build frames, send them
 * and sleep in State::sleepUntil until the next is due, until stop() ends and joins them. The
 * splitters cut an H.264 stream into access units and an ADTS stream into bare frames. A Recorder
 * connects like a receiver, and its reader thread copies each media message into a list that other
 * threads wait on and read under the state's mutex.
 */
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

#include "ndi/ndi_script.h"
#include "net.h"
#include "runtime.h"

namespace ndi_script {
namespace {

using Clock = std::chrono::steady_clock;

// Arrival times come from the steady clock, so differences between them survive changes of the
// system time.
int64_t steadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
}

}  // namespace

// Player threads and the PTZ handler hold plain pointers to this state, so it must outlive both.
struct Source::State {
  NDIlib_send_instance_t handle = nullptr;
  ndi_rt::Sender* sender = nullptr;
  Clock::time_point start = Clock::now();
  std::mutex mutex;  // stop_ and the PTZ record
  std::condition_variable cv;
  bool stop = false;
  std::vector<std::thread> players;
  std::vector<PtzCall> ptz;
  // Atomic because unitsPlayed() reads it without the mutex while players count.
  std::atomic<uint64_t> units{0};

  // Sleeps until t; false when stopped first.
  bool sleepUntil(Clock::time_point t) {
    std::unique_lock<std::mutex> lock(mutex);
    // wait_until returns the value of stop, hence the negation. When t has already passed it
    // returns at once, so a late player sends without pause until it has caught up.
    return !cv.wait_until(lock, t, [&] { return stop; });
  }
};

Source::Source(const SourceOptions& options) : state_(new State) {
  ndi_rt::SenderOptions o;
  o.name = options.name;
  o.ptz = options.ptz;
  o.ptz_delay_ms = options.ptz_delay_ms;
  o.url_text = options.url_text;
  state_->handle = ndi_rt::createSender(o);
  // After a failure sender stays null, ok() is false, and the send and play calls do nothing.
  if (!state_->handle) return;
  state_->sender = state_->handle->sender.get();
  State* s = state_.get();
  // Runs on a receiver's reader thread with the sender's own mutex held, so it must not call back
  // into connections() or broadcast().
  state_->sender->setPtzHandler([s](const ndi_rt::PtzMsg& m) {
    std::lock_guard<std::mutex> lock(s->mutex);
    s->ptz.push_back({m.command, m.a, m.b});
  });
}

namespace {
SourceOptions named(const std::string& name, bool ptz) {
  SourceOptions o;
  o.name = name;
  o.ptz = ptz;
  return o;
}
}  // namespace

Source::Source(const std::string& name, bool ptz) : Source(named(name, ptz)) {}

// The players send through the handle, so they are joined before it is destroyed. The state is
// still alive at that point for a PTZ command arriving late.
Source::~Source() {
  stop();
  NDIlib_send_destroy(state_->handle);
}

bool Source::ok() const { return state_->sender != nullptr; }
std::string Source::url() const { return ok() ? state_->sender->url() : std::string(); }
int Source::connections() const { return ok() ? state_->sender->connections() : 0; }
uint64_t Source::unitsPlayed() const { return state_->units; }

// Sends one access unit as two scattered blocks, the packet header and then the unit. The null
// pointer and zero size end the lists. The size must fit an int.
void Source::sendH264(const uint8_t* unit, size_t size, int width, int height, int rate_n, int rate_d, bool key) {
  if (!ok()) return;
  // Time stamps are the milliseconds since the source was built, not taken from the stream; pts
  // equals dts, so no frame reordering is expressed.
  const int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - state_->start).count();
  NDIlib_compressed_packet_t header{};
  header.version = sizeof header;
  header.fourcc = NDIlib_FourCC_H264;
  header.pts = header.dts = ms;
  header.flags = key ? NDIlib_compressed_packet_flags_keyframe : 0;
  header.data_size = uint32_t(size);
  const uint8_t* blocks[] = {reinterpret_cast<const uint8_t*>(&header), unit, nullptr};
  const int sizes[] = {int(sizeof header), int(size), 0};
  NDIlib_frame_scatter_t scatter{blocks, sizes};
  NDIlib_video_frame_v2_t frame{};
  frame.width = width;
  frame.height = height;
  frame.fourcc = NDIlib_FourCC_H264;
  frame.frame_rate_n = rate_n;
  frame.frame_rate_d = rate_d;
  frame.frame_format = NDIlib_frame_format_type_progressive;
  frame.timecode = ms;
  NDIlib_send_send_video_scatter_async(state_->handle, &frame, &scatter);
}

void Source::sendUyvy(const uint8_t* pixels, int width, int height, int rate_n, int rate_d) {
  if (!ok()) return;
  NDIlib_video_frame_v2_t frame{};
  frame.width = width;
  frame.height = height;
  frame.fourcc = NDIlib_FourCC_UYVY;
  frame.frame_rate_n = rate_n;
  frame.frame_rate_d = rate_d;
  frame.frame_format = NDIlib_frame_format_type_progressive;
  frame.data = const_cast<uint8_t*>(pixels);
  // UYVY takes two bytes a pixel: a width of 1920 gives 3840 bytes a line, and the picture must
  // hold height such lines.
  frame.line_stride = width * 2;
  NDIlib_send_send_video_scatter_async(state_->handle, &frame, nullptr);
}

void Source::sendPlanarAudio(const float* planar, int channels, int samples, int rate) {
  if (!ok()) return;
  NDIlib_audio_frame_v3_t frame{};
  frame.sample_rate = rate;
  frame.channels = channels;
  frame.samples = samples;
  frame.fourcc = NDIlib_FourCC_FLTp;
  frame.data = reinterpret_cast<uint8_t*>(const_cast<float*>(planar));
  // In bytes, from one channel's first sample to the next channel's: 1024 float samples give 4096.
  frame.channel_stride = samples * 4;
  NDIlib_send_send_audio_scatter(state_->handle, &frame, nullptr);
}

// Works in two passes: find the NAL units, then group them into access units, each NAL unit
// written again behind a four-byte start code. Bytes before the first start code are ignored, and
// input without one gives an empty list.
std::vector<std::vector<uint8_t>> splitAccessUnits(const std::vector<uint8_t>& s) {
  // NAL units between start codes (00 00 01, with any zeros before it).
  std::vector<std::pair<size_t, size_t>> nals;
  size_t i = 0, start = std::string::npos;
  while (i + 3 <= s.size()) {
    if (s[i] == 0 && s[i + 1] == 0 && s[i + 2] == 1) {
      if (start != std::string::npos) {
        // Zeros before a start code are cut off the unit before it. In 00 00 01 65 88 80 00 00 00
        // 01 41 the second code is found at index 7, end moves back to 6, and the first unit is 65
        // 88 80.
        size_t end = i;
        while (end > start && s[end - 1] == 0) --end;
        nals.push_back({start, end});
      }
      start = i + 3;
      i += 3;
    } else {
      ++i;
    }
  }
  if (start != std::string::npos && start < s.size()) nals.push_back({start, s.size()});

  std::vector<std::vector<uint8_t>> units;
  std::vector<uint8_t> unit;
  bool unit_has_slice = false;
  for (auto [b, e] : nals) {
    if (e <= b) continue;
    // The low five bits are the NAL type: 0x65 gives 5, a key picture's slice, and 0x67 gives 7, a
    // sequence parameter set.
    const int type = s[b] & 0x1F;
    const bool slice = type == 1 || type == 5;
    // The value zero is coded as a single 1 bit, so the top bit of the byte after the NAL header
    // marks a picture's first slice. Further slices have it clear and stay in the same unit.
    const bool first_slice = slice && e > b + 1 && (s[b + 1] & 0x80);  // first_mb_in_slice == 0
    // A delimiter (9) opens a unit; SEI and parameter sets do so only after a slice, which keeps
    // them with the picture they precede. Types 7 8 5 1, with 5 and 1 first slices, give two
    // units: 7 8 5 and 1.
    const bool starts_unit =
        type == 9 || ((type == 6 || type == 7 || type == 8) && unit_has_slice) || (first_slice && unit_has_slice);
    if (starts_unit && !unit.empty()) {
      units.push_back(std::move(unit));
      unit.clear();
      unit_has_slice = false;
    }
    static const uint8_t kCode[4] = {0, 0, 0, 1};
    unit.insert(unit.end(), kCode, kCode + 4);
    unit.insert(unit.end(), s.begin() + long(b), s.begin() + long(e));
    unit_has_slice = unit_has_slice || slice;
  }
  if (!unit.empty()) units.push_back(std::move(unit));
  return units;
}

// Returns the frames without their ADTS headers. It stops at the first bad header or cut-off frame
// and keeps what it has so far; it does not search for the next sync word.
std::vector<std::vector<uint8_t>> splitAdts(const std::vector<uint8_t>& a) {
  std::vector<std::vector<uint8_t>> frames;
  size_t i = 0;
  while (i + 7 <= a.size() && a[i] == 0xFF && (a[i + 1] & 0xF0) == 0xF0) {
    // A 13-bit length spread over three bytes, header included. With the low two bits of the first
    // zero, then 0x2E and 0x7F, it is 46 * 8 + 3 = 371 bytes.
    const size_t len = (size_t(a[i + 3] & 3) << 11) | (size_t(a[i + 4]) << 3) | (a[i + 5] >> 5);
    // The bit is set when there is no checksum; otherwise two checksum bytes follow the seven of
    // the header.
    const size_t head = (a[i + 1] & 1) ? 7 : 9;
    // A length shorter than the header would give a backward range, and a zero length would keep
    // the loop in place.
    if (len < head || i + len > a.size()) break;
    frames.emplace_back(a.begin() + long(i + head), a.begin() + long(i + len));
    i += len;
  }
  return frames;
}

// Returns true once the player thread is started, not when the file has been played. An unreadable
// file gives no units and so false. Width, height and rate are taken from the caller, not from the
// stream.
bool Source::playH264File(const std::string& path, int width, int height, int fps, bool loop) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  auto units = std::make_shared<std::vector<std::vector<uint8_t>>>(splitAccessUnits(bytes));
  if (units->empty() || fps <= 0 || !ok()) return false;
  State* s = state_.get();
  // Guards the list of players against stop(), which swaps it out.
  std::lock_guard<std::mutex> lock(s->mutex);
  s->players.emplace_back([this, s, units, width, height, fps, loop] {
    pthread_setname_np(pthread_self(), "ndi_src_play");
    const auto begin = Clock::now();
    for (uint64_t n = 0;; ++n) {
      const size_t i = size_t(n % units->size());
      // n goes on counting across repeats, so the schedule below runs on without a gap while i
      // returns to the first unit.
      if (n > 0 && i == 0 && !loop) break;
      const auto& u = (*units)[i];
      // Byte 4 is the first NAL header, right behind the four-byte start code that
      // splitAccessUnits() wrote.
      const int type = u.size() > 4 ? (u[4] & 0x1F) : 0;
      bool key = type == 7 || type == 5;
      // A unit that opens with a delimiter or SEI shows its key slice only further in, so the
      // later start codes are searched for type 5.
      for (size_t k = 4; !key && k + 4 < u.size(); ++k)
        key = u[k] == 0 && u[k + 1] == 0 && u[k + 2] == 1 && (u[k + 3] & 0x1F) == 5;
      sendH264(u.data(), u.size(), width, height, fps, 1, key);
      s->units++;
      // Due times are counted from begin, not from the last wake-up, so delays and rounding do not
      // add up: at 30 fps they are 33333, 66666 and 100000 microseconds.
      if (!s->sleepUntil(begin + std::chrono::microseconds(int64_t(n + 1) * 1000000 / fps))) break;
    }
  });
  return true;
}

void Source::playUyvy(std::vector<uint8_t> picture, int width, int height, int fps) {
  if (!ok() || fps <= 0) return;
  State* s = state_.get();
  std::lock_guard<std::mutex> lock(s->mutex);
  // The thread owns the picture, because it sends the same one again for each frame until stop().
  s->players.emplace_back([this, s, picture = std::move(picture), width, height, fps] {
    pthread_setname_np(pthread_self(), "ndi_src_play");
    const auto begin = Clock::now();
    for (int64_t n = 0;; ++n) {
      sendUyvy(picture.data(), width, height, fps, 1);
      if (!s->sleepUntil(begin + std::chrono::microseconds((n + 1) * 1000000 / fps))) break;
    }
  });
}

// fill runs on the player thread and must write channels * samples_per_block floats, one whole
// channel after another, as sendPlanarAudio() lays them out.
void Source::playAudio(std::function<void(float*, int)> fill, int channels, int rate, int samples_per_block) {
  if (!ok() || channels <= 0 || rate <= 0 || samples_per_block <= 0) return;
  State* s = state_.get();
  std::lock_guard<std::mutex> lock(s->mutex);
  s->players.emplace_back([this, s, fill = std::move(fill), channels, rate, samples_per_block] {
    pthread_setname_np(pthread_self(), "ndi_src_play");
    std::vector<float> block(size_t(channels) * size_t(samples_per_block));
    const auto begin = Clock::now();
    for (int64_t n = 0;; ++n) {
      fill(block.data(), samples_per_block);
      sendPlanarAudio(block.data(), channels, samples_per_block, rate);
      // Blocks of 1024 at 48000 Hz are due at 21333, 42666 and 64000 microseconds, again counted
      // from begin.
      const auto due = begin + std::chrono::microseconds((n + 1) * samples_per_block * int64_t(1000000) / rate);
      if (!s->sleepUntil(due)) break;
    }
  });
}

void Source::stop() {
  std::vector<std::thread> players;
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->stop = true;
    // The threads are taken out under the lock but joined after it is released, since sleepUntil()
    // needs the same mutex to see the stop.
    players.swap(state_->players);
  }
  state_->cv.notify_all();
  for (auto& t : players) t.join();
  std::lock_guard<std::mutex> lock(state_->mutex);
  // Cleared once the old players are gone, so that new ones can be started after a stop.
  state_->stop = false;
}

std::vector<PtzCall> Source::ptzCalls() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->ptz;
}

struct Recorder::State {
  // Set before the reader starts and closed after it is joined, so the reader uses it without the
  // mutex.
  int fd = -1;
  std::thread reader;
  mutable std::mutex mutex;
  mutable std::condition_variable cv;
  std::vector<Packet> packets;
  size_t video = 0, audio = 0;
  bool connected = false;
  bool ptz = false;
};

Recorder::Recorder(const std::string& url) : state_(new State) {
  State* s = state_.get();
  s->fd = ndi_rt::connectTo(url, 1000);
  // No reader is started then: connected() stays false and a waitFor() for packets runs into its
  // timeout.
  if (s->fd < 0) return;
  const ndi_rt::Bytes hello = ndi_rt::encodeHello({NDIlib_recv_color_format_compressed, 100, "recorder"});
  ndi_rt::writeAll(s->fd, hello.data(), hello.size());
  s->reader = std::thread([s] {
    ndi_rt::MessageAssembler in;
    for (;;) {
      const ssize_t k = recv(s->fd, in.next(), in.want(), 0);
      if (k < 0 && errno == EINTR) continue;
      if (k <= 0) break;
      if (!in.advance(size_t(k))) {
        if (in.failed()) break;
        continue;
      }
      auto m = in.take();
      std::lock_guard<std::mutex> lock(s->mutex);
      if (m.type == ndi_rt::MsgType::kSourceInfo) {
        ndi_rt::SourceInfoMsg info;
        if (ndi_rt::decodeSourceInfo(m.body->data(), m.body->size(), &info)) {
          // Stays set when the connection ends later, while ptz follows the newest source
          // information, such as a delayed offer.
          s->connected = true;
          s->ptz = info.ptz;
        }
      }
      ndi_rt::MediaMsg media;
      if (ndi_rt::decodeMedia(m.type, m.body->data(), m.body->size(), &media)) {
        Packet p;
        p.video = media.video;
        p.fourcc = media.fourcc;
        p.width = media.width;
        p.height = media.height;
        p.rate_n = media.rate_n;
        p.rate_d = media.rate_d;
        p.line_stride = media.line_stride;
        p.sample_rate = media.sample_rate;
        p.channels = media.channels;
        p.samples = media.samples;
        p.channel_stride = media.channel_stride;
        p.timecode = media.timecode;
        p.timestamp = media.timestamp;
        p.compressed = media.compressed;
        p.header = media.packet;
        // Copied, because the message body is let go at the end of this pass while the packet
        // stays in the list.
        if (media.data) p.data.assign(media.data, media.data + media.data_size);
        if (media.extra) p.extra.assign(media.extra, media.extra + media.extra_size);
        p.arrival_ms = steadyMs();
        (p.video ? s->video : s->audio)++;
        s->packets.push_back(std::move(p));
      }
      s->cv.notify_all();
    }
  });
}

// Shutdown ends the reader's blocking recv; the descriptor is closed only after the join, so its
// number cannot be reused while the thread still reads.
Recorder::~Recorder() {
  if (state_->fd >= 0) shutdown(state_->fd, SHUT_RDWR);
  if (state_->reader.joinable()) state_->reader.join();
  if (state_->fd >= 0) close(state_->fd);
}

bool Recorder::connected() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->connected;
}

bool Recorder::ptzOffered() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->ptz;
}

// Waits for totals since the connection was made, not since this call, so it returns true at once
// when enough has come already.
bool Recorder::waitFor(size_t video, size_t audio, int timeout_ms) const {
  std::unique_lock<std::mutex> lock(state_->mutex);
  return state_->cv.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                             [&] { return state_->video >= video && state_->audio >= audio; });
}

std::vector<Packet> Recorder::packets() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->packets;
}

}  // namespace ndi_script
