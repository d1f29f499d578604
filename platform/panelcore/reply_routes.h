// The switcher's replies and notifications as the signals of the attached
// objects that answer them. One table (reply_routes.cpp); a screen issue that
// needs the answer of another request adds its row there.
#pragma once
#include <QVariantList>

#include "model_protocoldata.h"
#include "panelcore_link.h"

namespace panelcore {

// Emits `signal` (Q_ARG arguments) on every attached object of class `type`.
template <typename... Args>
void emitAttached(const char* type, const char* signal, Args... args) {
  for (QObject* object : PanelcoreLink::instance().attachedObjects(type))
    QMetaObject::invokeMethod(object, signal, args...);
}

void routeReply(const model_Protocoldata& reply);
void routeNotification(int command, int subCommand, int d0, int d1, int d2);
// Answers of the transition, chroma key and input pages (reply_routes_pages.cpp).
void routePageReply(const model_Protocoldata& reply);
// The media library's picture-layer replies (reply_routes_media.cpp); false for others.
bool routeMediaReply(const model_Protocoldata& reply);
// Scene and scene loop answers (reply_routes_scene.cpp).
void routeSceneReply(const model_Protocoldata& reply);
// The video-follows-audio block and the switcher's notice of a view it took
// by itself (reply_routes_vfa.cpp, objects_vfa.cpp).
void routeVfaReply(const model_Protocoldata& reply);
void routeVfaNotification(int command, int subCommand, int d0, int d1, int d2);
void vfaBlockArrived(const QByteArray& block);
void resetVfaForTests();
// The mixer's answers and level readings (reply_routes_audio.cpp).
void routeAudioReply(const model_Protocoldata& reply);
// The settings pages' answers (reply_routes_settings.cpp).
void routeSettingsReply(const model_Protocoldata& reply);
// A PTZ camera's focus mode, answering the camera state question (objects_ptz.cpp).
void routeCameraReply(const model_Protocoldata& reply);
// The window's periodic questions: temperature, versions, serial number,
// the count-up clocks (reply_routes_system.cpp).
void routeSystemReply(const model_Protocoldata& reply);
// The switcher's reports on layers A and B and on views that the window
// follows (reply_routes_switch.cpp): answers to this program's requests
// (`fromOtherClient` false) and copies of other clients' answers.
void routeSwitchReport(int command, int subCommand, int d0, int d1, int d2, bool fromOtherClient);
// A panel key event: the release of TAKE or CUT reads the layers again as a take does.
void routeTakeKey(int key, int state);
// What another client of the switcher changed, from controld's copy of its
// answer (reply_routes_remote.cpp).
void routeOtherClientChange(int command, int subCommand, int d0, int d1, int d2);
// Whether layers A and B fill the output, from their kept records.
void reportLayersFull();
// The 22 meter readings (0 loud .. 60 silent) of a level block in the mixer's order; empty when short.
QVariantList levelReadings(const QByteArray& block);
// A T-bar calibration step is in flight: the next refusal of a 0x68 request answers it.
void expectCalibrationAnswer(bool expect);

}  // namespace panelcore
