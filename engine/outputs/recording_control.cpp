#include "recording_control.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "avlog.h"
#include "engine_thread.h"
#include "html_overlay.h"
#include "record_ctrl.h"
#include "udisk_ctrl.h"
#include "video/h26x_encoder_ctrl.h"

namespace {

constexpr uint32_t kErrorsBeforeRoll = 120;
constexpr uint32_t kShownMaximum = 3145728000u;  // the figure the size log prints beside the count

std::mutex g_api;  // start and stop, one at a time

// The current recorder, between the control thread and the producers; the
// file name copy goes with it.
std::mutex g_recorder_mutex;
_RecordCtrl* g_current = nullptr;
char g_name[UDISK_FILENAME_MAX] = {};

int g_disk = -1;                             // the recording's slot (control thread and API under g_api)
char g_disk_path[sizeof(_udisk_msg::path)];  // its mount point when chosen
std::atomic<bool> g_run{false};
EngineThread g_thread;
std::mutex g_wait_mutex;
std::condition_variable g_wait;
std::atomic<uint32_t> g_period_ms{2000};

// Encoder settings at the last switch from MP4 to FLV.
std::mutex g_format_mutex;
bool g_saved_valid = false;
int g_saved_kbps = 0, g_saved_gop = 0;

_udisk_msg slot(int index) {
  const _udisk_msg* m = udisk_ctrl_get_udisk_msg(index);
  return m ? *m : _udisk_msg{};
}

void chooseDisk(int disk) {
  g_disk = disk;
  const _udisk_msg m = slot(disk);
  memcpy(g_disk_path, m.path, sizeof g_disk_path);
}

// Whether anything at all is at the name: a file, a folder, a link (even
// one that leads nowhere, which a writer would create its file through).
bool taken(const char* path) {
  struct stat st;
  return lstat(path, &st) == 0 || errno != ENOENT;
}

// The disk table names files by the second; a name already taken (a stop
// and a start within one second, a quick roll, whatever the disk holds)
// gets "_1", "_2", ... before its extension, so no recording is ever
// overwritten or written through a link.
void makeUnique(char* path) {
  if (!*path || !taken(path)) return;
  const char* dot = strrchr(path, '.');
  const char* slash = strrchr(path, '/');
  const size_t stem = dot && (!slash || dot > slash) ? size_t(dot - path) : strlen(path);
  const std::string head(path, stem), tail(path + stem);
  for (int i = 1; i < 10000; ++i) {
    const std::string candidate = head + "_" + std::to_string(i) + tail;
    if (candidate.size() >= size_t(UDISK_FILENAME_MAX)) break;
    if (!taken(candidate.c_str())) {
      memcpy(path, candidate.c_str(), candidate.size() + 1);
      return;
    }
  }
  path[0] = '\0';  // no free name: no file
}

_RecordCtrl* startOn(int disk, int width, int height, int fps, int channels, int rate) {
  char name[UDISK_FILENAME_MAX] = {};
  udisk_ctrl_create_new_filename(disk, record_ctrl_is_flv_or_mp4(), name);
  makeUnique(name);
  return record_ctrl_start_record(name, width, height, fps, channels, rate, 0);
}

void makeCurrent(_RecordCtrl* r) {
  std::lock_guard<std::mutex> lock(g_recorder_mutex);
  g_current = r;
  const char* name = record_ctrl_get_record_file_name(r);
  snprintf(g_name, sizeof g_name, "%s", name ? name : "");
}

// A new file on the disk with the old one's parameters. The new recorder
// becomes current before the old one stops, so the producers always find
// one; a new recorder that cannot start leaves the old one in place (false),
// and the next pass tries again.
bool roll(int disk, _RecordCtrl* old) {
  int fps = 0, width = 0, height = 0, rate = 0, channels = 0;
  record_ctrl_get_params(old, nullptr, &fps, &width, &height, &rate, &channels);
  _RecordCtrl* next = startOn(disk, width, height, fps, channels, rate);
  if (!next) {
    avPrintf("==wyl %s,%d,new record file on udisk-%d failed, keep the current one\n", __func__, __LINE__, disk);
    return false;
  }
  chooseDisk(disk);
  makeCurrent(next);
  // The new file starts with a picture that decodes on its own. Asked for
  // only now that the new recorder is current, or the IDR could still reach
  // the old one.
  kovavesk_h26x_encoder_set_idr();
  record_ctrl_stop_record(old);
  return true;
}

// Mount points whose writes failed in this recording: df may go on calling
// them free, so the recording does not go back to them. Control thread only
// (emptied by a start before the thread runs).
std::vector<std::string> g_failed_mounts;

bool failedBefore(const _udisk_msg& m) {
  return std::find(g_failed_mounts.begin(), g_failed_mounts.end(), m.path) != g_failed_mounts.end();
}

// The first present, writable disk with space (and, for the control thread,
// none whose writes failed); every slot is logged.
int usableDisk(bool avoid_failed) {
  int chosen = -1;
  for (int i = 0; i < UDISK_SLOTS; ++i) {
    const _udisk_msg m = slot(i);
    avPrintf("==wyl %s,udisk-%d,path:%s,exist:%d,enought:%d,read_only:%d,total:%ld ---\n",
             "kovavesk_record_select_udisk", i, m.path, m.present, m.space_ok, m.read_only, long(m.size));
    if (chosen < 0 && m.present == 1 && m.space_ok == 1 && m.read_only == 0 && !(avoid_failed && failedBefore(m)))
      chosen = i;
  }
  return chosen;
}

// The file's writes failed (a full disk, one gone or turned read-only after
// an error): what they say counts, whatever df says about the space. The
// recording moves to another disk, or ends (false) when there is none or its
// new file cannot be made: the failing file would otherwise stay current.
bool leaveFailingDisk(int error, _RecordCtrl* current) {
  avPrintf("==wyl %s,%d,writing %s failed: %s\n", __func__, __LINE__, record_ctrl_get_record_file_name(current),
           strerror(error));
  g_failed_mounts.push_back(g_disk_path);
  const int next = usableDisk(true);
  return next >= 0 && roll(next, current);
}

bool diskStillThere(const _udisk_msg& m) {
  return m.present == 1 && m.space_ok == 1 && strcmp(m.path, g_disk_path) == 0;
}

void controlPass(uint32_t pass) {
  _RecordCtrl* current;
  {
    std::lock_guard<std::mutex> lock(g_recorder_mutex);
    current = g_current;
  }
  if (current) {
    const _udisk_msg m = slot(g_disk);
    const int write_error = record_ctrl_get_write_error(current);
    if (!diskStillThere(m)) {
      avPrintf("=-------=wyl %s,%d,udisk is_exist:%d,is enough space:%d,  will jump to  close record thread\n",
               __func__, __LINE__, m.present, m.space_ok);
      const int next = usableDisk(true);
      if (next < 0) {
        g_run.store(false);
        return;
      }
      roll(next, current);
    } else if (write_error != 0 && write_error != ENOMEM) {
      if (!leaveFailingDisk(write_error, current)) {
        g_run.store(false);
        return;
      }
    } else if (record_ctrl_record_file_is_too_larger(current)) {
      avPrintf("==wyl %s,%d,file size:%u,max:%u\n", __func__, __LINE__, record_ctrl_get_currnet_fileSize(current),
               kShownMaximum);
      if (!udisk_ctrl_is_no_enough_space(g_disk)) roll(g_disk, current);
    } else if (record_ctrl_get_errno(current) > kErrorsBeforeRoll) {
      avPrintf("==wyl %s,%d,file size:%u,errno:%u\n", __func__, __LINE__, record_ctrl_get_currnet_fileSize(current),
               record_ctrl_get_errno(current));
      if (!udisk_ctrl_is_no_enough_space(g_disk)) roll(g_disk, current);
    }
  }
  if (pass % 60 == 1) kovavesk_record_select_udisk();
}

void kovavesk_record_ctrl_thread_process() {
  for (uint32_t pass = 1; g_run.load(); ++pass) {
    controlPass(pass);
    std::unique_lock<std::mutex> lock(g_wait_mutex);
    g_wait.wait_for(lock, std::chrono::milliseconds(g_period_ms.load()), [] { return !g_run.load(); });
  }
  _RecordCtrl* last;
  {
    std::lock_guard<std::mutex> lock(g_recorder_mutex);
    last = g_current;
    g_current = nullptr;
    g_name[0] = '\0';
  }
  record_ctrl_stop_record(last);
  g_run.store(false);
}

}  // namespace

_RecordCtrl* kovavesk_start_record_media_file(int width, int height, int fps, int audio_channels, int sample_rate) {
  // A program that exits while it records finishes the file first (and
  // never meets a control thread that is still joinable at exit).
  static const bool finish_at_exit = atexit(kovavesk_stop_record_media_file) == 0;
  (void)finish_at_exit;
  std::lock_guard<std::mutex> api(g_api);
  if (g_run.load()) return nullptr;
  // A recording that ended by itself (no disk left) still has its thread to join.
  if (g_thread.joinable()) g_thread.join();
  const int disk = kovavesk_record_select_udisk();
  if (disk < 0) return nullptr;
  _RecordCtrl* r = startOn(disk, width, height, fps, audio_channels, sample_rate);
  if (!r) return nullptr;
  chooseDisk(disk);
  makeCurrent(r);
  g_failed_mounts.clear();
  g_run.store(true);
  g_thread = std::thread(kovavesk_record_ctrl_thread_process);
  return r;
}

void kovavesk_stop_record_media_file(void) {
  std::lock_guard<std::mutex> api(g_api);
  {
    std::lock_guard<std::mutex> lock(g_wait_mutex);
    g_run.store(false);
  }
  g_wait.notify_all();
  if (g_thread.joinable()) g_thread.join();
  g_disk = -1;
}

bool kovavesk_is_recording_media_file(void) {
  std::lock_guard<std::mutex> lock(g_recorder_mutex);
  return g_current ? record_ctrl_is_recording(g_current) != 0 : g_run.load();
}

int kovavesk_record_media_file_packet_video(const uint8_t* data, uint32_t size) {
  std::lock_guard<std::mutex> lock(g_recorder_mutex);
  record_ctrl_packet_video(g_current, data, size);
  return int(size);
}

int kovavesk_record_media_file_packet_audio(const uint8_t* data, uint32_t size) {
  std::lock_guard<std::mutex> lock(g_recorder_mutex);
  record_ctrl_packet_audio(g_current, data, size);
  return int(size);
}

int kovavesk_record_get_video_width_height_fps(int* width, int* height, int* fps) {
  std::lock_guard<std::mutex> lock(g_recorder_mutex);
  if (!g_current) return 0;
  int w = 0, h = 0, f = 0;
  if (!record_ctrl_get_video_width_height_fps(g_current, &w, &h, &f)) return 0;
  if (width) *width = w;
  if (height) *height = h;
  if (fps) *fps = f;
  return 1;
}

char* kovavesk_get_current_media_file_name(void) {
  thread_local char copy[UDISK_FILENAME_MAX];
  std::lock_guard<std::mutex> lock(g_recorder_mutex);
  if (!g_current || !g_name[0]) return nullptr;
  memcpy(copy, g_name, sizeof copy);
  return copy;
}

bool kovavesk_record_media_file_is_flv_or_mp4(void) { return record_ctrl_is_flv_or_mp4(); }

void kovavesk_record_media_file_set_record_flv_or_mp4(bool flv) {
  std::lock_guard<std::mutex> lock(g_format_mutex);
  int channel = 0, kbps = 0, width = 0, height = 0, fps = 0, gop = 0, rotation = 0, last = 0;
  kovavesk_get_h26x_encoder_params(&channel, &kbps, &width, &height, &fps, &gop, &rotation, &last);
  if (flv) {
    // Only a change from MP4 saves what to go back to: selecting FLV again
    // must not make 4096 kbit/s and GOP 10 the values to restore.
    if (!record_ctrl_is_flv_or_mp4()) {
      g_saved_kbps = kbps;
      g_saved_gop = gop;
      g_saved_valid = true;
    }
    kovavesk_set_h26x_encoder_params(channel, 4096, width, height, fps, 10, rotation, last);
  } else if (g_saved_valid) {
    // Back to the bit rate and GOP of before; size, rate and rotation stay as they are now.
    kovavesk_set_h26x_encoder_params(channel, g_saved_kbps, width, height, fps, g_saved_gop, rotation, last);
    g_saved_valid = false;
  }
  record_ctrl_set_record_flv_or_mp4(flv);
}

int kovavesk_record_select_udisk(void) { return usableDisk(false); }

bool kovavesk_udisk_is_exist_udisk(void) {
  for (int i = 0; i < UDISK_SLOTS; ++i) {
    if (udisk_ctrl_is_exist_udisk(i)) return true;
  }
  return false;
}

bool kovavesk_udisk_is_no_enough_space(void) {
  for (int i = 0; i < UDISK_SLOTS; ++i) {
    const _udisk_msg m = slot(i);
    if (m.present && m.space_ok) return false;
  }
  return true;
}

const char* kovavesk_udisk_ctrl_get_mnt_path(void) {
  for (int i = 0; i < UDISK_SLOTS; ++i) {
    if (udisk_ctrl_is_exist_udisk(i)) return udisk_ctrl_get_mnt_path(i);
  }
  return nullptr;
}

bool kovavesk_udisk_is_read_only(void) {
  for (int i = 0; i < UDISK_SLOTS; ++i) {
    const _udisk_msg m = slot(i);
    if (m.present) return m.read_only != 0;
  }
  return true;
}

void kovavesk_record_set_check_period_ms(uint32_t ms) { g_period_ms.store(ms ? ms : 1); }
