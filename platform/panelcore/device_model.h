// The small device model the stand-in answers from: what the UI-process
// library keeps for the screens over a restart (start-up time of the
// HDMI-output wait, language, brightness, T-bar ends, layer list, stream
// choices, ...), stored in "/usr/sddata/panelcore.ini" under the device root.
#pragma once
#include <QString>
#include <QVariant>

namespace panelcore {

constexpr int kDefaultSdkInitTime = 8;  // what the screens store after a start

int sdkInitTime();
void setSdkInitTime(int seconds);
QString language();  // "ZH" Chinese, anything else English; "EN" when never set
void setLanguage(const QString& language);

// A stored value by key; `fallback` when it was never stored.
QVariant stored(const QString& key, const QVariant& fallback);
// Stores a value, written to the file at once. False (printed), with the
// file and the value read back as they were, when the file could not be
// written whole or its name is a link or no regular file.
bool store(const QString& key, const QVariant& value);
// Reads and removes a stored value (flags that hold for one start).
QVariant take(const QString& key, const QVariant& fallback);
// Values that change every second (the upload rate) are kept in memory
// only: rewriting the file each second would cost the device more than they are worth.
void keepLive(const QString& key, const QVariant& value);
QVariant live(const QString& key);
// Forgets every stored value; false as for store.
bool forget();
// Forgets the stored values under one group ("player" for "player/1/path").
bool forgetGroup(const QString& group);

}  // namespace panelcore
