// Video follows audio: the switcher keeps the rules in one 63-byte block
// (0xF1 reads it, 0xF0 writes it whole). A change is made on the block last
// read, so that the fields the screens did not touch keep the device's values;
// before the first read a change waits for it.
#include <QVariantMap>
#include <algorithm>

#include "panelcore_link.h"
#include "reply_routes.h"
#include "uiproc_objects.h"

namespace {

constexpr int kRules = 9;
constexpr int kTimeoutMs = 3000;
constexpr int kBlockBytes = 63;
constexpr int kSources = 9;
constexpr int kViews = 16;
constexpr int kMaxThreshold = 60;
constexpr int kMaxTimeMs = 60000;

// Positions in the block's six single bytes and three times.
enum Byte { kSilenceView, kCommonView, kSilenceEnable, kCommonEnable, kByte1, kVfaOn };
enum Time { kStableTime, kMaintainTime };

struct VfaState {
  bool known = false;         // a block was read since start
  bool itemsWanted = false;   // the rule table asked for the rules
  QVariantMap pendingBase;    // changes waiting for the first read
  bool pendingRules = false;  // rules set before the first read
  int32_t rules[kRules][5] = {};
};

VfaState& state() {
  static VfaState s;
  return s;
}

ModelScene& model() { return PanelcoreLink::instance().scene(); }

bool inRange(const QVariant& v, int low, int high) {
  bool ok = false;
  const int n = v.toInt(&ok);
  return ok && n >= low && n <= high;
}

// The base field a screen names: where it lives in the block and its range.
struct BaseField {
  const char* name;
  bool time;
  int index;
  int high;
};

const BaseField kBaseFields[] = {
    {"vfaOnoff", false, kVfaOn, 1},
    {"stableTime", true, kStableTime, kMaxTimeMs},
    {"maintainTime", true, kMaintainTime, kMaxTimeMs},
    {"silenceView", false, kSilenceView, kViews - 1},
    {"silenceViewEnable", false, kSilenceEnable, 1},
    {"commonView", false, kCommonView, kViews - 1},
    {"commonViewEnable", false, kCommonEnable, 1},
};

void applyBase(const QVariantMap& fields) {
  for (const BaseField& f : kBaseFields) {
    if (!fields.contains(f.name)) continue;
    const int v = fields.value(f.name).toInt();
    if (f.time)
      model().vfaWords[f.index] = v;
    else
      model().vfaBytes[f.index] = v;
  }
}

QVariantMap baseInfo() {
  QVariantMap info;
  for (const BaseField& f : kBaseFields)
    info.insert(f.name, f.time ? model().vfaWords[f.index] : model().vfaBytes[f.index]);
  return info;
}

QVariantMap ruleInfo(int i) {
  const int32_t* e = model().vfaEntries[i];
  return {{"audioInputIndex", e[0]},
          {"audioAvalidLevel", e[1]},
          {"viewIndex", e[2]},
          {"itemVisible", e[3]},
          {"itemEnable", e[4]}};
}

void writeBlock() { PanelcoreLink::instance().vesk().setVFASceneInfo(kTimeoutMs, model()); }

void readBlock() { PanelcoreLink::instance().vesk().getVFASceneInfo(kTimeoutMs); }

uint32_t be32(const QByteArray& b, int at) {
  return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 | uint32_t(uint8_t(b[at + 2])) << 8 |
         uint32_t(uint8_t(b[at + 3]));
}

template <typename... Args>
void emitScene(const char* signal, Args... args) {
  for (QObject* object : PanelcoreLink::instance().attachedObjects("UiprocScene"))
    QMetaObject::invokeMethod(object, signal, args...);
}

}  // namespace

namespace panelcore {

void vfaBlockArrived(const QByteArray& block) {
  if (block.size() < kBlockBytes) return;
  ModelScene& m = model();
  for (int i = 0; i < kRules; ++i)
    for (int f = 0; f < 5; ++f) m.vfaEntries[i][f] = uint8_t(block[5 * i + f]);
  for (int i = 0; i < 3; ++i) m.vfaWords[i] = int32_t(be32(block, 45 + 4 * i));
  for (int i = 0; i < 6; ++i) m.vfaBytes[i] = uint8_t(block[57 + i]);
  VfaState& s = state();
  s.known = true;
  if (!s.pendingBase.isEmpty() || s.pendingRules) {
    applyBase(s.pendingBase);
    if (s.pendingRules) std::copy(&s.rules[0][0], &s.rules[0][0] + kRules * 5, &m.vfaEntries[0][0]);
    s.pendingBase.clear();
    s.pendingRules = false;
    writeBlock();
  }
  emitScene("updateVFABaseInfo", Q_ARG(QVariant, baseInfo()));
  if (s.itemsWanted) {
    s.itemsWanted = false;
    for (int i = 0; i < kRules; ++i) emitScene("updateVFAItemInfo", Q_ARG(QVariant, ruleInfo(i)));
  }
}

void resetVfaForTests() { state() = VfaState(); }

}  // namespace panelcore

void UiprocScene::getVFASceneInfo() {
  call("getVFASceneInfo");
  readBlock();
}

void UiprocScene::getVFASceneBaseInfoFromMd() {
  call("getVFASceneBaseInfoFromMd");
  readBlock();
}

void UiprocScene::getVFASceneItemInfoFromMd() {
  call("getVFASceneItemInfoFromMd");
  state().itemsWanted = true;
  readBlock();
}

bool UiprocScene::setVFASceneBaseInfo(const QVariant& info) {
  call("setVFASceneBaseInfo", {info});
  const QVariantMap fields = info.toMap();
  bool any = false;
  for (const BaseField& f : kBaseFields) {
    if (!fields.contains(f.name)) continue;
    if (!inRange(fields.value(f.name), 0, f.high)) return false;
    any = true;
  }
  if (!any) return false;
  VfaState& s = state();
  if (!s.known) {
    for (auto it = fields.begin(); it != fields.end(); ++it) s.pendingBase.insert(it.key(), it.value());
    readBlock();
    return true;
  }
  applyBase(fields);
  writeBlock();
  return true;
}

bool UiprocScene::setVFASceneItemInfo(const QVariant& info) {
  call("setVFASceneItemInfo", {info});
  const QVariantList rules = info.toMap().value("itemInfo").toList();
  if (rules.size() != kRules) return false;
  int32_t entries[kRules][5];
  for (int i = 0; i < kRules; ++i) {
    const QVariantMap r = rules[i].toMap();
    const QVariant values[5] = {r.value("audioInputIndex"), r.value("audioAvalidLevel"), r.value("viewIndex"),
                                r.value("itemVisible", 1), r.value("itemEnable")};
    const int highs[5] = {kSources - 1, kMaxThreshold, kViews - 1, 1, 1};
    for (int f = 0; f < 5; ++f) {
      if (!inRange(values[f], 0, highs[f])) return false;
      entries[i][f] = values[f].toInt();
    }
  }
  VfaState& s = state();
  if (!s.known) {
    // The rules replace all nine; the base fields still come from the device.
    std::copy(&entries[0][0], &entries[0][0] + kRules * 5, &s.rules[0][0]);
    s.pendingRules = true;
    readBlock();
    return true;
  }
  std::copy(&entries[0][0], &entries[0][0] + kRules * 5, &model().vfaEntries[0][0]);
  writeBlock();
  return true;
}
