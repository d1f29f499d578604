// A request's round trip through the UI-process stand-in beside an
// independent client asking the same controld: board_sim and controld start
// in a fresh device root, the client's rounds run first (they wait until
// controld answers), then the stand-in's.
#pragma once
#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "panelcore_link.h"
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

// The stand-in's rounds over the link: each times `ask` until `answers` has
// grown by `perRound` (4 s at the most). Empty when the link does not start,
// a round goes unanswered or `whole` finds an answer short.
inline std::vector<double> linkRounds(
    int rounds, const int& answers, int perRound, const std::function<void()>& ask,
    const std::function<bool()>& whole = [] { return true; }) {
  std::vector<double> out;
  if (!PanelcoreLink::instance().startNetwork()) return out;
  for (int round = 0; round < rounds; ++round) {
    QElapsedTimer t;
    t.start();
    const int want = answers + perRound;
    ask();
    while (answers < want && t.elapsed() < 4000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    if (answers < want || !whole()) return {};
    out.push_back(double(t.nsecsElapsed()) / 1e9);
  }
  PanelcoreLink::instance().stopNetwork();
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
