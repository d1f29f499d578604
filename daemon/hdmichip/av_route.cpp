// How an input chip's receiver reaches its parallel video output (directly,
// through the colour converter or through the scaler), and the core's half of
// the processing ports' updates.
#include "av_chip.h"
#include "av_core.h"

namespace {

// Route codes shared by the three route functions; 0 stands for no recognised route.
constexpr uint8_t kRouteDirect = 4, kRouteColor = 5, kRouteScaler = 6;

const uint8_t* busRow(const AvPort* out) {
  const AvLogicBus* bus = out->busOut;
  // A missing bus record or a format beyond the table falls back to row 0, so callers get a valid
  // row.
  const uint8_t format = bus && bus->format < kAvBusFormatRows ? bus->format : 0;
  return AvBusFormatTable[format];
}

AvPort* findLogicOutput(AvDevice* device) {
  // Stops at the first port of another device, so a device's ports must sit next to each other in
  // the global list.
  for (AvPort* p = device->firstPort; p && p->device == device; p = p->next)
    if (AvIsLogicOutput(p)) return p;
  return nullptr;
}

template <typename T, typename V>
void setTracked(T& field, V value, uint8_t& update) {
  // Compares after the cast to the field's type; otherwise a value too wide for the field would
  // differ on every pass and keep raising update.
  if (field != T(value)) {
    field = T(value);
    update = 3;
  }
}

}  // namespace

// The tests run in order and the first match wins, so the later ones may rely on the earlier ones
// having failed.
uint8_t AvCoreRouteDecide(const AvPort* rx, const AvPort* out) {
  const AvVideoInfo& v = *rx->video;
  const AvVideoInfo& l = *out->video;
  const uint8_t* row = busRow(out);
  if ((row[2] & 0x20) || (v.interlace && v.tmdsClock <= 44)) return kRouteDirect;
  // A 4:2:0 input at 594 MHz takes the scaler unless the bus row has one of the 0x30 bits in byte
  // 0.
  if (v.colorSpace == 3 && v.tmdsClock > 340 && !(row[0] & 0x30)) return kRouteScaler;
  // An output clock below the input's needs the scaler, for example 594 MHz in and 297 MHz out.
  if (l.tmdsClock < v.tmdsClock) return kRouteScaler;
  // For these rows a conversion is needed only when the output names a value that differs; 15 and
  // 255 accept anything. RGB into a port asking for 2 takes the colour converter, while 4:2:0
  // input goes to the scaler instead.
  if (!(row[1] & 0x04) && !(row[2] & 0x40) && l.colorSpace != 1) {
    if ((l.colorSpace != 15 && l.colorSpace != v.colorSpace) ||
        (l.colorimetry != 255 && l.colorimetry != v.colorimetry))
      return v.colorSpace == 3 ? kRouteScaler : kRouteColor;
    return kRouteDirect;
  }
  // Here 4:2:2 and 4:4:4 inputs pass unchanged if any colorimetry will do; RGB and 4:2:0 go
  // through the converter.
  if ((v.colorSpace == 1 || v.colorSpace == 2) && l.colorimetry == 255) return kRouteDirect;
  return kRouteColor;
}

// Walks back from the output to the receiver. A processing port fed by something else yields 0,
// which makes AvCoreRouteStep apply the route again.
uint8_t AvCoreRouteCurrent(AvDevice* device) {
  AvPort* rx = device->firstPort;
  AvPort* out = findLogicOutput(device);
  if (!rx || !out || !out->videoSource) return 0;
  AvPort* src = out->videoSource;
  if (src == rx) return kRouteDirect;
  if (src->type == AvPortType::Color && src->videoSource == rx) return kRouteColor;
  if (src->type == AvPortType::Scaler && src->videoSource == rx) return kRouteScaler;
  return 0;
}

// Makes just the links that differ, the receiver side first. A failed connection is tried again on
// a later step, because the current route still differs from the needed one.
void AvCoreRouteApply(AvDevice* device, uint8_t code) {
  AvPort* rx = device->firstPort;
  AvPort* out = findLogicOutput(device);
  if (!rx || !out) return;
  bool made = false;
  if (code == kRouteDirect) {
    if (out->videoSource != rx) made |= AvCoreConnect(rx, out, 0) == 0;
  } else if (code == kRouteColor || code == kRouteScaler) {
    AvPort* proc = AvCoreFindPort(device, code == kRouteColor ? AvPortType::Color : AvPortType::Scaler);
    // Without the processing port the existing route is left alone.
    if (!proc) return;
    if (proc->videoSource != rx) made |= AvCoreConnect(rx, proc, 0) == 0;
    if (out->videoSource != proc) made |= AvCoreConnect(proc, out, 0) == 0;
  } else {
    return;
  }
  if (!made) return;
  const int rxNumber = rx->number + 1;
  if (code == kRouteDirect) AvCoreLog("New Route: Rx%d-LogicVideoTx", rxNumber);
  if (code == kRouteColor) AvCoreLog("New Route: Rx%d-Color-LogicVideoTx", rxNumber);
  if (code == kRouteScaler) AvCoreLog("New Route: Rx%d-Scaler-LogicVideoTx", rxNumber);
}

int AvCoreRouteStep(AvDevice* device) {
  // Only an input chip routes: its first port is its receiver.
  if (device->type != kAvDeviceTypeGsv || device->slot == 6 || !device->firstPort || !AvIsReceiver(device->firstPort))
    return -4;
  AvPort* rx = device->firstPort;
  // While unlocked the old route stays, and the video record is not used for a decision.
  if (!rx->rxLink->locked) return 0;
  AvPort* out = rx->next;
  // Stricter than findLogicOutput: the logic output must directly follow the receiver in the list.
  if (!out || out->device != device || !AvIsLogicOutput(out)) return -4;
  const uint8_t needed = AvCoreRouteDecide(rx, out);
  if (needed != 0 && needed != AvCoreRouteCurrent(device)) AvCoreRouteApply(device, needed);
  return 0;
}

void AvCoreScalerUpdate(AvPort* scaler) {
  AvPort* src = scaler->videoSource;
  if (!src) return;
  AvScalerInfo& s = *scaler->scaler;
  // With no sink the record returns to neutral values without raising update. Since 15 matches no
  // real input colour space, the next receiver input is seen as a change.
  if (!scaler->videoSink) {
    s.inVic = 0;
    s.colorSpace = 15;
  } else if (AvIsReceiver(src)) {
    setTracked(s.inVic, src->video->vic, s.update);
    setTracked(s.colorSpace, src->video->colorSpace, s.update);
  }
  AvChip().scaler(scaler);
}

// Without a source nothing happens, not even the chip call. With one, the chip layer is called
// even when the record did not change.
void AvCoreColorUpdate(AvPort* color) {
  AvPort* src = color->videoSource;
  if (!src) return;
  AvColorInfo& c = *color->color;
  AvPort* sink = color->videoSink;
  if (!sink) {
    c.vic = 0;
    c.inColorSpace = c.outColorSpace = 15;
    c.inColorimetry = c.outColorimetry = 255;
  } else if ((AvIsReceiver(src) || AvIsLogicInput(src)) && sink->video) {
    const AvVideoInfo& v = *src->video;
    const AvVideoInfo& l = *sink->video;
    const uint8_t* row = AvIsLogicOutput(sink) ? busRow(sink) : AvBusFormatTable[0];
    uint32_t outSpace;
    // The first match decides. Flagged bus rows and 4:2:2 outputs take 4:4:4 from the converter,
    // and a 4:2:0 input for an RGB output also becomes 4:4:4.
    if ((row[1] & 0x04) || (row[2] & 0x40) || l.colorSpace == 1)
      outSpace = 2;
    else if (l.colorSpace == 15)
      outSpace = v.colorSpace;
    else if (v.colorSpace == 3 && l.colorSpace == 0)
      outSpace = 2;
    else
      outSpace = l.colorSpace;
    // xvYCC into RGB converts as BT.601. Judged on the final value, so an
    // unchanged input does not flag an update on every pass.
    const uint32_t inColorimetry = (v.colorimetry == 23 || v.colorimetry == 27) && outSpace == 0 ? 1 : v.colorimetry;
    setTracked(c.vic, v.vic, c.update);
    setTracked(c.inColorSpace, v.colorSpace, c.update);
    setTracked(c.inColorimetry, inColorimetry, c.update);
    setTracked(c.outColorSpace, outSpace, c.update);

    uint32_t outColorimetry;
    if (v.colorSpace == 3)
      outColorimetry = v.colorimetry;
    else if (l.colorimetry == 255) {
      // With any colorimetry allowed, the input's value is kept unless the conversion crosses
      // between RGB and YCbCr: YCbCr to RGB gives 64, RGB to YCbCr gives 2.
      const bool outRgb = outSpace == 0, srcRgb = v.colorSpace == 0;
      if (outRgb)
        outColorimetry = srcRgb ? v.colorimetry : 64;
      else
        outColorimetry = srcRgb ? 2 : v.colorimetry;
    } else {
      outColorimetry = l.colorimetry;
    }
    setTracked(c.outColorimetry, outColorimetry, c.update);
  }
  AvChip().color(color);
}
