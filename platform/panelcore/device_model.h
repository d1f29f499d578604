// The small device model the stand-in answers from. What the device keeps over
// a restart (the start-up time of the HDMI-output wait, the language) is stored
// in "/usr/sddata/panelcore.ini" under the device root; the rest lives in memory.
#pragma once
#include <QString>

namespace panelcore {

constexpr int kDefaultSdkInitTime = 8;  // what the screens store after a start

int sdkInitTime();
void setSdkInitTime(int seconds);
QString language();  // "ZH" Chinese, anything else English; "EN" when never set
void setLanguage(const QString& language);

}  // namespace panelcore
