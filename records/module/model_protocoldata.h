// One queued device command or one received reply. Copied by value into the
// queues, the signal arguments and the workers' copy of the command in flight.
#pragma once
#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <cstdint>

class model_Protocoldata {
 public:
  model_Protocoldata();
  model_Protocoldata(const model_Protocoldata& other);
  model_Protocoldata& operator=(const model_Protocoldata& other);
  ~model_Protocoldata();

  QString ip;            // destination of direct, HTTP and local-service records
  uint8_t linkType = 0;  // 0 device link, 1 serial link to an LED sending card, 3 HTTP camera
  uint8_t httpKind = 0;  // HTTP command kind of HTTP camera records
  QString secondIp;
  uint8_t webRoute = 0;  // 2 marks a record for the local web service path
  uint16_t marker1 = 0xF00F;
  uint16_t marker2 = 0xF11F;
  uint8_t auxByte = 0;
  uint16_t auxWord1 = 0;
  uint16_t auxWord2 = 0;
  uint16_t auxWord3 = 0;
  uint8_t seq = 0;  // stamped by the send loop
  uint8_t command = 0;
  uint8_t subCommand = 0;
  uint8_t param1 = 0;
  uint8_t param2 = 0;  // low byte of the payload length for payload commands
  uint8_t param3 = 0;  // high byte of the payload length for payload commands
  uint8_t trailByte = 0;
  int32_t timeoutMs = 3000;  // reply time-out
  int32_t port = 1000;
  QString text;             // camera HTTP text, local-service text
  QByteArray payload;       // by convention the last byte is the 8-bit sum of the others
  uint8_t broadcast = 0;    // 1 for network search broadcasts
  int32_t deviceType = -1;  // the switcher and the second family use 0x410100
};

#if defined(__LP64__)
static_assert(sizeof(model_Protocoldata) == 80, "the record is an 80-byte value");
#endif

Q_DECLARE_METATYPE(model_Protocoldata)
