// What the panel objects' tests share: one application, and before each test
// the records left in the probe's queues (an earlier test may have started
// the link's network side, which would take them), the panel's lamps as a
// fresh program has them once controld answered its start-up question for
// the table (every key lit white) and no calibration waiting for its answer,
// whichever test ran before.
#pragma once
#include <gtest/gtest.h>

#include <QStringList>
#include <QVariantMap>
#include <vector>

#include "device_root.h"
#include "panelcore_link.h"
#include "panelcore_probe.h"
#include "reply_routes.h"
#include "test_app.h"

// controld's answer to the start-up's question for the LED table: every key lit white.
inline void reportFreshLedTable() {
  QStringList table{"64"};
  for (int key = 0; key < PanelcoreLink::kLedKeys; ++key) table << "1" << "ff" << "ff" << "ff";
  PanelcoreLink::instance().takeReportedLeds(table);
}

inline void resetPanelObjects() {
  ensureTestApp();
  PanelcoreLink::instance().stopNetwork();
  PanelcoreLink::instance().forgetPanel();
  reportFreshLedTable();
  PanelcoreProbe::instance().clear();
  panelcore::expectCalibrationAnswer(false);
}

class PanelObjectsTest : public ::testing::Test {
 protected:
  void SetUp() override { resetPanelObjects(); }
  void TearDown() override { PanelcoreProbe::instance().clear(); }
  TempDeviceRoot root_;
};

// The queued records as {command, sub-command, param1, param2, param3}, oldest first.
inline std::vector<std::vector<int>> queuedRecords() {
  std::vector<std::vector<int>> out;
  for (const QVariant& v : PanelcoreProbe::instance().queuedRecords()) {
    const QVariantMap r = v.toMap();
    out.push_back({r["command"].toInt(), r["subCommand"].toInt(), r["param1"].toInt(), r["param2"].toInt(),
                   r["param3"].toInt()});
  }
  return out;
}
