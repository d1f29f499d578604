// Fuzzes the packet parsers and the output AVI rebuild with areas of any
// size and content: the first byte picks the area size, the rest is the area.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "gsv2k11_packets.h"

using namespace gsv2k11;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint8_t areaSize = uint8_t(data[0] % 40);
  std::vector<uint8_t> area(data + 1, data + size);
  area.resize(areaSize);  // exactly the area: a read past it is a fault
  if (area.empty()) return 0;
  Packet p = PacketFromArea(area.data(), areaSize);
  AvVideoInfo v{};
  AvAudioInfo a{};
  a.audioType = 12;
  a.packetKind = data[1] % 5;
  ParseAvi(p, v);
  ParseAudioIf(p, a);
  ParseVendor(p, v, uint16_t(data[1] * 3));
  if (areaSize >= 5) ParseChannelStatus(area.data(), a);
  ParseGeneralControl(area.data(), areaSize);
  const AviPlan plan = PlanOutputAvi(p, v.colorSpace, v.colorimetry, data[1] & 1, v.pixelRepetition, data[1] & 2);
  if (plan.packet.size > kPacketBytes) __builtin_trap();
  PacketSignature(plan.packet);
  return 0;
}
