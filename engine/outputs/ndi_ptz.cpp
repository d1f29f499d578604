/*
 * Keeps a list of receivers opened to sources that accept PTZ and turns numbered commands into NDI
 * calls on one of them. Switching a name on starts a probe thread, which opens a receiver and
 * hands it to the list once support is confirmed. Switching it off cancels and joins that name's
 * probes before its entries are destroyed. g_ptz_mutex guards the list and the control values,
 * g_probe_mutex the running probes; where both are held, g_ptz_mutex is taken first. Release
 * empties the list before it shuts the NDI library down.
 */
#include "ndi_ptz.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "avlog.h"
#include "engine_thread.h"
#include "ndi_discovery.h"

namespace {

// The list and the shared control values; held while an entry is appended,
// removed or used by a command.
std::mutex g_ptz_mutex;
// An entry owns its receiver until removeEntries takes it out. Positions are plain vector indexes,
// so removing an entry moves the later ones down by one.
std::vector<_ndi_ptz_obj_t> g_ptz_list;
float g_pan_factor = 0.5f;
float g_tilt_factor = 0.5f;
const float g_zoom_factor = 0.5f;
// One value for all entries: commands 6 and 7 step it from where it stands, whichever receiver is
// addressed, and it is not read back from the source.
float g_focus = 0.55f;
std::atomic<uint8_t> g_started{0};

// Running probes. A probe checks its cancel flag between steps and, under
// g_ptz_mutex, before it appends, so an off that set the flag first leaves
// no entry behind.
struct ProbeTask {
  std::string name;
  std::atomic<bool> cancel{false};
  std::atomic<bool> done{false};
  // The thread works on the task through a plain pointer, so it has to be joined before the task
  // is destroyed.
  EngineThread thread;
};
std::mutex g_probe_mutex;
std::condition_variable g_probe_cv;
std::list<std::unique_ptr<ProbeTask>> g_probes;

// Sleeps ms unless the probe is cancelled first; false when cancelled.
bool probeSleep(const std::atomic<bool>& cancel, int ms) {
  std::unique_lock<std::mutex> lock(g_probe_mutex);
  // wait_for returns the predicate's value, true for a cancel, hence the negation. cancelProbes
  // sets the flag under this same mutex and notifies afterwards, so a cancel cannot slip in unseen
  // between the check and the wait.
  return !g_probe_cv.wait_for(lock, std::chrono::milliseconds(ms), [&] { return cancel.load(); });
}

int probe(const char* name_in, const std::atomic<bool>& cancel) {
  if (!name_in) return 0;
  const std::string name = name_in;
  if (!ndi_get_ndi_found_handdle()) {
    avPrintf("==wyl %s,%d ,ndi_found_handdle is null\n", __func__, __LINE__);
    return 0;
  }
  // Our own copy of the source: the finder behind the list may be replaced
  // by a rescan at any time.
  _ndi_sources_t source{};
  if (!ndi_found_source_copy(name.c_str(), &source)) {
    avPrintf("==wyl %s,%d ,ndi not found ndi_name:%s \n", __func__, __LINE__, name.c_str());
    return 0;
  }
  NDIlib_recv_create_v3_t settings{};
  settings.source = NDIlib_source_t{source.name, source.address};
  settings.color_format = NDIlib_recv_color_format_default;
  settings.bandwidth = NDIlib_recv_bandwidth_highest;
  settings.allow_video_fields = true;
  settings.recv_name = "Example PTZ Receiver";
  NDIlib_recv_instance_t recv = NDIlib_recv_create_v3(&settings);
  if (!recv) return 0;
  bool supported = false;
  for (int i = 0; i < 3 && !supported && !cancel; ++i) {
    // Up to three captures of at most 1000 ms with a 1000 ms pause after the first and second:
    // about five seconds for a source that never reports support. A cancel cuts a pause short, but
    // a running capture is waited out.
    if (NDIlib_recv_capture_v2(recv, nullptr, nullptr, nullptr, 1000) == NDIlib_frame_type_status_change &&
        NDIlib_recv_ptz_is_supported(recv)) {
      supported = true;
    } else if (i < 2 && !probeSleep(cancel, 1000)) {
      break;
    }
  }
  {
    std::lock_guard<std::mutex> lock(g_ptz_mutex);
    if (supported && !cancel) {
      _ndi_ptz_obj_t entry{};
      entry.recv = recv;
      snprintf(entry.name, sizeof entry.name, "%s", name.c_str());
      g_ptz_list.push_back(entry);
      // The entry owns the receiver now; without this the destroy below would close the one just
      // listed.
      recv = nullptr;
    }
  }
  NDIlib_recv_destroy(recv);
  return 0;
}

// Joins the probes that finished; under g_probe_mutex.
void reapFinished() {
  for (auto it = g_probes.begin(); it != g_probes.end();) {
    // done is the last thing a probe sets and it needs no lock after that, so joining here while
    // g_probe_mutex is held cannot block on the probe.
    if ((*it)->done) {
      (*it)->thread.join();
      it = g_probes.erase(it);
    } else {
      ++it;
    }
  }
}

// Cancels the probes for name (all when null) and waits for them.
void cancelProbes(const char* name) {
  // The tasks are moved out and joined without the mutex: a probe waking in probeSleep has to take
  // g_probe_mutex again, so a join under it would never return.
  std::list<std::unique_ptr<ProbeTask>> stopping;
  {
    std::lock_guard<std::mutex> lock(g_probe_mutex);
    for (auto it = g_probes.begin(); it != g_probes.end();) {
      if (!name || (*it)->name == name) {
        (*it)->cancel = true;
        stopping.push_back(std::move(*it));
        it = g_probes.erase(it);
      } else {
        ++it;
      }
    }
  }
  g_probe_cv.notify_all();
  for (auto& t : stopping) t->thread.join();
}

// Destroys the entries for name (all when null).
void removeEntries(const char* name) {
  // Commands use a receiver only under g_ptz_mutex, so once its entry is erased none can still be
  // using it. The destroying is left until after the lock, which keeps it from holding up commands
  // for other entries.
  std::vector<NDIlib_recv_instance_t> gone;
  {
    std::lock_guard<std::mutex> lock(g_ptz_mutex);
    for (auto it = g_ptz_list.begin(); it != g_ptz_list.end();) {
      if (!name || std::strcmp(it->name, name) == 0) {
        gone.push_back(it->recv);
        it = g_ptz_list.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto r : gone) NDIlib_recv_destroy(r);
}

}  // namespace

int ndi_ptz_ctrl_connect(const char* name, bool on) {
  if (!name) {
    avPrintf("==wyl %s,%d ,ndi_name is null \n", __func__, __LINE__);
    return -1;
  }
  if (on) {
    // Each call starts a probe of its own, even for a name already listed, so one name can have
    // several entries; switching off removes them all.
    std::lock_guard<std::mutex> lock(g_probe_mutex);
    reapFinished();
    auto task = std::make_unique<ProbeTask>();
    task->name = name;
    ProbeTask* t = task.get();
    t->thread = std::thread([t] {
      probe(t->name.c_str(), t->cancel);
      t->done = true;
    });
    g_probes.push_back(std::move(task));
    return 1;
  }
  {
    // Flag first, under the list's lock: a probe about to append sees it.
    std::lock_guard<std::mutex> list_lock(g_ptz_mutex);
    std::lock_guard<std::mutex> lock(g_probe_mutex);
    for (auto& t : g_probes)
      if (t->name == name) t->cancel = true;
  }
  // Probes are joined before the entries go: one that appended just before the flag was set has
  // its entry in the list by now, where removeEntries finds it.
  cancelProbes(name);
  removeEntries(name);
  return 1;
}

int ndi_ptz_ctrl_connect_try_ptz_is_support(const char* name) {
  // This flag stays false, so the probe runs its full course and the caller waits for it.
  const std::atomic<bool> never{false};
  return probe(name, never);
}

void ndi_ptz_ctrl_set_val(int position, int command, float value) {
  std::lock_guard<std::mutex> lock(g_ptz_mutex);
  if (position < 0 || size_t(position) >= g_ptz_list.size()) return;
  NDIlib_recv_instance_t r = g_ptz_list[size_t(position)].recv;
  switch (command) {
    // The command gives the direction and value the speed: with the starting factor of 0.5, a
    // value of 0.8 pans at 0.4 for command 1 and at -0.4 for command 2. A value of 0 gives speed
    // 0.
    case 1:
      NDIlib_recv_ptz_pan_tilt_speed(r, value * g_pan_factor, 0);
      break;
    case 2:
      NDIlib_recv_ptz_pan_tilt_speed(r, -value * g_pan_factor, 0);
      break;
    case 3:
      NDIlib_recv_ptz_pan_tilt_speed(r, 0, -value * g_tilt_factor);
      break;
    case 4:
      NDIlib_recv_ptz_pan_tilt_speed(r, 0, value * g_tilt_factor);
      break;
    case 5:
      NDIlib_recv_ptz_auto_focus(r);
      break;
    case 6:
    case 7:
      // Apart from 0, which leaves the focus alone, the size of value does not matter: each call
      // moves by 0.01, so 0.55 becomes 0.54 with command 6 and 0.56 with command 7, held between 0
      // and 1.
      if (value == 0) break;
      g_focus = command == 6 ? std::max(g_focus - 0.01f, 0.0f) : std::min(g_focus + 0.01f, 1.0f);
      avPrintf("===wyl %s,%d,focus_val:%f --\n", __func__, __LINE__, double(g_focus));
      NDIlib_recv_ptz_focus(r, g_focus);
      break;
    case 8:
      NDIlib_recv_ptz_zoom_speed(r, -value * g_zoom_factor);
      break;
    case 9:
      NDIlib_recv_ptz_zoom_speed(r, value * g_zoom_factor);
      break;
    case 10:
      NDIlib_recv_ptz_pan_tilt(r, 0, 0);
      break;
    case 11:
      // Applies to later pan commands on every entry, though the position check above must still
      // pass: with an empty list the factor stays as it was.
      g_pan_factor = value;
      break;
    case 12:
      g_tilt_factor = value;
      break;
    default:
      break;
  }
}

void ndi_ptz_ctrl_uninit(void) {
  cancelProbes(nullptr);
  removeEntries(nullptr);
}

int ndi_ctrl_api_startup(void) {
  // Repeated calls succeed without initialising again. After a failure g_started is still 0, so
  // the next call tries once more.
  if (!g_started) {
    if (!NDIlib_initialize()) return 0;
    g_started = 1;
  }
  return 1;
}

bool ndi_ctrl_api_is_startup(void) { return g_started; }

void ndi_ctrl_api_release(void) {
  ndi_ptz_ctrl_uninit();
  if (g_started) {
    NDIlib_destroy();
    g_started = 0;
  }
}

int ndi_ptz_ctrl_entry_count(void) {
  std::lock_guard<std::mutex> lock(g_ptz_mutex);
  return int(g_ptz_list.size());
}

const char* ndi_ptz_ctrl_entry_name(int position) {
  std::lock_guard<std::mutex> lock(g_ptz_mutex);
  if (position < 0 || size_t(position) >= g_ptz_list.size()) return nullptr;
  // The pointer leads into the entry itself, so it holds only until the list next changes: an
  // append may move the entries and a removal shifts them.
  return g_ptz_list[size_t(position)].name;
}

float ndi_ptz_ctrl_get_focus(void) {
  std::lock_guard<std::mutex> lock(g_ptz_mutex);
  return g_focus;
}
