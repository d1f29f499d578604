#include "udisk_ctrl.h"

#include <dirent.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

#include "castkit_api.h"
#include "devroot.h"
#include "disk_folder.h"
#include "engine_start.h"
#include "regular_file.h"
#include "replace_file.h"
#include "systick.h"
#include "thread_services.h"

namespace {
constexpr const char* kMountRoot = "/media/udisk";
constexpr const char* kScratchFile = "/tmp/extendevinfo.txt";
constexpr uint32_t kEnoughSpaceKb = 99999;
constexpr uint64_t kDropCachesEverySeconds = 10;

struct Table {
  _udisk_msg slot[UDISK_SLOTS];
};

// Readers take the published copy without a lock. A changed table is built
// in the next copy, so a copy is rewritten only after kCopies - 1 further
// changes: long after any reader has finished with a slot.
constexpr int kCopies = 8;
Table g_copies[kCopies];
std::atomic<int> g_current{0};
std::mutex g_refresh;  // one refresh at a time (poll thread and recorder)

std::atomic<uint64_t> g_last_drop_seconds{0};

const Table& current() { return g_copies[g_current.load(std::memory_order_acquire)]; }

void publish(const Table& next) {
  if (memcmp(&next, &current(), sizeof next) == 0) return;
  const int index = (g_current.load(std::memory_order_relaxed) + 1) % kCopies;
  g_copies[index] = next;
  g_current.store(index, std::memory_order_release);
}

bool validSlot(int slot) { return slot >= 0 && slot < UDISK_SLOTS; }

uint32_t saturate(double kb) {
  if (!(kb > 0)) return 0;
  if (kb >= 4294967295.0) return 0xFFFFFFFFu;
  return uint32_t(std::llround(kb));  // 4.1G is 4100000, not 4099999
}

double unitFactor(char unit, bool kilo_counts) {
  switch (unit) {
    case 'K':
      return kilo_counts ? 1 : 0;
    case 'M':
      return 1e3;
    case 'G':
      return 1e6;
    case 'T':
      return 1e9;
    case 'P':
      return 1e12;
    default:
      return 0;
  }
}

// Splits a df line into its five leading fields and the mount point, which
// is the rest of the line (mount points may hold spaces).
bool splitDfLine(const std::string& line, std::string fields[5], std::string* mount) {
  size_t at = 0;
  for (int i = 0; i < 5; ++i) {
    at = line.find_first_not_of(" \t", at);
    if (at == std::string::npos) return false;
    const size_t end = line.find_first_of(" \t", at);
    if (end == std::string::npos) return false;
    fields[i] = line.substr(at, end - at);
    at = end;
  }
  at = line.find_first_not_of(" \t", at);
  if (at == std::string::npos) return false;
  size_t end = line.find_last_not_of(" \t\r\n");
  *mount = line.substr(at, end + 1 - at);
  return !mount->empty();
}

void store(_udisk_msg* m, const std::string& mount, uint32_t size, uint32_t avail) {
  m->present = 1;
  memset(m->path, 0, sizeof m->path);
  memcpy(m->path, mount.data(), mount.size());
  m->read_only = access(m->path, W_OK) != 0 ? 1 : 0;
  m->size = size;
  m->avail = avail;
  m->space_ok = avail > kEnoughSpaceKb ? 1 : 0;
}

int refresh() {
  std::lock_guard<std::mutex> lock(g_refresh);
  const std::string scratch = device_path(kScratchFile);
  // df's lines reach the scratch file whole and never through a link at its
  // name, which a shell's ">" would follow; they are read back from it.
  const std::string command = "df -h |grep " + shell_quote(device_path(kMountRoot));
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return 0;
  std::string listed;
  char chunk[4096];
  for (size_t n; (n = fread(chunk, 1, sizeof chunk, pipe)) > 0;) listed.append(chunk, n);
  pclose(pipe);
  systick_delayMs(10);
  // A scratch file of the RAM disk, rewritten at every poll: no wait for storage.
  if (!replace_file(scratch.c_str(), listed.data(), listed.size(), FileReplacement::kRamDisk)) return 0;

  Table next = current();
  FILE* f = fopen_regular_file(scratch.c_str());
  if (!f) return 0;
  // Disks already in the table keep their slots; new ones take the lowest
  // free slots once the disks that went have been cleared, so a new disk is
  // admitted in the pass that sees an old one go. Disks beyond three wait.
  struct Disk {
    std::string mount;
    uint32_t size, avail;
  };
  std::vector<Disk> newcomers;
  bool seen[UDISK_SLOTS] = {};
  char* raw = nullptr;
  size_t cap = 0;
  while (getline(&raw, &cap, f) > 0) {
    std::string fields[5], mount;
    if (!splitDfLine(raw, fields, &mount)) continue;
    if (mount.size() >= sizeof next.slot[0].path) continue;  // cannot be stored whole
    Disk disk{mount, udisk_ctrl_size_to_kb(fields[1].c_str()), udisk_ctrl_size_to_kb(fields[3].c_str())};
    // A mount point listed twice (df shows over-mounts) is one disk in one slot.
    int slot = -1;
    for (int i = 0; i < UDISK_SLOTS && slot < 0; ++i) {
      if (next.slot[i].present && mount == next.slot[i].path) slot = i;
    }
    if (slot < 0) {
      bool listed = false;
      for (Disk& other : newcomers) {
        if (other.mount == mount) {
          other = disk;
          listed = true;
        }
      }
      if (!listed) newcomers.push_back(disk);
      continue;
    }
    seen[slot] = true;
    store(&next.slot[slot], disk.mount, disk.size, disk.avail);
  }
  free(raw);
  const bool unreadable = ferror(f);
  fclose(f);
  if (unreadable) return 0;
  for (int i = 0; i < UDISK_SLOTS; ++i) {
    if (!seen[i]) memset(&next.slot[i], 0, sizeof next.slot[i]);
  }
  size_t placed = 0;
  for (int i = 0; i < UDISK_SLOTS && placed < newcomers.size(); ++i) {
    if (next.slot[i].present) continue;
    const Disk& disk = newcomers[placed++];
    store(&next.slot[i], disk.mount, disk.size, disk.avail);
  }
  publish(next);
  return -1;
}

void pollPass() {
  refresh();
  if (castkit_is_recording()) udisk_ctrl_drop_caches();
}

PollingThread g_poller("udisk_ctrl", pollPass, 1000);
}  // namespace

uint32_t udisk_ctrl_size_to_kb(const char* field) {
  if (!field || !*field) return 0;
  if (strchr(field, '.')) {
    const size_t n = strlen(field);
    return saturate(strtod(field, nullptr) * unitFactor(field[n - 1], true));
  }
  char* end = nullptr;
  const unsigned long long value = strtoull(field, &end, 10);
  const double factor = unitFactor(*end, false);
  if (factor == 0) return value > 0xFFFFFFFFull ? 0xFFFFFFFFu : uint32_t(value);
  return saturate(double(value) * factor);
}

int udisk_ctrl_get_mount_udisk_info(void) { return refresh(); }

void udisk_ctrl_clear_all_udisk_msg(void) {
  std::lock_guard<std::mutex> lock(g_refresh);
  publish(Table{});
}

void udisk_ctrl_thread_process_init(void) {
  udisk_ctrl_clear_all_udisk_msg();
  refresh();
  g_poller.start();
}

void udisk_ctrl_thread_process_uninit(void) { g_poller.stop(); }

_udisk_msg* udisk_ctrl_get_udisk_msg(int slot) {
  if (!validSlot(slot)) return nullptr;
  return &g_copies[g_current.load(std::memory_order_acquire)].slot[slot];
}

char* udisk_ctrl_get_mnt_path(int slot) {
  _udisk_msg* m = udisk_ctrl_get_udisk_msg(slot);
  return m ? m->path : nullptr;
}

bool udisk_ctrl_is_exist_udisk(int slot) { return validSlot(slot) && current().slot[slot].present; }

bool udisk_ctrl_is_read_only(int slot) { return !validSlot(slot) || current().slot[slot].read_only; }

bool udisk_ctrl_is_no_enough_space(int slot) { return validSlot(slot) && !current().slot[slot].space_ok; }

void udisk_ctrl_create_new_filename(int slot, bool flv, char* out) {
  if (!out || !validSlot(slot)) return;
  const time_t now = time_t(systick_getTick_us() / 1000000u);
  struct tm local;
  localtime_r(&now, &local);
  const _udisk_msg disk = current().slot[slot];
  if (!disk.present || disk.read_only || !disk.space_ok) return;
  const char* relative = kovavesk_get_hw_version() == 1 ? "kova-brel/record" : "kova-quarn/record";
  const std::string folder = std::string(disk.path) + "/" + relative;
  refresh();
  // Made and used on the disk itself only: a folder name that is a link
  // would have the recording written wherever it leads.
  const int fd = udisk_ctrl_is_exist_udisk(slot) ? open_disk_folder(disk.path, relative) : -1;
  if (fd < 0) {
    printf("udisk_ctrl: %s cannot be made on the disk (a link, no folder, or the disk gone): no recording\n",
           folder.c_str());
    out[0] = '\0';
    return;
  }
  close(fd);
  char name[64];
  snprintf(name, sizeof name, "/VID_%4d%02d%02d_%02d%02d%02d.%s", local.tm_year + 1900, local.tm_mon + 1,
           local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, flv ? "flv" : "mp4");
  const std::string path = folder + name;
  if (path.size() >= size_t(UDISK_FILENAME_MAX)) {
    out[0] = '\0';  // does not fit the recorder's buffer: no file
    return;
  }
  memcpy(out, path.c_str(), path.size() + 1);
}

void udisk_ctrl_drop_caches(void) {
  const uint64_t now = systick_getTick_us() / 1000000u;
  uint64_t last = g_last_drop_seconds.load();
  // A clock set back counts as time gone by, or the flush would stop for as long.
  if (now >= last && now - last <= kDropCachesEverySeconds) return;
  if (!g_last_drop_seconds.compare_exchange_strong(last, now)) return;
  sync();
  const char* text = "echo 3 > /proc/sys/vm/drop_caches";
  system_cmd(("echo 3 > " + shell_quote(device_path("/proc/sys/vm/drop_caches"))).c_str());
  printf("%s\n", text);
}

int returned_value_from_popen_command(const char* command, char* out, int size) {
  if (!command || !out || size <= 0) return -1;
  FILE* pipe = popen(command, "r");
  if (!pipe) return -1;
  out[0] = '\0';
  if (fgets(out, size, pipe)) out[strcspn(out, "\r\n")] = '\0';
  pclose(pipe);
  return 0;
}

int udisk_ctrl_check_if_disk_fat32(const char* mount) {
  if (!mount) return -1;
  char type[128];
  const std::string command = "df -T | grep " + shell_quote(mount) + " | awk '{print $2}'";
  if (returned_value_from_popen_command(command.c_str(), type, sizeof type) != 0) {
    printf("check_if_disk_fat32 error\n");
    return -1;
  }
  return strncmp(type, "vfat", 4) == 0 ? 0 : -1;
}

int udisk_file_search_return_index(const char* folder, const char* prefix) {
  if (!folder || !prefix) return 0;
  DIR* dir = opendir(folder);
  if (!dir) return 0;
  const size_t n = strlen(prefix);
  int largest = 0;
  while (dirent* entry = readdir(dir)) {
    const char* name = entry->d_name;
    if (strncmp(name, prefix, n) != 0) continue;
    int value = 0, digits = 0;
    for (const char* p = name + n; digits < 7 && *p >= '0' && *p <= '9'; ++p, ++digits) value = value * 10 + (*p - '0');
    if (digits == 7 && value > largest) largest = value;
  }
  closedir(dir);
  return largest >= 9999999 ? 0 : largest;
}
