// Shared set-up of the peer tests: the owned workers (owned_workers.h) and
// the log lines of a Python peer.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <sstream>
#include <string>
#include <vector>

#include "owned_workers.h"
#include "peer_process.h"

// The JSON lines a peer logged.
inline std::vector<QJsonObject> jsonLines(const std::string& path) {
  std::vector<QJsonObject> out;
  std::istringstream in(readText(path));
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) out.push_back(QJsonDocument::fromJson(QByteArray::fromStdString(line)).object());
  }
  return out;
}

inline std::string peerScript(const char* name) { return std::string(PEER_DIR) + "/" + name; }

// The system's Python, not a wrapper that may take long to start.
inline std::string python() { return access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3"; }

// How long a peer may take to start on a loaded machine.
constexpr int kPeerStartMs = 30000;
