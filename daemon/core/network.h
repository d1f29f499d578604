// The wired network settings: the wanted configuration in UserPref, the live
// one read with "ifconfig" and "ip route show" and from "/etc/resolv.conf"
// and "/etc/dhcpcd.conf", applied by rewriting the DHCP client's file (the
// client picks it up when it next reads it). Main-loop thread only.
#pragma once
#include <cstdint>

constexpr const char* kDhcpcdConf = "/etc/dhcpcd.conf";
constexpr const char* kDhcpcdConfDhcp = "/etc/dhcpcd.conf.dhcp";
constexpr const char* kResolvConf = "/etc/resolv.conf";

int Net_ReadLive(void);  // 0, or -1 when a tool cannot be started or says nothing
void Net_GetLive(uint8_t* dhcp, uint8_t address[4], uint8_t gateway[4], uint8_t mask[4], uint8_t dns[4],
                 uint8_t mac[6]);
// Stores the values as the live configuration and writes the DHCP client's
// file; 0, or -1 (printed) when the file cannot be replaced.
int Net_ApplyLive(uint8_t dhcp, const uint8_t address[4], const uint8_t gateway[4], const uint8_t mask[4],
                  const uint8_t dns[4]);
void Net_ApplyDeferred(void);  // the wanted configuration, as a deferred call
// Store into UserPref, then save it 1000 ms and apply it 1500 ms after the
// last of a row of changes.
void Net_SetAddress(const uint8_t address[4]);
void Net_SetGateway(const uint8_t gateway[4]);
void Net_SetMask(const uint8_t mask[4]);
void Net_SetDhcpOn(void);
void Net_SetDhcpOff(void);
void Net_GetAddress(uint8_t out[4]);
void Net_GetGateway(uint8_t out[4]);
void Net_GetMask(uint8_t out[4]);
void Net_Show(void);
void Net_CheckApplied(void);
// Leading one bits of a mask: 255.255.252.0 gives 22.
int Net_PrefixLength(const uint8_t mask[4]);
void Net_ResetForTests(void);
