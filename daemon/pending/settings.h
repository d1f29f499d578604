// Entry points of other daemon modules that the settings and format code
// call. Until those modules land, do-nothing stand-ins in settings.cpp answer.
#pragma once
#include <cstdint>

// Input signal state: the format index of the port carrying input n.
uint8_t GetWindowInputFormat(int n);
