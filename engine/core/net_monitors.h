// Two polling monitors: the processor load of the device's web server
// (found through ps and top, once a second) and whether the USB network
// interface "usb0" or the Ethernet interface "eth0" exists (every 500 ms).
#pragma once

// Web-server load monitor. init returns the thread-creation result (0 when
// it runs); uninit stops the thread and waits for it to end.
int cpu_info_monitor_thread_init(void);
void cpu_info_monitor_thread_uninit(void);
float kovaweb_cpu_used(void);  // percent; 0.0 before the first measurement
void* cpu_info_monitor_process(void* arg);  // one measurement
int get_pid(const char* name);              // the web server's pid, 0 when none (name is not used)
float get_pid_cpu_used(int pid);            // percent, 0.0 when unknown

// Network link monitor: init starts its thread (0), uninit stops and joins it.
int net_status_monitor_init(void);
void net_status_monitor_uninit(void);
bool net_status_is_connect(void);
void net_status_set_connect(bool connected);

// Interface status: -1 a probe cannot run, 0 no such interface, 1 not up,
// 2 up without carrier, 3 up with carrier. By ifconfig output, and the same
// through socket requests.
int cshell_netlink_status(const char* name);
int socket_netlink_status(const char* name);
