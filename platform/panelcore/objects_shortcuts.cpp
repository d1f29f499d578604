// Members the CUSTOM keys' shortcut functions and the Tisk panel's scene keys
// use: backup signal, next background, chroma key state, input picture steps,
// scenes of linked devices and the scene-key LEDs.
#include <QColor>

#include "device_model.h"
#include "input_property.h"
#include "media_library.h"
#include "panelcore_link.h"
#include "uiproc_enum.h"
#include "uiproc_objects.h"

using panelcore::stored;

namespace {

constexpr int kTimeoutMs = 3000;
constexpr int kPictureStep = 5;  // brightness or contrast change per key press
// changeScene divides a key's distance from the first scene key by this number: the quotient is
// the linked device, the remainder the scene.
constexpr int kLinkedScenes = 16;
constexpr int kLinkedDevices = 4;
constexpr int kLinkedPort = 1000;
constexpr int kSceneKeys = 10;

dal_vesk& vesk() { return PanelcoreLink::instance().vesk(); }

}  // namespace

int CUiInputSet_VESK_Desktop::getSafeSigleBgIndex() {
  // The first filled slot becomes an index by taking 1 off, so slot 3 gives 2. The empty list is
  // tested before first() is reached, and -1 stands for no picture.
  const QList<int> filled = panelcore::filledSlots("background");
  return call("getSafeSigleBgIndex", {}, filled.isEmpty() ? -1 : filled.first() - 1).toInt();
}

void CUiInputSet_VESK_Desktop::setBackupSignal(int function, bool first) {
  call("setBackupSignal", {function, first});
  // The subtraction further down turns the code into the switcher's number, E_KEY_FUNC_BS_BG being
  // 0, so the codes of this range have to stay consecutive.
  if (function < UiprocEnum::E_KEY_FUNC_BS_BG || function > UiprocEnum::E_KEY_FUNC_BS_CLOSE) return;
  if (function == UiprocEnum::E_KEY_FUNC_BS_BG && panelcore::filledSlots("background").isEmpty()) {
    emit sigMsgBgUrlEmpty();
    return;
  }
  vesk().setBackupSignal(kTimeoutMs, function - UiprocEnum::E_KEY_FUNC_BS_BG, first ? 1 : 0);
}

void CUiInputSet_VESK_Desktop::setInPropetyInfoByKey(int function) {
  call("setInPropetyInfoByKey", {function});
  const int step = function - UiprocEnum::E_KEY_FUNC_IN1_BRIGHT_UP;
  if (step < 0 || function > UiprocEnum::E_KEY_FUNC_IN4_CONTRAST_DOWN) return;
  // Four codes belong to one input: step 6 gives input 1, the second one, and action 2, contrast
  // up.
  const int input = step / 4, action = step % 4;  // bright up, bright down, contrast up, contrast down
  ModelKovaQuarn& model = PanelcoreLink::instance().model();
  // A reference into the shared model, so the assignment below also changes the record that
  // setInProperty is given.
  int32_t& value =
      model.inputProperty[input][action < 2 ? panelcore::kPropertyBrightness : panelcore::kPropertyContrast];
  // Even actions raise and odd ones lower, held within 0 to 100: 98 goes up to 100, and 3 goes
  // down to 0.
  const int changed = qBound(0, value + (action % 2 == 0 ? kPictureStep : -kPictureStep), 100);
  // At a limit the value stays as it is, and no request is queued for the key press.
  if (changed == value) return;
  value = changed;
  model.timeoutMs = kTimeoutMs;
  vesk().setInProperty(input, model);
}

// `index` and the answer count the slots from 0, as the window's picture index does.
int UiprocLogoSet_VESK_Desktop::setNextBackGround(int index) {
  const QList<int> filled = panelcore::filledSlots("background");
  int next = index;
  if (filled.isEmpty()) {
    emit sigMsgBgUrlEmpty();
  } else {
    // The first filled slot is the wrap-around when no later one exists. With slots 1, 3 and 4
    // filled, index 2 (slot 3) leads to slot 4, and index 3 (slot 4) back to slot 1. The search
    // relies on ascending slots.
    int slot = filled.first();
    for (int s : filled)
      if (s > index + 1) {
        slot = s;
        break;
      }
    vesk().setBackGroundStyle(kTimeoutMs, 0, slot, 1);
    next = slot - 1;
  }
  return call("setNextBackGround", {index}, next).toInt();
}

QVariantMap UiprocScene::getDskParamFromModel() {
  const int32_t(&r)[10] = PanelcoreLink::instance().scene().dskRecords[0];
  // The last three values take two entries each, the high one first: 3 and 172 make 3 * 256 + 172
  // = 940.
  const QVariantMap param{{QStringLiteral("onOff"), r[0]},
                          {QStringLiteral("mode"), r[1]},
                          {QStringLiteral("max"), r[4] << 8 | r[5]},
                          {QStringLiteral("min"), r[6] << 8 | r[7]},
                          {QStringLiteral("margin"), r[8] << 8 | r[9]}};
  return call("getDskParamFromModel", {}, param).toMap();
}

void UiprocDealDevContol::changeScene(int function) {
  call("changeScene", {function});
  const int step = function - UiprocEnum::E_KEY_FUNC_DEV_C1_S1;
  if (step < 0 || function > UiprocEnum::E_KEY_FUNC_DEV_C4_S16) return;
  // Step 18 is device 1, scene 2, both counted from 0.
  const int device = step / kLinkedScenes, scene = step % kLinkedScenes;
  const QStringList addresses = stored(QStringLiteral("linkedDevices"), QStringList()).toStringList();
  // A key for a device without a stored address sends nothing; the size test must come before the
  // list is indexed.
  if (device >= qMin(int(addresses.size()), kLinkedDevices) || addresses[device].isEmpty()) return;
  vesk().setDevCurrSceneIndex(scene, addresses[device], kLinkedPort);
}

void UiprocDealKeyBoard::setPresetColorTiskByList(const QVariant& colours, const QVariant& states) {
  const QVariantList c = colours.toList(), s = states.toList();
  call("setPresetColorTiskByList", {c, s});
  PanelcoreLink& link = PanelcoreLink::instance();
  // The shorter list ends the loop, and keys beyond it keep the LED state they had.
  for (int i = 0; i < kSceneKeys && i < c.size() && i < s.size(); ++i) {
    const QColor colour(c[i].toString());
    // Lighting a key takes both the text "1" and a colour QColor can read; otherwise its LED is
    // set to off.
    const bool lit = s[i].toString() == QLatin1String("1") && colour.isValid();
    const int key = UiprocEnum::E_KEY_VIEW_1 + i;
    link.setLed(key, lit ? PanelcoreLink::Led{UiprocEnum::E_LED_LIGHT_ON, colour.red(), colour.green(), colour.blue()}
                         : PanelcoreLink::Led{UiprocEnum::E_LED_LIGHT_OFF, 0, 0, 0});
    link.sendLed(key);
  }
}
