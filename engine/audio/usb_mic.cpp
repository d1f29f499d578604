// Microphone slots: open and close, the capture callbacks, the delivery
// threads and the detect thread.
#include "usb_mic.h"

#include <alsa/asoundlib.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>

#include "audio_resample.h"
#include "audio_samples.h"
#include "audio_timing.h"
#include "devroot.h"
#include "engine_thread.h"
#include "hdmitx_audio.h"
#include "pcm_fifo.h"
#include "replace_file.h"
#include "html_overlay.h"
#include "media_file_ctrl.h"
#include "systick.h"
#include "usb_audio_cards.h"

namespace {

constexpr int kSlots = 2;
constexpr int kBlock = 4096;
constexpr uint32_t kFifoBytes = 256 * 1024;
// At 48 kHz stereo S16_LE, 192000 bytes a second, this is 64 ms of sound, and one block is about
// 21.3 ms.
constexpr uint32_t kPrefillBytes = 12288;  // three blocks
constexpr int kMixerChannel = 2;
constexpr int kMixerLimit = 12289;  // at most four blocks wait on the mixer's channel

// A slot is open while handle is set. The capture thread fills fifo through converter and the
// delivery thread empties it, so both objects must outlive both threads.
struct MicSlot {
  _usb_audio_record_t* handle = nullptr;
  _AudioResample_T* converter = nullptr;
  int card = 0;
  _fifo* fifo = nullptr;
  std::atomic<int> volume{0};
  EngineThread delivery;
  std::atomic<bool> running{false};
  pcm_data_callback_t deliver = nullptr;
  // What the capture callback converts from, set before the capture starts.
  int channels = 0, rate = 0, format = -1;
};

MicSlot g_slot[kSlots];
std::mutex g_usbid_lock;  // the engine API reads usbids on its own thread
char g_usbid[kSlots][16];

std::atomic<bool> g_detect_running{false};
std::atomic<bool> g_enabled{false};
std::atomic<int> g_total{0};
// Only the detect thread uses this list. It survives between scans so that a microphone keeps its
// slot when another one comes or goes.
int g_cards[kSlots] = {-1, -1};  // the scan's list, kept between scans
EngineThread g_detect;

// Formats the conversion handles faithfully; others are refused at open.
bool convertible(int format) {
  switch (format) {
    case SND_PCM_FORMAT_U8:
    case SND_PCM_FORMAT_S16_LE:
    case SND_PCM_FORMAT_S24_LE:
    case SND_PCM_FORMAT_S32_LE:
    case SND_PCM_FORMAT_FLOAT_LE:
    case SND_PCM_FORMAT_S24_3LE:
      return true;
    default:
      return false;
  }
}

std::string cardFile(int card, const char* leaf) {
  char path[64];
  snprintf(path, sizeof path, "/proc/asound/card%d/%s", card, leaf);
  return device_path(path);
}

bool exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// Runs as slot 0's capture callback. The output buffer is thread_local so that its memory is
// reused from block to block. The volume is applied before queuing, so a change is heard only
// after the sound already waiting in the FIFO. It returns n even when the conversion yields
// nothing.
int32_t slot0Capture(unsigned char* data, int32_t n) {
  MicSlot& s = g_slot[0];
  thread_local std::vector<unsigned char> out;
  const int bytes = usb_audio_record_convert_block(s.converter, s.channels, s.rate, s.format, data, n, &out);
  if (bytes > 0) {
    audio_volume_ctrl_cal_pcm_with_volume(AV_PCM_FORMAT_S16LE, out.data(), bytes, s.volume.load());
    fifo_put(s.fifo, out.data(), uint32_t(bytes));
  }
  return n;
}

// Takes the block and drops it. Slot 1's FIFO therefore stays empty, and its delivery thread waits
// in the prefill loop until the slot closes.
int32_t slot1Capture(unsigned char*, int32_t n) { return n; }

// The file is read before the lock is taken, so a reader of the usbid waits only for the short
// copy. A missing or empty file leaves an empty usbid.
void readUsbid(int slot, int card) {
  char line[100] = {};
  if (FILE* f = fopen(cardFile(card, "usbid").c_str(), "r")) {
    if (!fgets(line, sizeof line, f)) line[0] = '\0';
    fclose(f);
  }
  printf("==wyl %s,%d,line:%s\n", __func__, __LINE__, line);
  {
    std::lock_guard<std::mutex> lock(g_usbid_lock);
    snprintf(g_usbid[slot], sizeof g_usbid[slot], "%s", line);  // at most 15 characters and the end
  }
  printf("------wyl card:%d,usbid:%s ---\n", card, g_usbid[slot]);
}

// "/tmp/audio_usbid": a copy of the open microphone's usbid file, made
// whole or not at all.
void copyUsbid(int card) {
  const std::string from = cardFile(card, "usbid");
  if (!exists(from)) return;
  std::ifstream in(from, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (!replace_file(device_path("/tmp/audio_usbid").c_str(), bytes.data(), bytes.size(), FileReplacement::kRamDisk))
    printf("==wyl %s, cannot copy %s: %s\n", __func__, from.c_str(), strerror(errno));
}

// A closed slot passes straight through, since the uninit returns at once without a handle.
// Setting the entries to -1 makes the next scan that finds a card open it afresh, including one
// whose open failed earlier.
void closeAllSlots(int open_cards[kSlots]) {
  for (int slot = 0; slot < kSlots; ++slot) {
    usb_audio_record_dev_uninit(slot);
    open_cards[slot] = -1;
  }
}

}  // namespace

_usb_audio_record_t* usb_audio_record_init(int card, pcm_data_callback_t capture) {
  int channels = 0, rate = 0, format = -1;
  usb_audio_record_dev_get_params(card, true, &channels, &rate, &format);
  // These are the starting values from above, so this catches whatever stream0 did not supply, and
  // an unknown format name as well.
  if (channels == 0 || rate == 0 || format < 0) return nullptr;
  if (!convertible(format)) {
    printf("==wyl %s,%d, card %d: format %d cannot be converted\n", __func__, __LINE__, card, format);
    return nullptr;
  }
  auto* h = new _usb_audio_record_t;
  h->open = 1;
  pcm_dev_info_t& dev = h->obj.dev;
  dev.card = card;
  // An "hw" device gets no conversion from ALSA, so the card must be opened with settings it
  // offers itself, and the slot's own code does the converting.
  snprintf(dev.name, sizeof dev.name, "hw:%d,0", card);
  dev.capture = 1;
  dev.error.store(0);
  dev.channels = channels;
  dev.rate = uint32_t(rate);
  dev.format = format;
  dev.data_callback = capture;
  printf("==wyl %s,%d,devname:%s,channel:%d,sample_rate:%d,format:%d\n", __func__, __LINE__, dev.name, channels, rate,
         format);
  if (audio_dev_init(&h->obj) <= 0) {
    delete h;
    return nullptr;
  }
  return h;
}

void usb_audio_record_uninit(_usb_audio_record_t* handle) {
  if (!handle) return;
  // The endpoint lives inside the record, so it has to be shut down before the record is deleted.
  audio_dev_uninit(&handle->obj);
  delete handle;
}

// Returns 0 for a bad slot or card and also for a slot that is already open; to change cards,
// uninit the slot first.
int usb_audio_record_dev_init(int slot, int card, pcm_data_callback_t deliver) {
  if (slot < 0 || slot >= kSlots || card < 0) return 0;
  MicSlot& s = g_slot[slot];
  if (s.handle) return 0;
  int channels = 0, rate = 0, format = -1;
  // Read here for the converter, which must exist before usb_audio_record_init reads the same
  // settings again and starts the capture. When they are missing, no converter is made and that
  // call returns null.
  usb_audio_record_dev_get_params(card, true, &channels, &rate, &format);
  // The FIFO and converter exist before the capture thread can call back.
  s.channels = channels;
  s.rate = rate;
  s.format = format;
  s.fifo = fifo_alloc(kFifoBytes);
  if (usb_audio_record_needs_converter(channels, rate, format) && rate > 0 && channels > 0)
    audioresample_init(&s.converter, uint8_t(channels), uint32_t(rate), usb_audio_record_converter_input_format(format),
                       2, 48000, SND_PCM_FORMAT_S16_LE);
  s.handle = usb_audio_record_init(card, slot == 0 ? slot0Capture : slot1Capture);
  if (!s.handle) {
    audioresample_uninit(&s.converter);
    fifo_free(s.fifo);
    s.fifo = nullptr;
    return 0;
  }
  s.deliver = deliver;
  s.card = card;
  // Each open goes back to unity, so a volume set earlier does not carry over to the next
  // microphone.
  s.volume.store(kAudioVolumeUnity);
  readUsbid(slot, card);
  copyUsbid(card);
  // Set before the thread starts, which would otherwise see false and end at once. The same holds
  // for deliver, which the thread reads without a lock.
  s.running.store(true);
  s.delivery = std::thread(usb_audio_record_deliver_process, slot);
  return 1;
}

void usb_audio_record_dev_uninit(int slot) {
  if (slot < 0 || slot >= kSlots || !g_slot[slot].handle) return;
  MicSlot& s = g_slot[slot];
  printf("===-----wyl %s,%d,dev:%x-------\n", __func__, __LINE__, unsigned(uintptr_t(s.handle)));
  // The order matters: first the delivery thread ends, which reads the FIFO, then the capture,
  // which writes it and uses the converter, and only then are both freed.
  s.running.store(false);
  if (s.delivery.joinable()) s.delivery.join();
  s.card = -1;
  s.volume.store(kAudioVolumeUnity);
  {
    std::lock_guard<std::mutex> lock(g_usbid_lock);
    g_usbid[slot][0] = '\0';
  }
  usb_audio_record_uninit(s.handle);  // the capture thread has ended after this
  s.handle = nullptr;
  audioresample_uninit(&s.converter);
  fifo_free(s.fifo);
  s.fifo = nullptr;
  const std::string copy = device_path("/tmp/audio_usbid");
  if (exists(copy)) unlink(copy.c_str());
}

void usb_audio_record_deliver_process(int slot) {
  pthread_setname_np(pthread_self(), "usb_mic_deliver");
  MicSlot& s = g_slot[slot];
  while (s.running.load() && fifo_len(s.fifo) < kPrefillBytes) systick_delayMs(21);
  unsigned char block[kBlock];
  uint64_t stamp = systick_getTick_us();
  while (s.running.load()) {
    const uint64_t now = systick_getTick_us();
    const int64_t e = int64_t(now - stamp);
    stamp = now;
    // A round is topped up to 21 ms, a little under the 21.3 ms that a block lasts: after 5000 us
    // it sleeps 16000, after 21000 or more not at all. The stamp was taken before the sleep, so
    // the sleep counts toward the next round.
    if (e > 0 && e < 21000) systick_delayUs(uint32_t(21000 - e));
    // Only whole blocks are taken; a smaller rest waits in the FIFO for more sound. Without a
    // deliver callback the block is removed and dropped.
    if (fifo_len(s.fifo) >= uint32_t(kBlock)) {
      fifo_get(s.fifo, block, kBlock);
      if (s.deliver) s.deliver(block, kBlock);
    }
  }
}

// Updates cards in place, so the caller must pass the previous list, or -1 twice at the start. The
// count covers all the microphone cards found, but only the two with the lowest numbers can get a
// slot.
int usb_audio_find_dev_v2(int* cards, int* special) {
  int count = 0, noted[kSlots] = {-1, -1}, n_noted = 0, jieli = -1;
  for (int card = 0; card < kUsbAudioMaxCards; ++card) {
    if (!usb_audio_card_has_stream(card, true)) continue;
    ++count;
    if (n_noted < kSlots) noted[n_noted++] = card;
    std::string text;
    if (special && usb_audio_read_stream0(card, &text) && text.find("Jieli Technology") != std::string::npos)
      jieli = card;
  }
  if (special) *special = jieli;
  if (count == 0) {
    cards[0] = cards[1] = -1;
    return 0;
  }
  // First the cards that are gone are cleared, then new ones fill the gaps. With {1, 2} before and
  // cards 2 and 3 found now, the list becomes {-1, 2} and then {3, 2}, so card 2 stays open
  // undisturbed.
  for (int i = 0; i < kSlots; ++i)
    if (cards[i] != -1 && cards[i] != noted[0] && cards[i] != noted[1]) cards[i] = -1;
  for (int k = 0; k < n_noted; ++k) {
    if (cards[0] == noted[k] || cards[1] == noted[k]) continue;
    for (int i = 0; i < kSlots; ++i) {
      if (cards[i] == -1) {
        cards[i] = noted[k];
        break;
      }
    }
  }
  return count;
}

void usb_audio_dev_record_detect_thread(void) {
  pthread_setname_np(pthread_self(), "usb_mic_detect");
  // The card each slot was last told to open, which may differ from what is really open after a
  // failure.
  int open_cards[kSlots] = {-1, -1};
  while (g_detect_running.load()) {
    if (kovavesk_media_file_is_playing()) g_enabled.store(false);
    if (g_enabled.load()) {
      const int count = usb_audio_find_dev_v2(g_cards, nullptr);
      g_total.store(count);
      if (count == 0) {
        closeAllSlots(open_cards);
      } else {
        for (int slot = 0; slot < kSlots; ++slot) {
          const int want = g_cards[slot], have = open_cards[slot];
          if (want == have) continue;
          pcm_data_callback_t deliver = slot == 0 ? kovavesk_usb_audio_record_pcm_callback : nullptr;
          if (want >= 0 && have >= 0) {
            printf("==wyl %s,%d reinit %d usb_audio_dev\n", __func__, __LINE__, slot);
            // The old card must be closed first because usb_audio_record_dev_init refuses a slot
            // that still has a handle.
            usb_audio_record_dev_uninit(slot);
            usb_audio_record_dev_init(slot, want, deliver);
          } else if (have >= 0) {
            printf("==wyl %s,%d free %d usb_audio_dev\n", __func__, __LINE__, slot);
            usb_audio_record_dev_uninit(slot);
          } else {
            printf("==wyl %s,%d init %d usb_audio_dev\n", __func__, __LINE__, slot);
            usb_audio_record_dev_init(slot, want, deliver);
          }
          // Also after a failed open: not tried again until the card changes.
          open_cards[slot] = want;
        }
      }
    } else {
      closeAllSlots(open_cards);
    }
    audio_sleep_while(g_detect_running, audio_timing().mic_detect_pass_ms);
  }
}

void kovavesk_usb_audio_record_init_all(void) {
  // The exchange lets just one caller start the thread; a second call returns without changing the
  // enable flag.
  if (g_detect_running.exchange(true)) return;
  g_enabled.store(true);
  g_detect = std::thread(usb_audio_dev_record_detect_thread);
}

void kovavesk_usb_audio_record_uninit_all(void) {
  // The detect thread must have ended before the slots are closed, or it could open one again
  // behind the loop below.
  if (g_detect_running.exchange(false) && g_detect.joinable()) g_detect.join();
  // Nothing may go on capturing into the mixer once the engine stops.
  for (int slot = 0; slot < kSlots; ++slot) usb_audio_record_dev_uninit(slot);
}

void kovavesk_usb_audio_record_enable(bool on) { g_enabled.store(on); }
bool kovavesk_usb_audio_record_is_enable(void) { return g_enabled.load(); }

int kovavesk_usb_audio_record_set_volume(int index) {
  if (index >= 0 && index <= kAudioVolumeMax) usb_audio_record_set_volume(0, index);
  return usb_audio_record_get_volume(0);
}

int kovavesk_usb_audio_record_get_play_volume(void) { return usb_audio_record_get_volume(0); }
int kovavesk_usb_audio_record_dev_total(void) { return g_total.load(); }

const char* usb_audio_record_get_usbid(int slot) {
  // Each thread has one buffer for both slots, so the text holds only until the same thread's next
  // call; copy it to compare two slots.
  thread_local char copy[16];
  copy[0] = '\0';
  if (slot < 0 || slot >= kSlots) return copy;
  std::lock_guard<std::mutex> lock(g_usbid_lock);
  memcpy(copy, g_usbid[slot], sizeof copy);
  return copy;
}

int32_t kovavesk_usb_audio_record_pcm_callback(unsigned char* data, int32_t n) {
  // A channel holding 12288 bytes still takes a block of 4096 and then has 16384. Above the limit
  // the block is dropped, which bounds the delay when the mixer falls behind, and n is returned
  // all the same.
  if (kovavesk_hdmitx_audio_dev_pcm_data_len(kMixerChannel) < kMixerLimit)
    kovavesk_hdmitx_audio_out_put_pcm_data(kMixerChannel, data, n);
  return n;
}

// The index is stored unchecked, so callers keep it within 0 to kAudioVolumeMax, as
// kovavesk_usb_audio_record_set_volume does.
void usb_audio_record_set_volume(int slot, int index) {
  if (slot >= 0 && slot < kSlots) g_slot[slot].volume.store(index);
}

int usb_audio_record_get_volume(int slot) { return slot >= 0 && slot < kSlots ? g_slot[slot].volume.load() : 0; }

void usb_audio_get_record_params(_usb_audio_record_t* handle, int* channels, int* rate, int* format) {
  if (!handle) return;
  if (channels) *channels = handle->obj.dev.channels;
  if (rate) *rate = int(handle->obj.dev.rate);
  if (format) *format = handle->obj.dev.format;
}

// A null handle also gives 0, so 0 alone does not show that a microphone is open.
int usb_audio_get_dev_errno(_usb_audio_record_t* handle) { return handle ? handle->obj.dev.error.load() : 0; }

bool usb_audio_find_dev(void) {
  std::ifstream in(device_path("/proc/asound/cards"));
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (text.find("USB-Audio") == std::string::npos) {
    printf("==wyl have not usb audio \n");
    return false;
  }
  // The kernel's USB audio driver puts the bus path into a card's long name: the controller, then
  // the port, here port 1. Devices on a hub at that port match as well, since their paths begin
  // the same way.
  if (text.find("usb-xhci-hcd.0.auto-1") == std::string::npos) {
    printf("==wyl have not  type-c 1 usb audio  \n");
    return false;
  }
  return true;
}

bool usb_audio_record_dev_is_camera(int slot) {
  if (slot < 0 || slot >= kSlots || g_slot[slot].card < 0) return false;
  std::string stream0;
  if (!usb_audio_read_stream0(g_slot[slot].card, &stream0)) return false;
  std::ifstream in(device_path("/sys/class/video4linux/video28/name"));
  std::string name;
  std::getline(in, name);
  // Keeps the part before the colon, so "Cam: Cam" becomes "Cam"; a name without a colon stays
  // whole.
  name = name.substr(0, name.find(':'));
  // The empty test is needed because find returns 0 for an empty name, which would make every
  // microphone a camera when the video device is absent. Only the first 128 characters are
  // searched, where stream0 has its title line.
  return !name.empty() && stream0.substr(0, 128).find(name) != std::string::npos;
}
