// Where the input pages' values sit in an input's property record
// (ModelKovaQuarn::inputProperty, sent as the input's settings block), and
// the reading of the block's report.
#pragma once
#include <QByteArray>
#include <QVariantMap>

#include "model_kovaquarn.h"

namespace panelcore {

constexpr int kPropertyConnector = 10;  // 0 HDMI, 1 SDI
constexpr int kPropertyBrightness = 13;
constexpr int kPropertyContrast = 14;
constexpr int kPropertySaturation = 16;
constexpr int kPropertyRed = 17;
constexpr int kPropertyGreen = 18;
constexpr int kPropertyBlue = 19;
constexpr int kPropertyColourOn = 21;

// Takes a settings block report (29 bytes) into `values`, keeping the
// connector, which the report does not carry. False for a short block.
bool readPropertyReport(const QByteArray& block, int32_t (&values)[ModelKovaQuarn::kPropertyValues]);

// The record the input property page shows.
QVariantMap propertyRecord(const int32_t (&values)[ModelKovaQuarn::kPropertyValues]);

}  // namespace panelcore
