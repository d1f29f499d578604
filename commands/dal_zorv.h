// Command builders of the second device family, which speaks the switcher's
// command set, and the two hooks through which the owner of the workers feeds
// the device path: setRetFlagStatus and addToReceivedQueue. Every builder
// takes the family's model by value and uses its time-out.
#pragma once
#include <QByteArray>
#include <QObject>
#include <QString>

#include "model_protocoldata.h"
#include "model_zorvparam.h"

// Declares no data members, so the outcome of a call depends on its arguments and on the shared
// state in biz_CMDSWork, not on earlier calls to the same object. Q_OBJECT requires the header to
// be run through Qt's moc.
class dal_zorv : public QObject {
  Q_OBJECT

 public:
  using Model = model_zorvparam;

  // Takes no QObject parent, so the creator owns the object unless it sets a parent afterwards.
  dal_zorv();

  // Common operations and transport.
  void setCheckSum(uchar* buffer, int n);
  // Uses the same helper as the payload in sendCmd, so a count of 0 or less gives an empty array.
  QByteArray getBlock(const uchar* buffer, int n);
  // Returns both halves through the references; their previous contents are overwritten and need
  // no initial value.
  void splitTwoByte(short value, uchar& lo, uchar& hi);
  // Device queue, device type 0x410100. A length of 0 or less means no payload.
  void sendCmd(int timeout, int cmd, int d1, int d2, int d3, int d4, const uchar* data = nullptr, int len = 0);
  // Takes a finished record and changes nothing in it: device type, payload and broadcast mark
  // must be set before the call.
  void addToQueue(const model_Protocoldata& record);  // capped at 100 waiting

  // The owner's hooks on the device path.
  static void setRetFlagStatus(bool replied);
  // Static like setRetFlagStatus, so the owner of the workers can call it without holding a
  // dal_zorv object.
  static void addToReceivedQueue(const model_Protocoldata& reply);

  // 0x68 system.
  void setFactory(Model model, int a);
  // The setters do not store the value or update the caller's model, which they receive as a copy.
  // A caller that mirrors device state must update its own model.
  void setCurrSceneIndex(Model model, int a);
  // A read only queues a request. The value cannot be returned here and has to be taken from the
  // reply.
  void getCurrSceneIndex(Model model);
  void saveScene(Model model, int a);
  void takecurrScene(Model model, int a);
  void setKeyboardTestOnoff(Model model, int a);
  void getKeyboardTestOnoff(Model model);
  // a is sent whole and b is split into two bytes, so b has a range of 0 to 65535.
  void setTbarFaderCalibrationValue(Model model, int a, int b);
  void getTbarFaderCalibrationValue(Model model, int a);
  void setTbarFaderOnoff(Model model, int a, int b, int c);
  void getTbarFaderOnoff(Model model, int a, int b);
  void setConnectSignal(Model model);
  void setAppAccessOnoff(Model model, int a);
  void getAppAccessOnoff(Model model);
  void searchDevice(Model model);  // two broadcasts

  // 0x73, 0x74 inputs and outputs.
  void getInputFormat(Model model, int a);
  // Has no value argument: set outputFormat in the model that is passed in.
  void setOutFormat(Model model);
  void getOutFormat(Model model);
  void setExtOuptFormat(Model model, int a);
  void getExtOuptFormat(Model model);
  void setExtInputSource(Model model, int a);
  // The four external-source and external-format reads and writes take no port number, so a in the
  // setters is the value itself.
  void getExtInputSource(Model model);
  void getExtInFormat(Model model);
  void setOutSdiLevel(Model model, int a);
  void getOutSdiLevel(Model model);
  void setOutPvwRate(Model model, int a);
  void getOutPvwRate(Model model);

  // 0x75, 0x76 layers, freeze, blending, output layers.
  void setPstInputInfo(Model model, int a, int b);
  void getPstInputInfo(Model model, int a);
  void setPIPLayer(Model model, int a);
  void getPIPLayer(Model model);
  void setPIPmodel(Model model, int a);
  void getPIPmodel(Model model);
  void setFreezeLayer(Model model, int a, int b);
  void getFreezeLayer(Model model, int a);
  void setBlendSwitch(Model model, int a);
  void getBlendSwitch(Model model);
  void setBlendMode(Model model, int a);
  void getBlendMode(Model model);
  // The single argument is a 16-bit value, not an index; the same holds for setBlendPostion.
  void setBlendWidth(Model model, int a);
  void getBlendWidth(Model model);
  void setBlendPostion(Model model, int a);
  void getBlendPostion(Model model);
  void setOutputLayer(Model model, int a, int b);
  void getOutputLayer(Model model, int a);

  // 0x77 USB player, bypass and test-pattern ports.
  void getUsbFileCount(Model model, int a);
  // b may exceed 255, as it is sent in two bytes; a must fit in one parameter.
  void getUsbFileName(Model model, int a, int b);
  void setUsbCurPlayFile(Model model, int a, int b);
  void getUsbCurPlayFile(Model model, int a);
  void getUsbCurPlayFileTotalTime(Model model, int a);
  // b is a 16-bit value in this method, in setUsbCurPlayFile and in setUsbPicTime, while the
  // remaining two-argument USB setters pass b on unsplit.
  void setUsbCurPlayFileTime(Model model, int a, int b);
  void getUsbCurPlayFileTime(Model model, int a);
  void setUsbPlayState(Model model, int a, int b);
  void getUsbPlayState(Model model, int a);
  void setUsbPicTime(Model model, int a, int b);
  void getUsbPicTime(Model model, int a);
  void setUsbplayerType(Model model, int a, int b);
  void getUsbplayerType(Model model, int a);
  void setUsbplayerMode(Model model, int a, int b);
  void getUsbplayerMode(Model model, int a);
  void setUsbplayerPort(Model model, int a, int b);
  // An index outside 0 to kInputs - 1 is ignored without a message, so check it beforehand if the
  // caller needs to know.
  void setByPassMode(Model model, int a);  // the model's bypass mode of input a
  void getByPassMode(Model model, int a);
  void setTPInputPort(Model model, int a, int b);
  void getTPInputPort(Model model, int a);

  // 0x78 switching.
  void setSwitchMode(Model model, int a, int b);
  void setEffectMode(Model model, int a);
  void getEffectMode(Model model);
  // The read for this value is declared with the 0x9A and 0xA2 commands further down.
  void setTBarValue(Model model, int a);
  void setEffectTime(Model model, int a);
  void getEffectTime(Model model);
  void setBlackScreen(Model model, int a);
  void getBlackScreen(Model model);
  void setWorkModel(Model model, int a);
  void getWorkModel(Model model);

  // 0x79 multiview.
  void setPreviewBorderColor(Model model, int a, int b);
  // Takes no selector although the setter has two arguments, so one request covers whatever the
  // device reports for it.
  void getPreviewBorderColor(Model model);
  void setLayerInputAB(Model model, int a);
  void getLayerInputAB(Model model, int a);
  void setPvwSourceOnoff(Model model, int a, int b);
  void getPvwSourceOnoff(Model model, int a);
  void setViewOnOff(Model model, int a);
  void getViewOnOff(Model model);

  // 0x7D test patterns.
  void setOuptTPMode(Model model, int a, int b);
  void getOuptTPMode(Model model, int a);
  void setOuptTPColor(Model model, int a, int b, int c);
  void getOuptTPColor(Model model);

  // 0x81 audio.
  void setAudioOnOff(Model model, int a, int b);
  void getAudioOnOff(Model model, int a);
  void setAudioFollow(Model model, int a);
  void getAudioFollow(Model model);
  void setAFVOnoff(Model model, int a, int b);
  void getAFVOnoff(Model model, int a);
  void setAudioMixChannel(Model model, int a, int b);
  void getAudioMixChannel(Model model, int a);
  void setAudioVolumn(Model model, int a, int b);
  void getAudioVolumn(Model model, int a);
  void setLoudsSpeaker(Model model, int a);
  void getLoudsSpeaker(Model model);
  void setAudioDelay(Model model, int a, int b);
  void getAudioDelay(Model model, int a);
  void setAudioType(Model model, int a);
  void getAudioType(Model model);
  void setInputAudioVolumn(Model model, int a, int b);
  void getInputAudioVolumn(Model model, int a);
  void setInputAudioOnOff(Model model, int a, int b);
  void getInputAudioOnOff(Model model, int a);

  // Network (0x84-0x8E): the set builders' first argument is the sub-command.
  void setNetMask(Model model, int a, int b, int c, int d);
  void getNetMask(Model model);
  // One call makes one record with sub-command a and three parameters. None of the four arguments
  // is checked or masked here.
  void setNetIp(Model model, int a, int b, int c, int d);
  void getNetIp(Model model);
  void setNetGateway(Model model, int a, int b, int c, int d);
  void getNetGateway(Model model);
  // a is the value for DHCP and not a sub-command, unlike in the three address setters above.
  void setNetDhcp(Model model, int a);
  void getNetDhcp(Model model);

  // 0x86 output timing.
  void setDeOnoff(Model model, int a, int b);
  void getDeOnoff(Model model, int a);
  // The four position and size setters take a 16-bit b; the other setters in this group pass b on
  // unsplit.
  void setDeVPos(Model model, int a, int b);
  void getDeVPos(Model model, int a);
  void setDeHPos(Model model, int a, int b);
  void getDeHPos(Model model, int a);
  void setDeHSize(Model model, int a, int b);
  void getDeHSize(Model model, int a);
  void setDeVSize(Model model, int a, int b);
  void getDeVSize(Model model, int a);
  void setDeOuptType(Model model, int a, int b);
  void getDeOuptType(Model model, int a);
  void setDePolarity(Model model, int a, int b, int c);
  void getDePolarity(Model model, int a);
  void setDeColorSpace(Model model, int a, int b);
  void getDeColorSpace(Model model, int a);
  void setDeBitDepth(Model model, int a, int b);
  void getDeBitDepth(Model model, int a);

  // 0x8B scene loop.
  void setSceneControlOnOff(Model model, int a);
  void getSceneControlOnOff(Model model);
  // Takes a 24-bit value, the widest number a builder splits over parameters; higher bits are
  // lost.
  void setSceneControlTime(Model model, int a);
  void getSceneControlTime(Model model);

  // 0x92 masks, blending, logo and still.
  void setMaskType(Model model, int a, int b, int c);
  void setMaskOnoff(Model model, int a, int b);
  void getMaskOnoff(Model model, int a);
  void setMaskPos(Model model, int a, int b);
  void getMaskPos(Model model, int a);
  // b is split into two bytes, as in setMaskPos.
  void setBlending(Model model, int a, int b);
  void getBlending(Model model);
  void setLogoStyle(Model model, int a, int b);
  void getLogoStyle(Model model, int a);
  void setLogoOnoff(Model model, int a, int b);
  void getLogoOnoff(Model model, int a);
  // In the logo and still position methods a counts only as zero or not zero: 1 and 5 produce the
  // same command. The style and on/off methods send a as given.
  void setLogoPosX(Model model, int a, int b);
  void getLogoPosX(Model model, int a);
  void setLogoPosY(Model model, int a, int b);
  void getLogoPosY(Model model, int a);
  void isLogoExist(Model model);
  void setStillStyle(Model model, int a, int b);
  void getStillStyle(Model model, int a);
  void setStillOnoff(Model model, int a, int b);
  void getStillOnoff(Model model, int a);
  void setStillPosX(Model model, int a, int b);
  void getStillPosX(Model model, int a);
  void setStillPosY(Model model, int a, int b);
  void getStillPosY(Model model, int a);

  // 0x9A versions, boot loader and picture blocks; 0xA2 T-bar.
  void setJumpToBootloader(Model model);
  void read_PICTURE_ValidDataLen(Model model);
  void getVersionMcu(Model model, int a);
  void getVersionCoreFpga(Model model);
  // n is sent in 16 bits beside the data and is independent of the size of bytes. The caller
  // supplies both and keeps them matched.
  void write_PICTURE_Data(Model model, int n, const QByteArray& bytes);
  void getTBarValue(Model model);

  // 0xC7 cameras behind the device.
  void setCameraSite(Model model, int a, int b, int c);
  void setCameraZoom(Model model, int a, int b, int c);
  void setCameraFocus(Model model, int a, int b, int c);
  void cameraBrightness(Model model, int a, int b, int c);
  void setCameraScene(Model model, int a, int b, int c);
  void cameraEnable(Model model, int a, int b);

  // Data blocks (0xF0 writes, 0xF1 reads).
  void setLayerPara(Model model, int a, const QString& text);  // eight numbers separated by "-"
  // Sends the model's inputProperty entry of input a; an index outside the model's inputs queues
  // nothing.
  void setInProperty(Model model, int a);
  // b must be 0 for the DVI table or 1 for the HDMI table; a is passed on unchecked.
  void setEdidInputPort(Model model, int a, int b);
  // Takes its values from the model, so there is no argument to choose another record.
  void setDskPara(Model model);
  void setRecordInfo(Model model, int a, int b, int c);
  void setAppAcessPwd(Model model, int a);
  // The name field has eight bytes; longer names lose their end.
  void setPvwSouceName(Model model, int a, const QString& text);
  // The field has 20 bytes, filled up with zero bytes when the text is shorter.
  void setDeviceInfo(Model model, const QString& text);
  // The texts are joined with a comma inside one pair of quotes, so a receiver finds the boundary
  // by that comma.
  void setStreamOnoff(Model model, int a, const QString& text1, const QString& text2);
  // Both addresses are dotted decimal text. Unreadable parts count as 0 and are not reported, so
  // validate them before the call.
  void setCameraIP(Model model, int a, const QString& ip, const QString& ip2, int port, int b);
  void getLayerPara(Model model, int a);
  void getInputPortInfo(Model model);
  void getInProperty(Model model, int a);
  void getInputCardInfo(Model model);
  void getDskPara(Model model);
  void getLogoCount(Model model);
  void getStillCount(Model model);
  void getLayerABInputInfo(Model model);
  void getAppAcessPwd(Model model);
  void getPvwSouceName(Model model, int a);
  void getDeviceInfo(Model model);
  void getMaskType(Model model, int a);
  void getRecordInfo(Model model, int a);
  // Shares sub-command 0xC0 with setCameraIP, so it is the read side of that block command.
  void getCameraState(Model model, int a);

 private:
  // Parameters left out are sent as 0, so a builder that skips a position must pass the 0 itself,
  // as setPIPLayer does.
  void send(const Model& model, int cmd, int sub, int p1 = 0, int p2 = 0, int p3 = 0);
  // A block command: data then its sum, the length with the sum in param2/param3.
  void sendBlock(const Model& model, int cmd, int sub, int p1, const QByteArray& data, const char* caller);
};
