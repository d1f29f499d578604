// The programme's encode thread: each 4096-byte block becomes one AAC frame
// for RTMP, the recorder and the NDI sender while one of them takes frames,
// and goes raw to the USB Audio Class gadget, as soon as the capture has
// queued it.
#include <pthread.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "aac_encoder.h"
#include "audio_timing.h"
#include "delayed_playback.h"
#include "engine_thread.h"
#include "ndi_hx_sender.h"
#include "pgm_audio.h"
#include "recording_control.h"
#include "rtmp_pusher.h"
#include "systick.h"
#include "thread_services.h"
#include "uac_gadget.h"
#include "usb_speaker.h"

namespace {

std::atomic<bool> g_encode_running{false};
EngineThread g_encode;

// Whether an output takes the frames now: an open RTMP stream, a recording
// (not while delayed replay records), the NDI HX sender. The same tests as
// the fan-out's, so no output that takes a frame is ever without one.
bool framesWanted() {
  return rtmp_pusher_stream_count() > 0 || (kovavesk_is_recording_media_file() && !delayed_playback_is_enabled()) ||
         ndi_hx_tx_ctrl_is_enable();
}

// The blocks not encoded while no output takes frames, the newest kPrimed of
// them. When an output takes frames again the encoder is given these first
// (their frames dropped), so its look-ahead and overlap hold the sound just
// before, and the first frame sent continues it as if encoding never paused.
class SkippedBlocks {
 public:
  void keep(const unsigned char* block) {
    memcpy(blocks_[next_], block, kPgmAudioBlock);
    next_ = (next_ + 1) % kPrimed;
    if (count_ < kPrimed) ++count_;
  }
  void primeAndForget(_AACEnc_T* encoder, uint8_t* scratch) {
    for (int i = kPrimed - count_; i < kPrimed; ++i)
      aacenc_Process(encoder, blocks_[(next_ + i) % kPrimed], kPgmAudioBlock, scratch);
    count_ = 0;
  }

 private:
  static constexpr int kPrimed = 2;  // the encoder's one frame of look-ahead and the overlap before it
  unsigned char blocks_[kPrimed][kPgmAudioBlock];
  int next_ = 0, count_ = 0;
};

// Every receiver only queues the frame and returns.
void fanOut(const uint8_t* frame, int length) {
  rtmp_pusher_ctrl_push_aac_data_v2(frame, uint32_t(length));
  if (kovavesk_is_recording_media_file() && !delayed_playback_is_enabled())
    kovavesk_record_media_file_packet_audio(frame, uint32_t(length));
  if (ndi_hx_tx_ctrl_is_enable()) ndi_hx_tx_ctrl_push_audio_data(frame, uint32_t(length));
}

}  // namespace

void kovavesk_pgm_audio_encode_process(void) {
  pthread_setname_np(pthread_self(), "pgm_audio_enc");
  _AACEnc_T* encoder = aacenc_init(48000, 2, AACENC_INPUT_16BIT);
  set_working_cpuCore(3);
  unsigned char block[kPgmAudioBlock];
  std::vector<uint8_t> frame(size_t(aacenc_getAACMaxDataBytes(encoder)) + 1);
  const AudioTiming& timing = audio_timing();
  SkippedBlocks skipped;
  while (g_encode_running.load()) {
    uac_process_api_enable_record_pcm(kovavesk_usb_audio_playback_dev_is_found());
    if (kovavesk_pgm_audio_pcm_data_length() < kPgmAudioBlock) {
      // Asleep until the capture queues a whole block, rather than looking
      // every few milliseconds; the speaker's presence is passed on at least
      // once a wait.
      kovavesk_pgm_audio_wait_for_block(timing.pgm_encode_idle_wait_ms);
      continue;
    }
    if (kovavesk_pgm_audio_pop_pcm_data(block, kPgmAudioBlock) == kPgmAudioBlock) {
      FILE* dump = g_kovavesk_pgm_dump_file;
      if (kovavesk_audio_is_wirte_pcm_to_file() && dump) {
        fwrite(block, 1, sizeof block, dump);
        fflush(dump);
      }
      // No output takes AAC (the device is idle): the block is not encoded.
      if (framesWanted()) {
        skipped.primeAndForget(encoder, frame.data());
        const int length = aacenc_Process(encoder, block, kPgmAudioBlock, frame.data());
        if (length > 0) fanOut(frame.data(), length);
      } else {
        skipped.keep(block);
      }
      uac_process_api_push_pcm_data_to_playback_vector(block, kPgmAudioBlock);
    }
  }
  aacenc_uninit(encoder);
}

void kovavesk_pgm_audio_encode_start(void) {
  if (g_encode_running.exchange(true)) return;
  g_encode = std::thread(kovavesk_pgm_audio_encode_process);
}

void kovavesk_pgm_audio_encode_stop(void) {
  g_encode_running.store(false);
  kovavesk_pgm_audio_end_block_wait();
  if (g_encode.joinable()) g_encode.join();
}
