/*
 * Two background polls each keep their result in an atomic, so the getters answer at once without
 * running a command. The load poll gets a pid from ps, passes it to top and stores the percentage.
 * The link poll asks ifconfig about two interfaces and changes the connected flag only on a
 * transition. Both rest on one helper that runs a shell command and captures its output. The
 * socket-based status query stands apart, and the link poll does not use it.
 */
#include "net_monitors.h"

#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform_thread.h"
#include "systick.h"
#include "thread_services.h"

namespace {
constexpr float kBusyPercent = 50.0f;
constexpr uint32_t kLinkPollMs = 500;
constexpr int kPrintEvery = 100;

std::atomic<float> g_web_load{0.0f};
PollingThread g_load_poller(
    "kovaweb_cpu", [] { cpu_info_monitor_process(nullptr); }, 1000);

std::atomic<bool> g_connected{false};
std::atomic<bool> g_link_run{false};
// Never destroyed: joining a monitor still running at process exit would hang the exit.
Zarkeno::PlatformThread& linkThread() {
  static auto* thread = new Zarkeno::PlatformThread();
  return *thread;
}
std::atomic<int> g_none_prints{0};
std::atomic<int> g_linked_prints{0};

// Output of a command, up to 8191 bytes; false when it cannot be started.
bool commandOutput(const std::string& command, std::string* out) {
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return false;
  char buffer[8192];
  const size_t n = fread(buffer, 1, sizeof buffer - 1, pipe);
  pclose(pipe);
  out->assign(buffer, n);
  return true;
}

// A command that cannot be started and one that prints nothing both give an empty string, which
// atoi and strtof turn into 0.
std::string firstLine(const std::string& command) {
  std::string out;
  if (!commandOutput(command, &out)) return std::string();
  if (out.size() > 511) out.resize(511);
  return out.substr(0, out.find('\n'));
}

void printThinned(std::atomic<int>* counter, const char* format) {
  // fetch_add returns the count before this call, so the 1st, 101st and 201st calls print.
  if (counter->fetch_add(1) % kPrintEvery == 0) fprintf(stderr, format, "cshell_netlink_status");
}

void linkMonitor() {
  while (g_link_run.load()) {
    const int usb = cshell_netlink_status("usb0");
    const int eth = cshell_netlink_status("eth0");
    // A probe that could not run gives -1 and counts as absent, like 0; usb0 at -1 with eth0 at 1
    // is still true.
    const bool exists = usb >= 1 || eth >= 1;  // existence counts, not the link
    if (exists && !g_connected.load()) {
      printf("==wyl  have usb0 network plugin\n");
      g_connected.store(true);
    } else if (!exists && g_connected.load()) {
      printf("==wyl   usb0 network plugout \n");
      g_connected.store(false);
    }
    fflush(stdout);
    systick_delayMs(kLinkPollMs);
  }
}
}  // namespace

int get_pid(const char*) {
  return atoi(firstLine("ps -aux | grep kovaweb | awk '{print $2}'").c_str());
}

float get_pid_cpu_used(int pid) {
  char command[128];
  snprintf(command, sizeof command, "top -b -n 1 -p %d | grep %d | awk '{print $7}'", pid, pid);
  return strtof(firstLine(command).c_str(), nullptr);
}

void* cpu_info_monitor_process(void*) {
  const int pid = get_pid("/usr/bin/kovaweb.jar");
  const float load = get_pid_cpu_used(pid);
  g_web_load.store(load);
  if (load > kBusyPercent) {
    printf("=====wyl get kovaweb /usr/bin/kovaweb.jar pid:%d cpu used %.2f "
           "------------------!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!\n",
           pid, double(load));
    fflush(stdout);
  }
  return nullptr;
}

int cpu_info_monitor_thread_init(void) { return g_load_poller.start(); }

void cpu_info_monitor_thread_uninit(void) { g_load_poller.stop(); }

float kovaweb_cpu_used(void) { return g_web_load.load(); }

// Three probes narrow the state, and the first empty output decides. ifconfig -a also lists
// interfaces that are down, plain ifconfig leaves them out: eth0 up with its cable out passes
// both, shows no RUNNING and gives 2.
int cshell_netlink_status(const char* name) {
  const std::string quoted = shell_quote(name ? name : "");
  std::string out;
  if (!commandOutput("ifconfig -a | grep " + quoted, &out)) return -1;
  if (out.empty()) {
    printThinned(&g_none_prints, "%s:DEVICE_NONE\r\n");
    return 0;
  }
  if (!commandOutput("ifconfig |grep " + quoted, &out)) return -1;
  if (out.empty()) {
    fprintf(stderr, "%s:DEVICE_DOWN\r\n", "cshell_netlink_status");
    return 1;
  }
  if (!commandOutput("ifconfig " + quoted + " | grep RUNNING | awk '{print $3}'", &out)) return -1;
  if (out.empty()) {
    fprintf(stderr, "%s,DEVICE_UNPLUGGED\r\n", "cshell_netlink_status");
    return 2;
  }
  printThinned(&g_linked_prints, "%s:DEVICE_LINKED\r\n");
  return 3;
}

int socket_netlink_status(const char* name) {
  if (!name || strlen(name) >= IFNAMSIZ) return 0;
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0) return -1;
  ifreq request{};
  strncpy(request.ifr_name, name, IFNAMSIZ - 1);
  int status;
  if (ioctl(fd, SIOCGIFFLAGS, &request) != 0)
    status = 0;
  else if (!(request.ifr_flags & IFF_UP))
    status = 1;
  else
    status = (request.ifr_flags & IFF_RUNNING) ? 3 : 2;
  close(fd);
  return status;
}

int net_status_monitor_init(void) {
  // The exchange keeps a second call from spawning a second thread. It also sets the flag before
  // the thread exists, as linkMonitor would otherwise read false and return at once.
  if (g_link_run.exchange(true)) return 0;
  linkThread() = Zarkeno::PlatformThread::spawn(linkMonitor, "net_status");
  return 0;
}

void net_status_monitor_uninit(void) {
  // Cleared before the stop, which waits for the thread: the loop ends only when it reads false
  // here.
  g_link_run.store(false);
  linkThread().stop();
}

bool net_status_is_connect(void) { return g_connected.load(); }

// A running monitor overrides this: false set while eth0 exists turns back to true on the next
// pass, and the plug-in message is printed again.
void net_status_set_connect(bool connected) { g_connected.store(connected); }
