// What the boards report: front-panel keys, knobs, events and the T-bar,
// takes from the panel, the audio board's microphone switch and the data
// blocks (0xF1) both boards send on request. Reports become notifications to
// 127.0.0.1:1001 and :1002; the panel's audio keys act in the main loop's key
// task. Main-loop thread only.
#pragma once
#include <cstdint>

constexpr int kBoardBlockCapacity = 1048;  // data bytes and their sum
constexpr uint32_t kBoardBlockWaitMs = 200;
constexpr uint32_t kCompositeKeyCode = 0x131E;  // delivered as key 160
constexpr uint8_t kCompositeKey = 160;

// The frame handler of both links: byte 0 the port (0 front panel, 1 audio
// board), bytes 2-6 command, sub-command and data 0-2.
void BoardLink_OnFrame(uint8_t* frame);

void Panel_OnKey(uint8_t key, uint8_t state, uint8_t step);
void Panel_OnAnalog(uint8_t channel, uint8_t low, uint8_t high);
void Panel_OnEvent3(uint8_t a, uint8_t b, uint8_t c);
void Panel_OnTBarReport(uint8_t flag, uint8_t low, uint8_t high);

// The last T-bar report of the front-panel board (both 0 at start).
uint8_t TBarReport_GetDirection(void);
uint16_t TBarReport_GetPosition(void);
uint16_t Panel_GetAnalog(uint8_t channel);  // as last reported

struct PanelKeyEvent {
  uint8_t key;
  uint8_t state;  // 1 pressed
  uint8_t step;
};
// The stored key event, cleared by the taking.
PanelKeyEvent Panel_TakeKey(void);
// A pressed key's local action (audio keys 7-18); marks the panel time.
void Panel_KeyAction(uint8_t key);
// The main loop's key step: acts on the latest key event when it is a press.
void PanelKey_Task(void);
