#include "panelcore_probe.h"

#include <QMetaMethod>
#include <vector>

#include "biz_cmdswork.h"
#include "biz_cmdwork_web.h"
#include "device_model.h"
#include "fourcc.h"
#include "layer_records.h"
#include "multiview_previews.h"
#include "panelcore_link.h"

PanelcoreProbe& PanelcoreProbe::instance() {
  static PanelcoreProbe probe;
  return probe;
}

void PanelcoreProbe::record(const QString& entry) {
  std::lock_guard<std::mutex> lock(mutex_);
  // At 100000 entries the oldest 50000 go in one cut, so the cost of shifting the list is paid
  // once per 50000 records rather than on each append.
  if (log_.size() >= kMaxLog) log_.erase(log_.begin(), log_.begin() + kMaxLog / 2);
  log_.append(entry);
}

QStringList PanelcoreProbe::calls() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return log_;
}

// The inner scope releases mutex_ before clearCalls() locks it again; std::mutex is not recursive,
// so holding it across the call would deadlock.
void PanelcoreProbe::clear() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    returns_.clear();
  }
  clearCalls();
}

void PanelcoreProbe::clearCalls() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    log_.clear();
  }
  {
    std::lock_guard<std::mutex> lock(biz_CMDSWork::HexCmdlock);
    biz_CMDSWork::queueHexCmd.clear();
  }
  std::lock_guard<std::mutex> lock(biz_CMDWork_web::HexCmdlock);
  biz_CMDWork_web::queueHexCmd.clear();
}

namespace {

QVariantMap describeRecord(const model_Protocoldata& r, bool web) {
  return {{"command", r.command},
          {"subCommand", r.subCommand},
          {"param1", r.param1},
          {"param2", r.param2},
          {"param3", r.param3},
          {"timeoutMs", r.timeoutMs},
          {"payload", QString::fromLatin1(r.payload.toHex())},
          {"text", r.text},
          {"ip", r.ip},
          {"port", r.port},
          {"web", web}};
}

}  // namespace

// Device records come before web records, oldest first within each queue. The queues are read
// under separate locks, so the result is not one common instant of both.
QVariantList PanelcoreProbe::queuedRecords() const {
  QVariantList records;
  {
    std::lock_guard<std::mutex> lock(biz_CMDSWork::HexCmdlock);
    for (const model_Protocoldata& r : biz_CMDSWork::queueHexCmd) records.append(describeRecord(r, false));
  }
  std::lock_guard<std::mutex> lock(biz_CMDWork_web::HexCmdlock);
  for (const model_Protocoldata& r : biz_CMDWork_web::queueHexCmd) records.append(describeRecord(r, true));
  return records;
}

void PanelcoreProbe::setReturn(const QString& member, const QVariant& value) {
  std::lock_guard<std::mutex> lock(mutex_);
  returns_.insert(member, value);
}

// Leaves *value untouched when nothing was set for the member, so a caller can fill in its default
// beforehand.
bool PanelcoreProbe::overrideFor(const QString& member, QVariant* value) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = returns_.constFind(member);
  if (it == returns_.constEnd()) return false;
  *value = it.value();
  return true;
}

// Keeps a bare pointer without owning the object, so the object must be untracked before it is
// destroyed.
void PanelcoreProbe::track(QObject* object) {
  std::lock_guard<std::mutex> lock(mutex_);
  live_.append(object);
}

void PanelcoreProbe::untrack(QObject* object) {
  std::lock_guard<std::mutex> lock(mutex_);
  live_.removeAll(object);
}

bool PanelcoreProbe::emitSignal(const QString& type, const QString& signal, const QVariantList& args) {
  // Targets are copied under the lock and signalled after it is released, because a directly
  // connected slot may call back into record() or track(). The class name must match exactly;
  // objects of a derived class are passed over.
  QVector<QObject*> targets;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (QObject* object : live_)
      if (type == QLatin1String(object->metaObject()->className())) targets.append(object);
  }
  bool emitted = !targets.isEmpty();
  // emitOn() stands left of && so that a failure on one object does not keep the later ones from
  // getting the signal.
  for (QObject* object : targets) emitted = emitOn(object, signal, args) && emitted;
  return emitted;
}

// Takes the first signal, inherited ones included, whose name and argument count match. If an
// argument then fails to convert, it returns false without trying another overload.
bool PanelcoreProbe::emitOn(QObject* object, const QString& signal, const QVariantList& args) {
  const QMetaObject* meta = object->metaObject();
  for (int i = 0; i < meta->methodCount(); ++i) {
    QMetaMethod method = meta->method(i);
    if (method.methodType() != QMetaMethod::Signal || method.name() != signal.toLatin1() ||
        method.parameterCount() != args.size())
      continue;
    // The generic arguments point into this copy, so it has to live until invoke() returns.
    QVariantList converted = args;
    QGenericArgument generic[10];
    if (args.size() > 10) return false;
    for (int a = 0; a < args.size(); ++a) {
      int type = method.parameterType(a);
      if (type != QMetaType::QVariant && !converted[a].convert(type)) return false;
      generic[a] = type == QMetaType::QVariant ? QGenericArgument("QVariant", &converted[a])
                                               : QGenericArgument(QMetaType::typeName(type), converted[a].constData());
    }
    return method.invoke(object, Qt::DirectConnection, generic[0], generic[1], generic[2], generic[3], generic[4],
                         generic[5], generic[6], generic[7], generic[8], generic[9]);
  }
  return false;
}

void PanelcoreProbe::deliverReply(int command, int subCommand, int d0, int d1, int d2, const QString& blockHex) {
  // Values are cut to their low byte, so 0x105 arrives as 0x05.
  model_Protocoldata reply;
  reply.command = uint8_t(command);
  reply.subCommand = uint8_t(subCommand);
  reply.param1 = uint8_t(d0);
  reply.param2 = uint8_t(d1);
  reply.param3 = uint8_t(d2);
  reply.payload = QByteArray::fromHex(blockHex.toLatin1());
  emit PanelcoreLink::instance().deviceReply(reply);
}

void PanelcoreProbe::deliverNotification(int command, int subCommand, int d0, int d1, int d2) {
  emit PanelcoreLink::instance().notification(command, subCommand, d0, d1, d2);
}

void PanelcoreProbe::resetStore() {
  panelcore::forget();
  PanelcoreLink::instance().forgetPanel();
  panelcore::forgetLayerRecords();
}

void PanelcoreProbe::feedMultiviewFrame(int r, int g, int b) {
  static bool ready = false;
  if (!ready) {
    multiview_buffers_init();
    ready = true;
  }
  constexpr int kW = 1920, kH = 1080;
  // BT.601 studio range, as the capture delivers it.
  const auto y = uint8_t(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
  // Pure red (255, 0, 0) gives y = 82, u = (-9562 >> 8) + 128 = 90 and v = 240; the shift rounds
  // negative sums down, here to -38.
  const auto u = uint8_t(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128);
  const auto v = uint8_t(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128);
  // 1920 * 1080 * 3 / 2 is 3110400 bytes. The fill sets the luma plane, and the loop overwrites
  // the last third with interleaved U and V pairs.
  std::vector<uint8_t> nv12(size_t(kW) * kH * 3 / 2, y);
  for (size_t i = size_t(kW) * kH; i + 1 < nv12.size(); i += 2) {
    nv12[i] = u;
    nv12[i + 1] = v;
  }
  kovavesk_dvp_video_frame_callback(nv12.data(), int(nv12.size()), {FOURCC_NV12, kW, kH, 60.0f});
}
