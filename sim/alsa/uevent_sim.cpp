/*
 * Builds uevent texts and sends one as a datagram to the socket names listed in run/uevent under a
 * device root. Building and sending are separate calls, and nothing is kept between them: each
 * send opens its own socket and lists the directory afresh.
 */
#include "uevent_sim.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

std::string uevent_sim_message(std::initializer_list<std::string> fields) {
  std::string message;
  for (const auto& f : fields) {
    message += f;
    message += '\0';
  }
  return message;
}

int uevent_sim_send(const std::string& device_root, const std::string& message) {
  const fs::path dir = fs::path(device_root) / "run/uevent";
  std::error_code ec;
  // Without the directory nobody can be listening, so the count is 0, as it is when no socket can
  // be opened.
  if (!fs::is_directory(dir, ec)) return 0;
  const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return 0;
  // Counts only datagrams handed over whole; the send does not wait, so a listener with a full
  // queue is passed over.
  int reached = 0;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    sockaddr_un to{};
    to.sun_family = AF_UNIX;
    const std::string path = entry.path().string();
    // The name must leave room for its NUL: a 108-byte sun_path takes 107 characters.
    if (path.size() >= sizeof to.sun_path) continue;
    memcpy(to.sun_path, path.c_str(), path.size() + 1);
    // A listener that went away without removing its name is skipped.
    if (sendto(fd, message.data(), message.size(), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&to), sizeof to) ==
        ssize_t(message.size()))
      ++reached;
  }
  close(fd);
  return reached;
}

std::string uevent_sim_uac_stream(const std::string& direction, const std::string& state) {
  const std::string devpath = "/devices/virtual/u_audio/UAC1_Gadget 0";
  if (state.empty())
    return uevent_sim_message({"change@" + devpath, "ACTION=change", "DEVPATH=" + devpath, "SUBSYSTEM=u_audio",
                               "USB_STATE=SET_INTERFACE", "STREAM_DIRECTION=" + direction, "SEQNUM=4242"});
  return uevent_sim_message({"change@" + devpath, "ACTION=change", "DEVPATH=" + devpath, "SUBSYSTEM=u_audio",
                             "USB_STATE=SET_INTERFACE", "STREAM_DIRECTION=" + direction, "STREAM_STATE=" + state,
                             "SEQNUM=4242"});
}
