// Entry points of modules that the daemon's core calls and that are built
// elsewhere: gsv.h, included here, declares the HDMI chip driver. A module
// not built yet gets its weak stand-in in a core.cpp beside this file.
#pragma once
#include <cstdint>

#include "hdmichip/gsv.h"
