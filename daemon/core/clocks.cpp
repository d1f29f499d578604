// The two count-up clocks of the multiview time indicators.
#include <cstdint>

#include "mv_labels.h"
#include "power.h"
#include "services.h"
#include "systick.h"

namespace {

constexpr uint32_t kStepMs = 1000;
constexpr uint32_t kShownAfterPowerOnMs = 5000;
// A longer gap is the wall clock being set, not a late pass: the grid starts
// again from now.
constexpr uint32_t kMaxCatchUpMs = 10 * 60 * 1000;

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

bool g_active = false;  // stepping: powered on for 5 s
uint32_t g_grid = 0;    // the tick of the last step, on a 1000 ms grid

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

void Clock_SetState0(uint8_t state) { setState(g_clocks[0], state, true); }
void Clock_SetState1(uint8_t state) { setState(g_clocks[1], state, false); }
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
}
