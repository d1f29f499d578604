#include "nginx_rtmp.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tcp_proxy.h"

namespace {

bool accepts(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr = loopback_address(port);
  const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  close(fd);
  return ok;
}

}  // namespace

NginxRtmp::NginxRtmp(int port) : port_(port) {
  char tmpl[] = "/tmp/kv-nginx-XXXXXX";
  if (!mkdtemp(tmpl)) return;
  dir_ = tmpl;
  std::filesystem::create_directories(dir_ + "/rec");
  std::filesystem::create_directories(dir_ + "/logs");
  const std::string conf = dir_ + "/nginx.conf";
  std::ofstream(conf) << "load_module /usr/lib/nginx/modules/ngx_rtmp_module.so;\n"
                         "daemon off;\nmaster_process off;\nworker_processes 1;\n"
                         "pid " << dir_ << "/nginx.pid;\n"
                         "error_log " << dir_ << "/logs/error.log info;\n"
                         "events { worker_connections 64; }\n"
                         "rtmp { server { listen 127.0.0.1:" << port_ << "; max_message 16M;\n"
                         "  application live { live on; record all; record_unique off;\n"
                         "    record_path " << dir_ << "/rec; } } }\n";
  // Everything the child needs is made before the fork: a child of a
  // process with threads must not allocate.
  const std::string log = dir_ + "/logs/error.log";
  const pid_t forked = fork();
  if (forked == 0) {
    // Dies with the test, and holds none of its output pipes, so a test that
    // is killed never leaves a server behind or keeps ctest waiting.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    const int null_fd = open("/dev/null", O_RDWR);
    dup2(null_fd, STDIN_FILENO);
    dup2(null_fd, STDOUT_FILENO);
    dup2(null_fd, STDERR_FILENO);
    execlp("nginx", "nginx", "-p", dir_.c_str(), "-e", log.c_str(), "-c", conf.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  server_ = Child(forked);  // no child after a failed fork: nothing is waited for or signalled
  for (int i = 0; i < 500 && server_.running(); ++i) {
    if (accepts(port_)) return;
    usleep(10000);
  }
  server_.kill();
}

NginxRtmp::~NginxRtmp() {
  if (server_.signal(SIGTERM)) server_.wait();
  if (!dir_.empty() && !std::getenv("KV_KEEP_NGINX")) std::filesystem::remove_all(dir_);
}

std::string NginxRtmp::url(const std::string& stream) const {
  return "rtmp://127.0.0.1:" + std::to_string(port_) + "/live/" + stream;
}
