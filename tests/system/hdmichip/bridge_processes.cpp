/*
 * Starts helper programs with their output in a log file and follows them by polling files.
 * StartPeer and StartSim return true only after the child has logged that it is serving, so
 * requests can follow at once. Results come back as files in the device root: a summary once the
 * peer has stopped, or an answer to each simulator query.
 */
#include "bridge_processes.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "spawn_program.h"

namespace {

std::string readFile(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool waitForFile(const std::string& path, int timeout_ms) {
  for (int t = 0; t < timeout_ms; t += 10) {
    if (access(path.c_str(), F_OK) == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // One last look, for a file that appeared during the final sleep; with a zero timeout it is the
  // only look.
  return access(path.c_str(), F_OK) == 0;
}

// "name": {... "node": n ...} from the peer's JSON (one level deep).
int jsonCount(const std::string& json, const std::string& group, const std::string& node) {
  // [^}]* keeps the search inside the braces of the named group, since the same node name can
  // occur in several. A missing entry gives -1, which differs from a real count of 0.
  const std::regex re("\"" + group + "\": \\{[^}]*\"" + node + "\": ([0-9]+)");
  std::smatch m;
  return std::regex_search(json, m, re) ? std::stoi(m[1]) : -1;
}

}  // namespace

bool Process::start(const std::vector<std::string>& argv, const std::string& log) {
  log_ = log;
  child_ = Spawn(argv).outputTo(log).start();
  return bool(child_);
}

int Process::stop(int sig) {
  if (!child_.signal(sig)) return -1;
  int status = child_.wait(5000);
  if (status == -1) status = child_.kill();
  // A child ended by SIGTERM gives 143, one that had to be killed 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string Process::output() const { return readFile(log_); }

bool Process::waitFor(const std::string& text, int timeout_ms) const {
  for (int t = 0; t < timeout_ms; t += 10) {
    if (output().find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return output().find(text) != std::string::npos;
}

bool PeerSummary::hasNoViolations() const { return json.find("\"violations\": []") != std::string::npos; }
int PeerSummary::accepted(const std::string& node) const { return jsonCount(json, "accepted", node); }
int PeerSummary::requests(const std::string& node) const { return jsonCount(json, "requests", node); }

bool StartPeer(Process& peer, const std::string& root) {
  return peer.start({"python3", PEER_PATH, "--root", root, "--regs", root + "/bridge.regs", "--summary",
                     root + "/bridge.json"},
                    root + "/bridge.log") &&
         peer.waitFor("bridge_peer: serving", 10000);
}

PeerSummary StopPeer(Process& peer, const std::string& root) {
  PeerSummary s;
  // The summary is waited for only after a zero exit, but the text is read either way.
  s.read = peer.stop() == 0 && waitForFile(root + "/bridge.json", 1000);
  s.json = readFile(root + "/bridge.json");
  return s;
}

bool StartSim(Process& sim, const std::string& root) {
  return sim.start({HDMICHIP_SIM_PATH, root}, root + "/hdmichip_sim.log") && sim.waitFor("serving", 10000) &&
         waitForFile(root + "/dev/hdmichip.ctl", 1000);
}

std::string SimQuery(const std::string& root, const std::string& verb) {
  const std::string file = root + "/sim." + verb;
  // An answer left from an earlier query would end the wait at once.
  unlink(file.c_str());
  {
    // The inner scope closes the stream, which sends the buffered command before the wait begins.
    std::ofstream ctl(root + "/dev/hdmichip.ctl");
    ctl << verb << " " << file << "\n";
  }
  waitForFile(file, 3000);
  return readFile(file);
}
