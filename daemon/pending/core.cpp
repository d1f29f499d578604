// Weak stand-ins for entry points that other modules define; see core.h.
#include "pending/core.h"

#include "core/cmd_groups.h"
#include "core/cmd_reply.h"
#include "core/main_loop.h"

KV_PENDING void checkBoardVersion(void) {}
KV_PENDING void checkAudioBoardVersion(void) {}
// Until the power services land, power-on starts what exists of it: the
// HDMI chip driver and its monitor thread.
KV_PENDING void Power_On(void) { HdmiMonitor_Start(); }

KV_PENDING void Service_Task(void) {}

KV_PENDING uint8_t AudioEffect_GetBoardVersion(void) { return 0; }

KV_PENDING void OSD_SetScroll(uint8_t, uint8_t, uint8_t) {}
KV_PENDING void OSD_GetScroll(uint8_t, uint8_t* mode, uint8_t* speed) { *mode = *speed = 0; }
KV_PENDING int OSD_SaveWindow(uint8_t) { return 0; }
KV_PENDING void OSD_LoadWindow(uint8_t) {}
KV_PENDING void OSD_DeleteSavedWindows(uint8_t) {}
KV_PENDING void OSD_SelectSlot(uint8_t) {}
KV_PENDING int OSD_SetEnable(uint8_t, uint8_t) { return 0; }
KV_PENDING uint8_t OSD_IsEnabled(uint8_t) { return 0; }
KV_PENDING void OSD_ResetAllWindows(void) {}

// Command groups not built yet: the request is refused.
KV_PENDING void CmdGroup_KeyLedSet(void) { SendErrorReply(); }
KV_PENDING void CmdGroup_KeyLedGet(void) { SendErrorReply(); }
KV_PENDING void CmdGroup_KeyLedState(void) { SendErrorReply(); }
KV_PENDING void CmdGroup_System(void) { SendErrorReply(); }
KV_PENDING void CmdGroup_Factory(void) { SendErrorReply(); }
KV_PENDING void CmdGroup_Inputs(void) { SendErrorReply(); }
KV_PENDING void CmdGroup_OutputFormat(void) { SendErrorReply(); }
KV_PENDING void CmdGroup_Layers(void) { SendErrorReply(); }
KV_PENDING void CmdGroup_Routing(void) { SendErrorReply(); }
KV_PENDING void CmdGroup_Takes(void) { SendErrorReply(); }
KV_PENDING void CmdGroup_MvLabels(void) { SendErrorReply(); }
KV_PENDING void CmdGroup_TestPatterns(void) { SendErrorReply(); }
KV_PENDING void CmdGroup_Audio(void) { SendErrorReply(); }
KV_PENDING void CmdGroup_Network(void) { SendErrorReply(); }
KV_PENDING void CmdGroup_HdmiMode(void) { SendErrorReply(); }
KV_PENDING void CmdGroup_AutoSwitch(void) { SendErrorReply(); }
KV_PENDING void CmdGroup_Pictures(void) { SendErrorReply(); }
KV_PENDING void CmdGroup_DataIn(void) { SendErrorReply(); }
KV_PENDING void CmdGroup_DataOut(void) { SendErrorReply(); }
