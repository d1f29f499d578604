// The HDMI chip driver's model: devices (one per chip) with typed ports,
// the records each port carries and the state enumerations of the port
// machines. Records come from the core's static pool (av_hal.h) when a port
// is added; the fields are those the chip layer measures and the core's
// machines and routing read.
#pragma once
#include <cstddef>
#include <cstdint>

// Port types (u32 in the port). This board builds 0, 3, 4, 5, 8, 9, 13, 14.
enum class AvPortType : uint32_t {
  HdmiRx = 0,
  HdmiRx2 = 1,        // a second receiver kind, handled like HdmiRx
  LogicVideoRx2 = 2,  // a second logic input, handled like LogicVideoRx
  LogicVideoRx = 3,
  LogicAudioRx = 4,
  HdmiTx = 5,
  HdmiTx2 = 6,  // handled like HdmiTx, without its printer
  LogicVideoTx2 = 7,
  Scaler = 8,
  Color = 9,
  Processing10 = 10,
  LogicVideoTx = 13,
  LogicAudioTx = 14,
};

constexpr uint32_t kAvVideoTypeMask = 0x27EF;  // types whose ports carry video
constexpr uint32_t kAvAudioTypeMask = 0x40B5;  // types whose ports carry audio
constexpr uint32_t kAvDeviceTypeGsv = 5;

enum PlugRxState : uint8_t {
  PlugRxDefault = 1,
  PlugRxDetect,
  PlugRxInfoUpdate,
  PlugRxInputLock,
  PlugRxPlugged,
  PlugRxPullDownHpd,
  PlugRxReadTiming,
  PlugRxReset,
  PlugRxStable,
};

enum RxState : uint8_t { RxDefault = 1, RxDetect, RxFreerun, RxReceiving, RxReset };

enum PlugTxState : uint8_t {
  PlugTxDefault = 1,
  PlugTxDefaultEdid,
  PlugTxEdid,
  PlugTxEdidError,
  PlugTxEdidManage,
  PlugTxEnableTxCore,
  PlugTxHdcp,
  PlugTxHpdAntiDither,
  PlugTxReset,
  PlugTxStable,
  PlugTxTransmitVideo,
  PlugTxVideoUnlocked,
};

// Hot-plug action codes of a receiver link.
constexpr uint8_t kHpdLow = 0, kHpdHigh = 1, kHpdToggle = 5;
constexpr uint8_t kEdidReady = 5;  // EDID state once the input EDID is written / sink settled

// Info-frame flag bits of AvVideoInfo.
constexpr uint16_t kInfoAviValid = 0x0001;
constexpr uint16_t kInfoGcpValid = 0x0080;

// The state bytes of a port; each machine's byte is followed by the value its
// printer last showed.
struct AvPortStates {
  uint8_t plugRx, plugRxShown;
  uint8_t rx, rxShown;
  uint8_t hdcp, hdcpShown;  // HDCP flow state: never run on this board, stays 0
  uint8_t plugTx, plugTxShown;
  uint8_t spare[2];
};

// Receiver link (also the logic video input's link).
struct AvRxLink {
  uint8_t plus5v;
  uint8_t clock;
  uint8_t deLock;
  uint8_t vLock;
  uint8_t eqSettled;
  uint8_t locked;
  uint8_t encrypted;
  uint8_t hdmiMode;
  uint8_t hpdState;  // kHpdLow, kHpdHigh, kHpdToggle
  uint8_t hold;      // passes counted while the hot-plug line is low (up to 16)
  uint8_t audioPresent;
  uint8_t aviChecksum;
  uint8_t inputActive;
  uint8_t freeRun;
  uint8_t edidState;
  uint8_t eqStage;
  uint16_t pendingFlags;  // packet updates repeated on the next pass
  uint8_t eqRequest;      // equaliser restart asked: 0 fresh, 1 enhanced, 7 enhanced with first setting 7
  uint8_t spare;
};

struct AvTxLink {
  uint8_t hdmiMode;  // 1 HDMI, 0 DVI
  uint8_t videoValid;
  uint8_t flag4;
  uint8_t passCount;  // 0-51, counted while the video is valid
  uint8_t edidRetry;
  uint8_t edidState;  // 0 none, 1 to read, 2 read failed, 5 settled
  uint8_t useDefaultEdid;
  uint8_t hpdState;  // 0, 1 present, 2 re-plug request
  uint8_t antiDither;
  uint8_t outColorSpace;  // Y2Y1Y0 the output sends
  uint8_t spare[2];
  uint8_t edidChecksum[4];
  uint16_t physicalAddress;
  uint8_t spare2[2];
  uint32_t sinkCaps;
  uint16_t packetChecksum[2];
};

struct AvRxHdcp {
  uint8_t capMode;  // 0 off, 1-4 advertised set (3 receiver mode)
  uint8_t errorCount;
  uint8_t hdcp22Running;
  uint8_t bcapsMode;
  uint8_t repeater;         // 0 receiver mode
  uint8_t downstreamCount;  // downstream transmitters with an active HDCP engine
  uint8_t hdcp22Flag;       // read when HDCP 2.2 starts running
  uint8_t spare;
};

struct AvTxHdcp {
  uint8_t engineActive;
  uint8_t authenticated;
  uint8_t hdcp22Running;
  uint8_t hdcp22Capable;
  uint8_t failure;
  uint8_t errorCount;
  uint8_t cipherMode;  // 0 off, 1-2 follow the source, 3-4 HDCP 1.4, 5-6 HDCP 2.2
  uint8_t restartCount;
  uint16_t mode2;
  uint8_t extraFlag;
  uint8_t spare;
};

struct AvVideoInfo {
  uint32_t colorDepth;   // bits per pixel: 24, 30, 36
  uint32_t colorSpace;   // Y2Y1Y0: 0 RGB, 1 4:2:2, 2 4:4:4, 3 4:2:0; 15 any (logic ports)
  uint32_t colorimetry;  // packed AVI quantization/colorimetry; 255 any
  uint32_t outColorimetry;
  int32_t aspect;  // 1 4:3, 2 16:9, 0 not given
  uint8_t avMute;
  uint8_t spare0;
  uint8_t dviAvMuteRequest;
  uint8_t spare1;
  uint16_t tmdsClock;  // MHz
  uint16_t rxClock;    // received clock reference, MHz
  uint8_t is3d;
  int32_t vendor3dStructure;
  uint8_t vic;
  uint8_t hPolarity;
  uint8_t vPolarity;
  uint8_t interlace;
  uint16_t hActive, vActive, hTotal, vTotal, frameRate, vSync, vBack, hSync, hBack;
  uint16_t infoFlags;
  uint8_t pixelRepetition;
  uint8_t derivedRepetition;
  uint8_t spare2[2];
};

struct AvAudioInfo {
  uint32_t nValue;  // 20 bits
  uint16_t changeFlags;
  uint8_t mute;
  uint8_t spare0;
  uint32_t audioType;   // 1 sample, 7 one-bit, 9 high bit rate, 12 none
  uint32_t packetKind;  // 0, 2, 4, 3; 255 none
  uint32_t codingType;  // 1 PCM, 255 non-PCM
  uint32_t inputInterface;
  uint8_t layout;
  uint8_t csMode, csCopy, csEmphasis, csCategory, csSource;
  uint8_t channels;
  uint8_t spare1;
  uint32_t sampleRate;  // 0 32 kHz ... 2 48 kHz ... 7 HBR, 8 from stream
  uint8_t clockAccuracy;
  uint8_t wordLength;  // IEC 60958 code; 11 is 24 bits
  uint8_t spare2[2];
};

struct AvTimingCopy {
  uint16_t hActive, vActive, hTotal, vTotal, hSync, vSync, hBack, vBack;
};

struct AvScalerInfo {
  uint8_t inVic;
  uint8_t outVic;
  uint8_t colorSpace;
  uint8_t update;  // 3 after a change
  AvTimingCopy timing;
};

struct AvColorInfo {
  uint8_t vic;
  uint8_t inColorSpace;
  uint8_t inColorimetry;
  uint8_t outColorSpace;
  uint8_t outColorimetry;
  uint8_t update;  // 3 after a change
  uint8_t spare[2];
  AvTimingCopy timing;
};

struct AvLogicBus {
  uint8_t update;  // set: the chip layer re-programs the bus
  uint8_t format;  // row of AvBusFormatTable
  uint8_t ready;   // set by the chip layer while the bus side is locked
};

struct AvPort;

struct AvDevice {
  uint32_t type;  // kAvDeviceTypeGsv
  uint8_t slot;
  const uint32_t* address;  // GsvAddressWord of the chip
  AvPort* firstPort;
  AvPort* lastProcessing;  // Scaler or Color port last connected
};

struct AvPort {
  AvDevice* device;
  AvPortType type;
  uint16_t number;
  uint8_t spare0[2];
  uint32_t scratch;
  AvPortStates* states;
  AvRxLink* rxLink;
  AvTxLink* txLink;
  AvRxHdcp* rxHdcp;
  AvTxHdcp* txHdcp;
  AvVideoInfo* video;
  AvAudioInfo* audio;
  AvScalerInfo* scaler;
  AvColorInfo* color;
  AvLogicBus* busOut;
  AvLogicBus* busIn;
  AvPort* upstream;   // null on this board
  AvPort* spareList;  // unused
  AvPort* videoSource;
  AvPort* videoNext;  // next sink of the same source
  AvPort* videoSink;  // first sink
  AvPort* audioSource;
  AvPort* audioNext;
  AvPort* audioSink;
  int8_t disabled;  // -1 disabled, 0 enabled
  uint8_t spare1[3];
  AvPort* next;  // global list
};

inline bool AvIsReceiver(const AvPort* p) { return p->type == AvPortType::HdmiRx || p->type == AvPortType::HdmiRx2; }
inline bool AvIsLogicInput(const AvPort* p) {
  return p->type == AvPortType::LogicVideoRx || p->type == AvPortType::LogicVideoRx2;
}
inline bool AvIsTransmitter(const AvPort* p) { return p->type == AvPortType::HdmiTx || p->type == AvPortType::HdmiTx2; }
inline bool AvIsLogicOutput(const AvPort* p) {
  return p->type == AvPortType::LogicVideoTx || p->type == AvPortType::LogicVideoTx2;
}
