// The engine calls of the start-up, as one set that tests replace; the program
// uses the engine library's own functions (castkit_binding.cpp).
#pragma once
#include <functional>

struct PanelEngineCalls {
  std::function<int()> init;
  std::function<void(int mode)> setCropMode;
  std::function<void(bool on)> enableSavePvwJpeg;
  std::function<bool()> hdmiOutIsConnect;
};

PanelEngineCalls castkitEngineCalls();
