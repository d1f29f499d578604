// The command groups that the dispatcher calls, one handler per command byte.
// A handler reads CurrentRequest(), fills ReplyRecord() and answers with one
// of the reply operations (cmd_reply.h). To add a group: define its handler in
// the group's own file and list it in kCommandGroups (dispatch_table.cpp).
#pragma once
#include <cstdint>

typedef void (*CommandGroupHandler)(void);

void CmdGroup_PanelKeys(void);      // 0x22 panel keys and analog inputs
void CmdGroup_KeyLedSet(void);      // 0x24 key LED colour, set
void CmdGroup_KeyLedGet(void);      // 0x25 key LED colour, get
void CmdGroup_KeyLedState(void);    // 0x26 key LED brightness and state
void CmdGroup_System(void);         // 0x68 system
void CmdGroup_Factory(void);        // 0x69 factory tests
void CmdGroup_PanelBoard(void);     // 0x6A panel board and preferences
void CmdGroup_Inputs(void);         // 0x73 inputs
void CmdGroup_OutputFormat(void);   // 0x74 output format and multiview
void CmdGroup_Layers(void);         // 0x75 layers, picture-in-picture and feather
void CmdGroup_Routing(void);        // 0x76 output routing
void CmdGroup_Takes(void);          // 0x78 work mode, takes and T-bar
void CmdGroup_MvLabels(void);       // 0x79 multiview labels and frame boxes
void CmdGroup_TestPatterns(void);   // 0x7D output test patterns
void CmdGroup_Audio(void);          // 0x81 audio mixer and audio board
void CmdGroup_Network(void);        // 0x84 0x85 0x88 0x89 0x8C 0x8D 0x8E (reads the command byte)
void CmdGroup_HdmiMode(void);       // 0x86 HDMI or DVI mode of the outputs
void CmdGroup_AutoSwitch(void);     // 0x8B automatic view switching
void CmdGroup_Pictures(void);       // 0x92 logo, still, background, text pictures
void CmdGroup_DataIn(void);         // 0xF0 data blocks to the device
void CmdGroup_DataOut(void);        // 0xF1 data blocks from the device
// 0x9A is Update_Command (update.h); 0x77, 0xA0 and 0xA2 the dispatcher's own.

// The handler of a command byte; nullptr for an unlisted command.
CommandGroupHandler Dispatcher_Group(uint8_t command);
// Replaces the handler of one command byte (tests); returns the former one.
CommandGroupHandler Dispatcher_SetGroup(uint8_t command, CommandGroupHandler handler);
