// Kernel uevents (the NETLINK_KOBJECT_UEVENT multicast), one socket per
// listener. On the device: a raw netlink socket bound to port id 0 and the
// multicast groups 0xF. Under DEVICE_SIM: an AF_UNIX datagram socket bound at
// device_path("/run/uevent/<pid>.<fd>"); a simulator delivers each uevent by
// sending it to every socket in that folder (sim/alsa/uevent_sim.h). Either
// way a read gives one raw message: "ACTION=...\0SUBSYSTEM=...\0...".
#pragma once

// The socket (non-blocking reads are the caller's choice), or -1 with errno set.
int uevent_socket_create(void);
// Joins the multicast (binds the simulated socket's name): 0, or -1 with errno set.
int uevent_socket_bind(int fd);
// Closes the socket (and removes a simulated socket's name).
void uevent_socket_close(int fd);
