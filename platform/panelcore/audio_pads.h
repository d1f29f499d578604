// What the sound-effect pads share with the media library and the tests:
// the device's effect folder and the reading of a USB microphone's ids.
#pragma once
#include <QString>
#include <QVariantMap>

namespace panelcore {

constexpr int kEffectPads = 16;

// The device's folder for copied material of a kind (E_METERIAL_*), with a
// final "/", under the device root.
QString deviceMaterialFolder(int kind);

// Writes the first eight pads' delivered files into the effect folder (made
// at build time and compiled in), replacing what stands under their names.
bool layOutDeliveredEffects();

// {usbVid, usbPid} of a "vvvv:pppp" id as the engine reads it (line break
// and all); both empty unless it has the two parts.
QVariantMap usbIdFields(const QString& usbid);

}  // namespace panelcore
