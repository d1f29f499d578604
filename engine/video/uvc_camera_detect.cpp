// Finding the camera in sysfs and listing its formats.
#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "devroot.h"
#include "engine_thread.h"
#include "fourcc.h"
#include "systick.h"
#include "uvc_camera.h"
#include "v4l2_port.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t FOURCC_MJPG = kv_fourcc('M', 'J', 'P', 'G');
constexpr const char* kController = "fd000000.dwc3";

// One record for the single camera: the scan fills in node, signal and count, the probe the card
// name and formats. Callers get a pointer to it, not a copy.
uvc_camera_found_devs g_found{};
std::atomic<bool> g_detect_run{false};
EngineThread g_detect_thread;  // runs for the life of the process

// The lowest N of the "videoN" entries of a device's video4linux folder; -1 none.
int lowestVideoNode(const fs::path& folder) {
  int lowest = -1;
  std::error_code ec;
  // With the error code a missing or unreadable folder gives an empty loop instead of an
  // exception, and the result stays -1.
  for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
    const std::string name = e.path().filename().string();
    const size_t at = name.find("video");
    if (at == std::string::npos) continue;
    char* end = nullptr;
    // Reads the digits behind the five letters of "video": "video12" gives 12. Without digits, end
    // does not move and the entry is skipped.
    const long n = std::strtol(name.c_str() + at + 5, &end, 10);
    if (end == name.c_str() + at + 5 || n < 0 || n > INT_MAX) continue;
    if (lowest < 0 || n < lowest) lowest = int(n);
  }
  return lowest;
}

int ioctlRetry(int fd, unsigned long request, void* arg) {
  int r;
  // A signal can interrupt the call, which is then simply repeated. Any other failure returns -1
  // with errno intact for the caller.
  do r = v4l2_port().ioctl(fd, request, arg);
  while (r == -1 && errno == EINTR);
  return r;
}

}  // namespace

void uvc_camera_detect_scan(void) {
  const fs::path devices = device_path("/sys/bus/usb/devices");
  std::error_code ec;
  int kept = -1;
  for (const fs::directory_entry& e : fs::directory_iterator(devices, ec)) {
    const std::string name = e.path().filename().string();
    // USB interfaces have names such as "1-1:1.0", while root hubs are called "usb1", so the
    // leading digit keeps the former.
    if (name.empty() || name[0] < '0' || name[0] > '9' || !fs::is_directory(e.path(), ec)) continue;
    const fs::path v4l = e.path() / "video4linux";
    if (!fs::is_directory(v4l, ec)) continue;
    const int n = lowestVideoNode(v4l);
    if (n < 0) continue;
    const std::string link = device_path("/sys/class/video4linux/video" + std::to_string(n));
    // The class entry is a symbolic link whose target spells out the path through the USB
    // controller. A camera on another controller lacks the name in it and is passed over.
    const fs::path target = fs::read_symlink(link, ec);
    if (ec || target.string().find(kController) == std::string::npos) continue;
    if (kept < 0 || n < kept) kept = n;  // the lowest node when there are several
  }
  if (kept < 0) {
    g_found.dev.signal = 0;
    g_found.count = 0;
    return;
  }
  // A camera already found is kept, even if a lower node turns up later. Only a scan that finds
  // none clears signal and allows a new choice.
  if (g_found.dev.signal) return;
  const std::string node = "/dev/video" + std::to_string(kept);
  if (node.size() >= sizeof g_found.dev.node) return;  // a node number no device has
  std::memcpy(g_found.dev.node, node.c_str(), node.size() + 1);
  g_found.dev.signal = 1;
  g_found.dev.kind = kVideoDevKindUsbCamera;
  // Set last, once the node name is in place, since the supervisor goes by count.
  g_found.count = 1;
}

void uvc_camera_detect_init(void) {
  // The exchange lets only the first call start a thread; the record is then emptied before that
  // thread begins to scan.
  if (g_detect_run.exchange(true)) return;
  g_found = uvc_camera_found_devs{};
  g_detect_thread = std::thread([] {
    pthread_setname_np(pthread_self(), "uvc_detect");
    while (g_detect_run.load()) {
      uvc_camera_detect_scan();
      systick_delayMs(500);
    }
  });
}

void uvc_camera_detect_uninit(void) {
  if (!g_detect_run.exchange(false)) return;
  // Can take a little over half a second, as the thread may be in its delay between two scans.
  if (g_detect_thread.joinable()) g_detect_thread.join();
}

uvc_camera_found_devs* uvc_camera_detect_get_found_devs(void) { return &g_found; }

// Ignores its argument and works on the one found camera. Each of the three formats the engine can
// use is expanded into its sizes, and each size into its rates, in the driver's order. The
// refusals return -1 before the stored list is touched.
int uvc_camera_probe_format(int) {
  _Zarkeno_Video_Dev_Msg& dev = g_found.dev;
  const std::string node = device_path(dev.node);
  struct stat st {};
  if (v4l2_port().stat(node.c_str(), &st) == -1) {
    std::printf("Cannot identify '%s': %d, %s\n", dev.node, errno, std::strerror(errno));
    return -1;
  }
  if (!S_ISCHR(st.st_mode)) {
    std::printf("%s is no device\n", dev.node);
    return -1;
  }
  const int fd = v4l2_port().open(node.c_str(), O_RDWR | O_NONBLOCK);
  if (fd < 1) return -1;
  v4l2_capability cap{};
  if (ioctlRetry(fd, VIDIOC_QUERYCAP, &cap) == -1) {
    if (errno == EINVAL)
      std::printf("%s is no V4L2 device\n", dev.node);
    else
      std::printf("VIDIOC_QUERYCAP, %d, %s\n", errno, std::strerror(errno));
    v4l2_port().close(fd);
    return -1;
  }
  std::printf("driver:%s card:%s bus:%s version:%u\n", cap.driver, cap.card, cap.bus_info, cap.version);
  // Only the single-plane capture bit counts, which matches the buffer type enumerated below. A
  // node that is multi-plane alone is refused.
  if (!(cap.capabilities & V4L2_CAP_VIDEO_CAPTURE)) {
    std::printf("%s is no video capture device\n", dev.node);
    v4l2_port().close(fd);
    return -1;
  }
  std::memcpy(dev.card_name, cap.card, sizeof dev.card_name);
  // The copy above takes as many bytes as card_name has, so that field must not be larger than the
  // driver's. A name that fills it loses its last character to the terminator.
  dev.card_name[sizeof dev.card_name - 1] = '\0';
  int count = 0;
  v4l2_fmtdesc desc{};
  desc.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  // The driver fails the call for the first index past its last entry, and that ends the loop; the
  // two inner loops end in the same way.
  for (desc.index = 0; ioctlRetry(fd, VIDIOC_ENUM_FMT, &desc) == 0; ++desc.index) {
    const uint32_t f = desc.pixelformat;
    if (f != FOURCC_YUYV && f != FOURCC_H264 && f != FOURCC_MJPG) continue;
    v4l2_frmsizeenum size{};
    size.pixel_format = f;
    for (size.index = 0; ioctlRetry(fd, VIDIOC_ENUM_FRAMESIZES, &size) == 0; ++size.index) {
      // Stepwise or continuous sizes have no list to walk, so this pixel format is left and the
      // next one tried.
      if (size.type != V4L2_FRMSIZE_TYPE_DISCRETE) break;
      v4l2_frmivalenum ival{};
      ival.pixel_format = f;
      ival.width = size.discrete.width;
      ival.height = size.discrete.height;
      for (ival.index = 0; ioctlRetry(fd, VIDIOC_ENUM_FRAMEINTERVALS, &ival) == 0; ++ival.index) {
        // The zero test protects the division below.
        if (ival.type != V4L2_FRMIVAL_TYPE_DISCRETE || ival.discrete.numerator == 0) break;
        // The driver reports seconds per frame, so the rate is the inverse: 1/30 gives 30, and
        // 1001/30000 gives about 29.97.
        const float fps = float(ival.discrete.denominator) / float(ival.discrete.numerator);
        // Keeps landscape sizes from 10 fps up; square and portrait ones are left out. When the
        // list is full, further entries are passed over without an error.
        if (fps >= 10.0f && count < kVideoDevMaxFormats && ival.height < ival.width) {
          dev.formats[count++] = _Zarkeno_Video_Format_Enum{f, ival.width, ival.height, fps};
          std::printf("res:%dx%d@%0.2f,%d,%d\n", int(ival.width), int(ival.height), double(fps), int(f), count);
        }
      }
    }
  }
  dev.format_count = count;
  v4l2_port().close(fd);
  return 1;
}

int kovavesk_uvc_camera_get_adjust_fmt(const _Zarkeno_Video_Dev_Msg* dev) {
  if (!dev || dev->format_count <= 0) return -1;
  int mjpeg = -1, h264 = -1, yuyv = -1;
  double mjpeg_rate = 0, h264_rate = 0, yuyv_rate = 0;
  // Keeps the loop inside the array even if the count claims more entries.
  const int n = dev->format_count < kVideoDevMaxFormats ? dev->format_count : kVideoDevMaxFormats;
  for (int i = 0; i < n; ++i) {
    const _Zarkeno_Video_Format_Enum& f = dev->formats[i];
    // Pixels per second weigh size against speed: 1920 x 1080 at 30 gives 62208000 and beats 1280
    // x 720 at 60 with 55296000.
    const double rate = double(f.width) * f.height * f.fps;
    std::printf("fmt %d: %c%c%c%c %ux%u@%.2f\n", i, char(f.fourcc), char(f.fourcc >> 8), char(f.fourcc >> 16),
                char(f.fourcc >> 24), f.width, f.height, double(f.fps));
    if (f.width <= 1920 && f.height <= 1080) {
      // The strict comparison keeps the first of equal entries and never picks one with rate 0.
      if (f.fourcc == FOURCC_MJPG && rate > mjpeg_rate) mjpeg = i, mjpeg_rate = rate;
      if (f.fourcc == FOURCC_H264 && rate > h264_rate) h264 = i, h264_rate = rate;
    }
    if (f.width <= 800 && f.height <= 600 && f.fourcc == FOURCC_YUYV && rate > yuyv_rate) yuyv = i, yuyv_rate = rate;
  }
  // Without an MJPEG entry its rate is 0, so H.264 wins. On a tie MJPEG is taken, and its index is
  // then valid, because its rate is at least that of H.264 and so above 0.
  if (h264 >= 0) return h264_rate > mjpeg_rate ? h264 : mjpeg;
  if (mjpeg >= 0) return mjpeg;
  if (yuyv >= 0) return yuyv;
  // Entries exist but none fits the limits, for example a camera with nothing but YUYV at 1280 x
  // 720; the first entry is used then.
  return 0;
}
