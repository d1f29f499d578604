// The two count-up clocks of the multiview time indicators.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

#include "devroot.h"
#include "mv_labels.h"
#include "power.h"
#include "replace_file.h"
#include "services.h"
#include "systick.h"

namespace {

constexpr uint32_t kStepMs = 1000;
constexpr uint32_t kShownAfterPowerOnMs = 5000;
// A longer gap is the wall clock being set, not a late pass: the grid starts
// again from now.
constexpr uint32_t kMaxCatchUpMs = 10 * 60 * 1000;
// The clocks as they last stood, on the RAM disk: a controld started again
// while the device runs (after a crash) goes on with the recording's and the
// stream's counts, which go on in the engine; a reboot clears the file.
constexpr const char* kKeptFile = "/tmp/count_up_clocks";
// A kept count older than this is not counted on (the wall clock was set).
constexpr int64_t kMaxResumeMs = 24LL * 3600 * 1000;

struct Clock {
  uint8_t state = 0;
  int hours = 0, minutes = 0, seconds = 0;
  // The clock's drawing operations: indicator 0 or 1 of the multiview.
  void (*iconDraw)(int on, int style);
  void (*iconStyle)(int style);
  void (*textDraw)(int on, int hours, int minutes, int seconds);
  void (*textStyle)(int style);
};

Clock g_clocks[2] = {{0, 0, 0, 0, TimeIcon0_Draw, TimeIcon0_SetStyle, TimeText0_Draw, TimeText0_SetStyle},
                     {0, 0, 0, 0, TimeIcon1_Draw, TimeIcon1_SetStyle, TimeText1_Draw, TimeText1_SetStyle}};

bool g_active = false;   // stepping: powered on for 5 s
uint32_t g_grid = 0;     // the tick of the last step, on a 1000 ms grid
int64_t g_keptAtMs = 0;  // wall time of the restored counts; 0: nothing restored

// One line: state, hours, minutes and seconds of clock 0, the same of clock
// 1, and the wall time in ms.
void keep() {
  char text[96];
  const Clock &a = g_clocks[0], &b = g_clocks[1];
  const int n = snprintf(text, sizeof text, "%d %d %d %d %d %d %d %d %lld\n", a.state, a.hours, a.minutes, a.seconds,
                         b.state, b.hours, b.minutes, b.seconds, static_cast<long long>(system_time_millis()));
  // Replaced whole or not at all: a write the RAM disk cuts keeps the counts
  // of the step before. Without a RAM disk a restart starts the clocks afresh.
  // Kept for a restart of this daemon only (a power cut empties the RAM
  // disk), so the step never waits for a storage device.
  replace_file(device_path(kKeptFile).c_str(), text, size_t(n), FileReplacement::kRamDisk);
}

void drawTime(Clock& c) { c.textDraw(1, c.hours, c.minutes, c.seconds); }

void step(Clock& c) {
  switch (c.state) {
    case 1:
      if (++c.seconds == 60) {
        c.seconds = 0;
        if (++c.minutes == 60) {
          c.minutes = 0;
          ++c.hours;
        }
      }
      drawTime(c);
      break;
    case 2:  // the icon blinks once a second while the counters hold
      c.state = 18;
      c.iconStyle(2);
      break;
    case 18:
      c.state = 2;
      c.iconStyle(3);
      break;
    default:
      break;
  }
}

void zero(Clock& c) { c.hours = c.minutes = c.seconds = 0; }

// redrawRunning: clock 0 also redraws the time when it starts running.
void setState(Clock& c, uint8_t state, bool redrawRunning) {
  if (state != c.state) {
    if (state != 0) {
      c.iconDraw(1, 2);
      c.textStyle(3);
    } else {
      zero(c);
      c.iconDraw(1, 3);
      c.textStyle(4);
    }
    if (state == 0 || (state == 1 && redrawRunning)) drawTime(c);
  } else if (state == 0) {
    zero(c);
    drawTime(c);
    c.iconDraw(1, 3);
    c.textStyle(4);
  }
  c.state = state;
}

int valueOf(const Clock& c, int part) {
  switch (part) {
    case 0:
      return c.hours;
    case 1:
      return c.minutes;
    case 2:
      return c.seconds;
    default:
      return 0;
  }
}

void stepBoth() {
  step(g_clocks[0]);
  step(g_clocks[1]);
  if (g_clocks[0].state != 0 || g_clocks[1].state != 0) keep();
}

void addSeconds(Clock& c, int64_t seconds) {
  const int64_t total = ((int64_t(c.hours) * 60 + c.minutes) * 60 + c.seconds) + seconds;
  c.hours = int(total / 3600);
  c.minutes = int(total / 60 % 60);
  c.seconds = int(total % 60);
}

// The first step after power-on of clocks restored from the kept file: the
// running ones count the time since they were kept, and the grid follows
// their seconds. False when nothing was restored (or too long ago).
bool resumeKept(uint32_t now) {
  const int64_t elapsed = system_time_millis() - g_keptAtMs;
  const bool restored = g_keptAtMs != 0;
  g_keptAtMs = 0;
  if (!restored || elapsed < 0 || elapsed > kMaxResumeMs) return false;
  for (Clock& c : g_clocks) {
    if (c.state != 1) continue;
    addSeconds(c, elapsed / kStepMs);
    drawTime(c);
  }
  g_grid = now - uint32_t(elapsed % kStepMs);
  keep();
  return true;
}

}  // namespace

void Clock_Task(void) {
  if (!Power_OnFor(kShownAfterPowerOnMs)) {
    g_active = false;
    return;
  }
  const uint32_t now = GetSysTick();
  if (!g_active) {  // the first step comes at once, the grid starts here
    g_active = true;
    if (resumeKept(now)) return;
    g_grid = now;
    stepBoth();
    return;
  }
  // Each second of the grid that has passed is one step, so a late pass (a
  // take, a board wait) loses none; the steps keep the grid, not the pass.
  uint32_t behind = now - g_grid;
  if (behind >= 0x80000000u || behind > kMaxCatchUpMs) {
    g_grid = now;
    stepBoth();
    return;
  }
  for (; behind >= kStepMs; behind -= kStepMs) {
    g_grid += kStepMs;
    stepBoth();
  }
}

void Clock_SetState0(uint8_t state) {
  setState(g_clocks[0], state, true);
  keep();
}

void Clock_SetState1(uint8_t state) {
  setState(g_clocks[1], state, false);
  keep();
}

void Clock_Restore(void) {
  char text[96] = {};
  const int fd = open(device_path(kKeptFile).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  const ssize_t n = read(fd, text, sizeof text - 1);
  close(fd);
  if (n <= 0) return;
  int v[8];
  long long at = 0;
  if (sscanf(text, "%d %d %d %d %d %d %d %d %lld", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &at) != 9 ||
      at <= 0)
    return;
  for (int i = 0; i < 2; ++i) {
    const int* k = v + 4 * i;
    const bool state = k[0] == 0 || k[0] == 1 || k[0] == 2 || k[0] == 18;
    if (!state || k[1] < 0 || k[2] < 0 || k[2] > 59 || k[3] < 0 || k[3] > 59) return;
  }
  for (int i = 0; i < 2; ++i) {
    Clock& c = g_clocks[i];
    const int* k = v + 4 * i;
    c.state = uint8_t(k[0]);
    c.hours = k[1];
    c.minutes = k[2];
    c.seconds = k[3];
  }
  g_keptAtMs = at;
}

uint8_t GetTimerState0(void) { return g_clocks[0].state; }
uint8_t GetTimerState1(void) { return g_clocks[1].state; }
int Clock_GetValue0(int part) { return valueOf(g_clocks[0], part); }
int Clock_GetValue1(int part) { return valueOf(g_clocks[1], part); }

void Clock_ResetForTests(void) {
  for (Clock& c : g_clocks) {
    c.state = 0;
    zero(c);
  }
  g_active = false;
  g_grid = 0;
  g_keptAtMs = 0;
}
