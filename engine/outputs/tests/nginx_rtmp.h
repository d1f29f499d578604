// A real RTMP server for tests: nginx with its RTMP module on loopback,
// recording every published stream as an FLV file.
#pragma once
#include <sys/types.h>

#include <string>

class NginxRtmp {
 public:
  explicit NginxRtmp(int port = 1935);
  ~NginxRtmp();
  NginxRtmp(const NginxRtmp&) = delete;
  NginxRtmp& operator=(const NginxRtmp&) = delete;

  bool running() const { return pid_ > 0; }
  std::string url(const std::string& stream) const;
  // Path of the recording of a stream (written while it is published).
  std::string recording(const std::string& stream) const { return dir_ + "/rec/" + stream + ".flv"; }
  const std::string& dir() const { return dir_; }

 private:
  int port_;
  pid_t pid_ = -1;
  std::string dir_;
};
