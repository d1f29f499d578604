// Sound of the processor's HDMI output (card "rockchiphdmi"): three input
// FIFOs of 48 kHz stereo S16_LE (0 audio files, 1 media-file player or NDI
// receive, 2 the first USB microphone), a play thread that mixes 4096-byte
// blocks by a small mode machine and keeps the card fed with silence, and a
// monitor that starts the play thread and restarts it after a failed write.
#pragma once
#include <cstdint>

constexpr int kHdmitxAudioBlock = 4096;  // 1024 frames, 21.333 ms

// Looks for the card (4 tries, 1 s apart) and starts the monitor: 1 when it
// runs (also when it ran already), 0 without the card (the output stays silent).
int kovavesk_hdmitx_audio_out_init(void);
void kovavesk_hdmitx_audio_out_uninit(void);
// The card number of "rockchiphdmi" in /proc/asound/cards, or -1.
int kovavesk_hdmitx_audio_find_dev(void);

// Accepted only while the play thread runs with the card open and no restart
// is pending; channels 1 and 2 not in pause-display mode. Keeps what fits.
void kovavesk_hdmitx_audio_out_put_pcm_data(int channel, unsigned char* data, int length);
void kovavesk_hdmitx_audio_clear_pcm_data(int channel);
void kovavesk_hdmitx_audio_clear_pcm_data_all_channels(void);
int kovavesk_hdmitx_audio_dev_pcm_data_len(int channel);
bool kovavesk_hdmitx_audio_dev_is_plugin(void);
void kovavesk_hdmitx_audio_set_pause_display(bool on);
bool kovavesk_hdmitx_audio_get_pause_display(void);

// Thread bodies.
void kovavesk_hdmitx_audio_out_monitor(void);
void kovavesk_hdmitx_audio_play_process(void);

// The mode machine: 1 audio files only, 2 the media/NDI channel leads, 3 the
// microphone leads. Times are wall-clock microseconds.
struct HdmitxMixMode {
  int mode = 1;
  uint64_t t1_us = 0;  // last time channel 1 offered a block
  uint64_t t2_us = 0;  // last time channel 2 did
};
// Milliseconds from t to now as (seconds difference) x 1000 + (microseconds
// difference) / 1000, the division truncating toward zero.
int64_t hdmitx_audio_elapsed_ms(uint64_t t_us, uint64_t now_us);
// One pass of the machine. The lead falls back when its channel has had no
// block for more than 70 ms, or at once when the clock went back. (A pass in
// the same millisecond as the last block is no reason: passes come every
// 0.5 ms while the card has room.) Returns true when it fell to mode 1
// because the clock went back; *interval_ms then holds that interval.
bool hdmitx_audio_update_mode(HdmitxMixMode* m, bool channel1_block, bool channel2_block, uint64_t now_us,
                              int64_t* interval_ms);
