#include "rtmp_pusher.h"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "avlog.h"
#include "avqueue.h"
#include "devroot.h"
#include "fourcc.h"
#include "h264_sps.h"
#include "platform_thread.h"
#include "regular_file.h"
#include "replace_file.h"
#include "rtmp_link.h"
#include "rtmp_packetiser.h"
#include "stream_url.h"
#include "systick.h"
#include "thread_services.h"

namespace {

constexpr int kSlots = 4;
constexpr uint32_t kMonitorIntervalMs = 3000;
constexpr const char* kUrlFile = "/usr/bin/rtmp.ini";
constexpr const char* kUrlCopy = "/rtmp.ini";

// URL table: written under g_url_mutex; status readers read single bytes.
std::mutex g_url_mutex;
char g_url[kSlots][1024];
std::atomic<uint8_t> g_connected[kSlots];
int g_url_count = 0;
std::atomic<bool> g_url_changed{false};

// One link per URL slot, each connecting and sending on its own thread; the
// open streams are the links that stream. Producers and the API read the
// count, never the links.
std::unique_ptr<RtmpLink> g_links[kSlots];
std::atomic<int> g_stream_count{0};
// Thread-owned: the parameter cache.
_RTMPMetadata g_meta;

_AVQueue g_video_queue;
_AVQueue g_audio_queue;
std::atomic<bool> g_enable{false};
std::atomic<bool> g_run{false};
// A unit queued, the URLs replaced or the stop: the thread looks again.
SysWake g_work;
bool g_seen_enabled = false;
bool g_first_check = true;
bool g_copy_failing = false;  // logged once until a copy is made again
Zarkeno::PlatformThread g_thread;

void clearUrlTableLocked() {
  memset(g_url, 0, sizeof g_url);
  for (auto& c : g_connected) c.store(0);
  g_url_count = 0;
}

void clearSlotLocked(int slot) {
  g_url[slot][0] = '\0';
  g_connected[slot].store(0);
  --g_url_count;
}

// A new URL takes the first free slot (one shorter than 2 characters); with
// `or_unusable`, failing that, the first whose entry is too short to be a
// URL (2 characters, which no link streams).
bool placeInFreeSlotLocked(const std::string& url, bool or_unusable = false) {
  for (const size_t longest : {size_t(1), size_t(2)}) {
    if (longest == 2 && !or_unusable) break;
    for (int slot = 0; slot < kSlots; ++slot) {
      if (strlen(g_url[slot]) > longest) continue;
      if (!g_url[slot][0]) ++g_url_count;  // an entry it replaces was counted already
      strncpy(g_url[slot], url.c_str(), sizeof g_url[slot] - 1);
      g_connected[slot].store(0);
      return true;
    }
  }
  return false;
}

// A link's stream opened or closed (on the link's thread): the slot reports
// connected while its URL is still the one streamed.
void onLinkState(int slot, const std::string& url, bool streaming) {
  if (streaming)
    g_stream_count.fetch_add(1, std::memory_order_acq_rel);
  else
    g_stream_count.fetch_sub(1, std::memory_order_acq_rel);
  std::lock_guard<std::mutex> lock(g_url_mutex);
  if (url == g_url[slot]) g_connected[slot].store(streaming ? 1 : 0);
}

// Hands each link its slot's URL: a slot of 2 characters or fewer, and a URL
// an earlier slot holds too (one stream per distinct URL, stream_url.h),
// close the link.
void serveUrlTable() {
  std::string urls[kSlots];
  {
    std::lock_guard<std::mutex> lock(g_url_mutex);
    for (int slot = 0; slot < kSlots; ++slot) {
      if (strlen(g_url[slot]) <= 2) continue;
      bool earlier = false;
      for (int before = 0; before < slot; ++before) earlier |= stream_url_same(g_url[before], g_url[slot]);
      if (!earlier) urls[slot] = g_url[slot];
    }
  }
  for (int slot = 0; slot < kSlots; ++slot) g_links[slot]->serve(urls[slot]);
}

void closeAllLinks() {
  for (auto& link : g_links) link->serve("");
}

// Reads the counting lines of a URL file: a piece of at most 1023 bytes (the
// line buffer) with at least 7 characters including its line end; the line
// end is removed. Returns the number of counting lines; keeps the first four
// distinct ones (a URL written twice, in whatever spelling, is one stream and
// takes no place of another; its first spelling is kept).
int readCountingLines(FILE* f, std::vector<std::string>* first_four, bool log) {
  char line[1024];
  int count = 0;
  while (fgets(line, sizeof line, f)) {
    size_t len = strlen(line);
    if (len < 7) continue;
    if (line[len - 1] == '\n') {
      line[--len] = '\0';
      if (len && line[len - 1] == '\r') line[--len] = '\0';
    }
    if (log) avPrintf("----compare_rtmp_url_file:%s\n", line);
    if (first_four && first_four->size() < kSlots &&
        std::none_of(first_four->begin(), first_four->end(),
                     [&](const std::string& kept) { return stream_url_same(kept.c_str(), line); }))
      first_four->push_back(line);
    ++count;
  }
  return count;
}

// The URL files are read only as regular files: a FIFO under one of their
// names would hold the pusher's thread, and every stream with it, until a
// writer came (regular_file.h).
bool filesEqual(const std::string& a, const std::string& b) {
  FILE* fa = fopen_regular_file(a.c_str());
  FILE* fb = fopen_regular_file(b.c_str());
  bool equal = false;
  if (fa && fb) {
    static char ba[4096], bb[4096];
    const size_t na = fread(ba, 1, sizeof ba, fa);
    const size_t nb = fread(bb, 1, sizeof bb, fb);
    equal = na > 0 && na == nb && memcmp(ba, bb, na) == 0;
  }
  if (fa) fclose(fa);
  if (fb) fclose(fb);
  return equal;
}

// The copy becomes the file's bytes whole or stays as it was: a storage that
// cuts it (a full "/") must not leave a copy that names no URL.
bool copyFile(const std::string& from, const std::string& to) {
  FILE* in = fopen_regular_file(from.c_str());
  if (!in) return false;
  FileReplacement out(to.c_str());
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, in)) > 0 && out.write(buf, n)) {
  }
  const bool read = !ferror(in);
  fclose(in);
  if (!read) return false;
  return out.commit();
}

// ---- video classification -------------------------------------------------

// Copies one parameter set into the cache when it fits; says so when not.
void cacheParamSet(const uint8_t* nal, uint32_t len, uint8_t* dst, uint32_t* dst_len, const char* what) {
  if (len == 0 || len > kRtmpMaxParamSet) {
    avPrintf("==wyl %s, %s of %u bytes skipped (at most %u)\n", __func__, what, len, kRtmpMaxParamSet);
    return;
  }
  memcpy(dst, nal, len);
  *dst_len = len;
}

// Classifies a video unit once for every stream and refreshes the parameter
// cache from a key frame that carries the parameter sets.
void classify(RtmpJob* job) {
  const uint8_t* d = job->unit->data;
  const uint32_t size = job->unit->size;
  // A unit that holds an IDR slice is a key frame to the far end, whatever
  // comes first in it (an access unit delimiter, a three-byte start code).
  annexb_for_each_nal(d, size, [&](const uint8_t* nal, size_t) {
    job->idr = (nal[0] & 0x1F) == 5;
    return !job->idr;
  });
  if (size < 5 || d[1] != 0 || d[2] != 0 || d[3] != 1) return;
  const int first = d[4] & 0x1F;
  if (first == 5) {
    job->key = true;
    return;
  }
  if (first != 6 && first != 7) return;
  job->key = job->with_param_sets = true;
  annexb_for_each_nal(d, size, [&](const uint8_t* nal, size_t len) {
    const int type = nal[0] & 0x1F;
    if (type == 5) {
      const uint32_t header = uint32_t(nal - d);
      job->payload = header >= 4 && d[header - 4] == 0 ? header - 4 : header - 3;
      return false;
    }
    if (type == 7) cacheParamSet(nal, uint32_t(len), g_meta.Sps, &g_meta.nSpsLen, "SPS");
    if (type == 8) cacheParamSet(nal, uint32_t(len), g_meta.Pps, &g_meta.nPpsLen, "PPS");
    return true;
  });
  int width = 0, height = 0, fps = 0;
  if (g_meta.nSpsLen && new_h264_decode_sps(g_meta.Sps, g_meta.nSpsLen, &width, &height, &fps) == 1) {
    g_meta.nWidth = uint32_t(width);
    g_meta.nHeight = uint32_t(height);
  }
  g_meta.nFrameRate = 60;
  g_meta.nAudioSampleRate = 48000;
  g_meta.nAudioSampleSize = 16;
  g_meta.nAudioChannels = 1;
  g_meta.nAudioCodecId = 10;
  job->meta = std::make_shared<const _RTMPMetadata>(g_meta);
}

// Takes the unit (and frees it when nothing streams): one job shared by every
// open stream.
void fanOut(_AVData* unit, bool audio) {
  if (!g_enable.load() || g_stream_count.load(std::memory_order_acquire) == 0) {
    avqueue_freeAvData(unit);
    return;
  }
  auto job = std::make_shared<RtmpJob>();
  job->unit = unit;
  job->audio = audio;
  if (!audio) classify(job.get());
  const RtmpJobPtr shared = std::move(job);
  for (auto& link : g_links)
    if (link->streaming()) link->post(shared);
}

// Milliseconds until the next monitor run is due (0 when it is).
uint32_t untilMonitorMs(uint32_t last_monitor) {
  const uint32_t elapsed = systick_getElapseMS(last_monitor);
  return elapsed < kMonitorIntervalMs ? kMonitorIntervalMs - elapsed : 0;
}

void pusherThread() {
  set_working_cpuCore(2);
  uint32_t last_monitor = GetSysTick();
  bool first = true;
  while (g_run.load()) {
    if (first || isSysTickTimeout(last_monitor, kMonitorIntervalMs) || g_url_changed.exchange(false)) {
      first = false;
      rtmp_pusher_ctrl_monitor_process();
      last_monitor = GetSysTick();
    }
    _AVData* unit = nullptr;
    avqueue_popAVQueue(&g_video_queue, &unit);
    if (unit) fanOut(unit, false);
    _AVData* frame = nullptr;
    avqueue_popAVQueue(&g_audio_queue, &frame);
    if (frame) fanOut(frame, true);
    // Both queues empty: asleep until a producer queues a unit, the URLs
    // change, the pusher stops or the monitor is due.
    if (!unit && !frame) systick_waitUs(&g_work, uint64_t(std::max(untilMonitorMs(last_monitor), 1u)) * 1000u);
  }
}

bool slotConnected(const char* url) {
  std::lock_guard<std::mutex> lock(g_url_mutex);
  for (int slot = 0; slot < kSlots; ++slot)
    if (stream_url_same(g_url[slot], url)) return g_connected[slot].load() != 0;
  return false;
}

}  // namespace

int rtmp_pusher_ctrl_init(void) {
  {
    std::lock_guard<std::mutex> lock(g_url_mutex);
    clearUrlTableLocked();
  }
  g_seen_enabled = false;
  g_first_check = true;
  g_stream_count.store(0);
  for (int slot = 0; slot < kSlots; ++slot) g_links[slot] = std::make_unique<RtmpLink>(slot, onLinkState);
  avqueue_initAVQueue(&g_video_queue, 5);
  avqueue_initAVQueue(&g_audio_queue, 10);
  g_run.store(true);
  g_thread = Zarkeno::PlatformThread::spawn(pusherThread, "rtmp_pusher");
  return 0;
}

int rtmp_pusher_ctrl_uninit(void) {
  g_run.store(false);
  g_enable.store(false);
  systick_wake(&g_work);
  g_thread.stop();
  for (auto& link : g_links) link.reset();
  avqueue_uninitAVQueue(&g_video_queue);
  avqueue_uninitAVQueue(&g_audio_queue);
  return 1;
}

void rtmp_pusher_ctrl_enable(bool on) { g_enable.store(on); }

bool rtmp_pusher_ctrl_is_enable(void) { return g_enable.load(); }

void rtmp_pusher_ctrl_push_h26x_data_v2(const uint8_t* unit, uint32_t size) {
  if (g_stream_count.load(std::memory_order_acquire) == 0 || !unit || size == 0) return;
  auto* data = new _AVData();
  data->data = static_cast<unsigned char*>(malloc(size));
  if (!data->data) {
    delete data;
    return;
  }
  memcpy(data->data, unit, size);
  data->size = size;
  data->kind = 0;
  data->fourcc = FOURCC_H264;
  rtmp_pusher_ctrl_push_h26x_data(data);
}

void rtmp_pusher_ctrl_push_h26x_data(_AVData* unit) {
  if (g_enable.load() && g_stream_count.load(std::memory_order_acquire) > 0) {
    avqueue_pushAVQueue(&g_video_queue, unit);
    systick_wake(&g_work);
  } else {
    avqueue_freeAvData(unit);
  }
}

void rtmp_pusher_ctrl_push_aac_data_v2(const uint8_t* frame, uint32_t size) {
  if (g_stream_count.load(std::memory_order_acquire) == 0 || !frame || size == 0) return;
  if (avqueue_get_AVQueue_Size(&g_audio_queue) >= 6) return;
  auto* data = new _AVData();
  data->data = static_cast<unsigned char*>(malloc(size));
  if (!data->data) {
    delete data;
    return;
  }
  memcpy(data->data, frame, size);
  data->size = size;
  data->kind = 1;
  rtmp_pusher_ctrl_push_aac_data(data);
}

void rtmp_pusher_ctrl_push_aac_data(_AVData* unit) {
  avqueue_pushAVQueue(&g_audio_queue, unit);
  systick_wake(&g_work);
}

void rtmp_pusher_all_url_config_change(const char* url1, const char* url2, const char* url3, const char* url4) {
  const char* urls[kSlots] = {url1, url2, url3, url4};
  std::lock_guard<std::mutex> lock(g_url_mutex);
  clearUrlTableLocked();
  for (int slot = 0; slot < kSlots; ++slot) {
    if (!urls[slot] || !urls[slot][0]) continue;
    // A repeat of an earlier URL is one stream: its slot stays free.
    bool earlier = false;
    for (int before = 0; before < slot; ++before) earlier |= stream_url_same(g_url[before], urls[slot]);
    if (earlier) continue;
    strncpy(g_url[slot], urls[slot], sizeof g_url[slot] - 1);
    ++g_url_count;
  }
  g_url_changed.store(true);
  systick_wake(&g_work);
}

int rtmp_pusher_ctrl_is_connected_rtmp(const char* url) {
  if (!url) return 0;
  if (strcmp(url, "all") == 0) return g_stream_count.load() > 0 ? 1 : 0;
  return slotConnected(url) ? 1 : 0;
}

int rtmp_pusher_ctrl_rtmp_connect_status(const char* url) {
  if (!url || !g_enable.load()) return 0;
  return slotConnected(url) ? 2 : 1;
}

void rtmp_pusher_ctrl_is_connected_rtmp_v2(const char* url1, int* flag1, const char* url2, int* flag2, const char* url3,
                                           int* flag3, const char* url4, int* flag4) {
  const char* urls[kSlots] = {url1, url2, url3, url4};
  int* outs[kSlots] = {flag1, flag2, flag3, flag4};
  std::lock_guard<std::mutex> lock(g_url_mutex);
  for (int pair = 0; pair < kSlots; ++pair) {
    if (!urls[pair] || !outs[pair]) continue;
    for (int slot = 0; slot < kSlots; ++slot)
      if (stream_url_same(g_url[slot], urls[pair])) *outs[pair] = g_connected[slot].load();
  }
}

void rtmp_pusher_ctrl_get_rtmp_connect_status_v2(const char* url1, int* state1, const char* url2, int* state2,
                                                 const char* url3, int* state3, const char* url4, int* state4) {
  const char* urls[kSlots] = {url1, url2, url3, url4};
  int* outs[kSlots] = {state1, state2, state3, state4};
  for (int pair = 0; pair < kSlots; ++pair) {
    if (!urls[pair] || !outs[pair]) continue;
    *outs[pair] = g_enable.load() ? (slotConnected(urls[pair]) ? 2 : 1) : 0;
  }
}

int rtmp_pusher_ctrl_is_connected_rtmp_udisk_url(void) {
  if (!g_enable.load()) return 0;
  int mask = 0;
  for (int slot = 0; slot < kSlots; ++slot)
    if (g_connected[slot].load()) mask |= 3 << (2 * slot);
  return mask;
}

int rtmp_pusher_ctrl_is_connected_rtmp_ext_url(void) {
  if (!g_enable.load()) return 0;
  for (auto& c : g_connected)
    if (c.load()) return 3;
  return 2;
}

uint32_t rtmp_pusher_ctrl_get_rtmp_1s_average_Bps(void) {
  return g_enable.load() ? rtmp_pusher_get_1s_average_Bps() : 0;
}

int rtmp_url_change_from_u_file(void) {
  const std::string file = device_path(kUrlFile);
  const std::string copy = device_path(kUrlCopy);
  if (access(file.c_str(), F_OK) != 0) return -1;
  if (g_first_check) {
    g_first_check = false;
  } else if (filesEqual(file, copy)) {
    return -1;
  }
  // Copied directly rather than through "cp": the same bytes, no shell. A
  // copy that cannot be made is no change: the URLs of the copy before go
  // on streaming, and the next check tries again.
  if (!copyFile(file, copy)) {
    if (!g_copy_failing) avPrintf("==wyl %s, cannot copy %s: %s\n", __func__, kUrlFile, strerror(errno));
    g_copy_failing = true;
    return -1;
  }
  g_copy_failing = false;
  FILE* f = fopen_regular_file(file.c_str());
  if (!f) {
    avPrintf("open rtmp set file wrong\n");
    return -1;
  }
  const int count = readCountingLines(f, nullptr, true);
  fclose(f);
  return count;
}

int rtmp_url_merge_from_file(void) {
  const std::string copy = device_path(kUrlCopy);
  if (access(copy.c_str(), F_OK) != 0) return -1;
  FILE* f = fopen_regular_file(copy.c_str());
  if (!f) {
    printf("open rtmp set file wrong\n");
    return -1;
  }
  std::vector<std::string> lines;
  readCountingLines(f, &lines, false);
  fclose(f);

  std::lock_guard<std::mutex> lock(g_url_mutex);
  std::vector<const std::string*> waiting;  // new URLs that found every slot held
  for (const std::string& line : lines) {
    int holder = -1;
    for (int slot = 0; slot < kSlots; ++slot) {
      if (!stream_url_same(g_url[slot], line.c_str())) continue;
      if (holder < 0)
        holder = slot;
      else
        clearSlotLocked(slot);  // the same URL twice: one stream
    }
    if (holder < 0 && !placeInFreeSlotLocked(line)) waiting.push_back(&line);
  }
  for (int slot = 0; slot < kSlots; ++slot) {
    if (strlen(g_url[slot]) <= 2) continue;
    bool listed = false;
    for (const std::string& line : lines) listed |= stream_url_same(line.c_str(), g_url[slot]);
    if (!listed) clearSlotLocked(slot);
  }
  // Only now are the slots of the URLs that left the file free: a new list
  // that replaces the old one must not lose its URLs to the old ones, nor to
  // entries too short to be URLs.
  for (const std::string* line : waiting) placeInFreeSlotLocked(*line, true);
  return g_url_count;
}

void rtmp_pusher_ctrl_monitor_process(void) {
  if (!g_enable.load()) {
    g_seen_enabled = false;
    avqueue_clearAVQueue(&g_video_queue);
    avqueue_clearAVQueue(&g_audio_queue);
    // The table first: whoever sees the last stream closed sees it wiped.
    {
      std::lock_guard<std::mutex> lock(g_url_mutex);
      clearUrlTableLocked();
    }
    closeAllLinks();
    return;
  }
  if (rtmp_url_change_from_u_file() > 0) {
    rtmp_url_merge_from_file();
    avPrintf("==wyl %s,rtmp url change,need to reconnect\n", __func__);
  } else if (!g_seen_enabled) {
    rtmp_url_merge_from_file();
    g_seen_enabled = true;
  }
  int count;
  {
    std::lock_guard<std::mutex> lock(g_url_mutex);
    count = g_url_count;
  }
  if (count > 0) {
    // Each link opens, reopens after errors and retries a URL that cannot be
    // connected on its own thread, so a URL that comes back is taken up again
    // without a change of the file.
    serveUrlTable();
    return;
  }
  avqueue_clearAVQueue(&g_video_queue);
  avqueue_clearAVQueue(&g_audio_queue);
  closeAllLinks();
}

bool set_high_thread_priority(void) {
  const int lo = sched_get_priority_min(SCHED_FIFO), hi = sched_get_priority_max(SCHED_FIFO);
  if (hi - lo < 3) return false;
  sched_param param{};
  param.sched_priority = hi - 3 > lo + 1 ? hi - 3 : lo + 1;
  return pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
}

int rtmp_pusher_stream_count(void) { return g_stream_count.load(); }

std::string rtmp_pusher_url_slot(int slot) {
  std::lock_guard<std::mutex> lock(g_url_mutex);
  return slot >= 0 && slot < kSlots ? g_url[slot] : "";
}

int rtmp_pusher_url_count(void) {
  std::lock_guard<std::mutex> lock(g_url_mutex);
  return g_url_count;
}
