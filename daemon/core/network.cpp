// Network settings: the live configuration read from the system, the wanted
// one in UserPref and the DHCP client's file that applies it.
#include "network.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "devroot.h"
#include "replace_file.h"
#include "settings.h"
#include "timer.h"

namespace {

constexpr int kLineMax = 1024;  // 1023 characters and the terminator
constexpr uint32_t kSaveDelayMs = 1000, kApplyDelayMs = 1500, kReapplyDelayMs = 3000;

struct LiveConfig {
  char name[32];
  uint8_t mac[6];
  uint8_t dhcp;
  uint8_t address[4], mask[4], gateway[4], dns[4];
};
LiveConfig g_live{};
bool g_showStored = false;  // the address was set by command: show the wanted values

bool readQuad(const char* text, const char* format, uint8_t out[4]) {
  int a, b, c, d;
  if (std::sscanf(text, format, &a, &b, &c, &d) != 4) return false;
  out[0] = uint8_t(a);
  out[1] = uint8_t(b);
  out[2] = uint8_t(c);
  out[3] = uint8_t(d);
  return true;
}

// Runs a tool and hands its output to take() line by line; false (printed)
// when it cannot be started.
template <typename Take>
bool eachToolLine(const char* command, Take take) {
  FILE* pipe = popen(command, "r");
  if (!pipe) {
    printf("execute command failed: %s\n", std::strerror(errno));
    return false;
  }
  char line[kLineMax];
  while (std::fgets(line, sizeof line, pipe)) take(line);
  pclose(pipe);
  return true;
}

template <typename Take>
void eachFileLine(const char* path, Take take) {
  FILE* f = std::fopen(device_path(path).c_str(), "r");
  if (!f) return;
  char line[kLineMax];
  while (std::fgets(line, sizeof line, f)) take(line);
  std::fclose(f);
}

// Replaces a file with bytes, whole or not at all, so the DHCP client never
// reads half a file; a link at the name is refused, never written through.
// False (printed) on any failure; the old file stays.
bool replaceFile(const char* path, const std::string& bytes) {
  const bool ok = replace_file(device_path(path).c_str(), bytes.data(), bytes.size());
  if (!ok) printf("write %s failed: %s\r\n", path, std::strerror(errno));
  return ok;
}

bool readWhole(const char* path, std::string* bytes) {
  std::ifstream in(device_path(path), std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool copyFile(const char* from, const char* to) {
  std::string bytes;
  if (!readWhole(from, &bytes)) {
    printf("copy %s to %s failed: %s\r\n", from, to, std::strerror(errno));
    return false;
  }
  return replaceFile(to, bytes);
}

const char* interfaceName() { return g_live.name[0] ? g_live.name : "eth0"; }

void savePref(void) { UserPref_Save(); }

void armApply(void) {
  Timer_Start(savePref, kSaveDelayMs);
  Timer_Start(Net_ApplyDeferred, kApplyDelayMs);
}

void printWanted(void) {
  const UserPref* p = GetUserPref();
  const uint8_t *ip = p->ipAddress, *m = p->netMask, *g = p->gateway;
  printf("DHCP=%d,IP=%d.%d.%d.%d\r\n", p->dhcpOn, ip[0], ip[1], ip[2], ip[3]);
  printf("NetMask=%d.%d.%d.%d\r\n", m[0], m[1], m[2], m[3]);
  printf("DefGW=%d.%d.%d.%d\r\n", g[0], g[1], g[2], g[3]);
}

constexpr size_t kNameMax = 15;  // the kernel's limit on an interface name

// The interface a header line of the tool's output names: the text before the
// first blank (the newer tools' "eth0: flags=..." loses its colon). Empty
// when the line holds no two blanks, or for what cannot be an interface name.
std::string headerName(const char* line) {
  if (!std::strstr(line, "  ")) return {};
  size_t len = std::strcspn(line, " \t\r\n");
  if (len > 0 && line[len - 1] == ':') --len;
  if (len == 0 || len > kNameMax || std::memchr(line, '/', len)) return {};
  return std::string(line, len);
}

bool isLoopbackHeader(const char* line) { return std::strstr(line, "Loopback") || std::strstr(line, "LOOPBACK"); }

}  // namespace

int Net_PrefixLength(const uint8_t mask[4]) {
  int bits = 0;
  for (int i = 0; i < 4; ++i)
    for (int b = 7; b >= 0; --b) {
      if (!((mask[i] >> b) & 1)) return bits;
      ++bits;
    }
  return bits;
}

// The tool lists one block per interface: a header line with the name at its
// start, then indented lines. The live values come from the first block that
// is not the loopback, and only from that block: the name goes into the DHCP
// client's file, so never another interface's, nor a piece of a header.
int Net_ReadLive(void) {
  bool lineStart = true, chosen = false, done = false, inet = false;
  const bool started = eachToolLine("ifconfig", [&](const char* line) {
    const bool header = lineStart && line[0] != ' ' && line[0] != '\t' && line[0] != '\n';
    lineStart = std::strchr(line, '\n') != nullptr;  // a longer line comes in pieces
    if (done) return;
    if (header) {
      if (chosen) {
        done = true;
        return;
      }
      const std::string name = headerName(line);
      if (name.empty() || isLoopbackHeader(line)) return;
      chosen = true;
      printf("len = %d\n", int(name.size()));
      std::snprintf(g_live.name, sizeof g_live.name, "%s", name.c_str());
      printf("eth0 name:%s\n", g_live.name);
      if (const char* hw = std::strstr(line, "HWaddr ")) {
        unsigned m[6];
        if (std::sscanf(hw, "HWaddr %x:%x:%x:%x:%x:%x", &m[0], &m[1], &m[2], &m[3], &m[4], &m[5]) == 6)
          for (int i = 0; i < 6; ++i) g_live.mac[i] = uint8_t(m[i]);
      }
      return;
    }
    if (!chosen || inet) return;
    const char* at = std::strstr(line, "inet addr:");
    if (!at) return;
    inet = true;
    readQuad(at, "inet addr:%d.%d.%d.%d", g_live.address);
    const char* mask = std::strstr(line, "Mask:");
    if (!mask || !readQuad(mask, "Mask:%d.%d.%d.%d", g_live.mask)) printf("get mask error\r\n");
  });
  if (!started) return -1;
  if (!chosen) {
    printf("no find :\r\n");
    return -1;
  }
  bool routed = false;
  if (!eachToolLine("ip route show", [&](const char* line) {
        const char* at = routed ? nullptr : std::strstr(line, "default via");
        if (at) routed = readQuad(at, "default via %d.%d.%d.%d", g_live.gateway);
      }))
    return -1;
  bool dns = false;
  eachFileLine(kResolvConf, [&](const char* line) {
    const char* at = dns ? nullptr : std::strstr(line, "nameserver");
    if (at) dns = readQuad(at, "nameserver %d.%d.%d.%d", g_live.dns);
  });
  const std::string ours = std::string("interface ") + g_live.name;
  bool staticAddress = false;
  eachFileLine(kDhcpcdConf,
               [&](const char* line) { staticAddress = staticAddress || std::strstr(line, ours.c_str()); });
  g_live.dhcp = staticAddress ? 0 : 1;
  // The DHCP client's own file, kept to switch DHCP on again later.
  if (g_live.dhcp) copyFile(kDhcpcdConf, kDhcpcdConfDhcp);
  const uint8_t *m = g_live.mac, *a = g_live.address, *k = g_live.mask, *g = g_live.gateway, *d = g_live.dns;
  printf("get mac = %x.%x.%x.%x.%x.%x\n", m[0], m[1], m[2], m[3], m[4], m[5]);
  printf("get ip = %d.%d.%d.%d\n", a[0], a[1], a[2], a[3]);
  printf("get mask = %d.%d.%d.%d\n", k[0], k[1], k[2], k[3]);
  printf("get gateway = %d.%d.%d.%d\n", g[0], g[1], g[2], g[3]);
  printf("get dns = %d.%d.%d.%d\n", d[0], d[1], d[2], d[3]);
  printf("get dhcp = %d\n", g_live.dhcp);
  return 0;
}

void Net_GetLive(uint8_t* dhcp, uint8_t address[4], uint8_t gateway[4], uint8_t mask[4], uint8_t dns[4],
                 uint8_t mac[6]) {
  *dhcp = g_live.dhcp;
  std::memcpy(address, g_live.address, 4);
  std::memcpy(gateway, g_live.gateway, 4);
  std::memcpy(mask, g_live.mask, 4);
  std::memcpy(dns, g_live.dns, 4);
  std::memcpy(mac, g_live.mac, 6);
}

int Net_ApplyLive(uint8_t dhcp, const uint8_t address[4], const uint8_t gateway[4], const uint8_t mask[4],
                  const uint8_t dns[4]) {
  bool ok;
  if (dhcp) {
    ok = copyFile(kDhcpcdConfDhcp, kDhcpcdConf);
  } else {
    char text[4 * 64];
    std::snprintf(text, sizeof text,
                  "interface %s\n"
                  "static ip_address=%d.%d.%d.%d/%d\n"
                  "static routers=%d.%d.%d.%d\n"
                  "static domain_name_servers=%d.%d.%d.%d\n",
                  interfaceName(), address[0], address[1], address[2], address[3], Net_PrefixLength(mask), gateway[0],
                  gateway[1], gateway[2], gateway[3], dns[0], dns[1], dns[2], dns[3]);
    ok = replaceFile(kDhcpcdConf, text);
  }
  if (!ok) return -1;  // the wanted values stay in UserPref; the next apply tries again
  g_live.dhcp = dhcp;
  std::memcpy(g_live.address, address, 4);
  std::memcpy(g_live.gateway, gateway, 4);
  std::memcpy(g_live.mask, mask, 4);
  std::memcpy(g_live.dns, dns, 4);
  return 0;
}

void Net_ApplyDeferred(void) {
  const UserPref* p = GetUserPref();
  Net_ApplyLive(p->dhcpOn, p->ipAddress, p->gateway, p->netMask, p->dns1);
}

void Net_SetAddress(const uint8_t address[4]) {
  std::memcpy(GetUserPref()->ipAddress, address, 4);
  g_showStored = true;
  armApply();
}

void Net_SetGateway(const uint8_t gateway[4]) {
  std::memcpy(GetUserPref()->gateway, gateway, 4);
  armApply();
}

void Net_SetMask(const uint8_t mask[4]) {
  std::memcpy(GetUserPref()->netMask, mask, 4);
  armApply();
}

void Net_SetDhcpOn(void) {
  GetUserPref()->dhcpOn = 1;
  armApply();
}

void Net_SetDhcpOff(void) {
  GetUserPref()->dhcpOn = 0;
  armApply();
}

void Net_GetAddress(uint8_t out[4]) { std::memcpy(out, GetUserPref()->ipAddress, 4); }
void Net_GetGateway(uint8_t out[4]) { std::memcpy(out, GetUserPref()->gateway, 4); }
void Net_GetMask(uint8_t out[4]) { std::memcpy(out, GetUserPref()->netMask, 4); }

void Net_Show(void) {
  // A failed reading leaves the wanted values as they are: what the tools did
  // not give would otherwise show (and be saved later) as DHCP off at 0.0.0.0.
  if (!g_showStored && Net_ReadLive() == 0) {
    UserPref* p = GetUserPref();
    p->dhcpOn = g_live.dhcp;
    std::memcpy(p->ipAddress, g_live.address, 4);
    std::memcpy(p->gateway, g_live.gateway, 4);
    std::memcpy(p->netMask, g_live.mask, 4);
    std::memcpy(p->dns1, g_live.dns, 4);
    std::memcpy(p->mac, g_live.mac, 6);
  }
  printWanted();
}

void Net_CheckApplied(void) {
  Net_ReadLive();
  const UserPref* p = GetUserPref();
  bool differs = p->dhcpOn != g_live.dhcp;
  if (!p->dhcpOn)
    differs = differs || std::memcmp(p->ipAddress, g_live.address, 4) || std::memcmp(p->netMask, g_live.mask, 4) ||
              std::memcmp(p->gateway, g_live.gateway, 4);
  if (differs) {
    printf("ResetInputSetting\r\n");
    Timer_Start(Net_ApplyDeferred, kReapplyDelayMs);
  }
  printWanted();
}

void Net_ResetForTests(void) {
  g_live = LiveConfig{};
  g_showStored = false;
}
