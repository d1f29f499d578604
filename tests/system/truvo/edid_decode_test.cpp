// The EDIDs of setEdidInputPort, without the command's sum byte, read by
// edid-decode.
#include <cstdio>
#include <fstream>

#include "dal_vesk.h"
#include "dal_zorv.h"
#include "device_root.h"
#include "peer_fixture.h"

namespace {

// What one run of edid-decode gave: its exit code, or -1 if it did not exit normally, and
// everything it printed.
struct Decoded {
  int status;
  std::string text;
};

// Writes the blob to path, runs edid-decode on that file through the shell and collects its output
// until end of file. The path goes into the command unquoted, so it must hold no spaces or shell
// characters.
Decoded decode(const QByteArray& edid, const std::string& path) {
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before edid-decode opens it.
  std::ofstream(path, std::ios::binary).write(edid.constData(), edid.size());
  FILE* pipe = popen(("edid-decode " + path + " 2>&1").c_str(), "r");
  std::string text;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
  const int status = pclose(pipe);
  // A shell that cannot find edid-decode exits with 127, so a missing tool fails the callers'
  // check for 0 and the shell's message shows in the text.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text};
}

// The blob of the record queued by `build`, without the command's sum byte.
template <class Build>
QByteArray queuedEdid(Build build) {
  resetClassState<biz_CMDSWork>();
  build();
  std::lock_guard<std::mutex> lock(biz_CMDSWork::HexCmdlock);
  // Anything but exactly one queued record gives an empty blob, which the callers' size assertion
  // catches before decoding.
  if (biz_CMDSWork::queueHexCmd.size() != 1) return QByteArray();
  const QByteArray payload = biz_CMDSWork::queueHexCmd.dequeue().payload;
  // The sum byte is the last one: a payload of 129 bytes gives the 128 of a plain EDID.
  return payload.left(payload.size() - 1);
}

// Expectations rather than assertions, so one run reports each missing part, along with the whole
// text.
void expectAll(const std::string& text, std::initializer_list<const char*> parts) {
  for (const char* part : parts) EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
}

}  // namespace

TEST(EdidDecode, DviEdid) {
  TempDeviceRoot root;
  dal_vesk vesk;
  ModelKovaQuarn model;
  const QByteArray edid = queuedEdid([&] { vesk.setEdidInputPort(0, 0, model); });
  ASSERT_EQ(edid.size(), 128);
  const Decoded d = decode(edid, root.root() + "/dvi.bin");
  EXPECT_EQ(d.status, 0) << d.text;
  expectAll(d.text, {"EDID Structure Version & Revision: 1.3", "Manufacturer: JVK", "Model: 4884",
                     "Made in: week 30 of 2010", "Digital display", "Maximum image size: 48 cm x 27 cm", "Gamma: 2.20",
                     "Display Product Name: 'JVKDVI'", "1920x1080   60.000000 Hz", "1366x768", "Display Range Limits",
                     "56-75 Hz V", "30-81 kHz H", "170 MHz", "Checksum: 0x"});
  // edid-decode adds "(should be" to a checksum line when the byte does not match, so the line
  // must be there without it.
  EXPECT_EQ(d.text.find("Checksum: 0x") != std::string::npos && d.text.find("(should be") == std::string::npos, true)
      << d.text;
}

TEST(EdidDecode, HdmiEdidWithItsCtaExtension) {
  TempDeviceRoot root;
  dal_zorv zorv;
  model_zorvparam model;
  model.init();
  const QByteArray edid = queuedEdid([&] { zorv.setEdidInputPort(model, 1, 1); });
  // A base block and one extension, 128 bytes each.
  ASSERT_EQ(edid.size(), 256);
  const Decoded d = decode(edid, root.root() + "/hdmi.bin");
  EXPECT_EQ(d.status, 0) << d.text;
  expectAll(d.text, {"Manufacturer: JVK",
                     "Made in: week 7 of 2009",
                     "Display Product Name: 'JVKHDMI'",
                     "Display Product Serial Number: 'R8W090701670'",
                     "50-75 Hz V",
                     "15-82 kHz H",
                     "180 MHz",
                     "Extension blocks: 1",
                     "Block 1, CTA-861 Extension Block:",
                     "Revision: 3",
                     "Underscans IT Video Formats by default",
                     "Basic audio support",
                     "Native detailed modes: 1",
                     "VIC  16:  1920x1080",
                     "VIC   4:  1280x720",
                     "VIC  31:  1920x1080",
                     "VIC   1:   640x480",
                     "Linear PCM:",
                     "Max channels: 2",
                     "Supported sample rates (kHz): 48 44.1 32",
                     "Supported sample sizes (bits): 24 20 16",
                     "FL/FR",
                     "Source physical address: 1.0.0.0",
                     "2560x816",
                     "1280x720    60.000000 Hz",
                     "1920x1080   50.000000 Hz",
                     "720x480"});
  // The text covers both blocks, so this one search checks both checksums.
  EXPECT_EQ(d.text.find("(should be"), std::string::npos) << d.text;
  resetClassState<biz_CMDSWork>();
}
