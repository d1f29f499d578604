#include "demux.h"

#include <mutex>

#include "engine_module.h"

const DemuxCalls* demux(void) {
  static const DemuxCalls* calls = nullptr;
  static std::once_flag opened;
  std::call_once(opened, [] {
    if (auto get =
            reinterpret_cast<const DemuxCalls* (*)()>(engine_module_symbol(kDemuxModule, kDemuxSymbol, "demuxer")))
      calls = get();
  });
  return calls;
}
