// Weak stand-ins for entry points that other modules define; see core.h.
#include "pending/core.h"

#include "core/cmd_groups.h"
#include "core/cmd_reply.h"

// Command groups not built yet: the request is refused.
KV_PENDING void CmdGroup_KeyLedSet(void) { SendErrorReply(); }
// The stub takes no arguments and reads nothing of the request, so set and get alike end in the
// same SendErrorReply call and no setting changes.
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
// A module's own definition has to keep this exact name and the empty parameter list at global
// scope. C++ encodes the parameters in the symbol, so a different signature would be a separate
// function and calls would go on reaching this stub.
KV_PENDING void CmdGroup_DataOut(void) { SendErrorReply(); }
