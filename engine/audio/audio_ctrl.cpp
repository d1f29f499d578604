// The audio engine's start and stop, in the order its modules depend on each
// other: the encode thread stops first, so nothing feeds a stopped module.
#include <fcntl.h>

#include "audio_file_player.h"
#include "devroot.h"
#include "hdmitx_audio.h"
#include "pgm_audio.h"
#include "regular_file.h"
#include "uac_gadget.h"
#include "usb_mic.h"
#include "usb_speaker.h"

FILE* g_kovavesk_pgm_dump_file = nullptr;

int kovavesk_audio_ctrl_init_all(void) {
  if (!g_kovavesk_pgm_dump_file)
    g_kovavesk_pgm_dump_file = fopen_regular_file_to_write(device_path("/tmp/pgm_audio_pcm_file").c_str(), O_CREAT | O_TRUNC);
  kovavesk_pgm_audio_ctrl_init();
  kovavesk_usb_audio_record_init_all();
  kovavesk_pgm_audio_encode_start();
  kovavesk_audio_file_ctrl_init();
  kovavesk_hdmitx_audio_out_init();
  uac_process_api_init(nullptr);
  return kovavesk_usb_audio_playback_init_all();
}

void kovavesk_audio_ctrl_uninit_all(void) {
  kovavesk_pgm_audio_encode_stop();
  kovavesk_usb_audio_playback_uninit_all();
  kovavesk_usb_audio_record_uninit_all();
  kovavesk_audio_file_ctrl_uninit();
  kovavesk_pgm_audio_ctrl_uninit();
  uac_process_api_uninit();
  kovavesk_hdmitx_audio_out_uninit();
  if (g_kovavesk_pgm_dump_file) {
    fclose(g_kovavesk_pgm_dump_file);
    g_kovavesk_pgm_dump_file = nullptr;
  }
}
