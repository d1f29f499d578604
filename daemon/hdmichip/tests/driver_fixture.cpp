/*
 * Sets up the driver over a scripted chip layer and collects its printed text as whole lines. The
 * printer hook hands text to capture(), which fills a file-wide list that the CapturedOutput
 * methods read. DriverFixture then steps the polling one round at a time, keeping the script's
 * round counter in step.
 */
#include "driver_fixture.h"

#include <cstdlib>
#include <mutex>

#include "av_hal.h"
#include "gsv.h"
#include "gsv_transport.h"

namespace {
// The printer is a plain function with no object behind it, so the captured text lives here and is
// shared by every CapturedOutput; constructing another one empties it.
std::mutex g_lock;
std::vector<std::string> g_lines;
std::string g_partial;

void capture(const char* text) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_partial += text;
  size_t end;
  // Text may arrive in pieces: "Port" and then ": x\r\n" become the single line "Port: x". A tail
  // without a newline stays in g_partial and is not counted yet.
  while ((end = g_partial.find('\n')) != std::string::npos) {
    std::string line = g_partial.substr(0, end);
    while (!line.empty() && line.back() == '\r') line.pop_back();
    g_lines.push_back(line);
    g_partial.erase(0, end + 1);
  }
}
}  // namespace

void LayOutBoardFiles(const TempDeviceRoot& root, bool withGsv1) {
  for (int n = 0; n < 3; ++n)
    if (n != 1 || withGsv1) root.writeFile("/dev/gsv" + std::to_string(n), "");
  for (const GsvSlot& s : kGsvSlotTable) {
    root.writeFile("/sys/class/gpio/gpio" + std::to_string(s.resetGpio) + "/value", "0\n");
    for (int i = 0; i < s.pathSteps; ++i)
      root.writeFile("/sys/class/gpio/gpio" + std::to_string(s.path[i].gpio) + "/value", "0\n");
  }
}

CapturedOutput::CapturedOutput() {
  clear();
  AvCoreSetPrinter(capture);
}
CapturedOutput::~CapturedOutput() { AvCoreSetPrinter(nullptr); }

const std::vector<std::string>& CapturedOutput::lines() const { return g_lines; }

int CapturedOutput::count(const std::string& line) const {
  std::lock_guard<std::mutex> hold(g_lock);
  int n = 0;
  for (const std::string& l : g_lines) n += l == line;
  return n;
}

int CapturedOutput::countContaining(const std::string& part) const {
  std::lock_guard<std::mutex> hold(g_lock);
  int n = 0;
  for (const std::string& l : g_lines) n += l.find(part) != std::string::npos;
  return n;
}

void CapturedOutput::clear() {
  std::lock_guard<std::mutex> hold(g_lock);
  g_lines.clear();
  g_partial.clear();
}

void DriverFixture::SetUp() {
  unsetenv("DEVICE_SIM");
  clock_ = std::make_unique<VirtualClock>();
  root_ = std::make_unique<TempDeviceRoot>();
  LayOutBoardFiles(*root_);
  GsvTransport_CloseNodes();
  chip.install();
  // Capturing begins before Gsv_Init so that lines printed during start-up are kept too.
  out_ = std::make_unique<CapturedOutput>();
  ASSERT_EQ(Gsv_Init(), 0);
}

void DriverFixture::TearDown() {
  chip.uninstall();
  GsvTransport_CloseNodes();
  out_.reset();
  root_.reset();
  clock_.reset();
}

void DriverFixture::rounds(int n) {
  for (int i = 0; i < n; ++i) {
    // Counted before the seven steps, so chip calls made during them already see the new round
    // number.
    ++chip.round;
    for (int s = 0; s < 7; ++s) Gsv_PollStep();
  }
}
