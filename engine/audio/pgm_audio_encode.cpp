// The programme's encode thread: one 4096-byte block a pass becomes one AAC
// frame for RTMP, the recorder and the NDI sender, and goes raw to the USB
// Audio Class gadget.
#include <pthread.h>

#include <atomic>
#include <thread>
#include <vector>

#include "aac_encoder.h"
#include "audio_timing.h"
#include "ndi_hx_sender.h"
#include "delayed_playback.h"
#include "pgm_audio.h"
#include "recording_control.h"
#include "rtmp_pusher.h"
#include "systick.h"
#include "thread_services.h"
#include "uac_gadget.h"
#include "usb_speaker.h"

namespace {

std::atomic<bool> g_encode_running{false};
std::thread g_encode;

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
  while (g_encode_running.load()) {
    uac_process_api_enable_record_pcm(kovavesk_usb_audio_playback_dev_is_found());
    if (kovavesk_pgm_audio_pcm_data_length() >= kPgmAudioBlock &&
        kovavesk_pgm_audio_pop_pcm_data(block, kPgmAudioBlock) == kPgmAudioBlock) {
      FILE* dump = g_kovavesk_pgm_dump_file;
      if (kovavesk_audio_is_wirte_pcm_to_file() && dump) {
        fwrite(block, 1, sizeof block, dump);
        fflush(dump);
      }
      const int length = aacenc_Process(encoder, block, kPgmAudioBlock, frame.data());
      if (length > 0) fanOut(frame.data(), length);
      uac_process_api_push_pcm_data_to_playback_vector(block, kPgmAudioBlock);
    }
    systick_delayMs(timing.pgm_encode_pass_ms);
  }
  aacenc_uninit(encoder);
}

void kovavesk_pgm_audio_encode_start(void) {
  if (g_encode_running.exchange(true)) return;
  g_encode = std::thread(kovavesk_pgm_audio_encode_process);
}

void kovavesk_pgm_audio_encode_stop(void) {
  g_encode_running.store(false);
  if (g_encode.joinable()) g_encode.join();
}
