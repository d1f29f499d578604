// A request's round trip through the UI-process stand-in beside an
// independent client asking the same controld: board_sim and controld start
// in a fresh device root, the client's rounds run first (they wait until
// controld answers), then the stand-in's.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "percentile.h"
#include "simulated_device.h"

// Rounds of a client script that prints one round's microseconds a line.
inline std::vector<double> scriptRounds(const std::string& command) {
  std::vector<double> out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  long us = 0;
  while (fscanf(p, "%ld", &us) == 1) out.push_back(double(us) / 1e6);
  pclose(p);
  return out;
}

// figure: the stand-in's rounds; reference: the client's.
inline RoundPair standInBesideClient(const DevicePaths& paths, const std::string& clientCommand, int rounds,
                                     const std::function<std::vector<double>()>& standInRounds) {
  RoundPair r;
  TempDeviceRoot root;
  setenv("DEVICE_SIM", "1", 1);
  SimulatedDevice device(root, paths);
  r.reference = scriptRounds(clientCommand);
  r.figure = standInRounds();
  r.ok = r.reference.size() == size_t(rounds) && r.figure.size() == size_t(rounds);
  if (!r.ok)
    fprintf(stderr, "rounds: stand-in %zu, client %zu\n%s\n", r.figure.size(), r.reference.size(),
            device.controld().log().c_str());
  return r;
}
