// panelui's start-up: the engine before any window, the HDMI-output wait, the
// network, the translator, the QML types and picture providers, then the window.
#pragma once
#include "engine_calls.h"
#include "hdmi_wait.h"

struct StartupDeps {
  PanelEngineCalls engine;
  SecondSleeper sleep = sleepSeconds;
};

// Runs the start-up and the event loop; returns the program's exit code.
int runPanelUi(int& argc, char** argv, const StartupDeps& deps);
