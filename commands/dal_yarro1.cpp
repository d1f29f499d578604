/*
 * Turns each call into one protocol record and puts it in the device worker's queue. The command
 * methods only choose the bytes; f_SendCmd builds the record and addToQueue appends it without a
 * cap.
 */
#include "dal_yarro1.h"

#include "biz_cmdswork.h"
#include "record_build.h"

using namespace truvo;

dal_yarro1::dal_yarro1() = default;

QByteArray dal_yarro1::getBlock(const uchar* buffer, int n) { return bytesAt(buffer, n); }

// The payload is assigned even without data, while the text is set only when it is not empty.
void dal_yarro1::f_SendCmd(int timeout, int cmd, int d1, int d2, int d3, int d4, const uchar* data, int len,
                           const QString& text) {
  model_Protocoldata record = makeRecord(timeout, cmd, d1, d2, d3, d4);
  record.payload = bytesAt(data, len);
  if (!text.isEmpty()) record.text = text;
  addToQueue(record);
}

void dal_yarro1::addToQueue(const model_Protocoldata& record) { appendUncapped<biz_CMDSWork>(record); }

void dal_yarro1::versionGet(int a) { f_SendCmd(a, 0x6A, 0x00, 0, 0, 0); }
void dal_yarro1::imageRotation(int a, int b, int c) { f_SendCmd(a, 0x80, 0x20, b, c, 0); }
void dal_yarro1::getImageRotation(int a, int b) { f_SendCmd(a, 0x80, 0x21, b, 0, 0); }
// Opening and closing share sub-command 0x02: the first data byte is 0 to open, with b after it,
// and 1 to close.
void dal_yarro1::openAudioSwitch(int a, int b) { f_SendCmd(a, 0xC0, 0x02, 0, b, 0); }
void dal_yarro1::closeAudioSwitch(int a) { f_SendCmd(a, 0xC0, 0x02, 1, 0, 0); }
void dal_yarro1::getAudioSwitch(int a) { f_SendCmd(a, 0xC0, 0x03, 0, 0, 0); }
void dal_yarro1::audioSwitchExchange(int a, int b) { f_SendCmd(a, 0xC0, 0x04, b, 0, 0); }
// c goes out as a single data value, not split into low and high bytes.
void dal_yarro1::audioDelay(int a, int b, int c) { f_SendCmd(a, 0xC0, 0x06, b, c, 0); }
void dal_yarro1::getAudioDelay(int a, int b) { f_SendCmd(a, 0xC0, 0x07, b, 0, 0); }
void dal_yarro1::getSerialNumber(int a) { f_SendCmd(a, 0xF1, 0x44, 0, 0, 0); }
void dal_yarro1::getSignalSource(int a) { f_SendCmd(a, 0xF1, 0xB3, 0, 0, 0); }
