// A real RTMP server for tests: nginx with its RTMP module on loopback,
// recording every published stream as an FLV file.
#pragma once
#include <string>

#include "child_process.h"

class NginxRtmp {
 public:
  explicit NginxRtmp(int port = 1935);
  ~NginxRtmp();
  NginxRtmp(const NginxRtmp&) = delete;
  NginxRtmp& operator=(const NginxRtmp&) = delete;

  bool running() const { return bool(server_); }
  std::string url(const std::string& stream) const;
  // Path of the recording of a stream (written while it is published).
  std::string recording(const std::string& stream) const { return dir_ + "/rec/" + stream + ".flv"; }
  const std::string& dir() const { return dir_; }

 private:
  int port_;
  Child server_;
  std::string dir_;
};
