/*
 * Keeps the chips' ports in one global list and joins them into separate video and audio trees,
 * where a port has one source and a chain of sinks. Setup runs AvCoreInitDevice, then
 * AvCoreAddPort for that chip's ports, then AvCoreStartPorts once the records exist. Connecting
 * edits the trees and has the chip layer set up paths that stay inside a chip. Updates walk the
 * list and hand each port to the handler for its type. The list head, tail and count are shared
 * state, and the count also bounds the tree walks.
 */
#include "av_core.h"

#include <cstring>

#include "av_chip.h"
#include "av_uapi.h"
#include "outputs.h"

namespace {

AvPort* g_list = nullptr;
AvPort* g_tail = nullptr;
uint32_t g_count = 0;

// One tree's links, so the video and audio walks share their code.
struct Tree {
  // Pointers to members pick the fields of one tree: the same code reads videoSource through
  // kVideo and audioSource through kAudio.
  AvPort* AvPort::*source;
  AvPort* AvPort::*next;
  AvPort* AvPort::*sink;
  // Bit n stands for the port type whose value is n.
  uint32_t mask;
};
constexpr Tree kVideo{&AvPort::videoSource, &AvPort::videoNext, &AvPort::videoSink, kAvVideoTypeMask};
constexpr Tree kAudio{&AvPort::audioSource, &AvPort::audioNext, &AvPort::audioSink, kAvAudioTypeMask};

bool carries(const Tree& t, const AvPort* p) { return (t.mask >> uint32_t(p->type)) & 1u; }

bool isProcessing(const AvPort* p) { return p->type == AvPortType::Scaler || p->type == AvPortType::Color; }

// Removes port from source's sink list.
void removeSink(const Tree& t, AvPort* source, AvPort* port) {
  // Points at the link rather than the port, so the first sink and a later one are taken out the
  // same way.
  AvPort** link = &(source->*t.sink);
  for (uint32_t steps = 0; *link && steps <= g_count; ++steps) {
    if (*link == port) {
      *link = port->*t.next;
      // A stale sibling link would lead a leaf walk into the former source's other sinks.
      port->*t.next = nullptr;
      return;
    }
    link = &((*link)->*t.next);
  }
}

// Takes port off its source only; its own sinks stay attached below it.
void unlink(const Tree& t, AvPort* port) {
  if (AvPort* s = port->*t.source) removeSink(t, s, port);
  port->*t.source = nullptr;
  port->*t.next = nullptr;
}

// True when source is port itself or lies below it, i.e. linking
// source -> port would close a loop.
bool wouldLoop(const Tree& t, const AvPort* source, const AvPort* port) {
  // The climb begins with source itself, so linking a port to itself is refused at the first step.
  const AvPort* p = source;
  for (uint32_t steps = 0; p && steps <= g_count; ++steps) {
    if (p == port) return true;
    p = p->*t.source;
  }
  return p != nullptr;  // a walk that did not end: refuse as well
}

void link(const Tree& t, AvPort* source, AvPort* sink) {
  // Must come first: a port has one next link per tree, and overwriting it while the port still
  // sits in another sink list would cut that list. The new sink goes in front, so a source's sinks
  // are walked latest first.
  unlink(t, sink);
  sink->*t.next = source->*t.sink;
  source->*t.sink = sink;
  sink->*t.source = source;
}

// Depth-first leaves below port, in list order. The walk goes down first
// sinks, across next siblings and back up source links; its steps are
// bounded so a damaged tree cannot hold the monitor.
uint32_t collectLeaves(const Tree& t, AvPort* port, AvPort** out, uint32_t capacity) {
  // One budget covers both the steps down and the steps back up.
  uint32_t n = 0, budget = 4 * g_count + 4;
  AvPort* p = port->*t.sink;
  while (p && budget-- > 0) {
    if (p->*t.sink) {
      p = p->*t.sink;
      continue;
    }
    if (n < capacity) out[n++] = p;
    while (p && p != port && !(p->*t.next) && budget-- > 0) p = p->*t.source;
    // Back at the start port the subtree is done. Going on would follow that port's own next link
    // into siblings outside the subtree.
    if (!p || p == port) break;
    p = p->*t.next;
  }
  return n;
}

// Collects the leaves afresh on each call, so a previous leaf that has since left the tree ends
// the iteration with -3. Only the first 64 leaves can be reached.
int nextLeaf(const Tree& t, AvPort* port, AvPort* previous, AvPort** next) {
  AvPort* leaves[64];
  const uint32_t n = collectLeaves(t, port, leaves, 64);
  if (n == 0) return -3;
  if (!previous) {
    *next = leaves[0];
    return 0;
  }
  // Stops short of the last leaf: with leaves A, B, C, previous B gives C, while previous C falls
  // through to -3.
  for (uint32_t i = 0; i + 1 < n; ++i)
    if (leaves[i] == previous) {
      *next = leaves[i + 1];
      return 0;
    }
  return -3;
}

int root(const Tree& t, AvPort* port, AvPort** out) {
  AvPort* p = port->*t.source;
  if (!p) return -3;
  for (uint32_t steps = 0; p->*t.source && steps <= g_count; ++steps) p = p->*t.source;
  *out = p;
  return 0;
}

// When the pool refuses, the slot keeps its value, which is null after the memset in
// AvCoreAddPort.
template <typename T>
int take(T** slot) {
  void* block = nullptr;
  if (AvCorePoolAlloc(sizeof(T), &block) != 0) return -3;
  memset(block, 0, sizeof(T));
  *slot = static_cast<T*>(block);
  return 0;
}

// The one processing block of a chip serves Scaler or Color: connecting one
// detaches the other from its source and from every port it feeds.
void detachOtherProcessing(AvDevice* device, AvPort* processing) {
  const AvPortType otherType = processing->type == AvPortType::Scaler ? AvPortType::Color : AvPortType::Scaler;
  AvPort* other = AvCoreFindPort(device, otherType);
  if (other) {
    unlink(kVideo, other);
    // Covers this chip's ports only. Unlinking changes tree links, not the list link p->next, so
    // the walk can go on.
    for (AvPort* p = device->firstPort; p && p->device == device; p = p->next)
      if (p->videoSource == other) unlink(kVideo, p);
  }
  device->lastProcessing = processing;
}

}  // namespace

const uint8_t AvBusFormatTable[kAvBusFormatRows + 1][3] = {
    {0x00, 0x00, 0x00}, {0x04, 0x03, 0x82}, {0x14, 0x01, 0x82}, {0x04, 0x05, 0xC1}, {0x14, 0x01, 0xA2},
    {0x01, 0x03, 0x01}, {0x01, 0x15, 0x10}, {0x11, 0x01, 0x01}, {0x01, 0x15, 0x11}, {0x11, 0x01, 0x21},
    {0x01, 0x15, 0x00}, {0x01, 0x01, 0x00}, {0x01, 0x02, 0x00}, {0x01, 0x03, 0x00}, {0xFF, 0xFF, 0xFF},
};

void AvCoreResetPorts(void) {
  g_list = g_tail = nullptr;
  g_count = 0;
}

AvPort* AvCorePortList(void) { return g_list; }
uint32_t AvCorePortCount(void) { return g_count; }

// Walks over a chip start at firstPort and stop at the first port of another device, so a chip's
// ports must be added one after another, beginning with firstPort.
void AvCoreInitDevice(AvDevice* device, uint32_t type, uint8_t slot, const uint32_t* address, AvPort* firstPort) {
  device->type = type;
  device->slot = slot;
  device->address = address;
  device->firstPort = firstPort;
  device->lastProcessing = nullptr;
}

// The single | runs every take even after one has failed, and any failure leaves r nonzero.
// AvPortRecordBytes adds up the same records for each type, so the two must change together.
int AvCoreAllocPortRecords(AvPort* p) {
  int r = 0;
  switch (p->type) {
    case AvPortType::HdmiRx:
    case AvPortType::HdmiRx2:
      r |= take(&p->states) | take(&p->rxLink) | take(&p->rxHdcp) | take(&p->video) | take(&p->audio);
      break;
    case AvPortType::LogicVideoRx:
    case AvPortType::LogicVideoRx2:
      r |= take(&p->states) | take(&p->rxLink) | take(&p->video) | take(&p->busIn);
      break;
    case AvPortType::HdmiTx:
    case AvPortType::HdmiTx2:
      r |= take(&p->states) | take(&p->txLink) | take(&p->txHdcp) | take(&p->video) | take(&p->audio);
      break;
    case AvPortType::LogicVideoTx:
    case AvPortType::LogicVideoTx2:
      r |= take(&p->states) | take(&p->video) | take(&p->busOut);
      break;
    case AvPortType::LogicAudioRx:
    case AvPortType::LogicAudioTx:
      r |= take(&p->audio);
      break;
    case AvPortType::Scaler:
      r |= take(&p->scaler);
      break;
    case AvPortType::Color:
      r |= take(&p->color);
      break;
    case AvPortType::Processing10:
      break;
  }
  return r ? -3 : 0;
}

int AvCoreAddPort(AvDevice* device, AvPort* port, uint16_t number, AvPortType type) {
  // Clears the tree links and record pointers. The type has to be set before the records are
  // taken, because it selects them.
  memset(port, 0, sizeof *port);
  port->device = device;
  port->type = type;
  port->number = number;
  port->disabled = -1;
  memset(port->spare1, 0xFF, sizeof port->spare1);
  if (AvCoreAllocPortRecords(port) != 0) return -3;
  if (g_tail)
    g_tail->next = port;
  else
    g_list = port;
  g_tail = port;
  ++g_count;
  return 0;
}

void AvCoreStartPorts(void) {
  // Writes through the states records, so the ports must have been added successfully first.
  for (AvPort* p = g_list; p; p = p->next) {
    if (AvIsReceiver(p)) {
      p->states->plugRx = PlugRxDefault;
      p->states->rx = RxDefault;
    } else if (AvIsLogicInput(p)) {
      p->states->rx = RxDefault;
    } else if (AvIsTransmitter(p)) {
      p->states->plugTx = PlugTxDefault;
    }
  }
}

AvPort* AvCoreFindPort(AvDevice* device, AvPortType type) {
  for (AvPort* p = device->firstPort; p && p->device == device; p = p->next)
    if (p->type == type) return p;
  return nullptr;
}

static void updatePort(AvPort* p) {
  const AvChipOps& chip = AvChip();
  switch (p->type) {
    case AvPortType::HdmiRx:
    case AvPortType::HdmiRx2:
      AvUapiRxPass(p);
      break;
    case AvPortType::LogicVideoRx:
    case AvPortType::LogicVideoRx2:
      // A video input that feeds nothing skips the chip handler, but its downstream HDCP step
      // still runs.
      if (p->videoSink) chip.logicVideoRx(p);
      AvUapiDownstreamHdcp(p);
      break;
    case AvPortType::LogicAudioRx:
      chip.logicAudioRx(p);
      break;
    case AvPortType::HdmiTx:
    case AvPortType::HdmiTx2:
      AvUapiTxPass(p);
      break;
    case AvPortType::Scaler:
      AvCoreScalerUpdate(p);
      break;
    case AvPortType::Color:
      AvCoreColorUpdate(p);
      break;
    case AvPortType::LogicVideoTx:
    case AvPortType::LogicVideoTx2:
      if (p->videoSource) chip.logicVideoTx(p);
      break;
    case AvPortType::LogicAudioTx:
      chip.logicAudioTx(p);
      break;
    case AvPortType::Processing10:
      break;
  }
}

void AvCoreUpdate(AvDevice* device) {
  for (AvPort* p = device->firstPort; p && p->device == device; p = p->next) updatePort(p);
}

void AvCoreUpdateAll(void) {
  for (AvPort* p = g_list; p; p = p->next) updatePort(p);
}

// The kind is narrowed to what the source's type carries. If nothing is left, no link is made and
// the result is still 0.
int AvCoreConnect(AvPort* source, AvPort* sink, uint8_t kind) {
  const bool video = (kind == 0 || kind == 2) && carries(kVideo, source);
  const bool audio = (kind == 1 || kind == 2) && carries(kAudio, source);
  // Both trees are checked before either is changed, so a refusal leaves the old links whole.
  if ((video && wouldLoop(kVideo, source, sink)) || (audio && wouldLoop(kAudio, source, sink))) return -3;
  const bool sameChip = source->device == sink->device;
  if (video) {
    // Happens before linking, as it may unlink the sink from the other processing port. When both
    // ends are processing ports, the sink takes the block.
    if (sameChip && (isProcessing(sink) || isProcessing(source)))
      detachOtherProcessing(sink->device, isProcessing(sink) ? sink : source);
    link(kVideo, source, sink);
    if (sink->type == AvPortType::HdmiTx) {
      // Drops the flags left from an earlier source.
      sink->video->infoFlags = 0;
      AvCoreHandleEvent(source, 4, nullptr, nullptr);
    }
  }
  if (audio) {
    link(kAudio, source, sink);
    if (sink->type == AvPortType::HdmiTx) sink->audio->changeFlags = 0;
  }
  // Ports on different chips are joined in the trees only. A request of kind 2 whose source
  // carries audio but not video arrives here as 1.
  if (sameChip && (video || audio)) AvChip().connectPath(source, sink, video && audio ? 2 : video ? 0 : 1);
  return 0;
}

// After leaving its source, the port is also removed from any sink list on its chip that still
// holds it. Ports below it stay attached.
void AvCoreDisconnectVideo(AvPort* port) {
  unlink(kVideo, port);
  for (AvPort* p = port->device->firstPort; p && p->device == port->device; p = p->next) removeSink(kVideo, p, port);
}

void AvCoreDisconnectAudio(AvPort* port) {
  unlink(kAudio, port);
  for (AvPort* p = port->device->firstPort; p && p->device == port->device; p = p->next) removeSink(kAudio, p, port);
}

int AvCoreNextVideoLeaf(AvPort* port, AvPort* previous, AvPort** next) {
  return nextLeaf(kVideo, port, previous, next);
}
int AvCoreNextAudioLeaf(AvPort* port, AvPort* previous, AvPort** next) {
  return nextLeaf(kAudio, port, previous, next);
}
int AvCoreVideoRoot(AvPort* port, AvPort** out) { return root(kVideo, port, out); }
int AvCoreAudioRoot(AvPort* port, AvPort** out) { return root(kAudio, port, out); }

// The port must own the records its code touches: 7, 11 and 13 use transmitter records, 10 and 12
// receiver records. The codes grouped first are accepted without effect.
int AvCoreHandleEvent(AvPort* port, uint32_t code, void*, void*) {
  const AvChipOps& chip = AvChip();
  switch (code) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 8:
    case 9:
    case 14:
      return 0;
    case 7: {
      const uint8_t slot = port->device->slot;
      AvCorePrint("tx[%d]Set HDMI mode\r\n", slot);
      // Slots from 5 up map to outputs from 0, so slot 7 asks for output 2; lower slots use output
      // 0.
      port->txLink->hdmiMode = Output_GetHdmiMode(slot >= 5 ? slot - 5 : 0) == 1 ? 1 : 0;
      chip.txSetHdmiMode(port);
      port->video->infoFlags &= uint16_t(~kInfoAviValid);
      return 0;
    }
    case 10:
      port->rxHdcp->capMode = 3;
      return 0;
    case 11:
      port->txHdcp->cipherMode = port->device->slot >= 5 ? 1 : 0;
      port->txLink->useDefaultEdid = 1;
      port->txHdcp->extraFlag = 1;
      return 0;
    case 12:
      // The EDID is built once; repeated events do nothing until edidState leaves kEdidReady.
      if (port->rxLink->edidState != kEdidReady) {
        chip.rxGenerateEdid(port);
        port->rxLink->edidState = kEdidReady;
      }
      return 0;
    case 13:
      port->txLink->sinkCaps = 0xFFFFFFFFu;
      return 0;
    case 15:  // a sink's EDID changed: raised only by a sink reader, which outputs on the default EDID never run
      return 0;
    default:
      return -3;
  }
}
