// Stream URLs that are bad in each way a service can be, beside a live one:
// a server that never answers, a refused port, a name whose resolver never
// answers, a server that answers the handshake and then stops reading, one
// that stops reading in the middle of the stream, and URLs librtmp cannot
// use. For the tests and the benchmark of the pusher; each runs in a
// private network namespace.
#pragma once
#include <memory>
#include <string>
#include <vector>

struct MediaFixture;
class PeerProcess;
class TcpProxy;

enum class BadUrl { Silent, Refused, Unresolvable, HandshakeThenDeaf, StopsReadingMidStream, Unusable };

class BadDestination {
 public:
  BadDestination();
  ~BadDestination();
  BadDestination(const BadDestination&) = delete;
  BadDestination& operator=(const BadDestination&) = delete;

  // Starts what the URL points at on a loopback port of its own (an
  // unresolvable name needs use_private_resolver first); false when its
  // server did not come up. peers: the folder of bad_rtmp_peer.py.
  bool start(BadUrl kind, int port, const std::string& peers, const std::string& log_dir);
  // The line(s) of the URL file.
  const std::string& lines() const { return lines_; }
  // The URL a stream that stops reading mid-stream is published to.
  const std::string& url() const { return url_; }
  // From now on the server that stops reading mid-stream reads nothing.
  void stopReading();

 private:
  std::unique_ptr<PeerProcess> peer_;
  std::unique_ptr<TcpProxy> proxy_;
  std::string lines_, url_;
};

// Points this process's resolver at a name server on 127.0.0.1 (the silent
// one BadUrl::Unresolvable starts), through a private mount of
// "/etc/resolv.conf"; dir holds the file. false when that is not possible.
bool use_private_resolver(const std::string& dir);

// The video packets of a stream copy: how many, and the largest step between
// their stamps (the pusher stamps each with the time it sends it).
struct ReceivedVideo {
  int frames = 0;
  double max_gap_ms = 0;
  std::string error;  // why the run could not be made; empty when it was
};
ReceivedVideo received_video(const std::string& file);

// One run of the pusher in this process (in a private network namespace):
// nginx as the live server, the bad URLs in the slots before it, the clip
// pushed from its key frame at its own pace with its sound for `seconds`
// once the live URL is connected; what nginx received of the live stream.
// A server that stops reading mid-stream does so a second in.
ReceivedVideo stream_beside_bad_urls(const std::vector<BadUrl>& bad, const MediaFixture& clip, int seconds,
                                     const std::string& peers);
