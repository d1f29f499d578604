/*
 * Turns method calls into command records and queues them for the device worker. A plain builder
 * picks a fixed command and sub-command, places its arguments in up to three parameters and passes
 * them through send and sendCmd to addToQueue. Builders with a data block go through sendBlock,
 * which queues the record only when putBlock accepts the data, while searchDevice and
 * write_PICTURE_Data assemble their records themselves. Builders return no value: replies come in
 * separately through addToReceivedQueue. The reply flag and the reply queue are static members of
 * biz_CMDSWork, shared by all instances and written under two different mutexes.
 */
#include "dal_zorv.h"

#include <QDebug>
#include <QStringList>
#include <vector>

#include "biz_cmdswork.h"
#include "block_layouts.h"
#include "edid_blocks.h"
#include "record_build.h"

using namespace truvo;

namespace {

// Low byte of an argument that is sent as two parameters; hi gives the byte above it. For example
// 1920 is 0x0780, so it goes out as 0x80 and 0x07.
int lo(int v) { return v & 0xFF; }
// Bits above the 16th are dropped: 65536 gives 0 in both halves and -1 gives 255 in both. An
// argument arrives unchanged only within 0 to 65535.
int hi(int v) { return (v >> 8) & 0xFF; }

// Picture position selector: X is 2 for a = 0, else 0; Y is 3 for a = 0, else 1.
int posX(int a) { return a == 0 ? 2 : 0; }
// Together posX and posY yield four different selectors: 2 and 3 for a = 0, 0 and 1 for other
// values. The position commands share one sub-command for both axes, so this number alone tells X
// from Y.
int posY(int a) { return a == 0 ? 3 : 1; }

// Up to `count` fields of a text split at `separator`, each read as a decimal
// number; missing or unreadable fields read 0.
std::vector<int> numbers(const QString& text, const QString& separator, int count) {
  // The split keeps empty fields, so later numbers stay in their places: "10--30" split at "-"
  // reads 10, 0, 30. With that separator a minus sign cannot reach toInt, so negative values
  // cannot be written in such a text.
  const QStringList fields = text.split(separator);
  // Sized up front, so callers get `count` entries even from an empty text. The count must not be
  // negative, since the cast would turn it into a huge size.
  std::vector<int> out(size_t(count), 0);
  for (int i = 0; i < count && i < fields.size(); ++i) out[size_t(i)] = fields[i].trimmed().toInt();
  return out;
}

// The text as 8-bit characters in a zero-filled field of `size` bytes; longer
// texts are cut.
QByteArray fixedField(const QString& text, int size, char fill) {
  // Cutting first keeps the append count below from going negative. The padding is the caller's
  // fill: spaces in setPvwSouceName, zero bytes in setDeviceInfo. A text of `size` characters or
  // more gets no padding, so a reader cannot rely on a terminator.
  QByteArray out = text.toLatin1().left(size);
  out.append(size - out.size(), fill);
  return out;
}

}  // namespace

dal_zorv::dal_zorv() = default;

// Stores the sum of the first n bytes directly behind them, at index n, so the buffer must have
// room for n + 1 bytes. A null buffer or a negative n leaves everything untouched.
void dal_zorv::setCheckSum(uchar* buffer, int n) {
  if (!buffer || n < 0) return;
  buffer[n] = sum8(reinterpret_cast<const char*>(buffer), n);
}

QByteArray dal_zorv::getBlock(const uchar* buffer, int n) { return bytesAt(buffer, n); }

// Works on the bit pattern, so negative values split too: -2 is 0xFFFE and gives low 0xFE and high
// 0xFF. The casts to uchar discard the sign bits that the shift brings in.
void dal_zorv::splitTwoByte(short value, uchar& low, uchar& high) {
  low = uchar(value & 0xFF);
  high = uchar(value >> 8);
}

// d1 takes the sub-command and d2 to d4 the three parameters, which is how send fills them. The
// payload is attached without a sum, and no length is written to the parameters here; commands
// that need those go through sendBlock.
void dal_zorv::sendCmd(int timeout, int cmd, int d1, int d2, int d3, int d4, const uchar* data, int len) {
  model_Protocoldata record = makeRecord(timeout, cmd, d1, d2, d3, d4);
  record.deviceType = kKovaDeviceType;
  record.payload = bytesAt(data, len);
  addToQueue(record);
}

// The template argument selects the device worker's queue. Builders reach the queue through this
// one method, so the cap applies to their records alike.
void dal_zorv::addToQueue(const model_Protocoldata& record) { appendCapped<biz_CMDSWork>(record); }

// The flag is written under HexCmdlock, so code that reads or resets it from another thread must
// hold the same mutex.
void dal_zorv::setRetFlagStatus(bool replied) {
  std::lock_guard<std::mutex> lock(biz_CMDSWork::HexCmdlock);
  biz_CMDSWork::bRetFlag = replied;
}

// Uses its own mutex, not the one that guards the flag, so storing a reply does not wait for a
// holder of HexCmdlock. The two hooks never hold both locks at once, which leaves no lock order to
// respect between them.
void dal_zorv::addToReceivedQueue(const model_Protocoldata& reply) {
  std::lock_guard<std::mutex> lock(biz_CMDSWork::receiveHexCmdlock);
  biz_CMDSWork::receivequeueHexCmd.enqueue(reply);
}

// Leaves sendCmd's data and length at their defaults, so the record carries no payload. The
// time-out is the one value read from the model here; builders that need other model fields pick
// them out before calling.
void dal_zorv::send(const Model& model, int cmd, int sub, int p1, int p2, int p3) {
  sendCmd(model.timeoutMs, cmd, sub, p1, p2, p3);
}

// Builds the record itself instead of calling sendCmd, because putBlock must work on the record
// before it is queued. When putBlock returns false nothing is queued, and since the method returns
// void the caller does not learn of it.
void dal_zorv::sendBlock(const Model& model, int cmd, int sub, int p1, const QByteArray& data, const char* caller) {
  // The last two parameters start at 0 because the block length takes their place; a builder can
  // therefore pass only p1 along with its data.
  model_Protocoldata record = makeRecord(model.timeoutMs, cmd, sub, p1, 0, 0);
  record.deviceType = kKovaDeviceType;
  if (putBlock(record, data, true, caller)) addToQueue(record);
}

// 0x68 system.
void dal_zorv::setFactory(Model m, int a) { send(m, 0x68, 0x06, a); }
// Here, as in many pairs below, the read uses the write's sub-command plus one: 0x18 sets and 0x19
// asks. Check each pair before relying on it, as some reads use another command.
void dal_zorv::setCurrSceneIndex(Model m, int a) { send(m, 0x68, 0x18, a); }
void dal_zorv::getCurrSceneIndex(Model m) { send(m, 0x68, 0x19); }
// The first parameter is a fixed 1 and the argument moves to the second, unlike takecurrScene,
// which sends its argument first.
void dal_zorv::saveScene(Model m, int a) { send(m, 0x68, 0x1A, 1, a); }
void dal_zorv::takecurrScene(Model m, int a) { send(m, 0x68, 0x24, a); }
void dal_zorv::setKeyboardTestOnoff(Model m, int a) { send(m, 0x68, 0x52, a); }
void dal_zorv::getKeyboardTestOnoff(Model m) { send(m, 0x68, 0x53); }
// The value b takes two parameters, low byte first: 1000 is 0x03E8 and goes out as 0xE8, 0x03
// after a.
void dal_zorv::setTbarFaderCalibrationValue(Model m, int a, int b) { send(m, 0x68, 0x54, a, lo(b), hi(b)); }
void dal_zorv::getTbarFaderCalibrationValue(Model m, int a) { send(m, 0x68, 0x55, a); }
void dal_zorv::setTbarFaderOnoff(Model m, int a, int b, int c) { send(m, 0x68, 0x56, a, b, c); }
// The read needs the write's first two arguments to select what it asks for; only c, the third, is
// left out.
void dal_zorv::getTbarFaderOnoff(Model m, int a, int b) { send(m, 0x68, 0x57, a, b); }
void dal_zorv::setConnectSignal(Model m) { send(m, 0x68, 0x66); }
void dal_zorv::setAppAccessOnoff(Model m, int a) { send(m, 0x68, 0xA0, a); }
void dal_zorv::getAppAccessOnoff(Model m) { send(m, 0x68, 0xA1); }

// Bypasses send and sendCmd because both end in a record stamped with kKovaDeviceType, which would
// limit the search to one family. Two records are queued, command 0x68 0x01 first and then 0x6A
// 0x11.
void dal_zorv::searchDevice(Model m) {
  // Device type stays -1: any family may answer.
  for (auto [cmd, sub] : {std::pair<int, int>{0x68, 0x01}, {0x6A, 0x11}}) {
    model_Protocoldata record = makeRecord(m.timeoutMs, cmd, sub, 0, 0, 0);
    // Marks the record as a broadcast; it has to be set before addToQueue takes the record.
    record.broadcast = 1;
    addToQueue(record);
  }
}

// 0x73, 0x74.
void dal_zorv::getInputFormat(Model m, int a) { send(m, 0x73, 0x01, a); }
// The format comes from the model and not from an argument, so the caller must store the wanted
// value in outputFormat first. The first parameter stays 0.
void dal_zorv::setOutFormat(Model m) { send(m, 0x74, 0x00, 0, m.outputFormat); }
void dal_zorv::getOutFormat(Model m) { send(m, 0x74, 0x01); }
void dal_zorv::setExtOuptFormat(Model m, int a) { send(m, 0x74, 0x18, a); }
void dal_zorv::getExtOuptFormat(Model m) { send(m, 0x74, 0x19); }
void dal_zorv::setExtInputSource(Model m, int a) { send(m, 0x74, 0x1A, a); }
void dal_zorv::getExtInputSource(Model m) { send(m, 0x74, 0x1B); }
void dal_zorv::getExtInFormat(Model m) { send(m, 0x74, 0x1F); }
// The value goes into the second parameter behind a fixed 0, while setExtOuptFormat in the same
// command group uses the first. The position is part of the command, so the two forms are not
// interchangeable.
void dal_zorv::setOutSdiLevel(Model m, int a) { send(m, 0x74, 0x63, 0, a); }
void dal_zorv::getOutSdiLevel(Model m) { send(m, 0x74, 0x64); }
void dal_zorv::setOutPvwRate(Model m, int a) { send(m, 0x74, 0x65, 0, a); }
void dal_zorv::getOutPvwRate(Model m) { send(m, 0x74, 0x66); }

// 0x75, 0x76.
void dal_zorv::setPstInputInfo(Model m, int a, int b) { send(m, 0x75, 0x02, a, b); }
void dal_zorv::getPstInputInfo(Model m, int a) { send(m, 0x75, 0x03, a); }
// Like setPIPmodel, sends 0 first and the value second; the other setters of this group that take
// one plain value put it first.
void dal_zorv::setPIPLayer(Model m, int a) { send(m, 0x75, 0x1A, 0, a); }
void dal_zorv::getPIPLayer(Model m) { send(m, 0x75, 0x1B); }
void dal_zorv::setPIPmodel(Model m, int a) { send(m, 0x75, 0x1E, 0, a); }
void dal_zorv::getPIPmodel(Model m) { send(m, 0x75, 0x1F); }
void dal_zorv::setFreezeLayer(Model m, int a, int b) { send(m, 0x75, 0x40, a, b); }
void dal_zorv::getFreezeLayer(Model m, int a) { send(m, 0x75, 0x41, a); }
void dal_zorv::setBlendSwitch(Model m, int a) { send(m, 0x75, 0x50, a); }
void dal_zorv::getBlendSwitch(Model m) { send(m, 0x75, 0x51); }
void dal_zorv::setBlendMode(Model m, int a) { send(m, 0x75, 0x52, a); }
void dal_zorv::getBlendMode(Model m) { send(m, 0x75, 0x53); }
// A 16-bit value behind a fixed 0: a width of 300 is 0x012C and is sent as 0, 0x2C, 0x01.
// setBlendPostion uses the same layout.
void dal_zorv::setBlendWidth(Model m, int a) { send(m, 0x75, 0x54, 0, lo(a), hi(a)); }
void dal_zorv::getBlendWidth(Model m) { send(m, 0x75, 0x55); }
void dal_zorv::setBlendPostion(Model m, int a) { send(m, 0x75, 0x56, 0, lo(a), hi(a)); }
void dal_zorv::getBlendPostion(Model m) { send(m, 0x75, 0x57); }
void dal_zorv::setOutputLayer(Model m, int a, int b) { send(m, 0x76, 0x22, a, b); }
void dal_zorv::getOutputLayer(Model m, int a) { send(m, 0x76, 0x23, a); }

// 0x77.
void dal_zorv::getUsbFileCount(Model m, int a) { send(m, 0x77, 0x21, a); }
// A read that needs a 16-bit argument as well as a, so it fills all three parameters. For b = 258
// they are a, 2, 1.
void dal_zorv::getUsbFileName(Model m, int a, int b) { send(m, 0x77, 0x23, a, lo(b), hi(b)); }
void dal_zorv::setUsbCurPlayFile(Model m, int a, int b) { send(m, 0x77, 0x24, a, lo(b), hi(b)); }
void dal_zorv::getUsbCurPlayFile(Model m, int a) { send(m, 0x77, 0x25, a); }
void dal_zorv::getUsbCurPlayFileTotalTime(Model m, int a) { send(m, 0x77, 0x27, a); }
// The time has two bytes, so 65535 is the largest value that survives the split.
void dal_zorv::setUsbCurPlayFileTime(Model m, int a, int b) { send(m, 0x77, 0x28, a, lo(b), hi(b)); }
void dal_zorv::getUsbCurPlayFileTime(Model m, int a) { send(m, 0x77, 0x29, a); }
void dal_zorv::setUsbPlayState(Model m, int a, int b) { send(m, 0x77, 0x2A, a, b); }
void dal_zorv::getUsbPlayState(Model m, int a) { send(m, 0x77, 0x2B, a); }
void dal_zorv::setUsbPicTime(Model m, int a, int b) { send(m, 0x77, 0x2C, a, lo(b), hi(b)); }
void dal_zorv::getUsbPicTime(Model m, int a) { send(m, 0x77, 0x2D, a); }
void dal_zorv::setUsbplayerType(Model m, int a, int b) { send(m, 0x77, 0x2E, a, b); }
void dal_zorv::getUsbplayerType(Model m, int a) { send(m, 0x77, 0x2F, a); }
void dal_zorv::setUsbplayerMode(Model m, int a, int b) { send(m, 0x77, 0x30, a, b); }
void dal_zorv::getUsbplayerMode(Model m, int a) { send(m, 0x77, 0x31, a); }
void dal_zorv::setUsbplayerPort(Model m, int a, int b) { send(m, 0x77, 0x36, a, b); }

// The check must come before m.bypassMode[a] is evaluated, because a is an array index here as
// well as a parameter. An index equal to kInputs is already refused, and a refused call queues
// nothing.
void dal_zorv::setByPassMode(Model m, int a) {
  if (a < 0 || a >= Model::kInputs) return;  // no such input
  send(m, 0x77, 0x40, a, m.bypassMode[a]);
}

// Needs no range check, since a is only sent and does not index the model.
void dal_zorv::getByPassMode(Model m, int a) { send(m, 0x77, 0x41, a); }
void dal_zorv::setTPInputPort(Model m, int a, int b) { send(m, 0x77, 0x46, a, b); }
void dal_zorv::getTPInputPort(Model m, int a) { send(m, 0x77, 0x47, a); }

// 0x78.
void dal_zorv::setSwitchMode(Model m, int a, int b) { send(m, 0x78, 0x00, a, b); }
void dal_zorv::setEffectMode(Model m, int a) { send(m, 0x78, 0x06, a); }
void dal_zorv::getEffectMode(Model m) { send(m, 0x78, 0x07); }
// No index precedes the value, so its low and high bytes fill the first two parameters. The
// matching read is getTBarValue, which uses command 0xA2 and not the next sub-command here.
void dal_zorv::setTBarValue(Model m, int a) { send(m, 0x78, 0x08, lo(a), hi(a)); }
// Same layout as the T-bar value: 500 is 0x01F4 and goes out as 0xF4, 0x01.
void dal_zorv::setEffectTime(Model m, int a) { send(m, 0x78, 0x0A, lo(a), hi(a)); }
void dal_zorv::getEffectTime(Model m) { send(m, 0x78, 0x0B); }
void dal_zorv::setBlackScreen(Model m, int a) { send(m, 0x78, 0x10, a); }
void dal_zorv::getBlackScreen(Model m) { send(m, 0x78, 0x11); }
void dal_zorv::setWorkModel(Model m, int a) { send(m, 0x78, 0x12, a); }
void dal_zorv::getWorkModel(Model m) { send(m, 0x78, 0x13); }

// 0x79.
void dal_zorv::setPreviewBorderColor(Model m, int a, int b) { send(m, 0x79, 0x08, a, b); }
// Sends neither of the write's two arguments, whereas getLayerInputAB below repeats its argument.
void dal_zorv::getPreviewBorderColor(Model m) { send(m, 0x79, 0x09); }
void dal_zorv::setLayerInputAB(Model m, int a) { send(m, 0x79, 0x1C, a); }
void dal_zorv::getLayerInputAB(Model m, int a) { send(m, 0x79, 0x1D, a); }
void dal_zorv::setPvwSourceOnoff(Model m, int a, int b) { send(m, 0x79, 0x20, a, b); }
void dal_zorv::getPvwSourceOnoff(Model m, int a) { send(m, 0x79, 0x21, a); }
void dal_zorv::setViewOnOff(Model m, int a) { send(m, 0x79, 0x22, 0, a); }
void dal_zorv::getViewOnOff(Model m) { send(m, 0x79, 0x23); }

// 0x7D.
void dal_zorv::setOuptTPMode(Model m, int a, int b) { send(m, 0x7D, 0x00, a, b); }
void dal_zorv::getOuptTPMode(Model m, int a) { send(m, 0x7D, 0x01, a); }
void dal_zorv::setOuptTPColor(Model m, int a, int b, int c) { send(m, 0x7D, 0x02, a, b, c); }
void dal_zorv::getOuptTPColor(Model m) { send(m, 0x7D, 0x03); }

// 0x81.
void dal_zorv::setAudioOnOff(Model m, int a, int b) { send(m, 0x81, 0x04, a, b); }
void dal_zorv::getAudioOnOff(Model m, int a) { send(m, 0x81, 0x05, a); }
void dal_zorv::setAudioFollow(Model m, int a) { send(m, 0x81, 0x06, a); }
void dal_zorv::getAudioFollow(Model m) { send(m, 0x81, 0x07); }
void dal_zorv::setAFVOnoff(Model m, int a, int b) { send(m, 0x81, 0x08, a, b); }
void dal_zorv::getAFVOnoff(Model m, int a) { send(m, 0x81, 0x09, a); }
void dal_zorv::setAudioMixChannel(Model m, int a, int b) { send(m, 0x81, 0x0C, a, b); }
void dal_zorv::getAudioMixChannel(Model m, int a) { send(m, 0x81, 0x0D, a); }
void dal_zorv::setAudioVolumn(Model m, int a, int b) { send(m, 0x81, 0x0E, a, b); }
void dal_zorv::getAudioVolumn(Model m, int a) { send(m, 0x81, 0x0F, a); }
// This setter and setAudioType send 0 first and the value second. The audio setters with two
// arguments use the first parameter for a, so their value also sits in the second.
void dal_zorv::setLoudsSpeaker(Model m, int a) { send(m, 0x81, 0x10, 0, a); }
void dal_zorv::getLoudsSpeaker(Model m) { send(m, 0x81, 0x11); }
void dal_zorv::setAudioDelay(Model m, int a, int b) { send(m, 0x81, 0x12, a, b); }
void dal_zorv::getAudioDelay(Model m, int a) { send(m, 0x81, 0x13, a); }
void dal_zorv::setAudioType(Model m, int a) { send(m, 0x81, 0x14, 0, a); }
void dal_zorv::getAudioType(Model m) { send(m, 0x81, 0x15); }
void dal_zorv::setInputAudioVolumn(Model m, int a, int b) { send(m, 0x81, 0x16, a, b); }
void dal_zorv::getInputAudioVolumn(Model m, int a) { send(m, 0x81, 0x17, a); }
void dal_zorv::setInputAudioOnOff(Model m, int a, int b) { send(m, 0x81, 0x18, a, b); }
void dal_zorv::getInputAudioOnOff(Model m, int a) { send(m, 0x81, 0x19, a); }

// Network.
void dal_zorv::setNetMask(Model m, int a, int b, int c, int d) { send(m, 0x84, a, b, c, d); }
void dal_zorv::getNetMask(Model m) { send(m, 0x85, 0x00); }
// The four arguments fill the sub-command and the three parameters, which leaves no room for a
// selector. The matching read therefore has a command number of its own, one higher: 0x88 writes
// and 0x89 reads.
void dal_zorv::setNetIp(Model m, int a, int b, int c, int d) { send(m, 0x88, a, b, c, d); }
void dal_zorv::getNetIp(Model m) { send(m, 0x89, 0x00); }
void dal_zorv::setNetGateway(Model m, int a, int b, int c, int d) { send(m, 0x8C, a, b, c, d); }
void dal_zorv::getNetGateway(Model m) { send(m, 0x8D, 0x00); }
// DHCP differs from the address commands: write and read share command 0x8E and are told apart by
// sub-commands 2 and 3.
void dal_zorv::setNetDhcp(Model m, int a) { send(m, 0x8E, 0x02, a); }
void dal_zorv::getNetDhcp(Model m) { send(m, 0x8E, 0x03); }

// 0x86.
void dal_zorv::setDeOnoff(Model m, int a, int b) { send(m, 0x86, 0x00, a, b); }
void dal_zorv::getDeOnoff(Model m, int a) { send(m, 0x86, 0x01, a); }
void dal_zorv::setDeVPos(Model m, int a, int b) { send(m, 0x86, 0x02, a, lo(b), hi(b)); }
void dal_zorv::getDeVPos(Model m, int a) { send(m, 0x86, 0x03, a); }
void dal_zorv::setDeHPos(Model m, int a, int b) { send(m, 0x86, 0x04, a, lo(b), hi(b)); }
void dal_zorv::getDeHPos(Model m, int a) { send(m, 0x86, 0x05, a); }
// The four position and size setters of this group send a and then the value low byte first. A
// horizontal size of 1920 becomes 0x80, 0x07.
void dal_zorv::setDeHSize(Model m, int a, int b) { send(m, 0x86, 0x06, a, lo(b), hi(b)); }
void dal_zorv::getDeHSize(Model m, int a) { send(m, 0x86, 0x07, a); }
void dal_zorv::setDeVSize(Model m, int a, int b) { send(m, 0x86, 0x08, a, lo(b), hi(b)); }
void dal_zorv::getDeVSize(Model m, int a) { send(m, 0x86, 0x09, a); }
void dal_zorv::setDeOuptType(Model m, int a, int b) { send(m, 0x86, 0x0A, a, b); }
void dal_zorv::getDeOuptType(Model m, int a) { send(m, 0x86, 0x0B, a); }
void dal_zorv::setDePolarity(Model m, int a, int b, int c) { send(m, 0x86, 0x0C, a, b, c); }
void dal_zorv::getDePolarity(Model m, int a) { send(m, 0x86, 0x0D, a); }
void dal_zorv::setDeColorSpace(Model m, int a, int b) { send(m, 0x86, 0x0E, a, b); }
void dal_zorv::getDeColorSpace(Model m, int a) { send(m, 0x86, 0x0F, a); }
void dal_zorv::setDeBitDepth(Model m, int a, int b) { send(m, 0x86, 0x14, a, b); }
void dal_zorv::getDeBitDepth(Model m, int a) { send(m, 0x86, 0x15, a); }

// 0x8B: the loop time goes most significant byte first.
void dal_zorv::setSceneControlOnOff(Model m, int a) { send(m, 0x8B, 0x30, a); }
// This read and getSceneControlTime send a fixed 1, unlike most parameterless reads here, which
// send 0.
void dal_zorv::getSceneControlOnOff(Model m) { send(m, 0x8B, 0x31, 1); }
// Uses three bytes, so values up to 16777215 fit. For example 70000 is 0x011170 and goes out as
// 0x01, 0x11, 0x70, the reverse of the low-first order used by the other split values.
void dal_zorv::setSceneControlTime(Model m, int a) { send(m, 0x8B, 0x32, (a >> 16) & 0xFF, hi(a), lo(a)); }
void dal_zorv::getSceneControlTime(Model m) { send(m, 0x8B, 0x33, 1); }

// 0x92.
void dal_zorv::setMaskType(Model m, int a, int b, int c) { send(m, 0x92, 0x00, a, b, c); }
void dal_zorv::setMaskOnoff(Model m, int a, int b) { send(m, 0x92, 0x02, a, b); }
void dal_zorv::getMaskOnoff(Model m, int a) { send(m, 0x92, 0x03, a); }
void dal_zorv::setMaskPos(Model m, int a, int b) { send(m, 0x92, 0x04, a, lo(b), hi(b)); }
void dal_zorv::getMaskPos(Model m, int a) { send(m, 0x92, 0x05, a); }
// The write sends a and a 16-bit b, while getBlending sends no selector at all.
void dal_zorv::setBlending(Model m, int a, int b) { send(m, 0x92, 0x10, a, lo(b), hi(b)); }
void dal_zorv::getBlending(Model m) { send(m, 0x92, 0x11); }
void dal_zorv::setLogoStyle(Model m, int a, int b) { send(m, 0x92, 0x30, a, b); }
void dal_zorv::getLogoStyle(Model m, int a) { send(m, 0x92, 0x31, a); }
void dal_zorv::setLogoOnoff(Model m, int a, int b) { send(m, 0x92, 0x32, a, b); }
void dal_zorv::getLogoOnoff(Model m, int a) { send(m, 0x92, 0x33, a); }
// X and Y share sub-command 0x34, so the selector in the first parameter must be right or the
// other axis is addressed. With a = 0 and b = 300, this sends 2, 0x2C, 0x01 and setLogoPosY sends
// 3, 0x2C, 0x01.
void dal_zorv::setLogoPosX(Model m, int a, int b) { send(m, 0x92, 0x34, posX(a), lo(b), hi(b)); }
void dal_zorv::getLogoPosX(Model m, int a) { send(m, 0x92, 0x35, posX(a)); }
void dal_zorv::setLogoPosY(Model m, int a, int b) { send(m, 0x92, 0x34, posY(a), lo(b), hi(b)); }
void dal_zorv::getLogoPosY(Model m, int a) { send(m, 0x92, 0x35, posY(a)); }
void dal_zorv::isLogoExist(Model m) { send(m, 0x92, 0x3F); }
void dal_zorv::setStillStyle(Model m, int a, int b) { send(m, 0x92, 0x40, a, b); }
void dal_zorv::getStillStyle(Model m, int a) { send(m, 0x92, 0x41, a); }
void dal_zorv::setStillOnoff(Model m, int a, int b) { send(m, 0x92, 0x42, a, b); }
void dal_zorv::getStillOnoff(Model m, int a) { send(m, 0x92, 0x43, a); }
// The still picture repeats the logo's scheme with sub-commands 0x44 and 0x45 and the same four
// selectors.
void dal_zorv::setStillPosX(Model m, int a, int b) { send(m, 0x92, 0x44, posX(a), lo(b), hi(b)); }
void dal_zorv::getStillPosX(Model m, int a) { send(m, 0x92, 0x45, posX(a)); }
void dal_zorv::setStillPosY(Model m, int a, int b) { send(m, 0x92, 0x44, posY(a), lo(b), hi(b)); }
void dal_zorv::getStillPosY(Model m, int a) { send(m, 0x92, 0x45, posY(a)); }

// 0x9A, 0xA2.
void dal_zorv::setJumpToBootloader(Model m) { send(m, 0x9A, 0x20, 0x14); }
void dal_zorv::read_PICTURE_ValidDataLen(Model m) { send(m, 0x9A, 0xA9, 0x14); }
void dal_zorv::getVersionMcu(Model m, int a) { send(m, 0x9A, 0xB1, a); }
void dal_zorv::getVersionCoreFpga(Model m) { send(m, 0x9A, 0xB3); }

// Cannot use sendBlock, because the last two parameters here carry the number n and putBlock is
// called with false where sendBlock passes true. As there, a record that putBlock refuses is not
// queued.
void dal_zorv::write_PICTURE_Data(Model m, int n, const QByteArray& bytes) {
  // Logs n in full, while the record below carries only its low 16 bits: 65536 would be logged as
  // such but sent as 0, 0.
  qDebug().noquote() << QStringLiteral("dataNum = ") + QString::number(n);
  model_Protocoldata record = makeRecord(m.timeoutMs, 0x9A, 0xA8, 0x14, lo(n), hi(n));
  record.deviceType = kKovaDeviceType;
  if (putBlock(record, bytes, false, "write_PICTURE_Data")) addToQueue(record);
}

void dal_zorv::getTBarValue(Model m) { send(m, 0xA2, 0x18); }

// 0xC7.
void dal_zorv::setCameraSite(Model m, int a, int b, int c) { send(m, 0xC7, 0x00, a, b, c); }
void dal_zorv::setCameraZoom(Model m, int a, int b, int c) { send(m, 0xC7, 0x01, a, b, c); }
void dal_zorv::setCameraFocus(Model m, int a, int b, int c) { send(m, 0xC7, 0x02, a, b, c); }
void dal_zorv::cameraBrightness(Model m, int a, int b, int c) { send(m, 0xC7, 0x03, a, b, c); }
void dal_zorv::setCameraScene(Model m, int a, int b, int c) { send(m, 0xC7, 0x04, a, b, c); }
// The second parameter is a fixed 0, so b lands in the third, where the other camera commands
// carry c.
void dal_zorv::cameraEnable(Model m, int a, int b) { send(m, 0xC7, 0x0F, a, 0, b); }

// Blocks.

void dal_zorv::setLayerPara(Model m, int a, const QString& text) {
  QByteArray data;
  // numbers returns eight entries whatever the text holds, so a short text still gives a block of
  // full size, with 0 for the missing values.
  for (int v : numbers(text, QStringLiteral("-"), 8)) appendLe16(data, v);
  data.append(3, char(0));
  sendBlock(m, 0xF0, 0x01, a, data, "setLayerPara");
}

// Same guard as in setByPassMode: inputProperty is indexed with a, so an input outside the model
// must be refused before the block is built.
void dal_zorv::setInProperty(Model m, int a) {
  if (a < 0 || a >= Model::kInputs) return;  // no such input
  sendBlock(m, 0xF0, 0x09, a, inputPropertyBlock(m.inputProperty[a]), "setInProperty");
}

// b selects the table, 0 for DVI and 1 for HDMI; another value sends nothing. The DVI table has
// 128 bytes and the HDMI table 256, so the block length differs with b.
void dal_zorv::setEdidInputPort(Model m, int a, int b) {
  if (b != 0 && b != 1) return;
  sendBlock(m, 0xF0, 0x0C, a, b == 0 ? dviEdid() : hdmiEdid(), "setEdidInputPort");
}

// Only entry 0 of the model's dskRecords is sent, with a fixed 1 as first parameter. Values to be
// sent must be in that entry before the call.
void dal_zorv::setDskPara(Model m) { sendBlock(m, 0xF0, 0x16, 1, keyBlock(m.dskRecords[0]), "setDskPara"); }

// All three arguments go into the block and the first parameter stays 0, whereas getRecordInfo
// sends its argument as that parameter.
void dal_zorv::setRecordInfo(Model m, int a, int b, int c) {
  sendBlock(m, 0xF0, 0xB2, 0, recordBlock(a, b, c), "setRecordInfo");
}

// The password travels as one number, so leading zeros are not kept: 0042 and 42 produce the same
// block.
void dal_zorv::setAppAcessPwd(Model m, int a) {
  QByteArray data;
  appendLe32(data, a);
  sendBlock(m, 0xF0, 0x41, 0, data, "setAppAcessPwd");
}

// "CAM" is sent as those three letters and five spaces, so a shorter name overwrites the whole
// field.
void dal_zorv::setPvwSouceName(Model m, int a, const QString& text) {
  sendBlock(m, 0xF0, 0x42, a, fixedField(text, 8, ' '), "setPvwSouceName");
}

void dal_zorv::setDeviceInfo(Model m, const QString& text) {
  sendBlock(m, 0xF0, 0x44, 0, fixedField(text, 20, '\0'), "setDeviceInfo");
}

void dal_zorv::setStreamOnoff(Model m, int a, const QString& text1, const QString& text2) {
  // Converts one UTF-16 unit to one byte, which keeps the block length equal to the text lengths
  // plus 4. Units from 256 up become a zero byte, and a character outside the basic plane, being
  // two units, becomes two.
  auto appendText = [](QByteArray& out, const QString& text) {
    for (QChar ch : text) out.append(char(ch.unicode() < 256 ? ch.unicode() : 0));
  };
  QByteArray data;
  // One pair of quotes encloses both texts with a comma between them. For a = 1 and the texts x
  // and y the block is the byte 1 followed by "x,y" in quotes, six bytes in all.
  data.append(char(a)).append('"');
  appendText(data, text1);
  data.append(',');
  appendText(data, text2);
  data.append('"');
  sendBlock(m, 0xF0, 0xB4, 0, data, "setStreamOnoff");
}

void dal_zorv::setCameraIP(Model m, int a, const QString& ip, const QString& ip2, int port, int b) {
  QByteArray data;
  for (int v : numbers(ip, QStringLiteral("."), 4)) data.append(char(v));
  for (int v : numbers(ip2, QStringLiteral("."), 4)) data.append(char(v));
  // The order is fixed: two addresses, this byte, the port and four zero bytes. Unlike the numbers
  // in setLayerPara, the port uses the big-endian helper.
  data.append(char(b));
  appendBe16(data, port);
  data.append(4, char(0));
  sendBlock(m, 0xF0, 0xC0, a, data, "setCameraIP");
}

// The reads under 0xF1 carry no block, so they use send. Where a matching 0xF0 write exists, both
// use the same sub-command, here 0x01.
void dal_zorv::getLayerPara(Model m, int a) { send(m, 0xF1, 0x01, a); }
void dal_zorv::getInputPortInfo(Model m) { send(m, 0xF1, 0x03); }
void dal_zorv::getInProperty(Model m, int a) { send(m, 0xF1, 0x09, a); }
void dal_zorv::getInputCardInfo(Model m) { send(m, 0xF1, 0x0A); }
void dal_zorv::getDskPara(Model m) { send(m, 0xF1, 0x16); }
void dal_zorv::getLogoCount(Model m) { send(m, 0xF1, 0x19); }
void dal_zorv::getStillCount(Model m) { send(m, 0xF1, 0x1A); }
// Sends a fixed 1 where the neighbouring reads without an argument send 0.
void dal_zorv::getLayerABInputInfo(Model m) { send(m, 0xF1, 0x40, 1); }
void dal_zorv::getAppAcessPwd(Model m) { send(m, 0xF1, 0x41); }
void dal_zorv::getPvwSouceName(Model m, int a) { send(m, 0xF1, 0x42, a); }
void dal_zorv::getDeviceInfo(Model m) { send(m, 0xF1, 0x44); }
// The sub-command 0x92 equals the command number of setMaskType, so this pair does not follow the
// plus-one pattern.
void dal_zorv::getMaskType(Model m, int a) { send(m, 0xF1, 0x92, a); }
void dal_zorv::getRecordInfo(Model m, int a) { send(m, 0xF1, 0xB2, a); }
void dal_zorv::getCameraState(Model m, int a) { send(m, 0xF1, 0xC0, a); }
