// The update stream end to end inside the daemon: images found by their
// headers, FPGA images in the simulated flash, microcontroller and audio-board
// images on the simulated boards' loaders, and every failure turning the
// replies negative.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <set>
#include <string>

#include "flash_writer.h"
#include "lzmat_encoder.h"
#include "update.h"
#include "update_fixture.h"

namespace {

std::string str(const Bytes& b, size_t from = 0, size_t length = std::string::npos) {
  return std::string(b.begin() + long(from), length == std::string::npos ? b.end() : b.begin() + long(from + length));
}

std::string signs(const std::vector<Reply>& replies) {
  std::string s;
  for (const Reply& r : replies) s += r.negative() ? '-' : '+';
  return s;
}

// Firmware blocks and loader entries a board received.
size_t countFrames(const SimBoard& board, uint8_t sub, int block = -1) {
  size_t n = 0;
  for (const SimFrame& f : board.received())
    if (f.command() == 0x9A && f.sub() == sub && (block < 0 || (f.bytes[5] | f.bytes[6] << 8) == block)) ++n;
  return n;
}

// Every flash write lands in blocks erased earlier in the same image, and no
// block is erased twice.
void expectErasedBeforeWritten(const std::vector<std::string>& log) {
  std::set<unsigned> erased;
  for (const std::string& line : log) {
    unsigned at = 0, length = 0;
    if (sscanf(line.c_str(), "erase 0x%x %u", &at, &length) == 2) {
      EXPECT_EQ(length, 4096u) << line;
      EXPECT_TRUE(erased.insert(at).second) << "erased twice: " << line;
    } else if (sscanf(line.c_str(), "write 0x%x %u", &at, &length) == 2) {
      for (unsigned block = at / 4096 * 4096; block < at + length; block += 4096)
        EXPECT_TRUE(erased.count(block)) << "written before erased: " << line;
    }
  }
}

TEST_F(UpdateReceiver, ASkippedImageThenFlashAndPanelImagesLandByteForByte) {
  const Bytes skipped = MakeImage(kKindSkip3, 0, Pattern(3000, 3));
  const Bytes fpga = MakeImage(kKindFpga, 0, Pattern(5000, 5));
  const Bytes mcu = MakeImage(kKindMcu, 1, Pattern(2500, 7));
  testing::internal::CaptureStdout();
  const auto replies = sendStream(PadToBlocks(Concat({skipped, fpga, mcu})));
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(signs(replies), std::string(replies.size(), '+'));

  // The FPGA image from offset 0, the rest of its last block still erased.
  EXPECT_EQ(flashBytes(0, 5000), str(fpga, 128));
  EXPECT_EQ(flashBytes(5000, 8192 - 5000), std::string(8192 - 5000, '\xFF'));
  EXPECT_EQ(flashBytes(8192, 4096), std::string(4096, '\xFF'));
  expectErasedBeforeWritten(flash.log());
  EXPECT_NE(out.find("start fpga devId = 0\r\n"), std::string::npos) << out;
  // The flash went to the processor once (driver loaded once) and back.
  EXPECT_EQ(fakeLog(), "insmod: " + std::string(getenv("DEVICE_ROOT")) + "/system/lib/modules/m25p80.ko\n");
  EXPECT_EQ(gpio(106), "1\n");
  EXPECT_EQ(gpio(154), "1\n");

  // The panel board's loader got blocks 0, 1, 2: header in block 0, zeros after the image.
  bool intact = false;
  EXPECT_EQ(str(PanelBoard().firmwareImage(0xA0, 0, &intact)), str(PadToBlocks(mcu)));
  EXPECT_TRUE(intact);
  EXPECT_EQ(countFrames(PanelBoard(), 0xA0), 3u);
  EXPECT_EQ(countFrames(AudioBoard(), 0xA0), 0u);
  EXPECT_EQ(Update_GetState(), kUpdateHeader);
}

TEST_F(UpdateReceiver, UnknownHeadersAreDiscardedAndKind4IsSkipped) {
  // The zeros after the skipped image and the noise have no GUID at their
  // start: the rest of their chunks goes.
  Bytes noise = Pattern(1024, 11);
  const Bytes kind4 = MakeImage(kKindSkip4, 0, Pattern(1500, 12));
  const Bytes fpga = MakeImage(kKindFpga, 0, Pattern(2000, 13));
  const auto replies = sendStream(PadToBlocks(Concat({PadToBlocks(kind4), noise, fpga})));
  EXPECT_EQ(signs(replies), std::string(replies.size(), '+'));
  EXPECT_EQ(flashBytes(0, 2000), str(fpga, 128));
}

// Microcontroller images by device id: which board, which device byte, and
// whether a board that reports the loader type (0x4102) is asked into its
// loader first (0x9A sub 0x20, twice).
struct McuCase {
  const char* name;
  uint8_t id;
  bool panel;          // else the audio board
  uint8_t deviceByte;  // of the blocks
  uint16_t deviceType;
  size_t loaderEntries;
};

class McuIds : public UpdateReceiver, public testing::WithParamInterface<McuCase> {};

TEST_P(McuIds, GoToTheirBoardWithTheirDeviceByte) {
  const McuCase& c = GetParam();
  SimBoard& target = c.panel ? PanelBoard() : AudioBoard();
  SimBoard& other = c.panel ? AudioBoard() : PanelBoard();
  target.setDeviceType(c.deviceType);
  const Bytes mcu = MakeImage(kKindMcu, c.id, Pattern(3000, c.id));
  const uint64_t before = clock.sleptUs();
  const auto replies = sendStream(PadToBlocks(mcu));
  EXPECT_EQ(signs(replies), "++++");
  bool intact = false;
  EXPECT_EQ(str(target.firmwareImage(0xA0, c.deviceByte, &intact)), str(PadToBlocks(mcu)));
  EXPECT_TRUE(intact);
  EXPECT_EQ(countFrames(other, 0xA0), 0u);
  EXPECT_EQ(countFrames(target, 0x20), c.loaderEntries);
  for (const SimFrame& f : target.received())
    if (f.command() == 0x9A && f.sub() == 0x20) {
      EXPECT_EQ(f.bytes[4], c.panel ? 0 : c.id);
    }
  // Entering the loader pauses 1000 ms between its two requests.
  if (c.loaderEntries) {
    EXPECT_GE(clock.sleptUs() - before, 1000000u);
  }
}

INSTANTIATE_TEST_SUITE_P(Ids, McuIds,
                         testing::Values(McuCase{"Id0LoaderType", 0, true, 0, 0x4102, 2},
                                         McuCase{"Id1", 1, true, 0, 0x1234, 0},
                                         McuCase{"Id10LoaderType", 10, false, 0, 0x4102, 2},
                                         McuCase{"Id20", 20, false, 0, 0, 0}, McuCase{"Id11", 11, false, 11, 0, 0},
                                         McuCase{"Id12NeverAskedIn", 12, false, 12, 0x4102, 0},
                                         McuCase{"Id13", 13, false, 13, 0, 0}),
                         [](const testing::TestParamInfo<McuCase>& i) { return std::string(i.param.name); });

// Waits and retries of the board blocks: a board that misses block k (no
// answer, or another block number in its answer) once or every time.
struct WaitCase {
  const char* name;
  uint8_t id;
  uint16_t block;
  SimBoard::BlockFault fault;
  bool always;
  size_t copies;    // of block k sent
  bool ok;          // the block finally acknowledged
  uint32_t waitMs;  // virtual time spent on block k
};

class BoardWaits : public UpdateReceiver, public testing::WithParamInterface<WaitCase> {};

TEST_P(BoardWaits, RetryOnceAndFailTheImage) {
  const WaitCase& c = GetParam();
  const bool panel = c.id <= 1;
  SimBoard& board = panel ? PanelBoard() : AudioBoard();
  board.setBlockFault(c.block, c.fault, c.always);
  const Bytes stream = PadToBlocks(MakeImage(kKindMcu, c.id, Pattern(5000, 21)));  // blocks 0-5
  std::vector<Reply> replies;
  uint64_t spent = 0;
  testing::internal::CaptureStdout();
  for (uint16_t n = 0; n * 1024 < stream.size(); ++n) {
    const uint64_t before = clock.sleptUs();
    const auto r = sendBlock(n, stream.data() + 1024 * n);
    if (n == c.block) spent = clock.sleptUs() - before;
    replies.insert(replies.end(), r.begin(), r.end());
  }
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(countFrames(board, 0xA0, c.block), c.copies);
  EXPECT_GE(spent, uint64_t(c.waitMs) * 1000);
  EXPECT_LT(spent, uint64_t(c.waitMs) * 1000 + 200000);
  const std::string error = "update blockIndex = " + std::to_string(c.block) + " error\r\n";
  EXPECT_EQ(out.find(error) != std::string::npos, !c.ok) << out;
  // Block 0 is answered after it is handed on, later blocks of the first
  // image before (their failure shows in the next reply), the last one after.
  std::string expected(replies.size(), '+');
  const size_t last = replies.size() - 1;
  if (!c.ok)
    for (size_t n = c.block == 0 || c.block == last ? c.block : c.block + 1; n < expected.size(); ++n)
      expected[n] = '-';
  EXPECT_EQ(signs(replies), expected);
}

using F = SimBoard::BlockFault;
INSTANTIATE_TEST_SUITE_P(Faults, BoardWaits,
                         testing::Values(
                             // Ids 0 and 1: the first block waits 60000 ms and is not sent again.
                             WaitCase{"Id0FirstBlockSilent", 0, 0, F::Silent, false, 1, false, 60000},
                             WaitCase{"Id1FirstBlockOtherNumber", 1, 0, F::OtherNumber, false, 1, false, 0},
                             WaitCase{"Id1LaterBlockSilentOnce", 1, 2, F::Silent, false, 2, true, 6000},
                             WaitCase{"Id0LaterBlockAlwaysSilent", 0, 1, F::Silent, true, 2, false, 12000},
                             WaitCase{"Id10FirstBlockSilentOnce", 10, 0, F::Silent, false, 2, true, 6000},
                             WaitCase{"Id20FirstBlockAlwaysSilent", 20, 0, F::Silent, true, 2, false, 12000},
                             WaitCase{"Id11OtherNumberOnce", 11, 3, F::OtherNumber, false, 2, true, 0},
                             WaitCase{"Id12AlwaysSilent", 12, 1, F::Silent, true, 2, false, 20000},
                             WaitCase{"Id13LastBlockAlwaysSilent", 13, 5, F::Silent, true, 2, false, 20000}),
                         [](const testing::TestParamInfo<WaitCase>& i) { return std::string(i.param.name); });

TEST_F(UpdateReceiver, AFailedBlockTurnsRepliesNegativeUntilTheNextImage) {
  const Bytes a = MakeImage(kKindMcu, 11, Pattern(2500, 31));  // stream blocks 0-2
  const Bytes b = MakeImage(kKindMcu, 12, Pattern(2500, 32));  // its first chunk completes in block 3
  const Bytes stream = PadToBlocks(Concat({a, b}));
  AudioBoard().setBlockFault(1, F::Silent, true);
  std::vector<Reply> replies;
  for (uint16_t n = 0; n * 1024 < stream.size(); ++n) {
    if (n == 2) AudioBoard().clearBlockFaults();
    const auto r = sendBlock(n, stream.data() + 1024 * n);
    replies.insert(replies.end(), r.begin(), r.end());
  }
  EXPECT_EQ(signs(replies), "++-+++");
  EXPECT_EQ(str(AudioBoard().firmwareImage(0xA0, 12)), str(PadToBlocks(b)));
}

// A stream that starts again after a failed one is judged on its own blocks,
// even when its first image is one that starts no target.
TEST_F(UpdateReceiver, ANewStreamForgetsTheFailureOfTheLastOne) {
  AudioBoard().setBlockFault(0, F::Silent, true);
  EXPECT_EQ(signs(sendStream(PadToBlocks(MakeImage(kKindMcu, 11, Pattern(1500, 35))))), "--");
  AudioBoard().clearBlockFaults();
  const Bytes fpga = MakeImage(kKindFpga, 0, Pattern(1400, 37));
  const auto replies = sendStream(PadToBlocks(Concat({MakeImage(kKindSkip3, 0, Pattern(300, 36)), fpga})));
  EXPECT_EQ(signs(replies), "++");
  EXPECT_EQ(flashBytes(0, 1400), str(fpga, 128));
}

struct AudioFpgaCase {
  const char* name;
  uint8_t boardVersion;
  uint8_t id;
  bool forwarded;
};

class AudioFpga : public UpdateReceiver, public testing::WithParamInterface<AudioFpgaCase> {};

TEST_P(AudioFpga, OnlyTheIdOfTheBoardsVersionIsForwarded) {
  SetAudioBoardVersion(GetParam().boardVersion);
  const Bytes image = MakeImage(kKindFpga, GetParam().id, Pattern(2200, 41));
  const auto replies = sendStream(PadToBlocks(image));
  EXPECT_EQ(signs(replies), "+++");
  if (GetParam().forwarded) {
    bool intact = false;
    EXPECT_EQ(str(AudioBoard().firmwareImage(0xA2, GetParam().id, &intact)), str(PadToBlocks(image)));
    EXPECT_TRUE(intact);
  } else {
    EXPECT_EQ(countFrames(AudioBoard(), 0xA2), 0u);
  }
  EXPECT_EQ(countFrames(PanelBoard(), 0xA2), 0u);
  EXPECT_TRUE(flash.log().empty());  // the configuration flash is not touched
}

INSTANTIATE_TEST_SUITE_P(Versions, AudioFpga,
                         testing::Values(AudioFpgaCase{"Version0Takes81", 0, 81, true},
                                         AudioFpgaCase{"Version0Ignores82", 0, 82, false},
                                         AudioFpgaCase{"Version1Ignores81", 1, 81, false},
                                         AudioFpgaCase{"Version1Takes82", 1, 82, true},
                                         AudioFpgaCase{"OtherIdIgnored", 0, 83, false}),
                         [](const testing::TestParamInfo<AudioFpgaCase>& i) { return std::string(i.param.name); });

TEST_F(UpdateReceiver, AudioFpgaBlocksAreRetriedOnceAfter10000ms) {
  AudioBoard().setBlockFault(1, F::Silent, false);
  const Bytes stream = PadToBlocks(MakeImage(kKindFpga, 81, Pattern(2200, 42)));
  const auto replies = sendStream(stream);
  EXPECT_EQ(signs(replies), "+++");
  EXPECT_EQ(countFrames(AudioBoard(), 0xA2, 1), 2u);
  EXPECT_GE(clock.sleptUs(), 10000000u);
}

TEST_F(UpdateReceiver, UnlistedAndUntakenImagesAreRefusedWithoutTouchingAnything) {
  testing::internal::CaptureStdout();
  auto replies = sendStream(PadToBlocks(MakeImage(kKindMcu, 7, Pattern(2000, 51))));
  EXPECT_EQ(signs(replies), "---");
  replies = sendStream(PadToBlocks(MakeImage(kKindNoDevice, 9, Pattern(2000, 52))));
  EXPECT_EQ(signs(replies), "---");
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("no devId = 7\r\n"), std::string::npos) << out;
  EXPECT_NE(out.find("no devId = 9\r\n"), std::string::npos) << out;
  EXPECT_TRUE(PanelBoard().received().empty());
  EXPECT_TRUE(AudioBoard().received().empty());
  EXPECT_TRUE(flash.log().empty());
  EXPECT_EQ(Update_GetResult(), kUpdateNoDevice);
}

// An image of the kinds whose first chunk counts 896 payload bytes but that
// carries fewer is refused and skipped exactly, so the next image is found.
class ShortImages : public UpdateReceiver, public testing::WithParamInterface<uint8_t> {};

TEST_P(ShortImages, AreRefusedAndTheNextImageIsFound) {
  const Bytes small = MakeImage(GetParam(), GetParam() == kKindFpga ? 0 : 11, Pattern(500, 61));
  const Bytes fpga = MakeImage(kKindFpga, 0, Pattern(3000, 62));
  testing::internal::CaptureStdout();
  const auto replies = sendStream(PadToBlocks(Concat({small, fpga})));
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(signs(replies), "-+++");
  EXPECT_NE(out.find("image of 500 bytes refused"), std::string::npos) << out;
  EXPECT_EQ(flashBytes(0, 3000), str(fpga, 128));
  EXPECT_TRUE(PanelBoard().received().empty());
  EXPECT_TRUE(AudioBoard().received().empty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, ShortImages, testing::Values(kKindMcu, kKindNoDevice, kKindFpga));

TEST_F(UpdateReceiver, AnImageOfExactly896BytesIsOneBoardBlock) {
  const Bytes mcu = MakeImage(kKindMcu, 11, Pattern(896, 71));
  const Bytes fpga = MakeImage(kKindFpga, 0, Pattern(1500, 72));
  const auto replies = sendStream(PadToBlocks(Concat({mcu, fpga})));
  EXPECT_EQ(signs(replies), "+++");
  EXPECT_EQ(countFrames(AudioBoard(), 0xA0), 1u);
  EXPECT_EQ(str(AudioBoard().firmwareImage(0xA0, 11)), str(mcu));
  EXPECT_EQ(flashBytes(0, 1500), str(fpga, 128));
}

TEST_F(UpdateReceiver, CompressedImagesDecodeIntoTheFlash) {
  Bytes data = Pattern(1024, 81);  // does not compress: a stored record
  for (int i = 0; i < 3000; ++i) data.push_back(uint8_t("firmware"[i % 8] + i / 700));
  const Bytes tail = Pattern(700, 82);
  data.insert(data.end(), tail.begin(), tail.end());
  const Bytes records = LzmatEncodeRecords(data.data(), data.size());
  ASSERT_EQ(records[0] | records[1] << 8, 1024);
  ASSERT_LT(records.size(), data.size());
  const auto replies = sendStream(PadToBlocks(MakeImage(kKindFpga, 80, records)));
  EXPECT_EQ(signs(replies), std::string(replies.size(), '+'));
  EXPECT_EQ(flashBytes(0, data.size()), str(data));
  EXPECT_EQ(flashBytes(data.size(), 100), std::string(100, '\xFF'));
  expectErasedBeforeWritten(flash.log());
  EXPECT_EQ(gpio(106), "1\n");
}

struct BadRecordsCase {
  const char* name;
  Bytes records;
  const char* printed;
};

class BadRecords : public UpdateReceiver, public testing::WithParamInterface<BadRecordsCase> {};

TEST_P(BadRecords, FailTheImage) {
  testing::internal::CaptureStdout();
  const auto replies = sendStream(PadToBlocks(MakeImage(kKindFpga, 80, GetParam().records)));
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(replies.back().negative());
  EXPECT_NE(out.find(GetParam().printed), std::string::npos) << out;
}

Bytes padded(Bytes b, size_t n) {
  b.resize(n, 0x33);
  return b;
}

INSTANTIATE_TEST_SUITE_P(
    Records, BadRecords,
    testing::Values(BadRecordsCase{"ZeroLength", padded({0x00, 0x00}, 1000), "buf[0-1]: 0x0, 0x0\r\n"},
                    BadRecordsCase{"LengthAbove1024", padded({0x01, 0x05}, 2000), "buf[0-1]: 0x1, 0x5\r\n"},
                    BadRecordsCase{"UndecodableBlock", padded({0x04, 0x00, 0x61, 0x80, 0x02, 0x00}, 1000),
                                   "LZMAT: decode error 260\n"},
                    BadRecordsCase{"EndsInsideARecord", padded({0x00, 0x04}, 1002),
                                   "LZMAT: image ends inside a record"}),
    [](const testing::TestParamInfo<BadRecordsCase>& i) { return std::string(i.param.name); });

// Failures of the flash: reported with the daemon's lines, the image fails
// (replies turn negative and nothing more is written), the daemon keeps going.
struct FlashFaultCase {
  const char* name;
  MtdSim::Op op;
  int err;
  uint16_t beforeBlock;  // the fault is set before this block is sent
  const char* printed;
  const char* signs;
  size_t flashGood;  // bytes of the image in the flash
};

class FlashFaults : public UpdateReceiver, public testing::WithParamInterface<FlashFaultCase> {};

TEST_P(FlashFaults, FailTheImageAndAreReported) {
  const FlashFaultCase& c = GetParam();
  const Bytes image = MakeImage(kKindFpga, 0, Pattern(5000, 91));  // blocks 0-5
  const Bytes stream = PadToBlocks(image);
  std::vector<Reply> replies;
  testing::internal::CaptureStdout();
  for (uint16_t n = 0; n * 1024 < stream.size(); ++n) {
    if (n == c.beforeBlock) {
      if (c.err > 0)
        flash.injectFailure(c.op, c.err);
      else
        flash.injectShortWrite(10);
    }
    const auto r = sendBlock(n, stream.data() + 1024 * n);
    replies.insert(replies.end(), r.begin(), r.end());
  }
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(signs(replies), c.signs);
  EXPECT_NE(out.find(c.printed), std::string::npos) << out;
  if (c.flashGood) {
    EXPECT_EQ(flashBytes(0, c.flashGood), str(image, 128, c.flashGood));
  }
  // Nothing of the image's later bytes reached the flash (when it opened).
  if (c.op != MtdSim::Op::Open) {
    EXPECT_EQ(flashBytes(std::max<size_t>(c.flashGood, 4096), 1024), std::string(1024, '\xFF'));
  }
  EXPECT_EQ(gpio(106), "1\n");  // the flash still goes back to the FPGA

  // The daemon is still there: the same stream again goes through.
  flash.clearFailures();
  unlink(flash.hostPath().c_str());
  Flash_UsePort(&flash);  // closes the node: the next image opens a fresh flash
  EXPECT_EQ(signs(sendStream(stream)), "++++++");
  EXPECT_EQ(flashBytes(0, 5000), str(image, 128));
}

INSTANTIATE_TEST_SUITE_P(
    Mtd, FlashFaults,
    testing::Values(FlashFaultCase{"OpenFails", MtdSim::Op::Open, ENOENT, 0,
                                   "While trying to open /dev/mtd0 for read/write access: No such file or directory\n",
                                   "------", 0},
                    // The second block of the flash is erased while block 4 is written;
                    // block 4 was answered before, so block 5 says it.
                    FlashFaultCase{"EraseFails", MtdSim::Op::Erase, EIO, 1,
                                   "While erasing blocks from 0x00001000-0x00002000 on /dev/mtd0: Input/output error\n",
                                   "+++++-", 3968},
                    FlashFaultCase{"SeekFails", MtdSim::Op::Seek, ESPIPE, 2,
                                   "While seeking to start of /dev/mtd0: Illegal seek\n", "+++---", 1920},
                    FlashFaultCase{"WriteFails", MtdSim::Op::Write, EIO, 0,
                                   "While writing data failed Input/output error\n", "------", 0},
                    FlashFaultCase{"ShortWrite", MtdSim::Op::Write, 0, 3, "Short write count returned writing data",
                                   "++++--", 2944}),
    [](const testing::TestParamInfo<FlashFaultCase>& i) { return std::string(i.param.name); });

TEST_F(UpdateReceiver, AnImageLargerThanTheFlashFailsAtItsEnd) {
  MtdSim small(64 * 1024);
  Flash_UsePort(&small);
  const Bytes image = MakeImage(kKindFpga, 0, Pattern(64 * 1024 + 3000, 95));
  testing::internal::CaptureStdout();
  const auto replies = sendStream(PadToBlocks(image));
  const std::string out = testing::internal::GetCapturedStdout();
  Flash_UsePort(&flash);
  EXPECT_TRUE(replies.back().negative());
  EXPECT_NE(out.find("While writing data failed No space left on device\n"), std::string::npos) << out;
  // Whole writes up to the one that would pass the end: 896 + 63 x 1024 bytes.
  const size_t fits = 896 + 63 * 1024;
  EXPECT_EQ(flashBytes(0, fits), str(image, 128, fits));
  EXPECT_EQ(flashBytes(fits, 64 * 1024 - fits), std::string(64 * 1024 - fits, '\xFF'));
}

}  // namespace
