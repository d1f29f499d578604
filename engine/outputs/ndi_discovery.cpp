/*
 * Runs two separate discoveries over the same steps: open a finder, wait until its list stops
 * changing, copy the sources into rows, then receive briefly from each to fill in its format. The
 * engine's array is guarded by one mutex for the whole run, probes included. The receive side uses
 * two: g_find_mutex serialises runs and releases and is taken first, while g_list_mutex is held
 * only for short accesses, so lookups by name go on during slow probes. That side also keeps its
 * finder open, because the source list handed out belongs to it.
 */
#include "ndi_discovery.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "avlog.h"
#include "ndi_config.h"
#include "ndi_ptz.h"
#include "systick.h"

namespace {

constexpr unsigned kMaxWaitS = 10;
constexpr uint32_t kProbeGapMs = 15;

// The engine API's array.
std::mutex g_array_mutex;
_ndi_sources_t g_ndi_sources_found[NDI_SOURCES_MAX];
unsigned g_ndi_sources_count = 0;

// The receive side's list and the finder that made it.
std::mutex g_find_mutex;  // one ndi_find_source at a time
std::mutex g_list_mutex;  // the list and the kept finder's list
std::vector<_ndi_sources_t> g_source_list;
NDIlib_find_instance_t g_kept_finder = nullptr;
// Memory of g_kept_finder, so both are set and cleared together.
const NDIlib_source_t* g_kept_sources = nullptr;

struct Probe {
  bool got = false;
  uint32_t fourcc = 0;
  int width = 0, height = 0, rate_n = 0, rate_d = 0, data_size = 0;
  std::string metadata;
};

// Receives from the source (compressed pass-through, highest bandwidth) until
// one frame carries data or the tries run out.
Probe probeSource(const NDIlib_source_t& source, unsigned tries) {
  Probe p;
  NDIlib_recv_create_v3_t settings{};
  settings.source = source;
  settings.color_format = NDIlib_recv_color_format_compressed;
  settings.bandwidth = NDIlib_recv_bandwidth_highest;
  settings.allow_video_fields = true;
  settings.recv_name = nullptr;
  NDIlib_recv_instance_t recv = NDIlib_recv_create_v4(&settings, ndi_builtin_config_json());
  if (!recv) return p;
  NDIlib_recv_connect(recv, &source);
  NDIlib_framesync_instance_t fs = NDIlib_framesync_create(recv);
  // A capture returns at once, with no data while nothing has arrived, so the pause between tries
  // sets how long a silent source is waited for: 300 tries come to about 4.5 seconds.
  for (unsigned i = 0; i < tries; ++i) {
    NDIlib_video_frame_v2_t frame;
    NDIlib_framesync_capture_video(fs, &frame, NDIlib_frame_format_type_progressive);
    if (frame.data) {
      p.got = true;
      p.fourcc = frame.fourcc;
      p.width = frame.width;
      p.height = frame.height;
      p.rate_n = frame.frame_rate_n;
      p.rate_d = frame.frame_rate_d;
      p.data_size = frame.data_size;
      // Copied into the string here because the frame's memory goes back to the library on the
      // next line.
      p.metadata = frame.metadata ? frame.metadata : "";
      NDIlib_framesync_free_video(fs, &frame);
      break;
    }
    NDIlib_framesync_free_video(fs, &frame);
    systick_delayMs(kProbeGapMs);
  }
  // The frame sync draws on the receiver and has to go before it.
  NDIlib_framesync_destroy(fs);
  NDIlib_recv_destroy(recv);
  return p;
}

void setProbed(_ndi_sources_t* row, const Probe& p) {
  row->fourcc = p.fourcc;
  row->width = p.width;
  row->height = p.height;
  // The rate is a fraction: 30000 over 1001 gives about 29.97. A zero denominator gives 0 instead
  // of a division by zero.
  row->fps = p.rate_d != 0 ? float(p.rate_n) / float(p.rate_d) : 0.0f;
}

// Character i comes from byte i counted from the lowest, so 0x34363248 reads H264. Unprintable
// bytes become dots to keep the log line readable.
char fourccChar(uint32_t fourcc, int i) {
  const char c = char((fourcc >> (8 * i)) & 0xFF);
  return c >= 32 && c < 127 ? c : '.';
}

void logRows(const _ndi_sources_t* rows, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const _ndi_sources_t& r = rows[i];
    avPrintf("%u. %s -- %s (%dx%d, %.2f fps, %c%c%c%c)\n", unsigned(i + 1), r.name, r.address, r.width, r.height,
             double(r.fps), fourccChar(r.fourcc, 0), fourccChar(r.fourcc, 1), fourccChar(r.fourcc, 2),
             fourccChar(r.fourcc, 3));
  }
}

// Takes the kept finder out; the caller destroys it. Receivers and PTZ probes
// connect through their own copies of a source, never through this finder's
// list, so it can go while they run.
NDIlib_find_instance_t takeKeptFinder() {
  // The lock covers only the exchange; destroying the finder is left to the caller so that lookups
  // need not wait for it.
  std::lock_guard<std::mutex> lock(g_list_mutex);
  NDIlib_find_instance_t finder = g_kept_finder;
  g_kept_finder = nullptr;
  g_kept_sources = nullptr;
  return finder;
}

}  // namespace

void ndi_source_set_name_url(_ndi_sources_t* row, const char* name, const char* url) {
  snprintf(row->name, sizeof row->name, "%s", name ? name : "");
  snprintf(row->address, sizeof row->address, "%s", url ? url : "");
}

// The array lock is held from the discovery through the last probe, so a second caller waits for
// the whole run. It does not protect a reader of the returned array, which the next call clears.
unsigned mykova_vesk_ndi_find_source(_ndi_sources_t** list, unsigned* count, unsigned timeout_s) {
  std::lock_guard<std::mutex> lock(g_array_mutex);
  if (timeout_s > kMaxWaitS) timeout_s = kMaxWaitS;
  std::memset(g_ndi_sources_found, 0, sizeof g_ndi_sources_found);
  g_ndi_sources_count = 0;
  if (list) *list = g_ndi_sources_found;
  if (count) *count = 0;
  NDIlib_find_instance_t finder = NDIlib_find_create_v2(nullptr);
  if (!finder) return 0;

  systick_delayMs(500);
  const uint32_t start = systick_getTick();
  const NDIlib_source_t* sources = nullptr;
  while (!systick_isTimetout(start, timeout_s * 1000)) {
    // Each wait lasts up to a second, and one without a change ends the discovery before the
    // timeout.
    if (!NDIlib_find_wait_for_sources(finder, 1000)) {
      avPrintf("No change to the sources found.\n");
      break;
    }
    uint32_t n = 0;
    sources = NDIlib_find_get_current_sources(finder, &n);
    // Every round rebuilds the rows from the newest list, so a source that has disappeared leaves
    // no stale row.
    std::memset(g_ndi_sources_found, 0, sizeof g_ndi_sources_found);
    g_ndi_sources_count = 0;
    avPrintf("Network sources (%u found).\n", n);
    for (uint32_t i = 0; i < n; ++i) {
      avPrintf("%u. %s -- %s\n", i + 1, sources[i].name, sources[i].url_address);
      // All sources are logged, but those beyond the array's size get no row; 25 found sources
      // give 20 rows.
      if (i < uint32_t(NDI_SOURCES_MAX)) {
        g_ndi_sources_found[i].index = i;
        ndi_source_set_name_url(&g_ndi_sources_found[i], sources[i].name, sources[i].url_address);
      }
    }
    g_ndi_sources_count = n < uint32_t(NDI_SOURCES_MAX) ? n : uint32_t(NDI_SOURCES_MAX);
    if (list) *list = g_ndi_sources_found;
    if (count) *count = g_ndi_sources_count;
  }
  if (g_ndi_sources_count == 0) {
    NDIlib_find_destroy(finder);
    return 0;
  }
  // The finder's own list holds the full names and addresses the rows may cut.
  for (unsigned i = 0; i < g_ndi_sources_count; ++i) {
    const Probe p = probeSource(sources[g_ndi_sources_found[i].index], 300);
    if (p.got) setProbed(&g_ndi_sources_found[i], p);
  }
  // Only now may the finder go: the probes read sources, which is its memory.
  NDIlib_find_destroy(finder);
  logRows(g_ndi_sources_found, g_ndi_sources_count);
  return g_ndi_sources_count;
}

// Holds g_find_mutex to the end, so neither another run nor a release can destroy the finder while
// its sources are probed. Lookups find nothing from the clearing until the new rows are stored.
int ndi_find_source(unsigned timeout_s, unsigned probe_attempts) {
  std::lock_guard<std::mutex> run(g_find_mutex);
  if (timeout_s > kMaxWaitS) timeout_s = kMaxWaitS;
  {
    std::lock_guard<std::mutex> lock(g_list_mutex);
    g_source_list.clear();
  }
  NDIlib_find_destroy(takeKeptFinder());
  NDIlib_find_instance_t finder = NDIlib_find_create_v2(nullptr);
  if (!finder) return 0;

  systick_delayMs(500);
  const uint32_t start = systick_getTick();
  const NDIlib_source_t* sources = nullptr;
  uint32_t n = 0;
  // n and sources are always from the same call. If the loop body never runs they stay 0 and null,
  // and the loops below do nothing.
  while (!systick_isTimetout(start, timeout_s * 1000) && NDIlib_find_wait_for_sources(finder, 1000))
    sources = NDIlib_find_get_current_sources(finder, &n);
  {
    // Rows are published before probing, so a source can be looked up and connected to while its
    // format fields are still zero.
    std::lock_guard<std::mutex> lock(g_list_mutex);
    g_kept_finder = finder;
    g_kept_sources = sources;
    for (uint32_t i = 0; i < n; ++i) {
      _ndi_sources_t row{};
      row.index = i;
      ndi_source_set_name_url(&row, sources[i].name, sources[i].url_address);
      g_source_list.push_back(row);
    }
  }
  for (uint32_t i = 0; i < n; ++i) {
    const Probe p = probeSource(sources[i], probe_attempts);
    if (!p.got) continue;
    avPrintf("==wyl %s,%d,metadata:%s, type:%c%c%c%c,fps:%d-%d,res:(%d,%d),data_size_in_bytes:%d \n", __func__,
             __LINE__, p.metadata.c_str(), fourccChar(p.fourcc, 0), fourccChar(p.fourcc, 1),
             fourccChar(p.fourcc, 2), fourccChar(p.fourcc, 3), p.rate_n, p.rate_d, p.width, p.height, p.data_size);
    _ndi_sources_t probed{};
    // Cutting the name as the rows were cut lets the comparison succeed for names too long for a
    // row.
    ndi_source_set_name_url(&probed, sources[i].name, nullptr);
    // Taken anew for each result, never during a probe, which may last seconds.
    std::lock_guard<std::mutex> lock(g_list_mutex);
    for (auto& row : g_source_list)
      if (std::strcmp(row.name, probed.name) == 0) setProbed(&row, p);
  }
  std::lock_guard<std::mutex> lock(g_list_mutex);
  logRows(g_source_list.data(), g_source_list.size());
  return int(g_source_list.size());
}

// Waits for a running ndi_find_source to finish, since that run still reads the finder's memory.
void ndi_find_source_release(void) {
  std::lock_guard<std::mutex> run(g_find_mutex);
  NDIlib_find_destroy(takeKeptFinder());
}

// The lock covers only reading the pointer; the list behind it lasts until the finder is destroyed
// by a release or by the next run.
const NDIlib_source_t* ndi_get_ndi_found_handdle(void) {
  std::lock_guard<std::mutex> lock(g_list_mutex);
  return g_kept_sources;
}

// Compares with the stored, possibly cut name. The row is returned by address after the lock is
// gone, so a caller that keeps it across runs needs ndi_found_source_copy instead.
_ndi_sources_t* ndi_get_ndi_found_source_v2(const char* name) {
  if (!name) return nullptr;
  std::lock_guard<std::mutex> lock(g_list_mutex);
  for (auto& row : g_source_list)
    if (std::strcmp(row.name, name) == 0) return &row;
  return nullptr;
}

_ndi_sources_t* ndi_get_ndi_found_source(int position) {
  std::lock_guard<std::mutex> lock(g_list_mutex);
  if (position < 0 || size_t(position) >= g_source_list.size()) return nullptr;
  return &g_source_list[size_t(position)];
}

bool ndi_found_source_copy(const char* name, _ndi_sources_t* out) {
  if (!name || !out) return false;
  std::lock_guard<std::mutex> lock(g_list_mutex);
  for (const auto& row : g_source_list) {
    if (std::strcmp(row.name, name) == 0) {
      *out = row;
      return true;
    }
  }
  return false;
}

bool ndi_ctrl_init(void) { return NDIlib_initialize(); }

void ndi_ctrl_uninit(void) {
  // PTZ control is shut down while the library is still up.
  ndi_ptz_ctrl_uninit();
  NDIlib_destroy();
}
