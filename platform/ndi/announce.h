// Discovery datagrams on the multicast group: a sender announces itself once a
// second and at once when a finder asks; it says goodbye when destroyed.
// Layout (little-endian): "KVNA", version 1, kind, two zero bytes, the
// sender's 64-bit id, then for announces and goodbyes its TCP port, PTZ flag,
// and three texts (16-bit length and bytes): name, URL address, groups.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ndi_rt {

constexpr uint32_t kAnnounceMagic = 0x414E564B;  // "KVNA"
constexpr char kAnnounceGroup[] = "239.255.71.33";
constexpr uint16_t kAnnouncePort = 47231;
constexpr size_t kAnnounceMaxSize = 16384;
constexpr size_t kAnnounceMaxText = 4096;  // longer names and addresses are cut

enum class AnnounceKind : uint8_t { kAnnounce = 1, kQuery = 2, kGoodbye = 3 };

struct Announce {
  AnnounceKind kind = AnnounceKind::kAnnounce;
  uint64_t id = 0;
  uint16_t port = 0;
  bool ptz = false;
  std::string name;
  std::string url;
  std::string groups;
};

std::vector<uint8_t> encodeAnnounce(const Announce& a);
// false for anything that is not exactly one well-formed datagram.
bool parseAnnounce(const uint8_t* p, size_t n, Announce* out);

}  // namespace ndi_rt
