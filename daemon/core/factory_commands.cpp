// Command group 0x69: factory tests of the audio board, the audio effect
// board, the Bluetooth module, the picture layers, the multiview and the
// settings files. A sub-command not listed gets no reply at all.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "audio_board.h"
#include "bluetooth.h"
#include "board_link.h"
#include "cmd_groups.h"
#include "cmd_reply.h"
#include "file.h"
#include "fpga_regs.h"
#include "layers.h"
#include "multiview.h"
#include "mv_labels.h"
#include "network.h"
#include "out_format.h"
#include "outputs.h"
#include "picture_layers.h"
#include "pip_keys.h"
#include "settings.h"
#include "text_windows.h"
#include "vfa.h"

namespace {

void effectBlock(uint8_t stage, uint8_t channel) {
  uint8_t block[256];
  // The block must fit the 256 bytes provided here. A result of zero or less prints nothing.
  const int n = AudioEffect_ReadSetting(stage, channel, block);
  for (int i = 0; i < n; ++i) printf("%02X \r\n", block[i]);
}

// The single steps of the Bluetooth module, one by number.
void bluetoothTest(uint8_t test, uint8_t argument) {
  switch (test) {
    case 0:
      Bt_EnsureI2sConfig();
      break;
    case 1:
      Bt_SetPower(argument);
      break;
    case 2:
      Bt_Pair(argument);
      break;
    case 3:
      Bt_SendDisconnect();
      break;
    case 4:
      Bt_Reboot();
      break;
    case 5:
      Bt_PollState();
      break;
    default:
      break;
  }
}

void bluetoothName(uint8_t set, uint8_t number) {
  char name[32];
  if (set) {
    snprintf(name, sizeof name, "kova_vesk_test12345%d", number);
    Bt_SetName(name);
  } else {
    Bt_GetName(name);
  }
}

// Writes a known text, reads it back, then patches part of it and reads again. The outcome shows
// only in the log; nothing is compared and the requester is not told.
void testFile(uint8_t number, uint8_t back) {
  static const char kText[] = "THIS IS TEST FILE";
  char read[sizeof kText] = {};
  TestFile_Write(kText, sizeof kText);
  printf("init str_read=%s\r\n", kText);
  // One byte less than the buffer is read, so the last zero remains as the terminator for the log
  // line.
  TestFile_Read(read, sizeof read - 1);
  printf("read str_read=%s\r\n", read);
  char write[32];
  snprintf(write, sizeof write, "%s %04d", "THIS IS TEST", number);
  printf("read str_write=%s\r\n", write);
  // Index 13 is where the four digits start in the new text and where FILE starts in the old one.
  // The cap on back keeps the unsigned subtraction from wrapping: back = 3 gives 10, back = 200
  // gives 0.
  TestFile_WriteAt(write, 13 - std::min<uint32_t>(back, 13), 4);
  std::memset(read, 0, sizeof read);
  TestFile_Read(read, sizeof read - 1);
  printf("read str_read=%s\r\n", read);
}

}  // namespace

void CmdGroup_Factory(void) {
  const Command_TypeDef& req = *CurrentRequest();
  Command_TypeDef* reply = ReplyRecord();
  const uint8_t d0 = req.data0, d1 = req.data1, d2 = req.data2;
  // Sub-commands that answer before they act.
  switch (req.subCommand) {
    // Each sub-command listed here must return from the second switch, and one that breaks there
    // must not be listed. Otherwise the request would be answered twice or not at all.
    case 17:
    case 18:
    case 19:
    case 35:
    case 37:
    case 38:
    case 39:
    case 40:
    case 48:
      SendWriteRs232Command();
      break;
    default:
      break;
  }
  switch (req.subCommand) {
    case 0:
      Board_SendCmd(kAudioBoardPort, 0x69, 0, d0, d1, d2);
      break;
    case 1:
      // Sub-command 1 reaches the audio board as its sub-command 8, while 0 keeps its number. The
      // result of the send is not looked at, so the reply does not show whether the board took it.
      Board_SendCmd(kAudioBoardPort, 0x69, 8, d0, d1, d2);
      break;
    case 2:
      AudioEffect_Sync();
      break;
    case 3:
      // After the write, control falls into the read, so data 2 of the reply is what the register
      // gives back and not an echo. The address has d0 as its high byte: 0x01 and 0x20 mean
      // 0x0120.
      AudioFpga_SetReg(uint16_t(d0 << 8 | d1), d2);
      [[fallthrough]];
    case 4:
      reply->data2 = AudioFpga_GetReg(uint16_t(d0 << 8 | d1));
      SendReplyAndMirror();
      return;
    case 5:
      effectBlock(d0, d1);
      break;
    case 17:
      bluetoothTest(d0, d1);
      return;
    case 18:
      bluetoothName(d0, d1);
      return;
    case 19:
      // Data 2 picks the kind of layer, background for non-zero and still for zero; d0 and d1 are
      // passed on alike.
      if (d2)
        Bkg_SetLayerOn(d0, d1);
      else
        Still_SetLayerOn(d0, d1);
      return;
    case 33:
      TimeIndicators_Redraw();
      break;
    case 34:
      Net_CheckApplied();
      break;
    case 35:
      Net_Show();
      return;
    case 36: {
      // Two characters are loaded into three zeroed bytes, so the text is terminated, and stays
      // empty if nothing is loaded. The log shows it beside the format in use.
      char text[3] = {};
      File_Load(kOutFormatFile, text, 2);
      printf("read back out format =%d,%s\r\n", OutFmt_GetFormat(0), text);
      break;
    }
    case 37:
      Bkg_LoadFile(d0, d1, d2);
      return;
    case 38:
      Still_LoadFile(d0, d1, d2);
      return;
    case 39:
      Logo_ApplyAll();
      return;
    case 40:
      Logo_LoadFile(d0, d1, d2);
      return;
    case 41:
      UserSetting_Save(0);
      break;
    case 42:
      testFile(d0, d1);
      break;
    case 43:
      Multiview_SetBufferBases(d0, d1);
      break;
    case 44:
      Multiview_PlaceWindow(d0);
      break;
    case 45:
      Output_SetHold(d0, d1);
      break;
    case 46:
      MvLabel_DrawTestTitle("TEST");
      break;
    case 47:
      LUT_LoadFile(d0);
      break;
    case 48:
      Input_SetSource(d0, d1);
      return;
    case 49:
      FPGA_SetInputSourceBit(d0, d1);
      break;
    case 50:
      OSD_TestTimerLabel(d0);
      break;
    case 51:
      if (d1)
        OSD_ShowTestPattern(d0);
      else
        OSD_HideWindow(d0);
      break;
    case 52:
      DSK_SetOnOff(d0);
      break;
    case 53:
      Vfa_SelectView(d0);
      break;
    default:
      // Returning here skips the shared reply below, which is what keeps an unknown sub-command
      // silent.
      return;  // unanswered
  }
  // Reached by the cases that break, so their reply goes out only after the action has returned.
  SendWriteRs232Command();
}
