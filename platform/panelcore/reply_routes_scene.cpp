// Answers of the scene requests and the scene loop.
#include "panelcore_link.h"
#include "reply_routes.h"

namespace panelcore {
namespace {

template <typename... Args>
void emitScene(const char* signal, Args... args) {
  emitAttached("UiprocScene", signal, args...);
}

void scene(const model_Protocoldata& r) {
  switch (r.subCommand) {
    case 0x18:  // a take: the view is loaded into the preset
      emitScene("updateLoadSenceFinish", Q_ARG(int, r.param1));
      emitScene("updateSetSceneFinish", Q_ARG(int, r.param1));
      break;
    case 0x19:
      emitScene("updateSceneIndex", Q_ARG(int, r.param1));
      break;
    case 0x1A:  // stored: the view is the second field
      if (r.param1 == 1) emitScene("updateSceneSaveFinish", Q_ARG(int, r.param2));
      break;
    case 0x1B:  // the third field is 1 for an empty view
      if (r.param1 == 1) emitScene("updateSceneIndexUse", Q_ARG(int, r.param2), Q_ARG(int, r.param3 ? 0 : 1));
      break;
    default:
      break;
  }
}

void sceneLoop(const model_Protocoldata& r) {
  if (r.subCommand == 0x30 || r.subCommand == 0x31) emitScene("updateSceneControlOnOff", Q_ARG(int, r.param1));
  if (r.subCommand == 0x32 || r.subCommand == 0x33)
    emitScene("updateSceneControlTime", Q_ARG(int, r.param1 << 16 | r.param2 << 8 | r.param3));
}

}  // namespace

void routeSceneReply(const model_Protocoldata& reply) {
  if (reply.command == 0x68 && reply.subCommand >= 0x18 && reply.subCommand <= 0x1B) scene(reply);
  if (reply.command == 0x8B && reply.subCommand >= 0x30 && reply.subCommand <= 0x33) sceneLoop(reply);
}

}  // namespace panelcore
