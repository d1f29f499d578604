// The test owner of the queue workers: the UI-process library's record carrier
// (platform/panelcore/record_carrier.h) keeping every record and reply it
// carries, on a port of its own.
#pragma once
#include "record_carrier.h"

using OwnerRoutes = CarrierRoutes;

class TestOwner : public RecordCarrier {
 public:
  explicit TestOwner(OwnerRoutes routes) : RecordCarrier(std::move(routes), true) {}
};
