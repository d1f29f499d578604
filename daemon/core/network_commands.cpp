// Command groups of the network settings (0x84 0x85 0x88 0x89 0x8C 0x8D
// 0x8E; an IPv4 address travels in bytes 3-6, first octet in the
// sub-command byte) and of the automatic view switching (0x8B).
#include "cmd_groups.h"
#include "cmd_reply.h"
#include "network.h"
#include "settings.h"
#include "views.h"

namespace {

void addressOf(const Command_TypeDef& req, uint8_t out[4]) {
  out[0] = req.subCommand;
  out[1] = req.data0;
  out[2] = req.data1;
  out[3] = req.data2;
}

// The first octet replaces the reply's sub-command, so a client has to match these replies by the
// command byte alone.
void answerAddress(const uint8_t address[4]) {
  Command_TypeDef* reply = ReplyRecord();
  reply->subCommand = address[0];
  reply->data0 = address[1];
  reply->data1 = address[2];
  reply->data2 = address[3];
  SendReplyAndMirror();
}

void answer(uint8_t d0, uint8_t d1, uint8_t d2) {
  Command_TypeDef* reply = ReplyRecord();
  reply->data0 = d0;
  reply->data1 = d1;
  reply->data2 = d2;
  SendReplyAndMirror();
}

// 0x8E: DHCP and the MAC address.
void dhcpAndMac(const Command_TypeDef& req) {
  UserPref* pref = GetUserPref();
  switch (req.subCommand) {
    case 2:
      // Only a changed value switches DHCP and saves the preferences; repeating the current one is
      // just acknowledged. The byte is stored as it came, and any non-zero value turns DHCP on.
      if (req.data0 != pref->dhcpOn) {
        pref->dhcpOn = req.data0;
        if (req.data0)
          Net_SetDhcpOn();
        else
          Net_SetDhcpOff();
        UserPref_Save();
      }
      SendWriteRs232Command();
      return;
    case 3:
      answer(pref->dhcpOn, 0, 0);
      return;
    case 5:
      // The six MAC bytes do not fit one reply: sub-command 5 gives the first three and 7 the last
      // three.
      answer(pref->mac[0], pref->mac[1], pref->mac[2]);
      return;
    case 7:
      answer(pref->mac[3], pref->mac[4], pref->mac[5]);
      return;
    default:
      return;  // unanswered
  }
}

}  // namespace

void CmdGroup_Network(void) {
  const Command_TypeDef& req = *CurrentRequest();
  uint8_t address[4];
  addressOf(req, address);
  switch (req.command) {
    // Each setter falls through to its getter, so the client receives the address read back from
    // the network module, not an echo of its request.
    case 0x88:
      Net_SetAddress(address);
      [[fallthrough]];
    case 0x89:
      Net_Show();
      Net_GetAddress(address);
      answerAddress(address);
      return;
    case 0x84:
      Net_SetMask(address);
      [[fallthrough]];
    case 0x85:
      Net_GetMask(address);
      answerAddress(address);
      return;
    case 0x8C:
      Net_SetGateway(address);
      [[fallthrough]];
    case 0x8D:
      Net_GetGateway(address);
      answerAddress(address);
      return;
    case 0x8E:
      dhcpAndMac(req);
      return;
    default:
      SendErrorReply();
      return;
  }
}

void CmdGroup_AutoSwitch(void) {
  const Command_TypeDef& req = *CurrentRequest();
  Command_TypeDef* reply = ReplyRecord();
  switch (req.subCommand) {
    case 48:
      AutoViewSwitch_SetOnOff(req.data0);
      [[fallthrough]];
    case 49:
      reply->data0 = AutoViewSwitch_GetOnOff();
      SendReplyAndMirror();
      return;
    case 50:
      // The seconds travel as 24 bits, high byte first: data 0, 1, 44 means 256 + 44 = 300. The
      // reply splits the value the same way.
      AutoViewSwitch_SetSeconds(uint32_t(req.data0) << 16 | uint32_t(req.data1) << 8 | req.data2);
      [[fallthrough]];
    case 51: {
      const uint32_t seconds = AutoViewSwitch_GetSeconds();
      answer(uint8_t(seconds >> 16), uint8_t(seconds >> 8), uint8_t(seconds));
      return;
    }
    default:
      SendErrorReply();
      return;
  }
}
