// A program that links both the control daemon and the engine library sees
// two command servers under the same names (InitRs232CommandVariable,
// TaskCommand). Calls by name reach the daemon's; the engine's stay
// reachable in the library, and each side works on its own channels only.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "castkit_api.h"
#include "channels.h"
#include "cmd_reply.h"
#include "fifo_command_server.h"
#include "rtmp_pusher.h"

namespace {

using Step = void (*)();

// The library's own definition of a name the program also defines.
Step engineOwn(const char* symbol) {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&castkit_version), &info)) return nullptr;
  void* library = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
  return library ? reinterpret_cast<Step>(dlsym(library, symbol)) : nullptr;
}

std::string urlRequest(const std::string& urls) {
  const int length = int(urls.size()) + 1;
  Command_TypeDef request{0, 9, 0xF0, 0xAF, 0, uint8_t(length & 0xFF), uint8_t(length >> 8), 0};
  char text[kCommandFrameLen + 1] = "<T................>";
  Rs232CommandToStr(&request, text);
  uint8_t sum = 0;
  for (char c : urls) sum = uint8_t(sum + uint8_t(c));
  return std::string(text) + urls + char(sum);
}

TEST(SharedNames, EachCommandServerServesOnlyItsOwnChannels) {
  const Step engineInit = engineOwn("_Z24InitRs232CommandVariablev");
  const Step engineTask = engineOwn("_Z11TaskCommandv");
  ASSERT_NE(engineInit, nullptr);
  ASSERT_NE(engineTask, nullptr);
  ASSERT_NE(engineTask, &TaskCommand) << "the name resolves to the daemon's in this program";

  InitRs232CommandVariable();
  engineInit();
  rtmp_pusher_all_url_config_change("rtmp://before/0", nullptr, nullptr, nullptr);

  // Bytes the engine's FIFO receiver takes stay in the engine's channels.
  std::string bytes = urlRequest("rtmp://engine/1");
  rs232command_rfifo_server_recv_process(reinterpret_cast<unsigned char*>(bytes.data()), int(bytes.size()));
  TaskCommand();
  EXPECT_EQ(rtmp_pusher_url_slot(0), "rtmp://before/0") << "the daemon's pass did not serve them";
  for (int i = 0; i < kCmdChannelCount; ++i) EXPECT_EQ(Channel_Binding(i).type, kSourceFree) << "daemon channel " << i;
  engineTask();
  EXPECT_EQ(rtmp_pusher_url_slot(0), "rtmp://engine/1");

  // Bytes of a daemon channel are not the engine's to serve.
  bytes = urlRequest("rtmp://daemon/2");
  IsrReceiveBuffer(kSourceFifo, 0, reinterpret_cast<const uint8_t*>(bytes.data()), int(bytes.size()));
  engineTask();
  EXPECT_EQ(rtmp_pusher_url_slot(0), "rtmp://engine/1");
}

}  // namespace
