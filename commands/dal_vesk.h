// Command builders of the switcher family: the switcher itself, its PTZ
// cameras, LED sending cards and the local web service. Each builder fills one
// model_Protocoldata record and appends it to a queue of the workers
// (biz_CMDSWork for the device path, biz_CMDWork_web for the web path); it
// never talks to a device. One object is used from one thread: the camera
// sequence counters are not locked.
#pragma once
#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>

#include "model_audio.h"
#include "model_kovaquarn.h"
#include "model_protocoldata.h"
#include "model_scene.h"

// Maps each public call to a command byte, up to four parameter values and an optional payload,
// and hands them to a few send primitives. Block writes pass through sendBlock, while camera calls
// branch on connectType into cameraHttp or cameraVisca, which end in sendCmdHttp or sendCmdDirect.
// Builders return void, so a get call only queues the question and its answer does not come back
// through the call. The state held between calls is connectType, cameraIndex and viscaCounters.
// Set the first two before a camera command, because the camera builders take neither as an
// argument.
class dal_vesk : public QObject {
  Q_OBJECT

 public:
  // Size of viscaCounters and upper bound of the checks in setCameraIndex and initCameraTimes. The
  // first takes 0-3, the second 1-4 with 0 meaning every camera.
  static constexpr int kCameras = 4;

  dal_vesk();

  // Common operations.
  void setCheckSum(uchar* buffer, int n);  // byte n := 8-bit sum of bytes 0..n-1
  QByteArray getBlock(const uchar* buffer, int n);
  // Both results come back through references, so the caller has to pass uchar variables of its
  // own.
  void splitTwoByte(short value, uchar& lo, uchar& hi);
  // "<F", two lowercase hexadecimal digits per byte, ">".
  QByteArray changeData(const QByteArray& bytes);

  // Transport primitives. A length of 0 or less means no payload.
  void sendCmd(int timeout, int cmd, int d1, int d2, int d3, int d4, const uchar* data = nullptr, int len = 0);
  void sendCmdForCom(int timeout, int cmd, int d1, int d2, int d3, int d4, const uchar* data = nullptr, int len = 0);
  // Adds the VISCA-over-IP header to PTZ camera packets (see visca header rule).
  void sendCmdDirect(int timeout, int cmd, int d1, int d2, int d3, int d4, const QString& ip, int port,
                     const uchar* data, int len);
  // Takes the length from the byte array, so callers such as sendPictureWeb pass 0 for the last
  // argument. A call with nullptr and 0 picks the pointer overload above, because nullptr converts
  // to a pointer more directly than to a QByteArray.
  void sendCmdDirect(int timeout, int cmd, int d1, int d2, int d3, int d4, const QString& ip, int port,
                     const QByteArray& payload, int unused);
  // The camera path reaches this through cameraHttp, which puts the whole command in text and
  // leaves payload empty.
  void sendCmdHttp(int timeout, int cmd, int d1, int d2, int d3, int d4, const QString& text, uchar httpKind,
                   const QByteArray& payload, const QString& ip, int port, int unused);
  // Takes no address, command or time-out, only the raw bytes; searchCameraList uses it to find
  // cameras whose address is not yet known. The length must be given because the bytes are binary,
  // not a terminated string.
  void sendBroadPTZ(const uchar* data, int len);
  void sendCmdWeb(int timeout, int cmd, int d1, int d2, int d3, int d4, const uchar* data, int len);
  void sendCmdWeb(int timeout, int cmd, int d1, int d2, int d3, int d4, const QString& text);
  void f_sendCmdWeb(int timeout, int cmd, int d1, int d2, int d3, int d4);
  void sendCmdWebDirect(int timeout, int cmd, int d1, int d2, int d3, int d4, const QString& text, const QString& ip,
                        int port);
  void sendCmdWebDirectForMQTT(int timeout, int cmd, int d1, int d2, int d3, int d4, const QByteArray& payload,
                               const QString& ip, int port);

  // Queue appenders: device and web queues, each capped at 100 waiting.
  void addToQueue(const model_Protocoldata& record);
  // Has a limit of its own, so a backlog of web records takes no places from the switcher and
  // camera records.
  void addToQueueWeb(const model_Protocoldata& record);

  // Panel and system (0x22, 0x24-0x26, 0x68).
  void setKeyBoardLock(int a, int b, int c);
  void getKeyBoardLock(int a);
  // Builders that need a model take it by value, so they work on a copy and a later change to the
  // caller's model cannot alter a call in progress. The price is a copy of the whole model for
  // each call.
  void setButtonColorByIndex(ModelKovaQuarn model, int a, const QString& text);
  void getButtonColorByIndex(ModelKovaQuarn model, int a);
  void setButtonBrightness(ModelKovaQuarn model, int a);
  void getButtonBrightness(ModelKovaQuarn model);
  void setButtonOnOff(ModelKovaQuarn model, int a, int b);
  void getButtonOnOff(ModelKovaQuarn model, int a);
  void setFactory(ModelKovaQuarn model, int a);
  void setCurrSceneIndex(int a, int b);
  void getCurrSceneIndex(int a);
  void saveScene(int a, int b);
  void readScene(int a, int b);
  void takecurrScene(int a, int b);
  void savePGMBankInfo(int a);
  void loadPGMBankInfo(int a);
  void setFanSpeed(ModelKovaQuarn model, int a);
  void getFanSpeed(ModelKovaQuarn model);
  void getDevTemp(ModelKovaQuarn model);
  void setTbarFaderOnoff(int a, int b, int c);
  void getTbarFaderOnoff(int a, int b);
  void setRecordTimeStart(ModelKovaQuarn model, int a, int b);
  void getRecordTimeStart(ModelKovaQuarn model);

  // Audio (0x81).
  void setAudioOnOff(int a, int b, int c);
  void getAudioOnOff(int a, int b);
  void setAFVOnoff(int a, int b, int c);
  void getAFVOnoff(int a, int b);
  void setAudioMixChannel(int a, int b, int c, int d);
  void getAudioMixChannel(int a, int b);
  void setAudioVolumn(int a, int b, int c);
  void getAudioVolumn(int a, int b);
  void setAudioDelay(int a, int b, int c);
  void getAudioDelay(int a, int b);
  void setAudioHDMIOnOff(int a, int b, int c);
  void getAudioHDMIOnOff(int a, int b);
  void setAudioDelayChannel(int a, int b, int c);
  void getAudioDelayChannel(int a, int b);
  void setAnalogType(int a, int b, int c);
  void getAnalogType(int a, int b);
  void setAnalogDb(int a, int b, int c);
  void getAnalogDb(int a, int b);
  void setAudioBarType(int a, int b);
  void getAudioBarType(int a);
  void setBlueToothSwitch(ModelKovaQuarn model, int a);
  void getBlueToothSwitch(ModelKovaQuarn model);
  void setBlutToothPairing(ModelKovaQuarn model, int a);
  void getBlueToothPairing(ModelKovaQuarn model);
  void setBlutToothReset(ModelKovaQuarn model);
  void setAudioMicPowerOnoff(int a, int b, int c);
  void setAudioMicCannonMode(int a, int b, int c);
  void setAudioMicBiasPowerOnoff(int a, int b, int c);
  void setNoiseReductionOnOff(int a, int b, int c);
  void getNoiseReductionOnOff(int a, int b);
  void setNoiseReductionLevel(int a, int b, int c);
  void getNoiseReductionLevel(int a, int b);

  // Key-colour, Bluetooth-name and audio-effect blocks (0xF0/0xF1).
  void setButtonColor(ModelKovaQuarn model, int a, const QStringList& list, bool b);
  void setButtonColorByList(ModelKovaQuarn model, const QStringList& list);
  void getButtonColor(ModelKovaQuarn model, int a);
  void sendBlutToothName(ModelKovaQuarn model, int a);
  void getAudioActive(int a);
  void setAudioEffectParams(int a, int b, ModelAudio model);
  void getAudioEffectParams(int a, int b, int c);

  // Inputs, outputs, sources, layers and ports (0x73-0x77).
  void getInputFormat(ModelKovaQuarn model, int a);
  void setInputSource(int a, int b, int c);
  void getInputSource(int a, int b);
  void setOutFormat(ModelKovaQuarn model);
  void getOutFormat(ModelKovaQuarn model);
  void setPVWShowModel(int a, int b, int c);
  void getPVWShowModel(int a);
  void setPstInputInfo(int a, int b, ModelKovaQuarn model);
  void setPgmInputInfo(int a, int b, ModelKovaQuarn model);
  void getPstInputInfo(int a, ModelKovaQuarn model);
  void setPIPLayer(ModelKovaQuarn model, int a);
  void getPIPLayer(ModelKovaQuarn model);
  void setPIPLayerOnOff(ModelKovaQuarn model, int a, int b);
  void getPIPLayerOnOff(ModelKovaQuarn model, int a);
  void setPIPmodel(ModelKovaQuarn model, int a);
  void getPIPmodel(ModelKovaQuarn model);
  void setLayerFull(ModelKovaQuarn model, int a);
  void getLayerFull(ModelKovaQuarn model);
  void setOutputLayer(ModelKovaQuarn model, int a, int b);
  void getOutputLayer(ModelKovaQuarn model, int a);
  void setShowFourLayer(int a, int b);
  void setBackupSignal(int a, int b, int c);
  void getByPassMode(int a, ModelKovaQuarn model);
  void setTPInputPort(int a, int b, ModelKovaQuarn model);
  void getTPInputPort(int a, ModelKovaQuarn model);

  // Switching, test patterns, output timing and scene loop (0x78, 0x7D, 0x86, 0x8B, 0xA2).
  void setSwitchMode(int a, int b, int c);
  void setEffectMode(int a, int b);
  void getEffectMode(int a);
  void setTBarValue(int a);
  void setEffectTime(int a, int b);
  void getEffectTime(int a);
  void setWorkModel(int a, int b);
  void getWorkModel(int a);
  void setOuptTPMode(int a, int b, int c);
  void getOuptTPMode(int a, int b);
  void setOuptTPColor(int a, int b, int c, int d);
  void getOuptTPColor(int a);
  void setDeOnoff(ModelKovaQuarn model, int a, int b);
  void getDeOnoff(ModelKovaQuarn model, int a);
  void setDeOuptType(ModelKovaQuarn model, int a, int b);
  void getDeOuptType(ModelKovaQuarn model, int a);
  void setSceneControlOnOff(int a, int b);
  void getSceneControlOnOff(int a);
  void setSceneControlTime(int a, int b);
  void getSceneControlTime(int a);
  void getTBarValue(int a);

  // Logo, still and background pictures (0x92). The Y builders queue the
  // records of their X twins.
  void setLogoStyle(int a, int b, int c, int d);
  void getLogoStyle(int a, int b);
  void setLogoOnoff(int a, int b, int c);
  void getLogoOnoff(int a, int b);
  void setLogoPosX(int a, int b, int c);
  void getLogoPosX(int a, int b);
  void setLogoPosY(int a, int b, int c);
  void getLogoPosY(int a, int b);
  void isLogoExist(int a);
  void setStillStyle(int a, int b, int c, int d);
  void getStillStyle(int a, int b);
  void setStillOnoff(int a, int b, int c);
  void getStillOnoff(int a, int b);
  void setStillPosX(int a, int b, int c);
  void getStillPosX(int a, int b);
  void setStillPosY(int a, int b, int c);
  void getStillPosY(int a, int b);
  void setBackGroundStyle(int a, int b, int c, int d);
  void getBackGroundStyle(int a, int b);
  void setBackGroundOnoff(int a, int b, int c);
  void getBackGroundOnoff(int a, int b);
  void setBackGroundPosX(int a, int b, int c);
  void getBackGroundPosX(int a, int b);
  void setBackGroundPosY(int a, int b, int c);
  void getBackGroundPosY(int a, int b);

  // Data blocks of the switcher (0xF0 writes, 0xF1 reads).
  void setLayerParam(ModelScene model, int a);
  // The index a counts from 0 and must be below ModelKovaQuarn::kInputs; any other value queues
  // nothing and gives no sign of it to the caller.
  void setInProperty(int a, ModelKovaQuarn model);
  // Here b selects the EDID block, 0 for DVI and 1 for HDMI, and other values queue nothing. The
  // port a travels as a parameter beside the block, not inside it.
  void setEdidInputPort(int a, int b, ModelKovaQuarn model);
  // Sends only the first entry of model.dskRecords, so a change to another entry does not reach
  // the device through this call.
  void setDskPara(ModelScene model);
  // Reads the keys scaleX, scaleY, scaleW and scaleH. A key that is missing or not a number counts
  // as 0 and the block still goes out, so pass all four.
  void setBackGroundInfo(const QJsonObject& json, int a, int b);
  // The first argument is the time-out in this builder, although the model is passed too; it is
  // not a scene number.
  void setVFASceneInfo(int a, ModelScene model);
  // Only the time-out is read from the model. The recording values are a, b and c, which
  // recordBlock turns into the block.
  void setRecordInfo(ModelKovaQuarn model, int a, int b, int c);
  // The arguments run the other way round from setLayerParam: a is the time-out here and b is the
  // layer.
  void getLayerPara(int a, int b);
  void getInputPortInfo(ModelKovaQuarn model);
  void getInProperty(int a, ModelKovaQuarn model);
  void getInputCardInfo(ModelKovaQuarn model);
  // The single argument is the time-out. The same holds for getLogoCount and getVFASceneInfo,
  // while the getters around them that take a model read it from there.
  void getDskPara(int a);
  void getLogoCount(int a);
  void getLayerABInputInfo(ModelKovaQuarn model);
  void getVFASceneInfo(int a);
  void getRecordInfo(ModelKovaQuarn model, int a);
  // Asks the same question as getRecordInfo with a = 0, but with a fixed time-out of 3000 ms, so
  // it needs no model.
  void getDevRecordTime();

  // Linked devices, reached at the address and port given.
  void setDevCurrSceneIndex(int a, const QString& ip, int port);
  // The container a counts from 0 to 3; other values queue nothing.
  void setTakeDuetoContainer(int a, const QString& ip, int port);
  // The five values travel as one byte each in the order of the arguments, so only the low 8 bits
  // of each arrive: 256 would go out as 0.
  void setContainerAndBankArr(int a, int b0, int b1, int b2, int b3, const QString& ip, int port);
  void getContainerAndBankArr(const QString& ip, int port);
  // Pass the raw picture bytes. The builder adds its own tag and does the Base64 step, so data
  // encoded beforehand would end up encoded twice.
  void sendPictureWeb(ModelKovaQuarn model, const QString& ip, int port, const QByteArray& bytes);

  // PTZ cameras: HTTP commands when connectType is 3, VISCA packets otherwise.
  void setCameraIndex(int index);  // 0-3: the sequence counter of the camera addressed next
  // One value serves all four cameras, so with mixed connections it must be set again before
  // addressing a camera of the other kind. It decides at the moment of the call; records already
  // queued keep their form.
  void setConnectType(int type);
  // The argument a is ignored. The code b is a direction (0-8, or 10 to stop) and c is a speed
  // that is limited to 0-17 rather than refused.
  void setCameraSite(ModelKovaQuarn model, int a, int b, int c, const QString& ip, int port);
  // For b, 0 stops the lens and 2 and 3 are the two directions; c is a speed limited to 0-7. The
  // argument a is ignored.
  void setCameraZoom(ModelKovaQuarn model, int a, int b, int c, const QString& ip, int port);
  // A speed c of 0 does not mean stop: it turns the call into a focus mode command with b as the
  // mode. To stop a running focus movement, pass b = 0 with c from 1 to 7.
  void setCameraFocus(ModelKovaQuarn model, int a, int b, int c, const QString& ip, int port);
  void setCameraView(ModelKovaQuarn model, int b, const QString& ip, int port);
  void takeCameraView(ModelKovaQuarn model, int b, const QString& ip, int port);
  void clearCameraView(ModelKovaQuarn model, int b, const QString& ip, int port);
  // Works on the VISCA path only; with an HTTP connection it queues nothing, so a caller must not
  // wait for an answer there.
  void getLastCameraView(ModelKovaQuarn model, const QString& ip, int port);
  // Over HTTP, c is 0 for both lamps off, 1 for red and 3 for green, and one call queues two
  // records. Over VISCA one record carries c as given.
  void setCameraColor(ModelKovaQuarn model, int b, int c, const QString& ip, int port);
  void getWBType(int a, int b, const QString& ip, int port);
  void setWBType(int a, int b, int c, const QString& ip, int port);
  // The value c is ignored, since the packet is a fixed trigger. Nothing is queued on an HTTP
  // connection.
  void setWBOPB(int a, int b, int c, const QString& ip, int port);
  // The four red and blue gain calls do not look at connectType and queue a VISCA packet on either
  // kind of connection.
  void getRedGain(int a, int b, const QString& ip, int port);
  void setRedGain(int a, int b, int c, const QString& ip, int port);
  void getBlueGain(int a, int b, const QString& ip, int port);
  void setBlueGain(int a, int b, int c, const QString& ip, int port);
  // The reverse of the colour gains: this call and setGain exist for HTTP only and queue nothing
  // on a VISCA connection.
  void getGain(int a, int b, const QString& ip, int port);
  void setGain(int a, int b, int c, const QString& ip, int port);
  void getIrisType(int a, int b, const QString& ip, int port);
  void setIrisType(int a, int b, int c, const QString& ip, int port);
  void getIrisAuto(int a, int b, const QString& ip, int port);
  void setIrisAuto(int a, int b, int c, const QString& ip, int port);
  void getShutterType(int a, int b, const QString& ip, int port);
  void setShutterType(int a, int b, int c, const QString& ip, int port);
  // This call and setHumanoidFrame exist for VISCA only and queue nothing on an HTTP connection.
  void setTrack(int a, int b, int c, const QString& ip, int port);
  void setHumanoidFrame(int a, int b, int c, const QString& ip, int port);
  // Resets sequence counters and then queues two inquiries. An index of 0 resets all counters and
  // 1-4 resets one, so it is one higher than the index given to setCameraIndex. Note that index
  // comes last, after the address and port.
  void initCameraTimes(const QString& ip, int port, int index);
  // The model is not read; the search has one fixed question and goes out as a broadcast.
  void searchCameraList(ModelKovaQuarn model);
  // Kept for the screens; they queue nothing.
  void cameraBrightness(ModelKovaQuarn model, int a, int b, int c, const QString& ip, int port);
  void setCameraScene(ModelKovaQuarn model, int a, int b, int c, const QString& ip, int port);
  void cameraEnable(ModelKovaQuarn model, int a, int b, const QString& ip, int port);
  void setCameraIP(ModelKovaQuarn model, const QString& ip, const QString& ip2, int port);
  void getCameraColor(ModelKovaQuarn model, int b, const QString& ip, int port);
  void getShutterAuto(int a, int b, const QString& ip, int port);
  void setShutterAuto(int a, int b, int c, const QString& ip, int port);
  void getCameraState(ModelKovaQuarn model, const QString& ip, int port);

  // LED sending card over its serial link (0x90).
  void setLedManufacturer(int a, int b);
  void getLedManufacturer(int a);
  void setLedConnectType(int a, int b, int c);
  void getLedConnectType(int a, int b);
  void setSendCardBrightness(int a, int b);
  void getSendCardBrightness(int a);
  void setLedCabinetColumn(int a, int b, int c);
  void getLedCabinetColumn(int a, int b);
  void setLedCabinetRow(int a, int b, int c);
  void getLedCabinetRow(int a, int b);
  void setLedCabinetHeight(int a, int b, int c);
  void getLedCabinetHeight(int a);
  void setLedCabinetWidth(int a, int b, int c);
  void getLedCabinetWidth(int a);
  void setSendCardIndex(int a, int b);
  void getSendCardIndex(int a);
  void setLedCabinetXOffset(int a, int b, int c);
  void getLedCabinetXOffset(int a, int b);
  void setLedCabinetYOffset(int a, int b, int c);
  void getLedCabinetYOffset(int a, int b);
  void setLedEthernetIndex(int a, int b);
  void getLedEthernetIndex(int a);
  void saveLedCabinetToDev(int a);

  // Local web service (127.0.0.1:9700) and cloud relay (127.0.0.1:1002).
  void webSendRtmpState(int a, const QString& text);
  void webSendSystemVersion(int a, const QString& text);
  void webSendUpdateSystemVersion(int a, const QString& text);
  void webBindGetVerifyCode(int a, const QString& text);
  void webUnBindDev(int a, const QString& text);
  void webGetOnlineUpdateVersion(int a, const QString& text);
  void webSetStartDownloadPackage(int a, const QString& text);
  void webGetDownloadProgress(int a, const QString& text);
  // An MQTT message for the relay: "<mqtt>", the header frame, the JSON text
  // and its sum. e and f are not used.
  void sendCmdDirectForMQTT(int a, int b, int c, int d, int e, int f, const QJsonObject& json);

 private:
  // One device-queue record of the switcher (device type 0x410100).
  model_Protocoldata kovaRecord(int timeout, int cmd, int d1, int d2, int d3, int d4) const;
  // A block command: data then its sum, the length with the sum in param2/param3.
  void sendBlock(int timeout, int cmd, int d1, int d2, const QByteArray& data, const char* caller);
  // The time-out is the fourth argument here, while the send primitives above take it first. All
  // four are int, so a wrong order compiles without a warning.
  void sendWebDirectText(int cmd, int d1, int d2, int timeout, const QString& text);
  // Camera records: HTTP (command 0xC9) and VISCA (0xC7/0xC8, through sendCmdDirect).
  bool httpForm() const { return connectType == 3; }
  // There is no param2 because it goes out as 0. In the calls of the camera builders, param3 is 0
  // for texts that begin with %23 and 1 for the others, such as OAF or QAW; keep to that when
  // adding a command.
  void cameraHttp(int timeout, int sub, int param1, int param3, const QString& text, const QString& ip, int port);
  // Queues one packet under kMove or kImage. param1 and param2 only accompany the record; what the
  // camera reads is the packet, so a value must be placed there as well.
  void cameraVisca(int timeout, int cmd, int sub, int param1, int param2, const QByteArray& packet, const QString& ip,
                   int port);

  // One VISCA-over-IP sequence counter for each camera, so that commands to one camera do not
  // disturb the numbering of another. initCameraTimes sets them back to 0.
  int viscaCounters[kCameras] = {0, 0, 0, 0};
  // Index into viscaCounters. setCameraIndex refuses values outside 0-3, which keeps it within the
  // array.
  int cameraIndex = 0;
  // Starts at 0, so cameras are driven by VISCA until setConnectType(3) is called.
  int connectType = 0;
};
