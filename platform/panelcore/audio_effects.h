// The audio board's effect records as the effect screens hold them (objects
// with named integer fields) and as the builders and answers carry them (the
// 16-bit values of one ModelAudio block).
#pragma once
#include <QByteArray>
#include <QVariantMap>

#include "model_audio.h"

namespace panelcore {

// Types: 0 input gain, 1 equalizer, 2 reverb, 3 echo, 4 voice change.
constexpr int kEffectTypes = 5;
// Noise reduction runs on the two microphone inputs only.
constexpr int kNoisePages = 2;

// The record's fields in their block order for channel `channel`; missing
// fields and unused values are 0. The gain goes out in hundredths of a dB.
ModelAudio effectModel(int channel, int type, const QVariantMap& record);
// An answered block (the builder's layout) as a record; empty when too short.
QVariantMap effectRecord(int type, const QByteArray& block);

// {noiseEnable, eqEnable, echoEnable, reverbEnable, voiceEnable} of input
// page 0-2 as the board last answered them (0 before any answer).
QVariantMap advanceStatus(int page);

// Asks the switcher for the audio board's version (0x68 sub 3); the answer
// is kept for getDevVersionFromAudio.
void askAudioBoardVersion();

}  // namespace panelcore
