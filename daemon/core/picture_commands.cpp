// Command group 0x92: the logo, still, background and text pictures of the
// two mixing channels (d0 = channel 0 preset or 1 programme, refused
// otherwise, except where d0 names a position or a picture file).
#include "cmd_groups.h"
#include "cmd_reply.h"
#include "picture_layers.h"

namespace {

// One picture kind's operations, so that the four kinds share one table.
struct PictureOps {
  int (*setIndex)(int, int);  // nullptr: the text picture's own select
  // Called only where setIndex is present, so the text table may leave both null.
  int (*refresh)(int, int);
  uint8_t (*getIndex)(int);
  void (*setOnOff)(int, int);
  uint8_t (*getOnOff)(int);
  void (*setPosX)(int, int);
  void (*setPosY)(int, int);
  uint16_t (*getPosX)(int);
  uint16_t (*getPosY)(int);
};

// The entries are matched by position. The X and Y functions have the same types, so swapping them
// would still compile; keep the order of the struct in all four tables.
const PictureOps kLogo = {Logo_SetIndex, Logo_Refresh, Logo_GetIndex, Logo_SetOnOff, Logo_GetOnOff,
                          Logo_SetPosX,  Logo_SetPosY, Logo_GetPosX,  Logo_GetPosY};
const PictureOps kStill = {Still_SetIndex, Still_Refresh, Still_GetIndex, Still_SetOnOff, Still_GetOnOff,
                           Still_SetPosX,  Still_SetPosY, Still_GetPosX,  Still_GetPosY};
const PictureOps kBkg = {Bkg_SetIndex, Bkg_Refresh, Bkg_GetIndex, Bkg_SetOnOff, Bkg_GetOnOff,
                         Bkg_SetPosX,  Bkg_SetPosY, Bkg_GetPosX,  Bkg_GetPosY};
const PictureOps kTxt = {nullptr,     nullptr,     Txt_GetIndex, Txt_SetOnOff, Txt_GetOnOff,
                         Txt_SetPosX, Txt_SetPosY, Txt_GetPosX,  Txt_GetPosY};

void answerD1(uint8_t d1) {
  ReplyRecord()->data1 = d1;
  SendReplyAndMirror();
}

void answerD2(int result) {
  ReplyRecord()->data2 = uint8_t(result);
  SendReplyAndMirror();
}

// Low byte first, as in the requests: 1920 (0x780) is sent as data1 0x80 and data2 0x07.
void answer16(uint16_t value) {
  Command_TypeDef* reply = ReplyRecord();
  reply->data1 = uint8_t(value);
  reply->data2 = uint8_t(value >> 8);
  SendReplyAndMirror();
}

// d0 0-3: X and Y of channel 0, then of channel 1.
void setPosition(const PictureOps& ops, uint8_t which, int value) {
  // The lowest bit picks the axis and the half picks the channel: 3 is Y of channel 1. Larger
  // numbers set nothing, yet the caller still answers with position().
  if (which > 3) return;
  (which % 2 ? ops.setPosY : ops.setPosX)(which / 2, value);
}

uint16_t position(const PictureOps& ops, uint8_t which) {
  if (which <= 3) return (which % 2 ? ops.getPosY : ops.getPosX)(which / 2);
  // The kind is recognised by the table's address, so callers must pass kLogo itself and not a
  // copy. Numbers 6 and 7 give the loaded logo's size and are read-only.
  if (&ops == &kLogo && which == 6) return Logo_GetLoadedWidth();
  if (&ops == &kLogo && which == 7) return Logo_GetLoadedHeight();
  return 0;  // no such position
}

// Sub-commands of one kind by their low nibble.
void pictureCommand(const PictureOps& ops, uint8_t op, const Command_TypeDef& req) {
  const int c = req.data0;
  const int value = req.data1 | req.data2 << 8;
  // For these two commands data0 is a position number and may exceed 1, so the channel check must
  // not apply to them.
  const bool positionCommand = op == 4 || op == 5;
  if (!positionCommand && c > 1) {
    SendErrorReply();
    return;
  }
  switch (op) {
    case 0:
      // For the text picture data2 is ignored; for the others a non-zero data2 asks for a refresh
      // instead of a plain select.
      if (!ops.setIndex)
        answerD2(Txt_Select(c, req.data1));
      else
        answerD2(req.data2 ? ops.refresh(c, req.data1) : ops.setIndex(c, req.data1));
      return;
    case 1:
      answerD1(ops.getIndex(c));
      return;
    case 2:
      ops.setOnOff(c, req.data1);
      SendWriteRs232Command();
      return;
    case 3:
      answerD1(ops.getOnOff(c));
      return;
    case 4:
      setPosition(ops, req.data0, value);
      [[fallthrough]];
    case 5:
      answer16(position(ops, req.data0));
      return;
    default:
      SendErrorReply();
      return;
  }
}

}  // namespace

void CmdGroup_Pictures(void) {
  const Command_TypeDef& req = *CurrentRequest();
  const uint8_t sub = req.subCommand;
  const int value = req.data1 | req.data2 << 8;
  switch (sub) {
    // The sub-commands listed singly have low nibbles above 5, which the default branch refuses,
    // so they need cases of their own.
    case 0x38:
      answerD2(Logo_OpenFileForWrite(req.data0));
      return;
    case 0x3A:
      Logo_DeleteFile(req.data0);
      SendWriteRs232Command();
      return;
    case 0x3C:
      SendWriteRs232Command();
      return;
    case 0x46:
      if (req.data0 > 1) break;
      answerD2(Still_LoadToBoth(req.data0, req.data1));
      return;
    case 0x47:
      if (req.data0 > 3) break;
      // Moves the still on both channels: data0 0 or 2 sets X, 1 or 3 sets Y.
      for (int c = 0; c < 2; ++c) (req.data0 % 2 ? Still_SetPosY : Still_SetPosX)(c, value);
      SendWriteRs232Command();
      return;
    case 0x66:
      if (req.data0 > 1) break;
      Txt_SetParam(req.data0, uint16_t(value));
      [[fallthrough]];
    case 0x67:
      // Needed for 0x67, which enters here without the check above.
      if (req.data0 > 1) break;
      answer16(Txt_GetParam(req.data0));
      return;
    default: {
      // For example 0x43 splits into kind 0x40, the still, and operation 3, reading its on/off
      // state.
      const uint8_t op = sub & 0x0F;
      if (op > 5) break;
      switch (sub & 0xF0) {
        case 0x30:
          pictureCommand(kLogo, op, req);
          return;
        case 0x40:
          pictureCommand(kStill, op, req);
          return;
        case 0x50:
          pictureCommand(kBkg, op, req);
          return;
        case 0x60:
          pictureCommand(kTxt, op, req);
          return;
        default:
          break;
      }
    }
  }
  // Each break above ends here, so a refused request gets exactly one error reply.
  SendErrorReply();
}
