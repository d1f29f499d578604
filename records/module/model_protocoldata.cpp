#include "model_protocoldata.h"

namespace {
// Registered when the library loads, so that records cross queued
// connections without every owner having to register them first.
const int kMetaTypeId = qRegisterMetaType<model_Protocoldata>("model_Protocoldata");
}  // namespace

model_Protocoldata::model_Protocoldata()
    : ip(QStringLiteral("100.100.100.100")), secondIp(QStringLiteral("100.100.100.100")), text(QLatin1String("")) {
  (void)kMetaTypeId;
}

model_Protocoldata::model_Protocoldata(const model_Protocoldata& other) = default;
model_Protocoldata& model_Protocoldata::operator=(const model_Protocoldata& other) = default;
model_Protocoldata::~model_Protocoldata() = default;
