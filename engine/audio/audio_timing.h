// The waits of the audio engine's detect, monitor and encode threads in one
// record, so tests can shorten them (the engine runs with these defaults), and
// a sleep that ends early once its thread is told to stop.
#pragma once
#include <atomic>
#include <cstdint>

struct AudioTiming {
  uint32_t pgm_first_open_wait_ms = 20000;  // before the programme card is first opened
  uint32_t pgm_search_sleep_ms = 1000;      // after each of the three programme card searches
  uint32_t pgm_detect_pass_ms = 300;
  uint32_t pgm_reopen_wait_ms = 100;       // between a read error and the close
  uint32_t pgm_encode_idle_wait_ms = 100;  // the encode thread's longest wait for a block
  uint32_t speaker_detect_pass_ms = 1000;
  uint32_t speaker_multi_pass_ms = 500;
  uint32_t mic_detect_pass_ms = 200;
  uint32_t uac_search_sleep_ms = 1000;  // after each gadget card search
  uint32_t uac_monitor_pass_ms = 500;
  uint32_t uevent_idle_ms = 100;  // the uevent thread's longest wait before it looks at its flags
};

// The live record; tests change it before starting a module.
AudioTiming& audio_timing(void);

// Sleeps ms through the ticks in slices of at most 10 ms and returns early
// (false) as soon as run reads false; true when the whole time passed.
bool audio_sleep_while(const std::atomic<bool>& run, uint32_t ms);
