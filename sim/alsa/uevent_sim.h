// Simulated kernel uevents. Under DEVICE_SIM every uevent listener of the
// engine is an AF_UNIX datagram socket bound in "<device root>/run/uevent"
// (engine/core/uevent_socket.h); a simulated device delivers one uevent by
// sending the same datagram to each of them, as the kernel multicasts.
#pragma once
#include <initializer_list>
#include <string>

// The raw message: the fields joined with NUL bytes, a NUL at the end
// ("change@/devices/...", "ACTION=change", "SUBSYSTEM=u_audio", ...).
std::string uevent_sim_message(std::initializer_list<std::string> fields);

// Sends the message to every listener under the device root; the number of
// listeners it reached.
int uevent_sim_send(const std::string& device_root, const std::string& message);

// The UAC1 gadget's stream event: direction "IN" (the host records) or "OUT"
// (the host plays), state "ON" or "OFF"; an empty state leaves STREAM_STATE
// out of the message.
std::string uevent_sim_uac_stream(const std::string& direction, const std::string& state);
