// The objects of the QML module "vesk_desktop" 1.0 as the stand-in provides
// them. This header is the one list of their members: a screen may call only
// what is declared here (tests/qml_members_test.cpp checks every QML file), and
// each screen that needs more adds it here.
#pragma once
#include <QTimer>
#include <vector>

#include "uiproc_object.h"

class UiprocImageShow;

// Players, record, stream, NDI.
class UiprocDealSdk : public UiprocObject {
  Q_OBJECT
  UIPROC_OBJECT_CONSTRUCTOR(UiprocDealSdk)
};

// The picture feeds behind the image providers of the image-show object.
class CUiproGetImageShareData_Desktop : public UiprocObject {
  Q_OBJECT
  UIPROC_OBJECT_CONSTRUCTOR(CUiproGetImageShareData_Desktop)
 public:
  Q_INVOKABLE void getShareImageAllData() { startFeed("getShareImageAllData", 0); }
  Q_INVOKABLE void getShareImageData() { startFeed("getShareImageData", 1); }
  Q_INVOKABLE void getShareImageDataSub() { startFeed("getShareImageDataSub", 2); }
  Q_INVOKABLE void getShareImageDataSub1() { startFeed("getShareImageDataSub1", 3); }
  Q_INVOKABLE void getShareImageDataSub2() { startFeed("getShareImageDataSub2", 4); }
  Q_INVOKABLE void getShareImageDataSub3() { startFeed("getShareImageDataSub3", 5); }
  Q_INVOKABLE void getShareImageDataSub4() { startFeed("getShareImageDataSub4", 6); }
  Q_INVOKABLE void getShareImageDataSub5() { startFeed("getShareImageDataSub5", 7); }
  Q_INVOKABLE void stopShareImageData();

  static constexpr int kFeeds = 8;  // every picture but the one no screen reads

 private:
  void startFeed(const char* member, int provider);
  void deliver();
  QTimer timer_;
  unsigned feeds_ = 0;  // bit per provider index
  std::vector<unsigned char> pictures_[kFeeds];
};

// System, network, update.
class CUiSystemSet_VESK_Desktop : public UiprocObject {
  Q_OBJECT
  UIPROC_OBJECT_CONSTRUCTOR(CUiSystemSet_VESK_Desktop)
 public:
  Q_INVOKABLE void bizConnect() { call("bizConnect"); }
  Q_INVOKABLE void bizDisconnect() { call("bizDisconnect"); }
  Q_INVOKABLE int getSDKInitTime();
  Q_INVOKABLE void setSDKInitTime(int seconds);
  Q_INVOKABLE void initNetwork(bool reset) { call("initNetwork", {reset}); }
  Q_INVOKABLE void setNetSwitch(bool cable, bool wireless) { call("setNetSwitch", {cable, wireless}); }
  // Request: answered by sigVersionType.
  Q_INVOKABLE void getVersionType();

 signals:
  void sigVersionType(int type);
};

// Board versions, serial number.
class CUiMCUSet_VESK_Desktop : public UiprocObject {
  Q_OBJECT
  UIPROC_OBJECT_CONSTRUCTOR(CUiMCUSet_VESK_Desktop)
 public:
  Q_INVOKABLE void connectBIZ() { call("connectBIZ"); }
  Q_INVOKABLE void disconnectBIZ() { call("disconnectBIZ"); }
};

// Layer sources, PIP, switch mode.
class CUiSwitchSet_VESK_Desktop : public UiprocObject {
  Q_OBJECT
  UIPROC_OBJECT_CONSTRUCTOR(CUiSwitchSet_VESK_Desktop)
 public:
  Q_INVOKABLE void bizConnect() { call("bizConnect"); }
  Q_INVOKABLE void bizDisconnect() { call("bizDisconnect"); }
};

// Audio mixer and effects.
class CUiAudioSet_VESK_Desktop : public UiprocObject {
  Q_OBJECT
  UIPROC_OBJECT_CONSTRUCTOR(CUiAudioSet_VESK_Desktop)
 public:
  Q_INVOKABLE void bizConnect() { call("bizConnect"); }
  Q_INVOKABLE void bizDisconnect() { call("bizDisconnect"); }
};

// Transitions.
class CUiTransSet_VESK_Desktop : public UiprocObject {
  Q_OBJECT
  UIPROC_OBJECT_CONSTRUCTOR(CUiTransSet_VESK_Desktop)
 public:
  Q_INVOKABLE void bizConnect() { call("bizConnect"); }
  Q_INVOKABLE void bizDisconnect() { call("bizDisconnect"); }
};

// Inputs and sources.
class CUiInputSet_VESK_Desktop : public UiprocObject {
  Q_OBJECT
  UIPROC_OBJECT_CONSTRUCTOR(CUiInputSet_VESK_Desktop)
 public:
  Q_INVOKABLE void bizConnect() { call("bizConnect"); }
  Q_INVOKABLE void bizDisconnect() { call("bizDisconnect"); }
};

// Outputs, stream.
class CUiOutputSet_VESK_Desktop : public UiprocObject {
  Q_OBJECT
  UIPROC_OBJECT_CONSTRUCTOR(CUiOutputSet_VESK_Desktop)
 public:
  Q_INVOKABLE void bizConnect() { call("bizConnect"); }
  Q_INVOKABLE void bizDisconnect() { call("bizDisconnect"); }
};

// PTZ cameras, tally.
class CUiprocCommunication : public UiprocObject {
  Q_OBJECT
  UIPROC_OBJECT_CONSTRUCTOR(CUiprocCommunication)
 public:
  Q_INVOKABLE void bizConnect() { call("bizConnect"); }
  Q_INVOKABLE void bizDisconnect() { call("bizDisconnect"); }
};

// Background, logo, overlay.
class UiprocLogoSet_VESK_Desktop : public UiprocObject {
  Q_OBJECT
  UIPROC_OBJECT_CONSTRUCTOR(UiprocLogoSet_VESK_Desktop)
 public:
  Q_INVOKABLE void bizConnect() { call("bizConnect"); }
  Q_INVOKABLE void bizDisconnect() { call("bizDisconnect"); }
};

// Layers, scenes, chroma key.
class UiprocScene : public UiprocObject {
  Q_OBJECT
  UIPROC_OBJECT_CONSTRUCTOR(UiprocScene)
 public:
  Q_INVOKABLE void bizConnect() { call("bizConnect"); }
  Q_INVOKABLE void bizDisconnect() { call("bizDisconnect"); }
};

// Web and cloud control.
class UiprocAnswerWeb : public UiprocObject {
  Q_OBJECT
  UIPROC_OBJECT_CONSTRUCTOR(UiprocAnswerWeb)
 public:
  Q_INVOKABLE void bizConnect() { call("bizConnect"); }
  Q_INVOKABLE void bizDisconnect() { call("bizDisconnect"); }
};

// Front panel, key LEDs.
class UiprocDealKeyBoard : public UiprocObject {
  Q_OBJECT
  UIPROC_OBJECT_CONSTRUCTOR(UiprocDealKeyBoard)
 public:
  Q_INVOKABLE void bizConnect() { call("bizConnect"); }
  Q_INVOKABLE void bizDisconnect() { call("bizDisconnect"); }
};

// LED wall.
class UiprocLedSet : public UiprocObject {
  Q_OBJECT
  UIPROC_OBJECT_CONSTRUCTOR(UiprocLedSet)
 public:
  Q_INVOKABLE void bizConnect() { call("bizConnect"); }
  Q_INVOKABLE void bizDisconnect() { call("bizDisconnect"); }
};

// Linked devices.
class UiprocDealDevContol : public UiprocObject {
  Q_OBJECT
  UIPROC_OBJECT_CONSTRUCTOR(UiprocDealDevContol)
 public:
  Q_INVOKABLE void bizConnect() { call("bizConnect"); }
  Q_INVOKABLE void bizDisconnect() { call("bizDisconnect"); }
};

// Paths and files.
class UiprocPublic : public UiprocObject {
  Q_OBJECT
  UIPROC_OBJECT_CONSTRUCTOR(UiprocPublic)
};

// Video files.
class UiprocVideoSet : public UiprocObject {
  Q_OBJECT
  UIPROC_OBJECT_CONSTRUCTOR(UiprocVideoSet)
};

// Stream URLs, stream time.
class UiprocDealStream : public UiprocObject {
  Q_OBJECT
  UIPROC_OBJECT_CONSTRUCTOR(UiprocDealStream)
};

// Audio files.
class UiprocAudioPlay : public UiprocObject {
  Q_OBJECT
  UIPROC_OBJECT_CONSTRUCTOR(UiprocAudioPlay)
};

// Record time.
class UiprocDealRecord : public UiprocObject {
  Q_OBJECT
  UIPROC_OBJECT_CONSTRUCTOR(UiprocDealRecord)
};
