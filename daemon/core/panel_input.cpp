/*
 * Turns the frames of both board links into stored state, notifications to the local programs and
 * calls into the audio and take code. BoardLink_OnFrame picks the handler by the command byte.
 * Knobs and takes act at once, while a key is only stored and announced, and PanelKey_Task acts on
 * it later. An 0xF1 frame announces a data block, which is read from the same port before the
 * handler returns. The state is plain static data without locks, so all of it has to stay on one
 * thread.
 */
#include "panel_input.h"

#include <cstdio>
#include <cstring>

#include "audio_board.h"
#include "audio_mixer.h"
#include "board_link.h"
#include "channels.h"
#include "power.h"
#include "take.h"

namespace {

constexpr int kToBothLocalPorts = 3;

// One slot, not a queue: a newer event replaces one that has not been taken yet.
PanelKeyEvent g_key{};
// One entry for each value of the uint8_t channel, so no index needs a range check.
uint16_t g_analog[256];
uint8_t g_tbarDirection = 0;
uint16_t g_tbarPosition = 0;

uint8_t g_block[kBoardBlockCapacity];
int g_blockLength = 0;

// Mix bits of the four panel keys of a bus, in key order.
constexpr uint8_t kMixBits[4] = {6, 7, 8, 5};

// The code is sent high byte first: 00 00 13 1E gives 0x131E and is passed on as an ordinary key
// 160. Other codes are only printed.
void onCompositeKey(int length) {
  if (length < 6) {  // a short block would be read past its end
    printf("recv composite key len error = %d\r\n", length);
    return;
  }
  const uint32_t code = uint32_t(g_block[0]) << 24 | uint32_t(g_block[1]) << 16 | uint32_t(g_block[2]) << 8 | g_block[3];
  const uint8_t state = g_block[4], step = g_block[5];
  printf("recv composite key=%u,0x%x,state=%d,step=%d\r\n", unsigned(code), unsigned(code), state, step);
  if (code == kCompositeKeyCode) Panel_OnKey(kCompositeKey, state, step);
}

// A data block that follows an 0xF1 frame on the same link.
void onDataBlock(uint8_t port, uint8_t sub, uint8_t d1, uint8_t d2) {
  // Cleared before any check, so after a failed read Board_GetBlockLength reports 0 and not the
  // length of an older block whose bytes may be overwritten.
  g_blockLength = 0;
  if (d1 == 255 && d2 == 255) {
    printf("receive input %d error\r\n", port);
    return;
  }
  // Low byte first: d1 = 7, d2 = 0 announces six data bytes and their sum.
  const int length = d1 + 256 * d2;  // data bytes and the sum
  if (length == 0 || length > kBoardBlockCapacity) {
    printf("read input len error = %d\r\n", length);
    return;
  }
  if (Board_ReceiveBuffer(port, g_block, length, kBoardBlockWaitMs) < length) return;
  uint8_t sum = 0;
  // The sum wraps at 256: bytes 200 and 100 give 44.
  for (int i = 0; i < length - 1; ++i) sum = uint8_t(sum + g_block[i]);
  if (sum != g_block[length - 1]) {
    printf("read input %d checksum error\r\n", port);
    return;
  }
  g_blockLength = length - 1;
  if (sub == 0x22) onCompositeKey(g_blockLength);
}

// A take the panel drives is told to the local programs as a take another
// client asked for over UDP is (the copy of its reply, d2 0 when it ran):
// the screens read the layers again after either.
void onTake(uint8_t d0, uint8_t d1) {
  // Stays 0 for 255, which runs nothing, and for the T-bar exit, so both are announced with d2 =
  // 255.
  int ok = 0;
  switch (d1) {
    case 0: ok = Take_Execute(d0); break;
    case 1: ok = Take_ExecuteFast(3); break;
    case 2: ok = SetManualTakeStart(); break;
    case 255: break;
    default: TBar_Exit(); break;
  }
  SendCmdToLocal(kToBothLocalPorts, 0x78, 0, d0, d1, ok ? 0 : 255);
}

}  // namespace

void BoardLink_OnFrame(uint8_t* frame) {
  const uint8_t port = frame[0], command = frame[2], sub = frame[3];
  const uint8_t d0 = frame[4], d1 = frame[5], d2 = frame[6];
  switch (command) {
    case 0x22:
      if (sub == 1) Panel_OnKey(d0, d1, d2);
      else if (sub == 2) Panel_OnAnalog(d0, d1, d2);
      else if (sub == 3) Panel_OnEvent3(d0, d1, d2);
      // Stands outside the sub-command tests, so any 0x22 frame from a board counts as panel
      // activity, even one with an unknown sub-command.
      PanelKey_MarkTime();
      break;
    case 0x68:
      if (sub == 1) printf("0x68 0x01 read uart port--%d\r\n", port);
      break;
    case 0x78:
      if (sub == 0) onTake(d0, d1);
      else if (sub == 8) SetManualAlpha(d0 + 256 * d1);
      break;
    case 0x81:
      if (sub == 3) {
        printf("receive audio board set cmd =0x%x,%d\r\n", sub, sub);
        AudioBoard_ReportMainSwitch(d1);
      }
      break;
    case 0xA2:
      if (sub == 24) Panel_OnTBarReport(d0, d1, d2);
      break;
    case 0xF1: onDataBlock(port, sub, d1, d2); break;
    default: break;
  }
}

void Panel_OnKey(uint8_t key, uint8_t state, uint8_t step) {
  g_key = PanelKeyEvent{key, state, step};
  SendCmdToLocal(kToBothLocalPorts, 0x22, 1, key, state, step);
  printf("recv key_value =%d_0x%x,key_state=%d,key_step=%d\r\n", key, key, state, step);
}

void Panel_OnAnalog(uint8_t channel, uint8_t low, uint8_t high) {
  const uint16_t value = uint16_t(high * 256 + low);
  g_analog[channel] = value;
  SendCmdToLocal(kToBothLocalPorts, 0x22, 2, channel, low, high);
  Audio_SetKnob(channel, value);
  printf("recv Adc[%d] = %d\r\n", channel, value);
}

void Panel_OnEvent3(uint8_t a, uint8_t b, uint8_t c) { SendCmdToLocal(kToBothLocalPorts, 0x22, 3, a, b, c); }

void Panel_OnTBarReport(uint8_t flag, uint8_t low, uint8_t high) {
  g_tbarDirection = flag;
  g_tbarPosition = uint16_t(high * 256 + low);
  SendCmdToLocal(kToBothLocalPorts, 0xA2, 24, flag, low, high);
}

uint8_t TBarReport_GetDirection(void) { return g_tbarDirection; }
uint16_t TBarReport_GetPosition(void) { return g_tbarPosition; }
uint16_t Panel_GetAnalog(uint8_t channel) { return g_analog[channel]; }

uint8_t* Board_GetBlock(void) { return g_block; }
int Board_GetBlockLength(void) { return g_blockLength; }

PanelKeyEvent Panel_TakeKey(void) {
  // The slot is emptied after the copy, leaving state 0, so one press acts once however often the
  // task runs.
  const PanelKeyEvent event = g_key;
  g_key = PanelKeyEvent{};
  return event;
}

void Panel_KeyAction(uint8_t key) {
  PanelKey_MarkTime();
  // Keys 7-10 belong to bus 1 and 13-16 to bus 0; key 10 has index 3 and toggles bit 5. In the
  // pairs 11/12 and 17/18 the lower key is bus 0.
  if (key >= 7 && key <= 10) Audio_ToggleMixBit(1, kMixBits[key - 7]);
  else if (key == 11 || key == 12) Audio_ToggleBusOn(uint8_t(key - 11));
  else if (key >= 13 && key <= 16) Audio_ToggleMixBit(0, kMixBits[key - 13]);
  else if (key == 17 || key == 18) Audio_ToggleBusHdmi(uint8_t(key - 17));
}

void PanelKey_Task(void) {
  const PanelKeyEvent event = Panel_TakeKey();
  if (event.state == 1) Panel_KeyAction(event.key);
}
