// dal_vesk: data blocks of the switcher (0xF0 writes, 0xF1 reads) and the
// commands for linked devices reached at a given address and port.
#include <QDebug>

#include "block_layouts.h"
#include "dal_vesk.h"
#include "edid_blocks.h"
#include "record_build.h"

using namespace truvo;

namespace {
// Builds the data blocks and queues them along two paths. Blocks for the switcher go to sendBlock,
// which adds the sum and the length; blocks for a linked device get their sum from withSum here
// and go to sendCmdDirect with the address and port. A read uses command 0xF1 with the sub-command
// of the matching 0xF0 write, where there is one. Builders that index an array or pick a variant
// check the argument first and return without queuing when it does not fit.
constexpr int kLinkedTimeoutMs = 3000;
}

void dal_vesk::setLayerParam(ModelScene model, int a) {
  if (a < 0 || a >= model.layers.size()) return;  // no such layer
  sendBlock(model.timeoutMs, 0xF0, 0x01, a, layerBlock(model.layers[a]), "setLayerParam");
}

void dal_vesk::setInProperty(int a, ModelKovaQuarn model) {
  // Must come before inputProperty is indexed, since an index outside the array would read foreign
  // memory.
  if (a < 0 || a >= ModelKovaQuarn::kInputs) return;  // no such input
  sendBlock(model.timeoutMs, 0xF0, 0x09, a, inputPropertyBlock(model.inputProperty[a]), "setInProperty");
}

void dal_vesk::setEdidInputPort(int a, int b, ModelKovaQuarn model) {
  if (b != 0 && b != 1) return;
  // After the check above b can only be 0 or 1, so the second branch means exactly 1.
  sendBlock(model.timeoutMs, 0xF0, 0x0C, a, b == 0 ? dviEdid() : hdmiEdid(), "setEdidInputPort");
}

void dal_vesk::setDskPara(ModelScene model) {
  sendBlock(model.timeoutMs, 0xF0, 0x16, 1, keyBlock(model.dskRecords[0]), "setDskPara");
}

void dal_vesk::setBackGroundInfo(const QJsonObject& json, int a, int b) {
  const int x = json.value(QStringLiteral("scaleX")).toInt();
  const int y = json.value(QStringLiteral("scaleY")).toInt();
  const int w = json.value(QStringLiteral("scaleW")).toInt();
  const int h = json.value(QStringLiteral("scaleH")).toInt();
  qDebug().noquote() << QStringLiteral("-------------nScaleX/nScaleY/nScaleW/nScaleH=") << x << y << w << h;
  QByteArray data;
  // The rectangle goes out twice in a row: 2 x 4 words of 2 bytes make 16 bytes, and a and b bring
  // the data to 18 before the sum. Words are low byte first, so 300 (0x012C) becomes 2C 01.
  for (int pass = 0; pass < 2; ++pass) {
    for (int v : {x, y, w, h}) appendLe16(data, v);
  }
  data.append(char(a)).append(char(b));
  sendBlock(3000, 0xF0, 0x1C, 0, data, "setBackGroundInfo");
}

void dal_vesk::setVFASceneInfo(int a, ModelScene model) {
  QByteArray data;
  for (const auto& entry : model.vfaEntries) {
    for (int v : entry) data.append(char(v));
  }
  // These words are 32 bits with the high byte first, unlike the 16-bit words of
  // setBackGroundInfo. Entries, words and bytes must keep this order, as nothing in the block
  // marks where each part begins.
  for (int v : model.vfaWords) appendBe32(data, v);
  for (int v : model.vfaBytes) data.append(char(v));
  sendBlock(a, 0xF0, 0x51, 0, data, "setVFASceneInfo");
}

void dal_vesk::setRecordInfo(ModelKovaQuarn model, int a, int b, int c) {
  sendBlock(model.timeoutMs, 0xF0, 0xB2, 0, recordBlock(a, b, c), "setRecordInfo");
}

void dal_vesk::getLayerPara(int a, int b) { sendCmd(a, 0xF1, 0x01, b, 0, 0); }
void dal_vesk::getInputPortInfo(ModelKovaQuarn model) { sendCmd(model.timeoutMs, 0xF1, 0x03, 0, 0, 0); }
void dal_vesk::getInProperty(int a, ModelKovaQuarn model) { sendCmd(model.timeoutMs, 0xF1, 0x09, a, 0, 0); }
void dal_vesk::getInputCardInfo(ModelKovaQuarn model) { sendCmd(model.timeoutMs, 0xF1, 0x0A, 0, 0, 0); }
void dal_vesk::getDskPara(int a) { sendCmd(a, 0xF1, 0x16, 0, 0, 0); }
void dal_vesk::getLogoCount(int a) { sendCmd(a, 0xF1, 0x19, 0, 0, 0); }
void dal_vesk::getLayerABInputInfo(ModelKovaQuarn model) { sendCmd(model.timeoutMs, 0xF1, 0x40, 1, 0, 0); }
void dal_vesk::getVFASceneInfo(int a) { sendCmd(a, 0xF1, 0x51, 0, 0, 0); }
void dal_vesk::getRecordInfo(ModelKovaQuarn model, int a) { sendCmd(model.timeoutMs, 0xF1, 0xB2, a, 0, 0); }
void dal_vesk::getDevRecordTime() { sendCmd(3000, 0xF1, 0xB2, 0, 0, 0); }

// Linked devices.

void dal_vesk::setDevCurrSceneIndex(int a, const QString& ip, int port) {
  sendCmdDirect(kLinkedTimeoutMs, 0x68, 0x18, a, 0, 0, ip, port, nullptr, 0);
}

void dal_vesk::setTakeDuetoContainer(int a, const QString& ip, int port) {
  if (a < 0 || a > 3) return;  // four containers
  QByteArray data(4, char(0));
  // Marks the chosen container with 2 and leaves the others 0: a = 2 gives 00 00 02 00 ahead of
  // the sum.
  data[a] = char(2);
  const QByteArray block = withSum(data);
  sendCmdDirect(kLinkedTimeoutMs, 0xF0, 0x38, 0, block.size(), 0, ip, port,
                reinterpret_cast<const uchar*>(block.constData()), block.size());
}

void dal_vesk::setContainerAndBankArr(int a, int b0, int b1, int b2, int b3, const QString& ip, int port) {
  QByteArray data;
  for (int v : {a, b0, b1, b2, b3}) data.append(char(v));
  const QByteArray block = withSum(data);
  // The size counts the sum as well. block is a named variable so that its bytes stay valid during
  // the call, which receives only a pointer.
  sendCmdDirect(kLinkedTimeoutMs, 0xF0, 0x68, 0, block.size(), 0, ip, port,
                reinterpret_cast<const uchar*>(block.constData()), block.size());
}

void dal_vesk::getContainerAndBankArr(const QString& ip, int port) {
  sendCmdDirect(kLinkedTimeoutMs, 0xF1, 0x68, 0, 0, 0, ip, port, nullptr, 0);
}

void dal_vesk::sendPictureWeb(ModelKovaQuarn model, const QString& ip, int port, const QByteArray& bytes) {
  // The tag is encoded together with the picture, so it shows only after decoding. Base64 turns
  // every 3 bytes into 4 characters. Unlike the blocks above, no sum is added and the length
  // parameters stay 0.
  sendCmdDirect(model.timeoutMs, 0xF0, 0x00, 0, 0, 0, ip, port, (QByteArrayLiteral("<PVW>") + bytes).toBase64(), 0);
}
