// Command builders of the third device family. Records keep device type -1
// and go to the device queue without its cap. a is the time-out.
#pragma once
#include <QByteArray>
#include <QObject>
#include <QString>

#include "model_protocoldata.h"

class dal_yarro1 : public QObject {
  Q_OBJECT

 public:
  dal_yarro1();

  QByteArray getBlock(const uchar* buffer, int n);
  // A length of 0 or less means no payload; an empty text is not set.
  void f_SendCmd(int timeout, int cmd, int d1, int d2, int d3, int d4, const uchar* data = nullptr, int len = 0,
                 const QString& text = QString());
  void addToQueue(const model_Protocoldata& record);

  void versionGet(int a);
  void imageRotation(int a, int b, int c);
  void getImageRotation(int a, int b);
  void openAudioSwitch(int a, int b);
  void closeAudioSwitch(int a);
  void getAudioSwitch(int a);
  void audioSwitchExchange(int a, int b);
  void audioDelay(int a, int b, int c);
  void getAudioDelay(int a, int b);
  void getSerialNumber(int a);
  void getSignalSource(int a);
};
