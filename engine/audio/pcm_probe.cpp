// Device listings and probes: diagnostics that log what the sound cards offer.
#include <alsa/asoundlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "alsa_pcm.h"
#include "devroot.h"

namespace {

// Filled by snd_pcm_usb_audio_device_list and handed out by address, without a lock: a new scan
// rewrites the entries under anyone still holding the pointer.
_pcm_dev_list_info g_uac_list;

// Copies only what describes the device. The target's handle, thread and running state stay as
// they were.
void copyEntry(pcm_dev_info_t& to, const pcm_dev_info_t& from) {
  to.card = from.card;
  memcpy(to.name, from.name, sizeof to.name);
  memcpy(to.description, from.description, sizeof to.description);
  to.mixer = from.mixer;
}

// Visits every PCM device of every card in one direction; logs failures only.
template <typename Visit>
void walkCards(snd_pcm_stream_t stream, Visit visit) {
  // -1 asks for the first card, and snd_card_next sets it back to -1 after the last, which ends
  // the loop below.
  int card = -1;
  if (snd_card_next(&card) < 0 || card < 0) {
    printf("no soundcards found...\n");
    return;
  }
  snd_ctl_card_info_t* info;
  snd_pcm_info_t* pcm;
  // Both structures live on this function's stack and are refilled for each card and device, so a
  // visitor must not keep the pointers.
  snd_ctl_card_info_alloca(&info);
  snd_pcm_info_alloca(&pcm);
  while (card >= 0) {
    char hw[32];
    snprintf(hw, sizeof hw, "hw:%d", card);
    snd_ctl_t* ctl;
    int err = snd_ctl_open(&ctl, hw, 0);
    if (err < 0) {
      printf("control open (%i): %s\n", card, snd_strerror(err));
    } else {
      err = snd_ctl_card_info(ctl, info);
      if (err < 0) {
        printf("control hardware info (%i): %s\n", card, snd_strerror(err));
      } else {
        // The same scheme as for cards: -1 starts the search, and a negative device ends it.
        int device = -1;
        while (snd_ctl_pcm_next_device(ctl, &device) >= 0 && device >= 0) {
          snd_pcm_info_set_device(pcm, unsigned(device));
          // Device, subdevice and stream are the question, and snd_ctl_pcm_info fills in the rest.
          // All three are set each time because a visitor may have changed them, as walkSubdevices
          // does with the subdevice.
          snd_pcm_info_set_subdevice(pcm, 0);
          snd_pcm_info_set_stream(pcm, stream);
          err = snd_ctl_pcm_info(ctl, pcm);
          if (err < 0) {
            // -ENOENT only says that the device lacks this direction, such as a playback-only
            // output during a capture walk, so it is not logged.
            if (err != -ENOENT) printf("control digital audio info (%i): %s\n", card, snd_strerror(err));
            continue;
          }
          visit(ctl, card, device, info, pcm);
        }
      }
      snd_ctl_close(ctl);
    }
    // Also reached when the card could not be opened; otherwise the loop would try the same card
    // for ever.
    if (snd_card_next(&card) < 0) break;
  }
}

void walkSubdevices(snd_pcm_stream_t stream) {
  walkCards(stream, [](snd_ctl_t* ctl, int card, int, snd_ctl_card_info_t*, snd_pcm_info_t* pcm) {
    // Read before the loop, because each query below overwrites the structure it comes from.
    const unsigned count = snd_pcm_info_get_subdevices_count(pcm);
    for (unsigned i = 0; i < count; ++i) {
      snd_pcm_info_set_subdevice(pcm, i);
      const int err = snd_ctl_pcm_info(ctl, pcm);
      if (err < 0) printf("control digital audio info (%i): %s\n", card, snd_strerror(err));
    }
  });
}

// The device's first choice in each dimension of its configuration space.
struct Probed {
  snd_pcm_format_t format = SND_PCM_FORMAT_UNKNOWN;
  unsigned channels = 0, rate = 0;
};

// Opens the device, logs what it offers and hands back its first format, channel count and rate.
// No parameters are installed, and the device is closed again before returning.
bool probeCapture(const char* name, Probed* out) {
  snd_pcm_t* h;
  // Non-blocking, so a device in use fails at once instead of making the probe wait.
  int err = snd_pcm_open(&h, name, SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK);
  if (err < 0) {
    printf("unable to open pcm device: %s\n", snd_strerror(err));
    return false;
  }
  snd_pcm_hw_params_t* hw;
  snd_pcm_hw_params_alloca(&hw);
  snd_pcm_hw_params_any(h, hw);
  snd_pcm_hw_params_t* first;
  snd_pcm_hw_params_alloca(&first);
  // Each set_first call cuts the space down to its choice. They work on this copy, so hw still
  // describes the whole device for the limits and flags logged below.
  snd_pcm_hw_params_copy(first, hw);
  snd_pcm_access_t access = SND_PCM_ACCESS_RW_INTERLEAVED;
  snd_pcm_hw_params_set_access_first(h, first, &access);
  // Each choice narrows what is left for the next, so format, channels and rate come out as one
  // combination the device accepts together.
  snd_pcm_hw_params_set_format_first(h, first, &out->format);
  snd_pcm_hw_params_set_channels_first(h, first, &out->channels);
  snd_pcm_hw_params_set_rate_first(h, first, &out->rate, nullptr);
  unsigned period_time = 0, buffer_time = 0;
  snd_pcm_uframes_t period = 0, buffer = 0;
  // The smallest period and largest buffer over all configurations, not those of the first
  // combination chosen above.
  snd_pcm_hw_params_get_period_time_min(hw, &period_time, nullptr);
  snd_pcm_hw_params_get_buffer_time_max(hw, &buffer_time, nullptr);
  snd_pcm_hw_params_get_period_size_min(hw, &period, nullptr);
  snd_pcm_hw_params_get_buffer_size_max(hw, &buffer);

  printf("PCM handle name = '%s'\n", snd_pcm_name(h));
  printf("PCM state = %s\n", snd_pcm_state_name(snd_pcm_state(h)));
  printf("access type = %s\n", snd_pcm_access_name(access));
  printf("format = '%s' (%s)\n", snd_pcm_format_name(out->format), snd_pcm_format_description(out->format));
  printf("channels = %d\n", int(out->channels));
  printf("rate = %d bps\n", int(out->rate));
  printf("period time = %d us\n", int(period_time));
  printf("period size = %d frames\n", int(period));
  printf("buffer time = %d us\n", int(buffer_time));
  printf("buffer size = %d frames\n", int(buffer));
  printf("is batch = %d\n", snd_pcm_hw_params_is_batch(hw));
  printf("is block transfer = %d\n", snd_pcm_hw_params_is_block_transfer(hw));
  printf("is double = %d\n", snd_pcm_hw_params_is_double(hw));
  printf("is half duplex = %d\n", snd_pcm_hw_params_is_half_duplex(hw));
  printf("is joint duplex = %d\n", snd_pcm_hw_params_is_joint_duplex(hw));
  printf("can overrange = %d\n", snd_pcm_hw_params_can_overrange(hw));
  printf("can mmap = %d\n", snd_pcm_hw_params_can_mmap_sample_resolution(hw));
  printf("can pause = %d\n", snd_pcm_hw_params_can_pause(hw));
  printf("can resume = %d\n", snd_pcm_hw_params_can_resume(hw));
  printf("can sync start = %d\n", snd_pcm_hw_params_can_sync_start(hw));
  snd_pcm_close(h);
  return true;
}

}  // namespace

// Collects the first three capture devices whose PCM name is exactly "USB Audio". The list is
// built locally and copied at the end, so the caller's stays unchanged during the walk; with null
// the walk still runs and logs its failures.
void usb_audio_device_list(_pcm_dev_list_info* list) {
  _pcm_dev_list_info found;
  walkCards(SND_PCM_STREAM_CAPTURE, [&found](snd_ctl_t*, int card, int, snd_ctl_card_info_t* info,
                                             snd_pcm_info_t* pcm) {
    // The walk cannot be stopped from here, so later matches are passed over; this also keeps the
    // index inside the three entries.
    if (found.count >= 3 || strcmp(snd_pcm_info_get_name(pcm), "USB Audio") != 0) return;
    pcm_dev_info_t& e = found.entries[found.count++];
    e.card = card;
    snprintf(e.name, sizeof e.name, "hw:%d,0", card);
    snprintf(e.description, sizeof e.description, "%s %s", snd_ctl_card_info_get_id(info), snd_pcm_info_get_name(pcm));
    e.mixer = 0;
  });
  if (!list) return;
  // All three are copied, not just the count found, so nothing from a longer earlier list lingers.
  for (int i = 0; i < 3; ++i) copyEntry(list->entries[i], found.entries[i]);
  list->count = found.count;
}

void snd_pcm_usb_audio_device_list(void) {
  usb_audio_device_list(&g_uac_list);
  for (int i = 0; i < g_uac_list.count; ++i) {
    pcm_dev_info_t& e = g_uac_list.entries[i];
    char path[64];
    snprintf(path, sizeof path, "/proc/asound/card%d/stream0", e.card);
    // Opening serves only to test that the file is there; it is closed unread.
    if (FILE* f = fopen(device_path(path).c_str(), "r")) {
      fclose(f);
      snprintf(path, sizeof path, "/proc/asound/card%d/usbmixer", e.card);
      if (FILE* m = fopen(device_path(path).c_str(), "r")) {
        char line[256];
        while (fgets(line, sizeof line, m)) {
        }
        fclose(m);
      }
      e.mixer = 0;
    }
  }
}

_pcm_dev_list_info* snd_pcm_get_uac_dev_list_info(void) { return &g_uac_list; }

// Returns 0 when the device could be opened and its offer logged, -1 otherwise or for a null name.
// The probed values themselves are dropped.
int scan_capture_cards(const char* name) {
  Probed p;
  return name && probeCapture(name, &p) ? 0 : -1;
}

int uac_dev_probe_capture_card_params(pcm_dev_info_t* dev) {
  Probed p;
  // dev is written only after a successful probe, so a failure leaves its earlier format, channels
  // and rate in place.
  if (!dev || !probeCapture(dev->name, &p)) return -1;
  dev->format = int32_t(p.format);
  dev->channels = int32_t(p.channels);
  dev->rate = p.rate;
  return 0;
}

void audio_probe_all_pcm_devices(void) {
  void** hints = nullptr;
  // -1 covers all cards. The array that comes back ends with a null pointer, which stops the loop.
  if (snd_device_name_hint(-1, "pcm", &hints) < 0) return;
  for (void** h = hints; *h; ++h) {
    // Either hint may be null. Each string is allocated for the caller, hence the free calls
    // below, which accept null.
    char* name = snd_device_name_get_hint(*h, "NAME");
    char* desc = snd_device_name_get_hint(*h, "DESC");
    // Descriptions may span several lines; the newlines become blanks so that each device keeps to
    // one DESC line in the log.
    std::string text = desc ? desc : "";
    for (char& c : text)
      if (c == '\n') c = ' ';
    printf("NAME: %s\n", name ? name : "");
    printf("DESC: %s\n", text.c_str());
    free(name);
    free(desc);
  }
  snd_device_name_free_hint(hints);
}

void audio_probe_playback_devices(void) { walkSubdevices(SND_PCM_STREAM_PLAYBACK); }

void audio_probe_capture_devices(void) { walkSubdevices(SND_PCM_STREAM_CAPTURE); }

// Reads captured data when ALSA signals it, instead of from a thread. The handler must have been
// registered with the pcm_dev_info_t as its private data. ALSA calls it from a signal handler, so
// data_callback runs in that context too.
void pcm_asyncHandlerCallback(snd_async_handler_t* handler) {
  auto* dev = static_cast<pcm_dev_info_t*>(snd_async_handler_get_callback_private(handler));
  snd_pcm_t* h = snd_async_handler_get_pcm(handler);
  if (!dev || !h || !dev->bits_per_frame) return;
  unsigned char block[16384];
  const size_t frame_bytes = dev->bits_per_frame / 8;
  snd_pcm_uframes_t frames = dev->period_frames;
  // Limits one read to the stack buffer: with 4-byte frames a period of 8192 would need 32768
  // bytes, so 4096 frames are read at a time.
  if (frames * frame_bytes > sizeof block) frames = sizeof block / frame_bytes;
  // One signal may stand for several periods, so it reads until less than one is left: with 3000
  // frames waiting and a period of 1024, two reads leave 952.
  for (;;) {
    const snd_pcm_sframes_t avail = snd_pcm_avail_update(h);
    if (avail == -EPIPE) {
      // After an overrun the stream is only prepared again; nothing is read in this call.
      snd_pcm_prepare(h);
      return;
    }
    if (avail < 0) {
      // The same flag the reading thread raises, so pcm_record_get_errno reports both.
      dev->error.store(1);
      return;
    }
    if (snd_pcm_uframes_t(avail) < dev->period_frames) return;
    const snd_pcm_sframes_t r = snd_pcm_readi(h, block, frames);
    if (r <= 0) return;
    if (dev->data_callback) dev->data_callback(block, int32_t(r * frame_bytes));
  }
}
