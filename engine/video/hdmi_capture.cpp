#include "hdmi_capture.h"

#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "devroot.h"
#include "format_code.h"
#include "fourcc.h"
#include "output_format.h"
#include "outputs/uvc_ctrl.h"
#include "systick.h"
#include "thread_services.h"

namespace {

constexpr const char* kPreviewFormatFile = "/usr/sddata/pvw_format.sav";
constexpr const char* kRebootFlag = "/tmp/will_reboot_flag";
constexpr const char* kBridgeReset = "/sys/devices/platform/fe5d0000.i2c/i2c-4/4-002d/reset";
constexpr const char* kMultiviewNode = "/dev/video0";
constexpr const char* kProgrammeNode = "/dev/video5";
constexpr const char* kIspMedia = "/dev/media1";
constexpr int kPreviewDefault = 2;
constexpr int kPreviewFullHd = 10;
constexpr int kNoCode = 127;  // never read from the file: the first reading is applied
constexpr int kSupervisorCore = 3;
constexpr uint32_t kPassMs = 30;
constexpr uint32_t kBackoffMs = 3;        // past the fast-retry failures
constexpr uint32_t kGiveUpPassMs = 1000;  // once starts are no longer attempted
constexpr uint32_t kRebootFlagPassMs = 1000;
constexpr uint32_t kLastAttempt = 299;  // failures after which no start is tried
constexpr uint32_t kBridgeResetFailures = 100;
constexpr uint32_t kBridgeResetPauseMs = 2000;
constexpr uint32_t kFormatPollMs = 500;

// Both records are published whole under one small lock: the format thread
// builds a new programme record aside and swaps it in, so a supervisor never
// takes the width of one format with the height of another.
std::mutex g_records_mu;
_Zarkeno_Video_Dev_Msg g_dvp_record{};
_Zarkeno_Video_Dev_Msg g_csi_record{};
// The format the programme capture runs at, while it runs (under the same lock).
bool g_csi_delivering = false;
_Zarkeno_Video_Format_Enum g_csi_delivered{};

struct Supervisor {
  const char* name;
  uint32_t restart_pause_ms;  // after closing a running object for a restart
  uint32_t fast_failures;     // failures followed by the normal 30 ms pass
  bool programme;             // reset pulse and image-processor set-up before starts
  int (*probe)(int, _Zarkeno_Video_Dev_Msg*);
  std::atomic<bool> run{false};
  pthread_t thread{};
};

Supervisor g_dvp{"dvp_dev", 1000, 50, false, rk3568_dvp_dev_probe_format};
Supervisor g_csi{"csi_dev", 5000, 100, true, rk3568_csi_dev_probe_format};

std::atomic<bool> g_format_run{false};
pthread_t g_format_thread{};

void setRecordNode(_Zarkeno_Video_Dev_Msg* r, const char* node) { snprintf(r->node, sizeof r->node, "%s", node); }

// A device path as the shell reads it: bare when it holds nothing the shell
// would act on (always so on the device), quoted otherwise.
std::string shellPath(const char* path) {
  const std::string p = device_path(path);
  for (char c : p) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                       c == '.' || c == '_' || c == '-';
    if (!plain) return shell_quote(p);
  }
  return p;
}

void runLogged(const std::string& command) {
  printf("==wyl sys exec : %s\n", command.c_str());
  system_cmd(command.c_str());
}

// The image signal processor is set to the programme's size before each start.
void setUpIsp(uint32_t width, uint32_t height) {
  char line[512];
  const std::string media = shellPath(kIspMedia), video = shellPath(kProgrammeNode);
  snprintf(line, sizeof line, "media-ctl -d %s --set-v4l2 '\"rkisp-isp-subdev\":0[fmt:UYVY8_2X8/%ux%u]'", media.c_str(),
           width, height);
  runLogged(line);
  snprintf(line, sizeof line, "media-ctl -d %s --set-v4l2 '\"rkisp-isp-subdev\":0[crop:(0,0)/%ux%u]'", media.c_str(),
           width, height);
  runLogged(line);
  snprintf(line, sizeof line,
           "v4l2-ctl -d %s --set-fmt-video=width=%u,height=%u,pixelformat=NV12 --stream-mmap=3 "
           "--set-crop=top=0,left=0,width=%u,height=%u --stream-poll --stream-count=3",
           video.c_str(), width, height, width, height);
  runLogged(line);
}

bool rebootFlagPresent() { return access(device_path(kRebootFlag).c_str(), F_OK) == 0; }

void publishDelivered(const Supervisor& s, const _Zarkeno_Video_Format_Enum* format) {
  if (!s.programme) return;
  std::lock_guard<std::mutex> lock(g_records_mu);
  g_csi_delivering = format != nullptr;
  if (format) g_csi_delivered = *format;
}

void closeIfRunning(const Supervisor& s, _InputVideoDevStruct* dev) {
  publishDelivered(s, nullptr);
  if (uvc_video_is_running(dev)) uvc_video_uninit(dev);
}

// A record of size 0 takes whatever the node delivers.
bool takesNodeFormat(const _Zarkeno_Video_Format_Enum& wanted) { return wanted.width == 0 || wanted.height == 0; }

bool sameFormat(const _Zarkeno_Video_Format_Enum& running, const _Zarkeno_Video_Format_Enum& wanted) {
  if (takesNodeFormat(wanted)) return true;
  return running.width == wanted.width && running.height == wanted.height && running.fps == wanted.fps;
}

// One attempt to start the object on the record; false when it failed or was
// not tried.
bool startCapture(Supervisor& s, _InputVideoDevStruct* dev, const _Zarkeno_Video_Dev_Msg& record, uint32_t failures) {
  if (s.programme && failures == kBridgeResetFailures) {
    runLogged("echo 1 > " + shellPath(kBridgeReset));
    systick_delayMs(kBridgeResetPauseMs);
  }
  if (failures > kLastAttempt) return false;
  // Without a size of its own the image processor keeps the set-up it has.
  if (s.programme && !takesNodeFormat(record.formats[0])) setUpIsp(record.formats[0].width, record.formats[0].height);
  dev->dev = record;
  dev->format = record.formats[0];
  if (uvc_video_init(dev) < 1) return false;
  publishDelivered(s, &dev->format);
  return true;
}

void supervise(Supervisor& s, _InputVideoDevStruct* dev) {
  prctl(PR_SET_NAME, s.name);
  set_working_cpuCore(kSupervisorCore);
  uint32_t failures = 0;
  _Zarkeno_Video_Dev_Msg record;
  while (s.run) {
    if (rebootFlagPresent()) {
      closeIfRunning(s, dev);
      systick_delayMs(kRebootFlagPassMs);
      continue;
    }
    s.probe(0, &record);
    if (record.signal != 1) {
      closeIfRunning(s, dev);
    } else {
      bool start = true;
      if (uvc_video_is_running(dev)) {
        if (sameFormat(dev->format, record.formats[0]) && dev->errorno == kCaptureErrNone) {
          start = false;
        } else {
          printf("==wyl %s,%d will restart video_dev->errorno:%d ------\n", __func__, __LINE__,
                 int(dev->errorno.load()));
          closeIfRunning(s, dev);
          systick_delayMs(s.restart_pause_ms);
        }
      }
      if (start) {
        if (startCapture(s, dev, record, failures))
          failures = 0;
        else
          ++failures;
      }
    }
    // A node that keeps failing must not keep a core busy: short passes for
    // the first failures, then 3 ms, and a pass a second once starts stop.
    if (failures <= s.fast_failures)
      systick_delayMs(kPassMs);
    else if (failures <= kLastAttempt)
      systick_delayMs(kBackoffMs);
    else
      systick_delayMs(kGiveUpPassMs);
  }
  printf(s.programme ? "exit csi thread\n" : "dvp thread exit\n");
  closeIfRunning(s, dev);
}

int startSupervisor(Supervisor& s, void* (*body)(void*), _InputVideoDevStruct* dev) {
  bool expected = false;
  if (!s.run.compare_exchange_strong(expected, true)) return 0;  // already running
  const int result = pthread_create(&s.thread, nullptr, body, dev);
  if (result != 0) s.run = false;
  return result;
}

void stopSupervisor(Supervisor& s) {
  bool expected = true;
  if (!s.run.compare_exchange_strong(expected, false)) return;
  pthread_join(s.thread, nullptr);
}

}  // namespace

int rk3568_read_preview_format_code(void) {
  FILE* f = fopen(device_path(kPreviewFormatFile).c_str(), "rb+");
  if (!f) return kPreviewDefault;
  unsigned char bytes[4];
  const size_t n = fread(bytes, 1, sizeof bytes, f);
  fclose(f);
  return format_code_parse(bytes, n, kPreviewDefault);
}

void rk3568_csi_record_for_code(int code, _Zarkeno_Video_Dev_Msg* record) {
  int width, height;
  float fps;
  _Zarkeno_Video_Format_Enum& f = record->formats[0];
  if (output_format_from_code(code, &width, &height, &fps)) {
    record->signal = 1;
    record->format_count = 1;
    f = _Zarkeno_Video_Format_Enum{FOURCC_NV12, uint32_t(width), uint32_t(height), fps};
  } else if (output_format_follows_capture(code)) {
    record->signal = 1;
    record->format_count = 1;
    f = _Zarkeno_Video_Format_Enum{FOURCC_NV12, 0, 0, 0.0f};
  } else {
    record->signal = 0;
    record->format_count = 0;
    f = _Zarkeno_Video_Format_Enum{0, 0, 0, 0.0f};
  }
}

int rk3568_dvp_dev_probe_format(int index, _Zarkeno_Video_Dev_Msg* record) {
  if (index != 0 || !record) return -1;
  std::lock_guard<std::mutex> lock(g_records_mu);
  *record = g_dvp_record;
  return 1;
}

bool rk3568_csi_dev_delivered_format(_Zarkeno_Video_Format_Enum* format) {
  std::lock_guard<std::mutex> lock(g_records_mu);
  if (g_csi_delivering && format) *format = g_csi_delivered;
  return g_csi_delivering;
}

int rk3568_csi_dev_probe_format(int index, _Zarkeno_Video_Dev_Msg* record) {
  if (index != 0 || !record) return -1;
  std::lock_guard<std::mutex> lock(g_records_mu);
  *record = g_csi_record;
  return 1;
}

void rk3568_dvp_dev_detect_init(void) {
  _Zarkeno_Video_Dev_Msg r{};
  setRecordNode(&r, kMultiviewNode);
  r.signal = 1;
  r.format_count = 1;
  r.kind = 0;
  const bool full_hd = rk3568_read_preview_format_code() == kPreviewFullHd;
  r.formats[0] = _Zarkeno_Video_Format_Enum{FOURCC_NV12, full_hd ? 1920u : 1280u, full_hd ? 1080u : 720u, 60.0f};
  std::lock_guard<std::mutex> lock(g_records_mu);
  g_dvp_record = r;
}

void rk3568_dvp_dev_detect_uninit(void) {
  std::lock_guard<std::mutex> lock(g_records_mu);
  g_dvp_record = _Zarkeno_Video_Dev_Msg{};
}

void* rk3568_csi_dev_format_thread(void*) {
  prctl(PR_SET_NAME, "csi_format");
  int applied = kNoCode;
  while (g_format_run) {
    const int code = kovavesk_read_output_format_file();
    if (code != applied) {
      uvc_setframe(uint32_t(code));
      _Zarkeno_Video_Dev_Msg r;
      {
        std::lock_guard<std::mutex> lock(g_records_mu);
        r = g_csi_record;
      }
      rk3568_csi_record_for_code(code, &r);
      {
        std::lock_guard<std::mutex> lock(g_records_mu);
        g_csi_record = r;
      }
      applied = code;
    }
    systick_delayMs(kFormatPollMs);
  }
  return nullptr;
}

void rk3568_csi_dev_detect_init(void) {
  {
    std::lock_guard<std::mutex> lock(g_records_mu);
    setRecordNode(&g_csi_record, kProgrammeNode);
    g_csi_record.kind = 0;
  }
  bool expected = false;
  if (!g_format_run.compare_exchange_strong(expected, true)) return;
  if (pthread_create(&g_format_thread, nullptr, rk3568_csi_dev_format_thread, nullptr) != 0) g_format_run = false;
}

void rk3568_csi_dev_detect_uninit(void) {
  bool expected = true;
  if (g_format_run.compare_exchange_strong(expected, false)) pthread_join(g_format_thread, nullptr);
  std::lock_guard<std::mutex> lock(g_records_mu);
  g_csi_record = _Zarkeno_Video_Dev_Msg{};
}

void* dvp_dev_process_thread(void* dev) {
  supervise(g_dvp, static_cast<_InputVideoDevStruct*>(dev));
  return nullptr;
}

void* csi_dev_process_thread(void* dev) {
  supervise(g_csi, static_cast<_InputVideoDevStruct*>(dev));
  return nullptr;
}

int dvp_dev_ctrl_init(_InputVideoDevStruct* dev) { return startSupervisor(g_dvp, dvp_dev_process_thread, dev); }
void dvp_dev_ctrl_uninit(_InputVideoDevStruct*) { stopSupervisor(g_dvp); }
int csi_dev_ctrl_init(_InputVideoDevStruct* dev) { return startSupervisor(g_csi, csi_dev_process_thread, dev); }
void csi_dev_ctrl_uninit(_InputVideoDevStruct*) { stopSupervisor(g_csi); }
