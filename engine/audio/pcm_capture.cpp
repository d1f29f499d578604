// Capture side of the endpoint layer: open, parameters, the reading thread.
#include <alsa/asoundlib.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <vector>

#include "alsa_pcm.h"
#include "alsa_step.h"
#include "systick.h"

namespace {

// One log tick shared by every capture thread.
std::atomic<uint32_t> g_log_tick{0};

}  // namespace

// Narrows the card's whole configuration space one setting at a time, in an order that matters:
// format, channels and rate are fixed first, so the time limits read afterwards are those that
// hold for them.
bool set_snd_pcm_params(pcm_dev_info_t* dev) {
  snd_pcm_t* h = dev->handle;
  snd_pcm_hw_params_t* hw;
  snd_pcm_hw_params_alloca(&hw);
  ALSA_STEP(snd_pcm_hw_params_any(h, hw), "snd_pcm_hw_params_any");
  ALSA_STEP(snd_pcm_hw_params_set_access(h, hw, SND_PCM_ACCESS_RW_INTERLEAVED), "snd_pcm_hw_params_set_access");
  ALSA_STEP(snd_pcm_hw_params_set_format(h, hw, snd_pcm_format_t(dev->format)), "snd_pcm_hw_params_set_format");
  ALSA_STEP(snd_pcm_hw_params_set_channels(h, hw, unsigned(dev->channels)), "snd_pcm_hw_params_set_channels");
  // Direction 0 asks for exactly this rate. A card that cannot run it makes the step fail, where
  // the playback side settles for the nearest.
  ALSA_STEP(snd_pcm_hw_params_set_rate(h, hw, dev->rate, 0), "snd_pcm_hw_params_set_rate");

  unsigned period_time = unsigned(1024000000ull / dev->rate);  // 1024 frames
  unsigned max_buffer_time = 0;
  ALSA_STEP(snd_pcm_hw_params_get_buffer_time_max(hw, &max_buffer_time, nullptr),
            "snd_pcm_hw_params_get_buffer_time_max");
  // Sixteen periods, or the card's maximum if that is smaller: at 48000 Hz a period is 21333 us,
  // so 341328 us is wanted.
  unsigned buffer_time = 16 * period_time < max_buffer_time ? 16 * period_time : max_buffer_time;
  printf("max buffer_time : %u\n", max_buffer_time);
  printf("set buffer_time : %u\n", buffer_time);
  ALSA_STEP(snd_pcm_hw_params_set_buffer_time_near(h, hw, &buffer_time, nullptr),
            "snd_pcm_hw_params_set_buffer_time_near");
  // The near calls write the granted value back into their argument, so period_time is stored in
  // dev only after this.
  ALSA_STEP(snd_pcm_hw_params_set_period_time_near(h, hw, &period_time, nullptr),
            "snd_pcm_hw_params_set_period_time_near");
  dev->period_time = period_time;

  // Installing the parameters also leaves the stream prepared, which is why pcm_record_init can
  // start it directly.
  ALSA_STEP(snd_pcm_hw_params(h, hw), "snd_pcm_hw_params");
  return take_granted_sizes(dev, hw);
}

bool pcm_record_init(pcm_dev_info_t* dev) {
  if (!dev) return false;
  printf("init audio capture \n");
  // A thread that left its loop on a read error still counts as joinable, and assigning over a
  // joinable std::thread ends the process.
  if (dev->capture_thread.joinable()) {
    // The previous reading thread was never joined: uninit comes first.
    printf(" Error snd_pcm_open %s still open\n", dev->name);
    return false;
  }
  // Non-blocking, so a read with no data returns -EAGAIN and the reading thread gets back to its
  // running flag.
  if (snd_pcm_open(&dev->handle, dev->name, SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK) < 0) {
    printf(" Error snd_pcm_open %s\n", dev->name);
    dev->handle = nullptr;
    return false;
  }
  if (!set_snd_pcm_params(dev)) {
    printf(" Error set_snd_pcm_params %s\n", dev->name);
    snd_pcm_close(dev->handle);
    dev->handle = nullptr;
    return false;
  }
  snd_pcm_start(dev->handle);
  // The stream is held here until pcm_record_start_caputure(dev, true) releases it.
  snd_pcm_pause(dev->handle, 1);
  // Set before the thread starts, so an uninit right after cannot be missed.
  dev->running.store(1);
  // The thread keeps the bare pointer, so dev must stay alive until pcm_record_uninit has joined
  // it.
  dev->capture_thread = std::thread(record_thread_process, dev);
  return true;
}

void pcm_record_start_caputure(pcm_dev_info_t* dev, bool run) {
  if (!dev || !dev->handle) return;
  snd_pcm_pause(dev->handle, run ? 0 : 1);
}

void pcm_record_uninit(pcm_dev_info_t* dev) {
  if (!dev) return;
  dev->running.store(0);
  // Joined before the handle is closed, because the loop reads through it. One pass may wait 1000
  // ms for data, so this can block about that long. It must not be reached from data_callback,
  // which runs on the very thread being joined.
  if (dev->capture_thread.joinable()) dev->capture_thread.join();
  printf("==wyl %s,%d,device_name:%s  *********\n", __func__, __LINE__, dev->name);
  if (dev->handle) {
    snd_pcm_pause(dev->handle, 1);
    snd_pcm_drop(dev->handle);
    snd_pcm_close(dev->handle);
    dev->handle = nullptr;
  }
}

// A flag, 0 or 1, not an errno value; the reading thread sets it when it gives up.
int pcm_record_get_errno(pcm_dev_info_t* dev) { return dev ? dev->error.load() : 0; }

void record_thread_process(pcm_dev_info_t* dev) {
  pthread_setname_np(pthread_self(), "pcm_record");
  // Sized by the physical width, so every format fits its period.
  const size_t frame_bytes = dev->bits_per_frame / 8;
  std::vector<unsigned char> block(dev->period_frames * frame_bytes);
  const snd_pcm_uframes_t period = dev->period_frames;
  while (dev->running.load()) {
    snd_pcm_sframes_t r = snd_pcm_readi(dev->handle, block.data(), period);
    // The wait ends after 1000 ms even without data, so a silent card cannot hold up a stop.
    // Frames of a short read are still delivered below.
    if (r == -EAGAIN || (r >= 0 && snd_pcm_uframes_t(r) < period)) {
      snd_pcm_wait(dev->handle, 1000);
    } else if (r == -EPIPE) {
      snd_pcm_prepare(dev->handle);
      printf("==wyl %s <<<<<<<<<<<<<<<<<<<<<< Buffer Underrun >>>>>>>>>>>>>>>>>>>>\n", __func__);
    } else if (r == -ESTRPIPE) {
      if (snd_pcm_resume(dev->handle) < 0) snd_pcm_prepare(dev->handle);
      printf("==wyl %s <<<<<<<<<<<<<<<<< Need suspend >>>>>>>>>>>>>>>>>>>>>>>>\n", __func__);
    } else if (r < 0) {
      printf("==wyl %s %s: %s\n", __func__, dev->name, snd_strerror(int(r)));
      // Any other error ends the thread but leaves the handle open: the owner sees the flag and
      // has to call uninit before a new init.
      dev->error.store(1);
      break;
    }
    uint32_t tick = g_log_tick.load();
    // Several threads may find the tick expired together; the exchange lets one of them print and
    // move it on.
    if (systick_isTimetout(tick, 10000) && g_log_tick.compare_exchange_strong(tick, systick_getTick())) {
      printf("==wyl %s,device:%s,size:%d,bits_per_frame:%d,ret:%d -----------\r\n", __func__, dev->name,
             int(block.size()), int(dev->bits_per_frame), int(r));
    }
    // The block is reused by the next read, so the callback must copy what it wants to keep. 1024
    // frames of 4 bytes arrive as 4096 bytes.
    if (r > 0 && dev->data_callback) dev->data_callback(block.data(), int32_t(r * frame_bytes));
    // Periods shorter than the pause (above 56 kHz) would overrun the card:
    // read on at once while a whole period is already waiting.
    if (r > 0 && snd_pcm_avail(dev->handle) >= snd_pcm_sframes_t(period)) continue;
    systick_delayMs(18);
  }
  printf("==wyl %s,%d, exit ----\n", __func__, __LINE__);
}
