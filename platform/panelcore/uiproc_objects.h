// The objects of the QML module "vesk_desktop" 1.0 as the stand-in provides
// them. This header is the one list of their members: a screen may call only
// what is declared here (ui/tests/qml_members_test.cpp checks every QML file),
// and each screen that needs more adds it here.
//
// Kinds of member: a direct call returns its answer (from the device model,
// the engine or the probe's set return); a device request builds its record
// with the libtruvo builder of the same name where there is one and queues it
// (PanelcoreLink carries it to the switcher once the network side runs), and
// the reply comes back as the signal named beside it (reply_signals.cpp); the
// engine members call the engine API (castkit_api.h).
#pragma once
#include <QElapsedTimer>
#include <QHash>
#include <QStringList>
#include <QTimer>
#include <QVariant>
#include <memory>
#include <vector>

#include "uiproc_object.h"

class UiprocImageShow;

// Players, record, stream, NDI: the engine.
class UiprocDealSdk : public UiprocObject {
  Q_OBJECT
  UIPROC_OBJECT_CONSTRUCTOR(UiprocDealSdk)
 public:
  Q_INVOKABLE QString getSDKVersion();
  // Starts a recording of the programme at that size (60 fps, stereo 48 kHz) or stops it.
  Q_INVOKABLE void setRecordEnable(bool on, int width, int height);
  Q_INVOKABLE bool getRecordEnable();
  // The programme encoder's parameters.
  Q_INVOKABLE void setRtmpParams(int channel, int kind, int kbps, int width, int height, int fps, int gop, int rotation,
                                 int reserved);
  Q_INVOKABLE bool td_getUdiskExist();
  // Request: answered by sigGetUdiskExist.
  Q_INVOKABLE void getUdiskExist();
  Q_INVOKABLE bool getUdiskEnough();
  Q_INVOKABLE bool getStreamEnable();
  Q_INVOKABLE void setStreamEnable(bool on);
  // Input 5: 1 the USB camera, anything else not.
  Q_INVOKABLE void changeInput5Source(int source);
  // The stream's upload rate of the engine's last window: answered by
  // sigRtmpAverageBps (a set return stands for the engine's figure).
  Q_INVOKABLE void getRtmpAverageBpsBySecond();
  // Output screens (objects_output.cpp). NDI output: {name, gop, bps, isH265};
  // each answered by its ...Finish carrying whether the sender runs.
  Q_INVOKABLE void startNDIStreamPush(const QVariantMap& params);
  Q_INVOKABLE void stopNDIStreamPush();
  // Orientation of the webcam on the second USB port: answered by sigGetUsb2UvcOri.
  Q_INVOKABLE void getUsb2UvcOri();
  Q_INVOKABLE void setUsb2UvcOri(int orientation);

  // Media library (objects_media.cpp): players, NDI input, delayed replay.
  // Waiting calls run on a worker and are answered by their signal, also on failure.
  Q_INVOKABLE bool getSignalVideoIsPlaying();
  Q_INVOKABLE bool getSignalAudioIsPlaying();
  // Volumes as the sliders show them: 8 (mute) to 28, onto the engine's 0-37.
  Q_INVOKABLE int getMediaFileVolume();
  Q_INVOKABLE void setMediaFileVolume(int volume);
  Q_INVOKABLE int getAudioFileVolume();
  Q_INVOKABLE void setAudioFileVolume(int volume);
  Q_INVOKABLE void stopSignalVideoSourcePlay();
  Q_INVOKABLE void setSignalVideoPlayPos(int seconds);
  Q_INVOKABLE void setSignalVideoPlayOrPause(bool pause);
  Q_INVOKABLE void setSignalAudioPlayPos(int seconds);
  Q_INVOKABLE void setSignalAudioPlayOrPause(bool pause);
  Q_INVOKABLE void searchNDIInput();
  Q_INVOKABLE void connectNDIInputSource(const QString& name);
  Q_INVOKABLE void disconnectNDIInputSource();
  Q_INVOKABLE void getPlayBackEnable();
  Q_INVOKABLE void setPlayBackEnable(bool on);
  Q_INVOKABLE void getPlayBackStarting();
  Q_INVOKABLE void setPlayBackStarting(bool on);
  Q_INVOKABLE void getPlayBackTime();
  Q_INVOKABLE void setPlayBackTime(int seconds);
  Q_INVOKABLE void getPlayBackSpeed();
  Q_INVOKABLE void setPlayBackSpeed(int divisor);
  // Sound-effect pads (objects_audio_pads.cpp): the file on the audio-file
  // player at volume index 0-37; calls run in order on one worker.
  Q_INVOKABLE void playAudioEffect(const QString& file, int volume);
  Q_INVOKABLE void stopPlayAudioEffect();

 signals:
  void sigStartNDIStreamPushFinish(bool working);
  void sigStopNDIStreamPushFinish(bool working);
  void sigGetUsb2UvcOri(int orientation);
  // A remote client changed the stream parameters.
  void sigRtmpParams(int bps, int rotation);
  void sigGetUdiskExist(bool exists);
  // The engine's rate in units of 1024 bytes a second and the text shown
  // in kilobits ("344Kbps" for 43).
  void sigRtmpAverageBps(int bps, const QString& text);
  // Media library.
  void sigVideoStopFinish();
  void sigVideoPlayStart(int ret);
  void sigVideoPlayState(int ret);  // 1 paused, 0 playing
  void sigVideoPlayPosChangeFinish();
  void sigAudioPlayStart(int ret);
  void sigAudioPlayState(int ret);
  void sigAudioPlayPosChangeFinish();
  void sigNDIInputList(const QVariant& source);
  void sigNDIInputListFinish(int total);
  void sigNDISetSourceResult(int ret);
  void sigPlayBackEnable(bool on);
  void sigPlayBackStarting(bool on);
  void sigPlayBackTime(int seconds);
  void sigPlayBackSpeed(int divisor);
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
  // Pace of the feeds in microseconds between pictures (never faster than the
  // engine's 80 ms capture pace).
  Q_INVOKABLE void setSpeed(int microseconds);
  // How the engine cuts the multiview: 2 the whole picture, 1 preset,
  // programme and thumbnails.
  Q_INVOKABLE void setZarkenoPopMode(int mode);

  static constexpr int kFeeds = 8;  // every picture but the one no screen reads
  int feedIntervalMs() const { return interval_; }

 private:
  void startFeed(const char* member, int provider);
  void deliver();
  QTimer timer_;
  int interval_ = 80;
  unsigned feeds_ = 0;  // bit per provider index
  // Where each small feed's picture is popped to (the whole multiview is
  // read in the engine's ring): allocated on first use, left uninitialised.
  std::unique_ptr<unsigned char[]> pictures_[kFeeds];
};

// System, network, update.
class CUiSystemSet_VESK_Desktop : public UiprocObject {
  Q_OBJECT
  UIPROC_OBJECT_CONSTRUCTOR(CUiSystemSet_VESK_Desktop)
 public:
  // Attached, it reports the device's MAC address (showMacAddress).
  Q_INVOKABLE void bizConnect();
  Q_INVOKABLE void bizDisconnect() { attach("bizDisconnect", false); }
  Q_INVOKABLE int getSDKInitTime();
  Q_INVOKABLE void setSDKInitTime(int seconds);
  // Starts the network side (the workers and the switcher's link).
  Q_INVOKABLE void initNetwork(bool reset);
  Q_INVOKABLE void setNetSwitch(bool cable, bool wireless) { call("setNetSwitch", {cable, wireless}); }
  // Request: answered by sigVersionType.
  Q_INVOKABLE void getVersionType();
  Q_INVOKABLE bool isDeviceForNDI();
  Q_INVOKABLE int getDevVersion();  // 1 the Tisk panel
  // The audio board's version as last reported (0, 1 first boards, 2 the
  // effect board); each call asks the switcher again (0x68 sub 3).
  Q_INVOKABLE int getDevVersionFromAudio();
  Q_INVOKABLE int getFan();
  Q_INVOKABLE int getDisplayBrightness();  // -1 on the first start after an update
  Q_INVOKABLE void setDisplayBrightness(int brightness);
  Q_INVOKABLE int getKeyBrightness();
  Q_INVOKABLE int getTbarTop();
  Q_INVOKABLE int getTbarBottom();
  Q_INVOKABLE int getWaitTime();
  Q_INVOKABLE bool getStandBy();
  // Standby: the state and what ran before it ({recordSwitch, streamSwitch}).
  Q_INVOKABLE void setStandBy(bool on);
  Q_INVOKABLE QVariantMap getStandByParam();
  Q_INVOKABLE void setStandByParam(const QVariant& info);
  Q_INVOKABLE void cleanUpdatePath();
  // With the automatic time on, the device's clock follows the network
  // time again (the host's clock here): the kept offset is dropped.
  Q_INVOKABLE void initNtpdService();
  // Request to the switcher (temperature).
  Q_INVOKABLE void getDevTemp();
  // Fan level 0-4.
  Q_INVOKABLE void setFan(int level);
  // Request of the switcher's record timer.
  Q_INVOKABLE void getDevRecordTime();
  Q_INVOKABLE int getUsb2Mode();
  Q_INVOKABLE void setUsb2Mode(int mode);
  // A value of the device's information for the web page; `live` values
  // change every second and are kept in memory only.
  Q_INVOKABLE void setDeviceBaseInfoByKey(const QString& key, const QString& value, bool live = false);
  Q_INVOKABLE void startSystemWorkTime();
  Q_INVOKABLE bool getSystemUpdate();
  Q_INVOKABLE void setSystemUpdate(bool updated);
  // Factory reset of the switcher.
  Q_INVOKABLE void setFactoryUpdate();
  // True once, on the first start after a factory reset.
  Q_INVOKABLE bool checkFactoryReset();
  // Request: answered by sigNetStatus (eth0 up).
  Q_INVOKABLE void getNetStatus();
  Q_INVOKABLE void getAudioValueFromQml(const QVariant& volumes) { call("getAudioValueFromQml", {volumes}); }
  // Update pages (objects_update.cpp). The "*.img" names at the top of the
  // first USB disk, by name; whether that disk can be read.
  Q_INVOKABLE QStringList getUpgradeVersionList();
  Q_INVOKABLE bool check_is_usb_disk_ok_for_version();
  // Starts the update from a listed disk package (by its disk name or the
  // update page's listed name), from a package the remote service stored on
  // the device, or with `online` from the downloaded one. An "RKFW" package
  // goes to the update launcher, any other to the switcher as a firmware
  // stream; a name that names no package, or holds "/", brackets or control
  // characters, is refused. A refusal or a failed stream: the board objects'
  // sendUpdateFailed.
  Q_INVOKABLE void start_upgrade_software(const QString& name, bool online = false);
  // The URLs chosen last; with `inUse`, only those the stream may still use
  // (RTMP URLs, at most four).
  Q_INVOKABLE QStringList getUseStreamConfig(bool inUse = false);
  Q_INVOKABLE void setStreamUseConfig(const QStringList& urls);
  // A record (kind 0) or stream (1) switch the web page shows: goes to the
  // local web service as its state text.
  Q_INVOKABLE void setSyetemMJson(int kind, const QString& text, int index, bool on);
  // The PTZ list: selected camera number, then one address per camera.
  Q_INVOKABLE QStringList getPTZConfig();
  Q_INVOKABLE int getPTZTypeByIndex(int camera);
  Q_INVOKABLE int getPTZFocusByIndex(int camera);
  Q_INVOKABLE int getPTZSpeedByIndex(int camera);
  // Per camera (0-based), kept with the settings (objects_ptz.cpp): port
  // (1259), speed (1-17, 17), auto focus (1/0, 1), connection type (0 VISCA
  // over IP, 3 HTTP).
  Q_INVOKABLE int getPTZPortByIndex(int camera);
  Q_INVOKABLE void setPTZPortByIndex(int camera, int port);
  Q_INVOKABLE void setPTZSpeedByIndex(int camera, int speed);
  Q_INVOKABLE void setPTZFocusByIndex(int camera, int on);
  Q_INVOKABLE void setPTZTypeByIndex(int camera, int type);
  // Scene pictures (objects_scene.cpp). getSceneImage: the stored picture's
  // URL, new after each store, empty when the scene is not stored.
  // setSceneImage stores a screen item's picture (the scene counts as stored
  // from the call on); clearSceneImage removes it.
  Q_INVOKABLE QString getSceneImage(int index);
  Q_INVOKABLE void setSceneImage(int index, QObject* item);
  Q_INVOKABLE void clearSceneImage(int index);
  // The camera the joystick drives (1-5) and the cameras' addresses.
  Q_INVOKABLE void setPTZConfig(int camera, const QVariant& addresses);
  // Programme protection: cameras live on the programme do not follow a view
  // load in T-bar mode (objects_ptz.cpp); kept with the settings.
  Q_INVOKABLE bool getPGMPTZProtect();
  Q_INVOKABLE void setPGMPTZProtect(int on);
  Q_INVOKABLE void setWaitTime(int seconds);
  // Output screens (objects_output.cpp).
  // Whether `server` ("host:port") takes a TCP connection within 3 s: answered by sigNetStatus.
  Q_INVOKABLE void getNetStatus(const QString& server);
  // The stream URLs of the URL file on the first USB disk, in order, as
  // much of it as readStreamConfig takes (output_formats.h).
  Q_INVOKABLE QStringList getStreamConfig();
  // Answered by updateUdiskInfo (total, used, left, time, leftMin, percent) of the first disk.
  Q_INVOKABLE void getUdiskInfo();
  // Empties the first disk's folder (refused while recording): answered by updateUdiskFormatFinish.
  Q_INVOKABLE void setUdiskReset();
  // T-bar calibration step of the front panel: answered by updateTbarFaderOnoff
  // with the device's echo, (0xFF, 0xFF, 0xFF) when it refused.
  Q_INVOKABLE void setTbarFaderOnoff(int type, int position, int onoff);
  // Date, time and zone of the device (objects_settings.cpp): kept in the
  // device model as an offset to the host's clock, which is never set.
  Q_INVOKABLE bool getSystemTimeAutoSync();
  Q_INVOKABLE void setSystemTimeAutoSync(bool on);
  // Refused (false, nothing kept) unless the texts name a real date or time.
  Q_INVOKABLE bool setSystemDate(const QString& year, const QString& month, const QString& day);
  Q_INVOKABLE bool setSystemTime(const QString& hour, const QString& minute, const QString& second);
  // Zone index 0-24 ("UTC-12" ... "UTC+12"); others are refused.
  Q_INVOKABLE bool setTimezone(int index);
  // UTC minus the device's local time in minutes (negative east of UTC).
  Q_INVOKABLE int getTimezoneOffset();
  // The device's local date and time, "yyyy-MM-dd HH:mm:ss".
  Q_INVOKABLE QString getSystemDateTime();
  // Key brightness 0-100 as the display page last set it (the panel's LEDs
  // are driven by setButtonBrightness).
  Q_INVOKABLE void setKeyBrightness(int brightness);
  // Network page (objects_network.cpp). An address, mask or gateway that is
  // not four parts 0-255 (a mask also needs contiguous ones) is refused:
  // false, nothing sent. Answers: showIpAddress, updateMac, showDhcp.
  Q_INVOKABLE bool setNetWork(const QString& ip, const QString& mask, const QString& gateway, bool dhcp);
  Q_INVOKABLE void setDhcpChanged(bool on);
  // (cable, mobile): the networks asked about; answered by showIpAddress.
  Q_INVOKABLE void getDeviceIp(bool cable = true, bool mobile = true);
  Q_INVOKABLE void getDeviceMac();
  Q_INVOKABLE void getNetWorkDhcp();
  // True: the wired network; false: a phone's network over USB.
  Q_INVOKABLE bool getNetSwitch();
  Q_INVOKABLE void setNetSwitch(bool cable);
  // About and Bluetooth pages (objects_about.cpp). The module's name (read 1)
  // and switch go to the switcher: answered by updateBlueToothDevName and
  // updateBlutToothSwitch.
  Q_INVOKABLE void sendBlutToothName(int read);
  Q_INVOKABLE void getBlueToothSwitch();
  Q_INVOKABLE void setBlueToothSwitch(int on);
  // Copies the device's log folder to the USB disk: sigShowCopyLogFinished
  // once every log is on the disk whole, else sigShowCopyLogFailed.
  Q_INVOKABLE void copyLogToUdisk();
  // Factory reset (objects_factory.cpp): the switcher back to its defaults
  // (setFactory), every stored panel setting forgotten (clearConfigFile),
  // every scene picture removed (clearSceneImage ()). setFactoryUpdate above
  // also hands the device to the update launcher's factory reset.
  Q_INVOKABLE void setFactory();
  Q_INVOKABLE void clearConfigFile();
  Q_INVOKABLE void clearSceneImage();

 signals:
  void updateUdiskInfo(const QString& total, const QString& used, const QString& left, const QString& time, int leftMin,
                       int percent);
  void updateUdiskFormatFinish();
  void updateTbarFaderOnoff(int type, int position, int onoff);
  // Each second after startSystemWorkTime: seconds since then and the
  // device's clock ("yyyy-MM-dd HH:mm:ss", as the date page set it).
  void updateSystemWorkTime(int seconds, const QString& clock);
  // The switcher's temperature in degrees Celsius ("41.5").
  void updateDevTemp(const QString& temp);
  // The screen brightness changed elsewhere.
  void sigUpdateScreenLight(int value);
  // The serial number.
  void updateDeviceInfo(const QString& data);
  void showMacAddress(const QString& mac);
  // An update package is missing (type 0 the system's, 1 the boards'), or
  // the boards' part of one.
  void updateNoSystem(int type);
  void updateNoMCU();
  void sigVersionType(int type);
  void sigNetStatus(bool up);
  // type: 1 wired, 2 mobile, 0 none.
  void showIpAddress(const QString& ip, const QString& mask, const QString& gateway, int type);
  void updateMac(const QString& mac);
  void showDhcp(bool on);
  void updateBlueToothDevName(const QString& name);
  void updateBlutToothSwitch(int on);
  void sigShowCopyLogFinished();
  // The log export could not copy every log (no disk, a full disk, its
  // log folder no folder of its own, a log's name there no file).
  void sigShowCopyLogFailed();
  // The PTZ settings were changed elsewhere (remote control): the PTZ page
  // reads them again. Nothing on this machine changes them but the screens.
  void sigUpdatePTZInfo();
};

// Board versions, serial number.
class CUiMCUSet_VESK_Desktop : public UiprocObject {
  Q_OBJECT
  UIPROC_OBJECT_CONSTRUCTOR(CUiMCUSet_VESK_Desktop)
 public:
  Q_INVOKABLE void connectBIZ() { attach("connectBIZ", true); }
  Q_INVOKABLE void disconnectBIZ() { attach("disconnectBIZ", false); }
  // Requests: the front-panel board's version, the serial number.
  Q_INVOKABLE void f_getSNToolVerSion();
  Q_INVOKABLE void getKovaSn();

 signals:
  // Versions of the front-panel board and of the FPGA.
  void sendMCUVersion(const QString& version);
  void sendFPGAVersion(const QString& version);
  // A firmware update for the switcher's boards could not start or failed
  // (objects_update.cpp).
  void sendUpdateFailed();
};

// Layer sources, PIP, switch mode.
class CUiSwitchSet_VESK_Desktop : public UiprocObject {
  Q_OBJECT
  UIPROC_OBJECT_CONSTRUCTOR(CUiSwitchSet_VESK_Desktop)
 public:
  Q_INVOKABLE void bizConnect() { attach("bizConnect", true); }
  Q_INVOKABLE void bizDisconnect() { attach("bizDisconnect", false); }
  // The stored layer list: six texts, one a layer index.
  Q_INVOKABLE QStringList getLayerConfig();
  Q_INVOKABLE void setLayerConfig(const QVariant& list);
  Q_INVOKABLE int getPIPmodelConfig();
  Q_INVOKABLE void setPIPmodelConfig(int model);
  Q_INVOKABLE void setPIPLayer(int layer, bool send = true);
  Q_INVOKABLE void getPIPmodel();
  Q_INVOKABLE void setPIPmodel(int model, bool send = true);
  Q_INVOKABLE void getTBarValue();
  // Sets the run state of one of the switcher's count-up clocks, both named by
  // UiprocEnum (E_PVW_SWITCH_STOP; E_PVW_REC, E_PVW_SWITCH_STREAM) or by the
  // switcher's numbers (running_times.h).
  Q_INVOKABLE void setRecordTimeStart(int state, int clock);
  Q_INVOKABLE void setPstInputInfo(int channel, int source);
  Q_INVOKABLE void setPgmInputInfo(int channel, int source);
  Q_INVOKABLE void setSwitchMode(int a, int b);
  Q_INVOKABLE void setPVWShowModel(int a, int b);
  Q_INVOKABLE void getLayerABInputInfo();
  // T-bar position from remote control.
  Q_INVOKABLE void updateTBarValueFromYarro(int value, bool send);

 signals:
  // The PIP model in force (answer of getPIPmodel and setPIPmodel).
  void updatePIPModel(int model);
  // Sources and states of layers A and B (answer of getLayerABInputInfo).
  void updatePstOrPgmPort(int pstA, int pstB, int pgmA, int pgmB, int currentPst, int currentPgm, bool isPgmAOpen,
                          bool isPgmBOpen, bool isPstPIP, bool isPgmPIP);
  // Layer A (0) or B (1) switched on or off on the preset.
  void updatePIPOnOff(int index, int onoff);
  void updateSetPIPModelFinish(int model);
  void updateSetPstInputInfoFinish(int channel, int index);
  // A take or cut ran on the switcher.
  void updateSwitchMode();
  // Whether layers A and B fill the output.
  void updateCurrentLayerFull(bool aFull, bool bFull);
};

// Audio mixer and effects: requests, answered through the window's handlers.
class CUiAudioSet_VESK_Desktop : public UiprocObject {
  Q_OBJECT
  UIPROC_OBJECT_CONSTRUCTOR(CUiAudioSet_VESK_Desktop)
 public:
  Q_INVOKABLE void bizConnect() { attach("bizConnect", true); }
  Q_INVOKABLE void bizDisconnect() { attach("bizDisconnect", false); }
  Q_INVOKABLE void getAudioBarType();
  Q_INVOKABLE void getAFVOnoff(int channel);
  Q_INVOKABLE void getAudioVolumn(int channel);
  Q_INVOKABLE void getAudioMixChannel(int mix);
  Q_INVOKABLE void getAudioOnOff(int channel);
  Q_INVOKABLE void getHDMIOnoff(int bus);
  Q_INVOKABLE void getAudioDelay(int line);
  // Media library: song (false) or audio-effect (true) files of the USB disk,
  // answered by sigFileInfo per file and sigFileInfoFinish; -1 while the
  // disk's folder is not ready.
  Q_INVOKABLE int getAudioEffectFileList(bool effects);
  Q_INVOKABLE int getFileDuration(const QString& fileName);  // milliseconds
  // Mixer (objects_audio.cpp): channels 0-8 inputs, 9 earphone, 10 speaker.
  Q_INVOKABLE void setAudioVolumn(int channel, int value);
  Q_INVOKABLE void setAudioMixChannel(int mix, int mask, int mask2);
  Q_INVOKABLE void setAFVOnoff(int channel, bool on);
  Q_INVOKABLE void setAudioOnOff(int channel, int on);
  Q_INVOKABLE void setAudioBarType(int type);
  Q_INVOKABLE void setAudioDelay(int line, int ms);
  Q_INVOKABLE void getAudioDelayChannel(int line);
  Q_INVOKABLE void setAudioDelayChannel(int line, int channel);
  Q_INVOKABLE void getVolumeActive();
  // The analog input page (0 MIC1, 1 MIC2, 2 LINE) and input type to open on,
  // kept under the device root: {nPage, nType}.
  Q_INVOKABLE QVariantMap getSelPageAndType();
  Q_INVOKABLE void setSelPageAndType(int page, int type);
  // Analog inputs (objects_audio_analog.cpp): channels 6 MIC1, 7 MIC2, 8 LINE;
  // types 0 instrument, 1 dynamic, 2 condenser, 3 line; levels as the board's byte.
  Q_INVOKABLE void getAnalogType(int channel);
  Q_INVOKABLE void setAnalogType(int channel, int type);
  Q_INVOKABLE void getAnalogDb(int channel);
  Q_INVOKABLE void setAnalogDb(int channel, int value);
  Q_INVOKABLE void setAudioMicPowerOnoff(int channel, int on);
  Q_INVOKABLE void setAudioMicCannonMode(int channel, int mode);
  Q_INVOKABLE void setAudioMicBiasPowerOnoff(int channel, int on);
  // Effect records of input page 0-2 (objects_audio_effects.cpp), answered by
  // sigAudioEffectParams; types 0 gain, 1 equalizer, 2 reverb, 3 echo, 4 voice.
  Q_INVOKABLE void setAudioEffectParams(int page, int type, const QVariantMap& record);
  Q_INVOKABLE void getAudioEffectParams(int page, int type);
  // Noise reduction of page 0 or 1: {OnOff, Level 0-100}; answered by
  // sigAudioNoiseReducetion once per switch and level answer.
  Q_INVOKABLE void setNoiseReduction(int page, const QVariantMap& setting);
  Q_INVOKABLE void getNoiseReductionFormDev(int page);
  // {noiseEnable, eqEnable, echoEnable, reverbEnable, voiceEnable} of the
  // page as the board last answered (the second argument is unused).
  Q_INVOKABLE QVariantMap getAudioAdvanceStatus(int page, int unused);
  // Sound-effect pads 1-16 (objects_audio_pads.cpp), kept under the device
  // root: {effect1 .. effect16 (the pad's file, "" when empty), effectIndex
  // (the current pad, 0 none)}. A pad's file is stored only when not empty.
  Q_INVOKABLE QVariantMap getAllAudioEffects();
  Q_INVOKABLE void setAudioEffect(int pad, const QString& path);
  Q_INVOKABLE void setCurrentEffect(int pad, const QString& file);
  // Back to the delivered pads; the copied effect files are removed.
  Q_INVOKABLE void deleteAllAudioEffects();
  Q_INVOKABLE int getAudioFileDuration(const QString& file);  // milliseconds, 0 unreadable
  // The USB microphone's ids as text: {usbVid, usbPid}, both empty when none.
  Q_INVOKABLE QVariantMap getMicUsbId();
  // Asks the switcher again for what a panel key changed: type 0 the AFV
  // switch of HDMI channel `index` and the programme mix, 1 and 2 the on/off
  // of channel `index`; the answers come back as the update signals.
  Q_INVOKABLE void getBtnRefresh(int type, int channel, int index);

 signals:
  void sigFileInfo(const QVariant& file);
  void sigFileInfoFinish(int count);
  // The switcher's mixer state (reply_routes_audio.cpp).
  void updateAudioVolumn(int channel, int value);
  void updateAudioMixOnOff(int mix, int mask, int mask2);
  void updateAudioAFVOnOff(int channel, bool on);
  void updateAudioOnOff(int channel, bool on);
  void updateAudioBarType(int type);
  void updateAudioDelay(int line, int ms);
  void updateAudioDelayChannel(int line, int channel);
  void updateVolumeActive(const QVariant& listInfo);
  void updateAnalogType(int channel, int type);
  void updateAnalogTypeFin(int channel);  // a type was set: its level follows
  void updateAnalogDb(int channel, int value);
  void sigAudioEffectParams(int nIndex, int nEffectType, const QVariant& jsonParam);
  void sigAudioNoiseReducetion(int nIndex, int nOnoff, int nLevel);
};

// Transitions.
class CUiTransSet_VESK_Desktop : public UiprocObject {
  Q_OBJECT
  UIPROC_OBJECT_CONSTRUCTOR(CUiTransSet_VESK_Desktop)
 public:
  Q_INVOKABLE void bizConnect() { attach("bizConnect", true); }
  Q_INVOKABLE void bizDisconnect() { attach("bizDisconnect", false); }
  Q_INVOKABLE void getWorkModel();
  Q_INVOKABLE void getEffectMode();
  // Forgets the stored transition effect (factory reset).
  Q_INVOKABLE void clearEffectMode();
  Q_INVOKABLE void setWorkModel(int mode);
  Q_INVOKABLE void setEffectTime(int time);
  // The transition mode and time the operator chose last (-1 none).
  Q_INVOKABLE int getEffectModeConfig();
  Q_INVOKABLE void setEffectModeConfig(int mode);
  Q_INVOKABLE int getEffectTimeConfig();
  Q_INVOKABLE void setEffectTimeConfig(int time);
  // Transition pages (objects_transition.cpp): the device's effect code; the
  // time is answered in tenths of a second.
  Q_INVOKABLE void setEffectMode(int code);
  Q_INVOKABLE void getEffectTime();

 signals:
  void updateEffectMode(int index);
  void updateEffectTime(int value);
  void updateWorkModel(int index);
  void updateSetWorkModelFinish(int model);
};

// Inputs and sources.
class CUiInputSet_VESK_Desktop : public UiprocObject {
  Q_OBJECT
  UIPROC_OBJECT_CONSTRUCTOR(CUiInputSet_VESK_Desktop)
 public:
  Q_INVOKABLE void bizConnect() { attach("bizConnect", true); }
  Q_INVOKABLE void bizDisconnect() { attach("bizDisconnect", false); }
  Q_INVOKABLE int getInput5Source();
  Q_INVOKABLE void saveInput5Source(int source);
  // Forgets every stored input source: kinds, players' files (factory reset).
  Q_INVOKABLE void deleteAllSignalSource();
  // The source a kind of input shows (input 5: video file, NDI; picture slots).
  Q_INVOKABLE void setSignalSource(int kind, int value);
  Q_INVOKABLE void setSignalStill(int slot, const QString& path);
  // {mediaIndex, cpation, background, logo}: input 5's kind and the picture files.
  Q_INVOKABLE QVariantMap getSignalSource(int kind);
  // Input pages (objects_input_property.cpp): the picture adjustment of HDMI
  // inputs 0..3 and their connector (0 HDMI, 1 SDI).
  Q_INVOKABLE void getInPropertyForDev(int input);
  // (input, brightness, saturation, contrast, red, green, blue), or (input, {colorOnOff}).
  Q_INVOKABLE void setInPropetyInfo(int input, const QVariant& brightnessOrSwitch, int saturation = -1,
                                    int contrast = -1, int red = -1, int green = -1, int blue = -1);
  Q_INVOKABLE void getInputSource();
  Q_INVOKABLE void setInputSource(int input, int connector);
  // The format an input receives, answered by updateInputFormat("WxH@rate", port).
  Q_INVOKABLE void getInputFormat(int port);
  Q_INVOKABLE void getInputCardInfo();  // the layer window page asks on open; no screen reads the answer
  // Media library (objects_library.cpp): picture lists of the USB disk, the
  // eight slots of each picture kind and of NDI sources, the played files.
  Q_INVOKABLE int getBackgroundFileList();
  Q_INVOKABLE int getLogoFileList();
  Q_INVOKABLE int getStillFileList();
  Q_INVOKABLE QVariantMap getAllSignalBackGround();
  Q_INVOKABLE QVariantMap getAllSignalLogo();
  Q_INVOKABLE QVariantMap getAllSignalStill();
  Q_INVOKABLE void setSignalBackground(int slot, const QString& path);
  Q_INVOKABLE void setSignalLOGO(int slot, const QString& path);
  Q_INVOKABLE void getAllSignalNDIInput();  // answered by sigNDIInput per filled slot
  Q_INVOKABLE void setSignalNDIInput(int index, const QVariant& source);
  Q_INVOKABLE void delSignalNDIInput(int index);
  // The file a player source (E_SIGNAL_VIDEO1, E_SIGNAL_AUDIO) plays: list index + 1 and path; -1 and "" clear it.
  Q_INVOKABLE void setSignalSource(int kind, int index, const QString& path);
  // Shortcut keys (objects_shortcuts.cpp). The backup background is the first
  // filled background slot (0-based, -1 none).
  Q_INVOKABLE int getSafeSigleBgIndex();
  // E_KEY_FUNC_BS_BG, _COLORBAR or _CLOSE; first: no backup signal was active.
  Q_INVOKABLE void setBackupSignal(int function, bool first = false);
  // E_KEY_FUNC_IN<n>_BRIGHT_UP.._CONTRAST_DOWN: one step on input n - 1.
  Q_INVOKABLE void setInPropetyInfoByKey(int function);
  // Picture slots of a picture layer (E_LAYER_BG, E_LAYER_LOGO, E_LAYER_STILL):
  // {state1 .. state8}, the light type of F1..F8 (on for a filled slot); and
  // whether slot `index` (1-8) holds a picture the layer can show.
  Q_INVOKABLE QVariantMap getSignalLightStateByLayerType(int layer);
  Q_INVOKABLE bool isSignalChangeEnable(int layer, int index);
  // Test builds: from the first call on, sigTestChangeSourceIndex names the
  // next source (0-4 in turn) every autoChangeSourceMs (objects_source_test.cpp).
  Q_INVOKABLE void td_testAutoChangeSource();
  int autoChangeSourceMs = 3000;

 signals:
  void sigMsgBgUrlEmpty();
  void sigInputProperty(int nInputIndex, const QVariant& jsonObj);
  void sigUpdateInputSource(int input, int source);
  void updateInputFormat(const QString& format, int port);
  void sigFileInfo(const QVariant& file);
  void sigFileInfoFinish(int count);
  void sigNDIInput(const QVariant& source);
  // The layer the panel selected (a layer index).
  void sigUpdateSelectLayerIndex(int index);
  // Test builds: the source the selected layer is to show.
  void sigTestChangeSourceIndex(int source);

 private:
  QTimer* autoChangeSource_ = nullptr;
  int autoChangedSource_ = -1;
};

// Outputs, stream.
class CUiOutputSet_VESK_Desktop : public UiprocObject {
  Q_OBJECT
  UIPROC_OBJECT_CONSTRUCTOR(CUiOutputSet_VESK_Desktop)
 public:
  Q_INVOKABLE void bizConnect() { attach("bizConnect", true); }
  Q_INVOKABLE void bizDisconnect() { attach("bizDisconnect", false); }
  // Request: answered by updateOutFormat.
  Q_INVOKABLE void getOutputFormat();
  // "WxH@rate", for example "1920x1080@60": answered by updateOutFormat and
  // updateOutputFormatFinish. Refused (false) unless it names a format of the device.
  Q_INVOKABLE bool setOutputFormat(const QString& format);
  Q_INVOKABLE bool isOutputFormatChange(const QString& format);
  // Requests of the layer routing of both outputs.
  Q_INVOKABLE void getOutputLayer();
  Q_INVOKABLE void setOutputLayer(int output, int mode);
  // Test pattern of output 0 or 1 (mode 0 off, 2 plain colour) and its colour.
  Q_INVOKABLE void setOuptTPMode(int output, int mode);
  Q_INVOKABLE void setOuptTPColor(int r, int g, int b);
  // {birate, rotation}
  Q_INVOKABLE QVariantMap getSteamParam();
  Q_INVOKABLE QString getStreamBindUrl();
  Q_INVOKABLE void setStreamBindUrl(const QVariant& info);
  Q_INVOKABLE void setStreamBindInfo(const QVariant& info);
  // {state, gop, bps, isH265}
  Q_INVOKABLE QVariantMap getNDIPushStreamParams();
  Q_INVOKABLE void setNDIPushStreamParams(const QVariantMap& params);
  // Output screens (objects_output.cpp). Mode of an output: 1 DVI, 0 HDMI;
  // answered by updateDeOuptType (output, value).
  Q_INVOKABLE void getDeOuptType(int output);
  Q_INVOKABLE void setDeOuptType(int output, int dvi);
  // {birate, rotation}
  Q_INVOKABLE void setSteamParam(const QVariantMap& params);
  // {bindUrl, play_url}
  Q_INVOKABLE QVariantMap getStreamBindInfo();

 signals:
  // Output type (0 programme, 1 multiview) and the source it shows.
  void updateOutputLayer(int type, int index);
  void updateDeOuptType(int output, int value);
  void updateOutFormat(const QString& format, bool fromDevice);
  void updateOutputFormatFinish();
};

// PTZ cameras, tally.
class CUiprocCommunication : public UiprocObject {
  Q_OBJECT
  UIPROC_OBJECT_CONSTRUCTOR(CUiprocCommunication)
 public:
  Q_INVOKABLE void bizConnect() { attach("bizConnect", true); }
  Q_INVOKABLE void bizDisconnect() { attach("bizDisconnect", false); }
  // The current camera (0 the first of the PTZ list): the one the next
  // records address, and whose port setPtzPort gives.
  Q_INVOKABLE void setCameraIndex(int index);
  Q_INVOKABLE void initCameraTimes(const QString& ip, int index);
  // Moves the camera at `ip` towards a site of the 3x3 grid (10 stops it).
  Q_INVOKABLE void setCameraSite(int a, int site, int speed, const QString& ip);
  Q_INVOKABLE void setCameraZoom(int a, int action, int speed, const QString& ip);
  // Tally of camera `index`: 0 off, 1 red on, 2 red off, 3 green on, 4 green off.
  Q_INVOKABLE void setCameraColor(int index, int state, const QString& ip);
  // Camera presets (objects_scene.cpp): stores preset `preset` in the camera at `ip`.
  Q_INVOKABLE void setCameraView(int preset, const QString& ip);
  // After a view save: each listed camera that has just stored `preset` gets
  // its tally state (one per camera, in list order) again.
  Q_INVOKABLE void setCameraViewTally(const QVariant& tallies, int preset);
  // Presets recalled and cleared, focus (objects_ptz.cpp); like the moves,
  // nothing goes out for an empty address.
  Q_INVOKABLE void takeCameraView(int preset, const QString& ip);
  Q_INVOKABLE void clearCameraView(int preset, const QString& ip);
  Q_INVOKABLE void setCameraFocus(int a, int action, int speed, const QString& ip);
  // AI functions of camera `camera` (0 the first of the PTZ list), kept with
  // the settings: `kind` 0 tracking, 1 the person frame; the switch goes to
  // the camera as it changes (objects_ptz.cpp).
  Q_INVOKABLE bool getPTZTrack(int camera);
  Q_INVOKABLE bool getPTZHumanoidFrame(int camera);
  Q_INVOKABLE void dealPTZAI(int camera, int kind, bool on);
  // A preset of every listed camera at once: `action` 0 clears, 1 stores,
  // 2 recalls preset `preset`.
  Q_INVOKABLE void dealPTZScene(int action, int preset);
  // The PTZ page (objects_ptz.cpp). The port travels with each record (the
  // camera's own, setPTZPortByIndex); setPtzPort gives the current camera's
  // VISCA records another port until another camera becomes current. The
  // connection type (0 VISCA, 3 HTTP) applies to the records built after it.
  Q_INVOKABLE void setPtzPort(int port);
  Q_INVOKABLE void setConnectType(int type);
  // Answered by updateCameraState("camera-type-address-port-focus") of camera
  // `camera` (0-based) from the settings, and once more with the focus mode a
  // VISCA camera reports when asked (while no later question was asked).
  Q_INVOKABLE void getCameraState(int camera, const QString& ip);
  Q_INVOKABLE void getWBType(int camera, const QString& ip);
  Q_INVOKABLE void getGain(int camera, const QString& ip);
  Q_INVOKABLE void getIrisType(int camera, const QString& ip);
  Q_INVOKABLE void getShutterType(int camera, const QString& ip);
  // Preset pictures of camera `camera` (1-based), as the scene pictures:
  // the URL new after each store, empty when the preset has none;
  // clearSceneImage () removes every camera's (factory reset).
  Q_INVOKABLE QString getSceneImage(const QString& ip, int camera, int index);
  Q_INVOKABLE void setSceneImage(const QString& ip, int camera, int index, QObject* item);
  Q_INVOKABLE void clearSceneImage(int camera, int index);
  Q_INVOKABLE void clearSceneImage();
  // Camera search (camera_search.h): each answering address is reported once
  // by updateIPList until setBroadSearchFlag(false) ends the search.
  Q_INVOKABLE void searchCameraList();
  Q_INVOKABLE void setBroadSearchFlag(bool on);

 signals:
  void updateCameraState(const QString& args);
  void updateIPList(const QString& ip);

 private:
  // The port of the camera at `ip` (80 for an HTTP camera), and the VISCA
  // port of camera `camera`.
  int cameraPort(const QString& ip) const;
  int viscaPort(int camera) const;

  int currentCamera_ = 0;
  int currentPort_ = 0;                // given by setPtzPort for the current camera; 0 none
  QHash<QString, int> storedPresets_;  // the preset each address last stored
};

// Background, logo, overlay.
class UiprocLogoSet_VESK_Desktop : public UiprocObject {
  Q_OBJECT
  UIPROC_OBJECT_CONSTRUCTOR(UiprocLogoSet_VESK_Desktop)
 public:
  Q_INVOKABLE void bizConnect() { attach("bizConnect", true); }
  Q_INVOKABLE void bizDisconnect() { attach("bizDisconnect", false); }
  // The default background picture after a factory reset.
  Q_INVOKABLE void initDefultBG();
  // {width, height} of a picture file (0 x 0 when it cannot be read).
  Q_INVOKABLE QVariantMap getImageWH(const QString& path);
  // Position of the logo (layer E_LAYER_LOGO) or the overlay (E_LAYER_STILL).
  Q_INVOKABLE void setMaterialPosX(int layer, int x);
  Q_INVOKABLE void setMaterialPosY(int layer, int y);
  Q_INVOKABLE void setStillPosX(int a, int x);
  Q_INVOKABLE void setStillPosY(int a, int y);
  Q_INVOKABLE void setStillStyle(int a, int slot, bool fast);
  Q_INVOKABLE void setStillOnoff(int a, bool on);
  Q_INVOKABLE void setLogoOnoff(int a, bool on);
  Q_INVOKABLE void setLogoPosX(int a, int x);
  Q_INVOKABLE void setLogoPosY(int a, int y);
  Q_INVOKABLE void setBackGroundOnoff(int a, bool on);
  // Shows the filled background slot after `index` (1-based, wrapping) and
  // gives it; `index` when none is filled.
  Q_INVOKABLE int setNextBackGround(int index);
  // Media library (objects_library.cpp). Pictures become the switcher's
  // picture files on a worker, answered by uiCreateBinForPic (-1 failed).
  Q_INVOKABLE void backgroundPicToBin(int kind, int slot, const QString& path);
  Q_INVOKABLE void logoPngToBin(int kind, int slot, const QString& path);
  Q_INVOKABLE void deletePicBin(int kind, int slot);
  Q_INVOKABLE void setBackGroundStyle(int a, int slot, bool fast);
  Q_INVOKABLE void setLogoStyle(int a, int slot, bool fast);
  Q_INVOKABLE void getBackGroundOnoff(int a);
  Q_INVOKABLE void getBackGroundStyle(int a);
  Q_INVOKABLE void getLogoOnoff(int a);
  Q_INVOKABLE void getLogoStyle(int a);
  Q_INVOKABLE void getLogoPosX(int a);
  Q_INVOKABLE void getLogoPosY(int a);
  Q_INVOKABLE void getStillOnoff(int a);
  Q_INVOKABLE void getStillStyle(int a);
  Q_INVOKABLE void getStillPosX(int a);
  Q_INVOKABLE void getStillPosY(int a);

 signals:
  void sigMsgBgUrlEmpty();
  void uiChangeOnoff(int type, bool onoff);
  void uiChangeX(int x);
  void uiChangeY(int y);
  void uiChangeStyle(int style);
  void uiStillStyle(int style);
  void uiBackgroundStyle(int style);
  void uiBackgroundChangeOnoff(int type, bool onoff);
  void uiCreateBinForPic(int status);
  void uiSetStyleFinish(int kind, int slot);
};

// Layers, scenes, chroma key.
class UiprocScene : public UiprocObject {
  Q_OBJECT
  UIPROC_OBJECT_CONSTRUCTOR(UiprocScene)
 public:
  Q_INVOKABLE void bizConnect() { attach("bizConnect", true); }
  Q_INVOKABLE void bizDisconnect() { attach("bizDisconnect", false); }
  // Requests of the preset layers A and B, and of the logo, overlay and background.
  Q_INVOKABLE void getAllPstLayerParam();
  Q_INVOKABLE void getAllMediaLayerParam();
  Q_INVOKABLE void getLayerParam(int layer);
  // Sends a layer A or B window: record fields scaleX..scaleH and cropX..cropH.
  Q_INVOKABLE void setLayerParam(int layer, const QVariant& record);
  Q_INVOKABLE void getDskPara();
  // Ten numbers joined by "-": on, mode, 0, 0, max, 0, min, 0, margin, 0.
  Q_INVOKABLE void setDskPara(const QString& text);
  Q_INVOKABLE void getCurrSceneIndexFromDev();
  Q_INVOKABLE void setCurrSceneIndex(int index);
  Q_INVOKABLE void getSceneControlTime();
  Q_INVOKABLE void getSceneControlOnOff();
  // Chroma key on or off, keeping its colour window (objects_chroma.cpp).
  Q_INVOKABLE void setDSKOnOff(bool on);
  // The chroma key as last sent or reported: {onOff, mode, max, min, margin}.
  Q_INVOKABLE QVariantMap getDskParamFromModel();
  // A layer's record as last reported or sent (every field 0 before).
  Q_INVOKABLE QVariantMap getLayerParamFromModel(int layer);
  // Scenes and the scene loop (objects_scene.cpp). Loop spacing in seconds, held in 5-60.
  Q_INVOKABLE void saveScene(int index);
  Q_INVOKABLE void setSceneControlOnOff(bool on);
  Q_INVOKABLE void setSceneControlTime(int seconds);
  // Video follows audio (objects_vfa.cpp). The reads are answered by
  // updateVFABaseInfo, and by one updateVFAItemInfo per rule for the rules'
  // read. A set carries only the fields that change ({vfaOnoff, stableTime,
  // maintainTime in ms, silenceView, silenceViewEnable, commonView,
  // commonViewEnable}) or all nine rules ({itemInfo: [...]}); a value out of
  // range refuses the whole set (false, nothing sent).
  Q_INVOKABLE void getVFASceneInfo();
  Q_INVOKABLE void getVFASceneBaseInfoFromMd();
  Q_INVOKABLE void getVFASceneItemInfoFromMd();
  Q_INVOKABLE bool setVFASceneBaseInfo(const QVariant& info);
  Q_INVOKABLE bool setVFASceneItemInfo(const QVariant& info);

 signals:
  // Video follows audio: the base settings, one rule, and the view the
  // switcher took by itself.
  void updateVFABaseInfo(const QVariant& info);
  void updateVFAItemInfo(const QVariant& info);
  void updatePTZViewForVFA(int nPGMIndex);
  // Scene answers (reply_routes_scene.cpp).
  void updateSceneIndex(int index);
  void updateSetSceneFinish(int index);
  void updateLoadSenceFinish(int index);
  void updateSceneSaveFinish(int index);
  void updateSceneIndexUse(int index, int isUse);
  void updateSceneControlOnOff(int onoff);
  void updateSceneControlTime(int time);
  // The chroma key as the device reports it: ten numbers joined by "-", each
  // window value as a low and a high byte.
  void updateDskInfo(const QString& args);
  // A layer A (0) or B (1) record as the device reports it.
  void updateLayerInfo(const QVariant& record, int layer);
  // A picture layer's record (E_LAYER_BG, E_LAYER_LOGO, E_LAYER_STILL) after getLayerParam.
  void sigLayerInfo(int layer, const QVariant& record);
  // A layer window was set (the layer index).
  void updateSetParaFinish(int index);
};

// Web and cloud control. Remote requests arrive only as these signals (on
// this machine through the probe: no web service runs here).
class UiprocAnswerWeb : public UiprocObject {
  Q_OBJECT
  UIPROC_OBJECT_CONSTRUCTOR(UiprocAnswerWeb)
 public:
  Q_INVOKABLE void bizConnect() { attach("bizConnect", true); }
  Q_INVOKABLE void bizDisconnect() { attach("bizDisconnect", false); }
  Q_INVOKABLE void getBindVerifyCode();
  Q_INVOKABLE void getBindStreamUrl();
  // The cloud service's address, "host:port" (setting "cloudServer").
  Q_INVOKABLE QString getCloudServer();
  // The version the online service offers: answered by sigShowOnlineUpdateVersion ({version}).
  Q_INVOKABLE void getOnlineUpdateVersion();
  // Starts the package download; its progress: sigShowDownloadProgress ({currentSize, totalSize, isOver}).
  Q_INVOKABLE void setStartDownloadPackage();
  Q_INVOKABLE void getDownloadProgress();
  // Unbinds the device from the cloud service and forgets the bound stream.
  Q_INVOKABLE void unBindDev();
  // What the web service reports of the device: versions, and its id (the MAC without colons).
  Q_INVOKABLE void saveSystemVersion(const QString& system, const QString& mcu, const QString& fpga);
  Q_INVOKABLE void setmDeviceUUID(const QString& uuid);

 signals:
  // {code, userid, device_uuid}
  void sigShowBindVerifyCode(const QVariant& jsonInfo);
  void sigSetStreamAndRecord(int onoff, int type);
  void sigUpdateSysVersion(const QString& version);
  void sigYarroKovaRecord();
  void sigUpdateStreamList(const QVariant& list);
  void sigShowStreamRecordUrl(const QVariant& info);
  void sigShowBindStreamUrl(const QVariant& info);
  void sigSetDevStandby(bool isStandby);
  void sigLoadScene(int index);
  void sigChangeLayerInfo(const QVariant& info);
  void sigChangeOperationMode(int mode);
  void sigChangeSelLayer(int index);
  void sigChangDskInfo(const QVariant& info);
  void sigChangOutputParams(const QVariant& info);
  void sigGetAudioValues();
  void sigSetAudioValues(const QVariant& info);
  void sigSetTBarValueDelay(int value);
  void sigYarroBtnClick(int key, int status);
  void sigShowOnlineUpdateVersion(const QVariant& info);
  void sigShowDownloadProgress(const QVariant& info);
  // 1 Chinese, 0 English.
  void sigSetLanguage(int value);
};

// Front panel, key LEDs. Panel events arrive while the object is attached:
// key presses and releases as the board reports them, the held reports from
// this object's own timers while a key stays down (the first holdMs after
// the press, then every holdRepeatMs: type 4 until holdLongMs, 8 until
// holdVeryLongMs, 16 after, one at the start of each), audio bars (analog
// channels 1-10) and the T-bar.
class UiprocDealKeyBoard : public UiprocObject {
  Q_OBJECT
  Q_PROPERTY(int holdMs READ holdMs WRITE setHoldMs)
  Q_PROPERTY(int holdRepeatMs READ holdRepeatMs WRITE setHoldRepeatMs)
  Q_PROPERTY(int holdLongMs READ holdLongMs WRITE setHoldLongMs)
  Q_PROPERTY(int holdVeryLongMs READ holdVeryLongMs WRITE setHoldVeryLongMs)
 public:
  explicit UiprocDealKeyBoard(QObject* parent = nullptr);

  Q_INVOKABLE void bizConnect() { attach("bizConnect", true); }
  Q_INVOKABLE void bizDisconnect() { attach("bizDisconnect", false); }
  // Request of the whole LED table (255) or one key: answered by updateButtonInfoList.
  Q_INVOKABLE void getButtonColor(int key);
  // Standby of the panel: its key LEDs go dark (what they show is kept and
  // lit again on leaving); kept for the panel's next start.
  Q_INVOKABLE void setKeyBoardStanby(bool on);
  // The E_KEY_FUNC_* function of CUSTOM key n + 1 (E_KEY_FUNC_NONE unset).
  Q_INVOKABLE int getShortCutKeyFunction(int n);
  // Stores a key colour; with send, sends it to the panel (the table, or a
  // key past the table as its own block).
  Q_INVOKABLE void setButtonColor(int key, int red, int green, int blue, bool send = false);
  // One key's colour ("#RRGGBB"), sent at once.
  Q_INVOKABLE void setButtonColorByIndex(int key, const QString& colour);
  // Key LED brightness 0..100 (objects_key_colour.cpp).
  Q_INVOKABLE void setButtonBrightness(int brightness);
  Q_INVOKABLE void setButtonColorAndTypeByIndex(int key, const QString& colour, int lightType, bool send);
  // Lamp on or off (keeps the colour); sent at once.
  Q_INVOKABLE void setButtonColorOpen(int key, bool on);
  // The ten scene keys (VIEW_1..VIEW_9, VIEW_SET): colour texts and states
  // ("1" lit, "0" dark and black), each key sent at once.
  Q_INVOKABLE void setPresetColorTiskByList(const QVariant& colours, const QVariant& states);
  Q_INVOKABLE void setKeyBoardLock(bool locked);
  // E_KEY_SC_NUMBER while the CUSTOM keys type digits, else 0 (their shortcut functions).
  Q_INVOKABLE int getShortCutGroupMode();
  // A key's light type (E_LED_LIGHT_*), keeping its colour; sent with the
  // table (a key past it with its next send).
  Q_INVOKABLE void setButtonColorByState(int key, int state);
  // The CUSTOM keys as digit keys (their lamps lit white) or as shortcut
  // keys again (their lamps dark); the group mode follows.
  Q_INVOKABLE void setShortcutColorMode(bool digits);
  // A panel event made by the virtual panel, reported back by every attached
  // panel object as the board's own: type 0 a click (press and release), 1
  // press, 2 release; a knob (E_KEY_MenuKnob, E_KEY_FocusKnob) turns `detents`
  // steps (type 1 left, 0 right).
  Q_INVOKABLE void testKeyBoard(int key, int type = 0, int detents = 0, int reserved = 0);
  // Factory test (objects_key_test.cpp): the key colours (brightness, then
  // four texts a key: the LED table's keys 0-36, on the Tisk panel on to
  // CUSTOM 10) and their writing back (the table sent with send); the colour
  // test lights every key with a lamp red, green, blue and white in turn,
  // then updateTestButtonFinish.
  Q_INVOKABLE QStringList getButtonColorByStringList();
  Q_INVOKABLE void setButtonColorByStringList(const QVariant& list, bool send = false);
  Q_INVOKABLE void testButtonOnOff();
  Q_INVOKABLE void stopTestButtonOnOff();
  // The Tisk panel's key test: on lights every key (1-56) white so that each
  // key's event can put its own lamp out (setButtonColorAndTypeByIndexForTest,
  // sent at once whatever its last argument); setButtonColorByList sends
  // keys first..last (from 1) again: the table once, the keys past it each.
  Q_INVOKABLE void testKeyBoardForTisk(bool on);
  Q_INVOKABLE void setButtonColorAndTypeByIndexForTest(int key, const QString& colour, int lightType, bool send);
  Q_INVOKABLE void setButtonColorByList(int first, int last, bool send);
  static constexpr int kColourTestStepMs = 600;

  // Panel key codes of the analog channels 1-10 (audio bars); 0 for others.
  static int barKeyOfChannel(int channel);

  int holdMs() const { return holdMs_; }
  void setHoldMs(int ms) { holdMs_ = ms; }
  int holdRepeatMs() const { return holdRepeatMs_; }
  void setHoldRepeatMs(int ms) { holdRepeatMs_ = ms; }
  int holdLongMs() const { return holdLongMs_; }
  void setHoldLongMs(int ms) { holdLongMs_ = ms; }
  int holdVeryLongMs() const { return holdVeryLongMs_; }
  void setHoldVeryLongMs(int ms) { holdVeryLongMs_ = ms; }

 signals:
  void updateButtonClick(int key, int type);
  void updateButtonBar(int key, int value);
  void updateButtonKnobMenu(int type, int value);
  void updateButtonKnobFocus(int type, int value);
  void updateTBarValue(int value);
  void updateButtonBarXY(int type, int x, int y);
  void updateButtonInfoList(const QVariant& list);
  void updateTestButtonFinish();

 private:
  void onPanelKey(int key, int state, int step);
  void onHeldReport(int key);
  int heldType(int ms) const;        // the report type of a hold of ms
  int nextHeldReport(int at) const;  // when the report after one due at `at` is due
  void colourTestStep();
  // One key's colour and light type; sent with send, a table key with the
  // audio keys as held here too when everyKey (the factory tests).
  void setLedTyped(int key, const QString& colour, int lightType, bool send, bool everyKey);

  struct Hold {
    QTimer* timer = nullptr;
    QElapsedTimer since;  // from the press
    int due = 0;          // ms after the press of the next held report
  };
  QHash<int, Hold> holds_;
  int holdMs_ = 500;
  int holdRepeatMs_ = 200;
  int holdLongMs_ = 3000;
  int holdVeryLongMs_ = 10000;
  QTimer* colourTest_ = nullptr;
  int colourStep_ = 0;
};

// LED wall: the sending card's settings as its serial-link commands
// (objects_led.cpp). Items are the LED page's rows: the first four are the
// row positions 0-3, the others follow in row order.
class UiprocLedSet : public UiprocObject {
  Q_OBJECT
  UIPROC_OBJECT_CONSTRUCTOR(UiprocLedSet)
 public:
  enum LedItem {
    E_LED_MANUFACTURER = 0,
    E_LED_SENDCARDINDEX,
    E_ETHERNET_INDEX,
    E_CONNECT_TYPE,
    E_CABINET_WIDTH,
    E_CABINET_HEIGHT,
    E_CABINET_COLUMN,
    E_CABINET_ROW,
    E_CABINET_XOFFSET,
    E_CABINET_YOFFSET,
    E_LED_BRIGHTNESS
  };
  Q_ENUM(LedItem)

  Q_INVOKABLE void bizConnect() { attach("bizConnect", true); }
  Q_INVOKABLE void bizDisconnect() { attach("bizDisconnect", false); }
  Q_INVOKABLE void getLEDManufacturer();
  Q_INVOKABLE void getSendCardIndex();
  Q_INVOKABLE void getSendCardEthIndex();
  Q_INVOKABLE void setLEDManufacturer(int maker);
  Q_INVOKABLE void setSendCardIndex(int index);
  // The receiving cards' record {ethIndex, connectType, cabinetWidth,
  // cabinetHeight, cabinetCol, cabinetRow, xOffset, yOffset}: the value of
  // `item` goes to the card (on the record's port).
  Q_INVOKABLE void setLEDRecvCardInfo(const QVariant& record, int item);
  Q_INVOKABLE void getLEDRecvCardInfo(int port);
  Q_INVOKABLE void saveLEDRecvCardInfoToDev();
  Q_INVOKABLE void setSendCardBrightness(int value);

 signals:
  void sigUpdateCabinetInfo(int itemIndex, int itemValue1, int itemValue2);
};

// Linked devices.
class UiprocDealDevContol : public UiprocObject {
  Q_OBJECT
  UIPROC_OBJECT_CONSTRUCTOR(UiprocDealDevContol)
 public:
  Q_INVOKABLE void bizConnect() { attach("bizConnect", true); }
  Q_INVOKABLE void bizDisconnect() { attach("bizDisconnect", false); }
  // E_KEY_FUNC_DEV_C<c>_S<s>: linked device c (address c of the stored
  // "linkedDevices" list) loads its scene s.
  Q_INVOKABLE void changeScene(int function);
};

// Paths and files.
class UiprocPublic : public UiprocObject {
  Q_OBJECT
  UIPROC_OBJECT_CONSTRUCTOR(UiprocPublic)
 public:
  // Makes the folders of the media library (on the USB disk when one is there).
  Q_INVOKABLE void initPath(bool udisk);
  // Whether the update package of that version is on the device.
  Q_INVOKABLE bool isUpdateFileExits(const QString& version);
  // "file://" address of a device file (under the device root on a host).
  Q_INVOKABLE QString deviceFileUrl(const QString& path) const;
  // Media library (objects_library.cpp): the USB disk's folders, names, times.
  // Makes the disk's folders; sigShowUdiskInfo when they became usable.
  Q_INVOKABLE void initUdiskPath();
  Q_INVOKABLE QString getFilePathForSdcard(int kind, int orientation = 0);
  // The folder as the tips show it.
  Q_INVOKABLE QString getMaterialFilePathForSdcard(int kind, int orientation = 0);
  Q_INVOKABLE QVariantMap getFileName(const QString& name);
  Q_INVOKABLE QVariantMap getFileInfoByAllPath(const QString& path);
  Q_INVOKABLE QString getSecondStr(int seconds, const QString& format);
  // Copies a disk file into the device's folder of its kind: {filePath, fileName}, empty on failure.
  Q_INVOKABLE QVariantMap cpoyFiletoLocalPath(int kind, const QString& fileName, const QString& filePath);

 signals:
  void sigShowUdiskInfo();

 private:
  QString readyDisk_;  // the disk whose folders were last made usable
};

// Video files.
class UiprocVideoSet : public UiprocObject {
  Q_OBJECT
  Q_PROPERTY(int positionPollMs MEMBER positionPollMs_)
 public:
  explicit UiprocVideoSet(QObject* parent = nullptr);
  enum LoopType { E_LOOP_ALL = 0, E_LOOP_ONE, E_LOOP_NO };
  Q_ENUM(LoopType)

  // 0x00 stops the media player (objects_input_property.cpp).
  Q_INVOKABLE void setPlayState(int state);

  // Video files of the Material (E_METERIAL_ORI_H) or Record (E_METERIAL_ORI_V)
  // folder: sigFileInfo per file, sigFileInfoFinish; -1 while the disk's folder is not ready.
  Q_INVOKABLE int getVideoFileList(int orientation);
  Q_INVOKABLE int getVideoFileDuration(const QString& fileName);  // milliseconds
  Q_INVOKABLE int getVideoFileDurationByPath(const QString& path);
  Q_INVOKABLE int getPlayLoopType();
  Q_INVOKABLE void setPlayLoopType(int mode);
  Q_INVOKABLE void setIsLoading(bool loading);
  // Starts the file on the fifth input: UiprocDealSdk's sigVideoPlayStart, then
  // sigVideoPlayPos each second and at the end the repeat mode's signal.
  Q_INVOKABLE void startPlay(const QString& path, int durationMs);

 signals:
  void sigFileInfo(const QVariant& file);
  void sigFileInfoFinish(int count);
  void sigVideoPlayPos(int seconds);
  void sigUpdatePlayFile(const QString& fileName, int duration, int nListIndex);
  void sigPlayFinished();

 private:
  void poll();
  QTimer poll_;
  int positionPollMs_ = 1000;
  QString path_;
  int durationMs_ = 0;
  int lastPos_ = -1;   // the position at the last poll (the seek's target after a seek)
  int seeksSeen_ = 0;  // the seek count at the last poll
};

// Stream URLs, stream time.
class UiprocDealStream : public UiprocObject {
  Q_OBJECT
 public:
  explicit UiprocDealStream(QObject* parent = nullptr);
  // Writes the URLs (at most four, one a line) to "/usr/bin/rtmp.ini", the
  // engine's only source of stream URLs; a list that cannot be written leaves
  // the file and the list in use as they were.
  Q_INVOKABLE void setStreamUrlList(const QVariant& urls);
  // Whether two URLs name one stream (output_formats.h): the stream page
  // lists each stream once.
  Q_INVOKABLE bool isSameStreamUrl(const QString& a, const QString& b) const;
  // The stream time (running_times.h): counted from startStreamTime while
  // the engine's pusher runs, with the switcher's streaming clock.
  Q_INVOKABLE void startStreamTime();
  Q_INVOKABLE void stopStreamTime();
  // Seconds since startStreamTime (0 when not running).
  Q_INVOKABLE int getStreamTime();
  // Answered by sigUpdateStreamStates, then again each second while streaming.
  Q_INVOKABLE void getAllStreamStates();

 signals:
  // States (2 connected) of the first `count` URLs of the list in use.
  void sigUpdateStreamStates(int count, int state1, int state2, int state3, int state4);
  // Each second while streaming: the time on air ("000:00:00").
  void sigUpdateStreamTime(const QString& strTime);

 private:
  void reportStates();
  void tick();
  QStringList urls_;  // as written to the URL file
  QTimer* statesTimer_ = nullptr;
  QTimer tick_;
};

// Audio files.
class UiprocAudioPlay : public UiprocObject {
  Q_OBJECT
  Q_PROPERTY(int positionPollMs MEMBER positionPollMs_)
 public:
  explicit UiprocAudioPlay(QObject* parent = nullptr);
  enum LoopType { E_LOOP_ALL = 0, E_LOOP_ONE, E_LOOP_NO };
  Q_ENUM(LoopType)
  enum PlayState { E_STATE_STOPPED = 0, E_STATE_PLAYING, E_STATE_PAUSED };
  Q_ENUM(PlayState)

  // Starts a song into the programme audio: UiprocDealSdk's sigAudioPlayStart.
  Q_INVOKABLE void startPlay(const QString& path, int durationMs);
  Q_INVOKABLE void setPlayState(int state);
  // Position reports (sigAudioPlayPos) each second until the end.
  Q_INVOKABLE void startUpdatePos();

 signals:
  void sigAudioPlayPos(int seconds);
  void sigUpdatePlayFile(const QString& fileName, int duration, int nListIndex);
  void sigPlayFinished();

 private:
  void poll();
  QTimer poll_;
  int positionPollMs_ = 1000;
  QString path_;
  int durationMs_ = 0;
  int state_ = E_STATE_STOPPED;
};

// Record time (running_times.h): counted from startRecordTime while the
// engine records, with the switcher's recording clock.
class UiprocDealRecord : public UiprocObject {
  Q_OBJECT
 public:
  explicit UiprocDealRecord(QObject* parent = nullptr);
  Q_INVOKABLE void startRecordTime();
  // `save`: the recording was kept; the count ends either way.
  Q_INVOKABLE void stopRecordTime(bool save);

 signals:
  // Each second while recording: the time recorded ("000:00:00").
  void sigUpdateRecordTime(const QString& strTime);

 private:
  void tick();
  QTimer tick_;
};
