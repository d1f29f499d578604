// Entry points of modules that the daemon's core calls and that are built
// elsewhere (the command groups; gsv.h, included here, declares the HDMI chip
// driver). Until a module lands, a weak stand-in in core.cpp does nothing (a
// command group answers negatively); the real definition wins at link time.
#pragma once
#include <cstdint>

#include "hdmichip/gsv.h"
