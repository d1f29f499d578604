// The audio-file player against ffmpeg's own decode, on the virtual clock
// (pacing shows as the clock's advance) and, where a stop must cut a real
// sleep short, on the real one.
#include "audio_file_player.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "alsa_sim.h"
#include "audio_fixtures.h"
#include "castkit_api.h"
#include "command.h"
#include "device_root.h"
#include "hdmitx_audio.h"
#include "stepped_clock.h"
#include "systick.h"
#include "systick_clock.h"
#include "unwritten_fifo.h"

namespace {

using namespace std::chrono_literals;

struct Chunk {
  std::string bytes;
  uint64_t wall_us;
  int position;
};

struct Collector {
  std::mutex mutex;
  std::vector<Chunk> chunks;
  std::vector<Chunk> all() {
    std::lock_guard<std::mutex> l(mutex);
    return chunks;
  }
  size_t count() {
    std::lock_guard<std::mutex> l(mutex);
    return chunks.size();
  }
  void clear() {
    std::lock_guard<std::mutex> l(mutex);
    chunks.clear();
  }
} g_chunks;

// A record the test plays on its own thread (null: the module's player).
_audio_file_player_t* volatile g_own_record = nullptr;

int collect(unsigned char* data, int length) {
  Chunk c{std::string(reinterpret_cast<char*>(data), size_t(length)), systick_getTick_us(),
          g_own_record ? audio_file_get_cur_play_pos(g_own_record) : audio_file_ctrl_get_cur_play_pos()};
  std::lock_guard<std::mutex> l(g_chunks.mutex);
  g_chunks.chunks.push_back(std::move(c));
  return 1;
}

template <typename Pred>
bool waitFor(Pred pred, std::chrono::milliseconds limit = 10000ms) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

std::string joined(const std::vector<Chunk>& chunks, size_t from = 0) {
  std::string s;
  for (size_t i = from; i < chunks.size(); ++i) s += chunks[i].bytes;
  return s;
}

void start(const std::string& path) {
  std::string p = path;
  ASSERT_EQ(audio_file_ctrl_play_start(&p[0]), 1);
}

// Chunk k leaves when the sound before it has played: its wall time minus
// the first chunk's equals the audio before it, within tolerance.
void expectPaced(const std::vector<Chunk>& chunks, size_t from, double tolerance_ms) {
  uint64_t audio_bytes = 0;
  for (size_t k = from; k < chunks.size(); ++k) {
    const double wall_ms = double(chunks[k].wall_us - chunks[from].wall_us) / 1000;
    const double audio_ms = double(audio_bytes) / 192.0;
    ASSERT_NEAR(wall_ms, audio_ms, tolerance_ms) << "chunk " << k;
    audio_bytes += chunks[k].bytes.size();
  }
}

class PlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_chunks.clear();
    audio_file_ctrl_init(collect);
  }
  void TearDown() override {
    audio_file_ctrl_uninit();
    EXPECT_FALSE(audio_file_ctrl_is_playing());
  }
};

struct DecodeCase {
  const char* file;
  size_t min_bytes;  // the file's length as 48 kHz stereo, less a little
};

// What reaches the callback is ffmpeg's own decode at 48 kHz stereo (above
// 60 dB, within a frame), paced by the time stamps. The mono WAV has no
// channel layout and stays mono: both sides equal, the right length. The file
// plays on this thread: the start's own wait would move the virtual clock
// under the pacing.
TEST_F(PlayerTest, DecodeEqualsFfmpegAndIsPaced) {
  const DecodeCase cases[] = {
      {"chirp.mp3", 4 * 192000 - 8000}, {"mono.wav", 192000 - 4}, {"aac.m4a", 3 * 192000 - 8000}};
  for (const auto& c : cases) {
    g_chunks.clear();
    VirtualClock clock;
    _audio_file_player_t* record = nullptr;
    ASSERT_EQ(audio_file_open(&record, audio_fixture(c.file).c_str(), collect), 1) << c.file;
    EXPECT_EQ(record, nullptr) << "the record goes with its file";
    const auto chunks = g_chunks.all();
    ASSERT_GT(chunks.size(), 10u) << c.file;
    const std::string ours = joined(chunks);
    const std::string reference = ffmpeg_reference_pcm(audio_fixture(c.file));
    EXPECT_GE(ours.size(), c.min_bytes) << c.file;
    EXPECT_NEAR(double(ours.size()), double(reference.size()), 4.0 * 48) << c.file;  // within 1 ms
    int shift = 99;
    const double snr = aligned_snr_db(reference, ours, 4, &shift);
    printf("%s: %.1f dB against ffmpeg, shift %d frames, %zu bytes against %zu\n", c.file, snr, shift, ours.size(),
           reference.size());
    EXPECT_GT(snr, 60.0) << c.file;
    EXPECT_LE(std::abs(shift), 1) << c.file;
    expectPaced(chunks, 0, 30.0);
    EXPECT_EQ(audio_file_ctrl_get_cur_play_pos(), -1);
  }
}

TEST_F(PlayerTest, MonoWavIsOneKilohertzOnBothSides) {
  VirtualClock clock;
  start(audio_fixture("mono.wav"));
  ASSERT_TRUE(waitFor([] { return !audio_file_ctrl_is_playing(); }));
  const std::string pcm = joined(g_chunks.all());
  ASSERT_EQ(pcm.size(), 48000u * 4);
  std::vector<int16_t> s(pcm.size() / 2);
  memcpy(s.data(), pcm.data(), pcm.size());
  int crossings = 0;
  for (size_t n = 1; n < s.size() / 2; ++n) {
    ASSERT_EQ(s[2 * n], s[2 * n + 1]) << n;
    crossings += s[2 * (n - 1)] < 0 && s[2 * n] >= 0;
  }
  EXPECT_NEAR(crossings, 1000, 2);
}

// Pausing for 10 s and resuming goes on at once from where it stopped:
// nothing during the pause, no 10 s burst after it. The test steps the clock
// itself, so it plays the file on a thread of its own.
TEST_F(PlayerTest, PauseTenSecondsNoBurst) {
  const std::string path = audio_fixture("mid.mp3");
  auto clock = std::make_unique<SteppedClock>();
  _audio_file_player_t* record = nullptr;
  std::thread decoder([&] { audio_file_open(&record, path.c_str(), collect); });
  ASSERT_TRUE(clock->waitForSleepers(1));  // opened, first chunk out, pacing the next
  auto advanceUntil = [&](auto done) {
    for (int i = 0; i < 2000 && !done(); ++i) clock->advanceMs(10);
    return done();
  };
  ASSERT_GT(g_chunks.count(), 0u);
  g_own_record = record;  // published before the first chunk
  ASSERT_TRUE(advanceUntil([&] { return audio_file_get_cur_play_pos(record) >= 2; }));
  audio_file_play_pause(record, true);
  EXPECT_TRUE(audio_file_play_is_pause(record));
  clock->advanceMs(100);  // a chunk already due may still leave
  const size_t before = g_chunks.count();
  const int position = audio_file_get_cur_play_pos(record);
  for (int i = 0; i < 50; ++i) clock->advanceMs(200);
  EXPECT_EQ(g_chunks.count(), before);
  const uint64_t resumed_at = systick_getTick_us();
  audio_file_play_pause(record, false);
  ASSERT_TRUE(advanceUntil([&] { return g_chunks.count() > before + 40; }));
  audio_file_play_stop(record);
  clock.reset();  // lets the sleeping decode thread go; it sees the stop
  decoder.join();
  g_own_record = nullptr;
  EXPECT_EQ(record, nullptr);  // freed and cleared by the decode thread
  const auto chunks = g_chunks.all();
  EXPECT_LE(chunks[before].wall_us - resumed_at, 210000u);  // within one 200 ms pause slice
  EXPECT_GE(chunks[before].position, position);
  EXPECT_LE(chunks[before].position, position + 1);
  expectPaced(chunks, before, 30.0);
}

// Seeking to 30 s of 60: the next chunk reports 30 (or the point just before).
TEST_F(PlayerTest, SeekThirtyOfSixty) {
  VirtualClock clock;
  start(audio_fixture("long.mp3"));
  ASSERT_TRUE(waitFor([] { return audio_file_ctrl_get_cur_play_pos() >= 1; }));
  audio_file_ctrl_set_play_pos(30);
  ASSERT_TRUE(waitFor([] {
    const auto c = g_chunks.all();
    return !c.empty() && c.back().position >= 29;
  }));
  const auto chunks = g_chunks.all();
  size_t first = 0;
  while (chunks[first].position < 29) ++first;
  EXPECT_LE(chunks[first].position, 30);
  EXPECT_GE(chunks[first].position, 29);
  EXPECT_LT(chunks[first].wall_us - chunks[first - 1].wall_us, 100000u);  // no stall either
  EXPECT_GE(audio_file_ctrl_get_cur_play_pos(), 29);
}

// The wall clock set back an hour: the player seeks to where it was and goes
// on pacing from there, instead of waiting an hour.
TEST_F(PlayerTest, ClockSetBackReanchors) {
  VirtualClock clock;
  start(audio_fixture("mid.mp3"));
  ASSERT_TRUE(waitFor([] { return audio_file_ctrl_get_cur_play_pos() >= 3; }));
  const size_t before = g_chunks.count();
  clock.stepWallBackMs(3600 * 1000);
  const uint64_t stepped_at = systick_getTick_us();
  ASSERT_TRUE(waitFor([] { return audio_file_ctrl_get_cur_play_pos() >= 6; }));
  const auto chunks = g_chunks.all();
  size_t after = before;
  while (after < chunks.size() && chunks[after].wall_us > stepped_at + 1800000000ull) ++after;  // before the step
  ASSERT_LT(after, chunks.size());
  EXPECT_LT(chunks[after].wall_us - stepped_at, 1000000u);
  EXPECT_GE(chunks[after].position, 2);
  EXPECT_LE(chunks[after].position, 4);
  expectPaced(chunks, after, 30.0);
}

// A time stamp that jumps an hour ahead means a long wait; a stop still ends
// playback at once (real clock).
TEST_F(PlayerTest, StopDuringLongSleep) {
  start(audio_fixture("jump.mkv"));
  ASSERT_TRUE(waitFor([] {
    const auto c = g_chunks.all();
    return !c.empty() && c.back().position == 0 && audio_file_ctrl_get_cur_play_pos() >= 3600;
  }));
  std::this_thread::sleep_for(100ms);
  EXPECT_TRUE(audio_file_ctrl_is_playing());
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(audio_file_ctrl_play_stop(), 1);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 500ms);  // not the hour the stamps ask for
  EXPECT_FALSE(audio_file_ctrl_is_playing());
}

TEST_F(PlayerTest, VideoOnlyFileIsRefused) {
  std::string video = audio_fixture("video.mp4");
  EXPECT_EQ(audio_file_ctrl_play_start(&video[0]), -1);
  EXPECT_FALSE(audio_file_ctrl_is_playing());
  EXPECT_EQ(g_chunks.count(), 0u);
  EXPECT_EQ(audio_file_ctrl_get_cur_play_pos(), -1);
}

TEST_F(PlayerTest, ControlWithoutPlayer) {
  EXPECT_EQ(audio_file_ctrl_play_start(nullptr), -1);
  EXPECT_EQ(audio_file_ctrl_play_stop(), 0);
  EXPECT_FALSE(audio_file_ctrl_is_playing());
  audio_file_ctrl_play_pause(true);
  EXPECT_FALSE(audio_file_ctrl_play_is_pause());
  audio_file_ctrl_set_play_pos(5);
  EXPECT_EQ(audio_file_ctrl_get_cur_play_pos(), -1);
  std::string missing = "/nonexistent/file.mp3";
  EXPECT_EQ(audio_file_ctrl_play_start(&missing[0]), -1);
  EXPECT_FALSE(audio_file_ctrl_is_playing());
  // A path too long for the record is refused, not cut to another path: cut
  // at 2047 characters this one would name the WAV ("mono.wav" + "x" does
  // not exist).
  const std::string real = audio_fixture("mono.wav");
  const std::string dir = real.substr(0, real.rfind('/')), file = real.substr(real.rfind('/'));
  std::string longer = dir + std::string(2047 - dir.size() - file.size(), '/') + file + "x";
  ASSERT_EQ(longer.size(), 2048u);
  EXPECT_EQ(audio_file_ctrl_play_start(&longer[0]), -1);
  EXPECT_FALSE(audio_file_ctrl_is_playing());
  EXPECT_EQ(g_chunks.count(), 0u);
}

// Starting a file while another plays stops the first: once it has stopped
// (the start's hook counts what it gave) only the second's chunks follow, and
// its thread ends at its own end.
size_t g_chunks_at_replace = 0;

TEST_F(PlayerTest, StartReplacesThePlayingFile) {
  VirtualClock clock;
  start(audio_fixture("mid.mp3"));
  ASSERT_TRUE(waitFor([] { return audio_file_ctrl_get_cur_play_pos() >= 1; }));
  std::string wav = audio_fixture("mono.wav");
  ASSERT_EQ(audio_file_ctrl_play_start(&wav[0], [] { g_chunks_at_replace = g_chunks.count(); }), 1);
  const size_t switched = g_chunks_at_replace;
  EXPECT_GT(switched, 0u) << "the first file's chunks";
  ASSERT_TRUE(waitFor([] { return !audio_file_ctrl_is_playing(); }));
  const auto chunks = g_chunks.all();
  EXPECT_EQ(joined(chunks, switched).size() % 4, 0u);
  EXPECT_LE(joined(chunks, switched).size(), 48000u * 4);  // the 1 s WAV alone
  EXPECT_GE(joined(chunks, switched).size(), 46000u * 4);
}

// The engine's player feeding the HDMI output's mixer, which plays to a
// simulated card that has started to take blocks.
// Interleaved 16-bit stereo with every run of silence of a block (1024
// frames) or more taken out, where it starts in the stream.
std::string withoutSilence(const std::string& pcm) {
  constexpr size_t kFrame = 4, kBlockFrames = 1024;
  std::string out;
  size_t run = 0;  // frames of silence held back
  for (size_t at = 0; at + kFrame <= pcm.size(); at += kFrame) {
    if (!pcm[at] && !pcm[at + 1] && !pcm[at + 2] && !pcm[at + 3]) {
      ++run;
      continue;
    }
    if (run && run < kBlockFrames) out.append(run * kFrame, '\0');
    run = 0;
    out.append(pcm, at, kFrame);
  }
  return out;
}

// Whether `played` is made of pieces of `reference` (each at least 16
// frames, taken from later and later places in it) and nothing else; the
// bytes they cover and their number.
bool piecesOf(const std::string& played, const std::string& reference, size_t* covered, size_t* pieces) {
  constexpr size_t kLeast = 64;
  *covered = *pieces = 0;
  size_t from = 0;  // where the reference may go on
  for (size_t at = 0; at < played.size();) {
    const size_t found = reference.find(played.substr(at, kLeast), from);
    if (found == std::string::npos || played.size() - at < kLeast) return false;
    size_t n = kLeast;
    while (at + n < played.size() && found + n < reference.size() && played[at + n] == reference[found + n]) ++n;
    at += n;
    from = found + n;
    *covered += n;
    ++*pieces;
  }
  return true;
}

class PlayerToHdmiOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    SimCardConfig hdmi;
    hdmi.number = 0;
    hdmi.id = "rockchiphdmi";
    sim_ = std::make_unique<AlsaSim>(root_.root(), std::vector<SimCardConfig>{hdmi});
    ASSERT_EQ(kovavesk_hdmitx_audio_out_init(), 1);
    kovavesk_audio_file_ctrl_init();
    ASSERT_TRUE(waitFor([&] { return !played().empty(); }));
  }
  void TearDown() override {
    kovavesk_audio_file_ctrl_uninit();
    kovavesk_hdmitx_audio_out_uninit();
  }
  std::string played() { return sim_->played(0); }

  TempDeviceRoot root_;
  std::unique_ptr<AlsaSim> sim_;
};

// The engine's callback scales by the audio-file volume and queues on the
// HDMI output: at volume 0 the card hears silence while the position still
// advances; at 24 the tone.
TEST_F(PlayerToHdmiOutput, VolumeZeroIsSilentWhilePositionAdvances) {
  EXPECT_EQ(kovavesk_audio_file_get_play_volume(), 24);
  EXPECT_EQ(kovavesk_audio_file_set_play_volume(38), 24);
  EXPECT_EQ(kovavesk_audio_file_set_play_volume(0), 0);
  std::string path = audio_fixture("tone.wav");
  ASSERT_EQ(audio_file_ctrl_play_start(&path[0]), 1);
  EXPECT_TRUE(kovavesk_audio_file_is_playing());
  int position = -1;
  ASSERT_TRUE(waitFor([&] {
    position = std::max(position, audio_file_ctrl_get_cur_play_pos());
    return !kovavesk_audio_file_is_playing();
  }));
  EXPECT_EQ(position, 1);
  std::this_thread::sleep_for(100ms);
  const std::string quiet = played();
  EXPECT_EQ(quiet.find_first_not_of('\0'), std::string::npos);

  EXPECT_EQ(kovavesk_audio_file_set_play_volume(24), 24);
  ASSERT_EQ(audio_file_ctrl_play_start(&path[0]), 1);
  ASSERT_TRUE(waitFor([&] { return !kovavesk_audio_file_is_playing(); }));
  // Once the card has played what the mixer held (all but a last partial
  // block), the tone went out unchanged at this volume, amid silence.
  std::string loud;
  const auto end = std::chrono::steady_clock::now() + 10s;
  for (size_t was = std::string::npos;; std::this_thread::sleep_for(100ms)) {
    loud = withoutSilence(played().substr(quiet.size()));
    if (kovavesk_hdmitx_audio_dev_pcm_data_len(0) < 4096 && loud.size() == was) break;
    ASSERT_LT(std::chrono::steady_clock::now(), end) << "the card never caught up with the mixer";
    was = loud.size();
  }
  const std::string reference = withoutSilence(ffmpeg_reference_pcm(path));
  size_t covered = 0, pieces = 0;
  EXPECT_TRUE(piecesOf(loud, reference, &covered, &pieces)) << "the card played what is not the tone, in order";
  // A card that ran dry (the machine too busy to feed it) makes the mixer
  // restart, dropping what comes meanwhile, as the device does; otherwise the
  // tone is there whole. (A player held up for 25 ms gets a block of silence
  // played meanwhile; taken out with any zero frames of the tone beside it,
  // it can split the tone in two pieces.)
  bool ran_dry = false;
  for (const std::string& line : sim_->log(0)) ran_dry = ran_dry || line.find("xrun") != std::string::npos;
  if (!ran_dry) EXPECT_GE(covered, reference.size() - 4096) << pieces << " pieces";
  EXPECT_EQ(kovavesk_audio_file_ctrl_read_pcm_data_callback(nullptr, 4), -1);
}

// The mixer plays whole blocks: a file's last partial block waits on
// channel 0. A stop empties it, and a start does not play it ahead of the
// new file.
TEST_F(PlayerToHdmiOutput, NoSamplesOfTheFileBeforeAfterAStopOrAStart) {
  std::string tail(1000, '\x55');
  kovavesk_hdmitx_audio_out_put_pcm_data(0, reinterpret_cast<unsigned char*>(&tail[0]), int(tail.size()));
  EXPECT_EQ(kovavesk_hdmitx_audio_dev_pcm_data_len(0), 1000);
  castkit_stop_play_audio_file();
  EXPECT_EQ(kovavesk_hdmitx_audio_dev_pcm_data_len(0), 0);

  kovavesk_hdmitx_audio_out_put_pcm_data(0, reinterpret_cast<unsigned char*>(&tail[0]), int(tail.size()));
  std::string path = audio_fixture("tone.wav");
  ASSERT_TRUE(castkit_start_play_audio_file(&path[0]));
  ASSERT_TRUE(waitFor([&] { return !kovavesk_audio_file_is_playing(); }));
  std::this_thread::sleep_for(100ms);
  const std::string card = played();
  EXPECT_NE(card.find_first_not_of('\0'), std::string::npos) << "the tone was heard";
  EXPECT_EQ(card.find(tail), std::string::npos) << "the samples left before the start were played";
}

// What a USB disk can hold under a song's name that does not open as a song:
// what is not a file (a FIFO, a folder, links to device nodes and to the
// FIFO), a playlist (it opens nothing it names: a FIFO beside it, a link to a
// device node, a link to a song elsewhere), a file that is not there, a video
// without sound. The export says false at once and the song that plays goes
// on; nothing waits for a writer, neither the start nor a stop after it. A
// file that plays still ends the song before it.
TEST_F(PlayerToHdmiOutput, WhatDoesNotOpenAsASongIsRefusedAndTheSongPlaysOnUntilOneDoes) {
  UnwrittenFifo fifo(root_.prepare("/media/udisk/sda1/fifo.mp3"));
  ASSERT_TRUE(fifo.made());
  const std::string folder = root_.prepare("/media/udisk/sda1/folder.mp3");
  const std::string device = root_.prepare("/media/udisk/sda1/device.mp3");
  const std::string zero = root_.prepare("/media/udisk/sda1/zero.mp3");
  const std::string link = root_.prepare("/media/udisk/sda1/link.mp3");
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  ASSERT_EQ(symlink("/dev/null", device.c_str()), 0);
  ASSERT_EQ(symlink("/dev/zero", zero.c_str()), 0);
  ASSERT_EQ(symlink(fifo.path().c_str(), link.c_str()), 0);
  ASSERT_EQ(symlink(audio_fixture("tone.wav").c_str(), root_.prepare("/media/udisk/sda1/linked.wav").c_str()), 0);
  std::vector<std::string> refused = {fifo.path(), folder, device, zero, link};
  for (const char* target : {"fifo.mp3", "zero.mp3", "linked.wav"}) {
    const std::string playlist = root_.prepare(std::string("/media/udisk/sda1/list-") + target + ".mp3");
    ASSERT_TRUE(run_command("printf \"ffconcat version 1.0\\nfile '%s'\\n\" '" + std::string(target) + "' > '" +
                            playlist + "'")
                    .status == 0);
    refused.push_back(playlist);
  }
  refused.push_back(root_.prepare("/media/udisk/sda1/gone.mp3"));
  refused.push_back(audio_fixture("video.mp4"));
  std::string song = audio_fixture("long.mp3");
  ASSERT_TRUE(castkit_start_play_audio_file(&song[0]));
  ASSERT_TRUE(waitFor([] { return audio_file_ctrl_get_cur_play_pos() >= 1; }));
  using Clock = std::chrono::steady_clock;
  for (std::string& path : refused) {
    SCOPED_TRACE(path);
    const int position = audio_file_ctrl_get_cur_play_pos();
    const auto began = Clock::now();
    EXPECT_FALSE(castkit_start_play_audio_file(&path[0]));
    const double took = std::chrono::duration<double>(Clock::now() - began).count();
    printf("refused in %.4f s\n", took);
    EXPECT_LT(took, 1.0) << "refused at once (an open of the FIFO would never return)";
    EXPECT_TRUE(kovavesk_audio_file_is_playing()) << "the song plays on";
    EXPECT_GE(audio_file_ctrl_get_cur_play_pos(), position);
  }
  const size_t before = played().size();
  ASSERT_TRUE(waitFor([&] { return played().find_first_not_of('\0', before) != std::string::npos; }))
      << "the song is still heard";
  EXPECT_EQ(fifo.releases(), 0) << "nothing waited in an open of the FIFO";

  std::string tone = audio_fixture("tone.wav");
  ASSERT_TRUE(castkit_start_play_audio_file(&tone[0]));
  EXPECT_LE(audio_file_ctrl_get_cur_play_pos(), 0) << "the tone starts from its beginning";
  ASSERT_TRUE(waitFor([&] { return !kovavesk_audio_file_is_playing(); }))
      << "the 1.5 s tone ends; the song does not come back";
  const auto stop_began = Clock::now();
  castkit_stop_play_audio_file();
  EXPECT_LT(Clock::now() - stop_began, 1s);
}

// Every audio container the device plays starts and seeks through the
// exports (short files made here).
TEST_F(PlayerToHdmiOutput, EveryPlayedContainerStartsAndSeeks) {
  const std::string folder = root_.prepare("/media/udisk/sda1/songs/x");
  const char* kinds[][2] = {{"s.m4a", "-c:a aac"},
                            {"s.mp3", "-c:a libmp3lame"},
                            {"s.wav", "-c:a pcm_s16le"},
                            {"s.aac", "-c:a aac"},
                            {"s.mp4", "-c:a aac"}};
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind[0]);
    std::string path = folder.substr(0, folder.size() - 1) + kind[0];
    ASSERT_EQ(run_command("ffmpeg -hide_banner -loglevel error -y -f lavfi -i 'sine=f=440:r=48000:d=6' " +
                          std::string(kind[1]) + " '" + path + "' 2>&1")
                  .status,
              0);
    ASSERT_TRUE(castkit_start_play_audio_file(&path[0]));
    ASSERT_TRUE(waitFor([] { return castkit_get_audio_file_play_pos() >= 0; }));
    EXPECT_LT(castkit_get_audio_file_play_pos(), 3);
    castkit_set_pos_play_audio_file(4);
    // Played on from the start, the position would reach 4 only after 4 s.
    EXPECT_TRUE(waitFor([] { return castkit_get_audio_file_play_pos() >= 4; }, 2500ms))
        << castkit_get_audio_file_play_pos();
    castkit_stop_play_audio_file();
  }
}

}  // namespace
