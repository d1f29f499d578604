// Simulated sound cards for host runs and tests. Lays out, under a device
// root, an ALSA configuration that sends each "hw:N,0" to card N's
// definition, and a /proc/asound tree in the kernel's layout (cards, cardN/id,
// pcm0p, pcm0c, stream0, usbid) so the engine finds its cards by name.
//
// A paced card is the kvsim plug-in (simcard_plugin.cpp): it plays and
// captures in real time, writes every played byte to "cardN.play" and logs
// each transfer in "cardN.log" as "<monotonic us> play <position> <frames>".
// An unpaced card is ALSA's file plug-in on a null card (byte checks only).
//
// Faults: control(card, command) appends one line to "cardN.ctl":
//   refuse     opens fail with EBUSY until the line is removed (accept())
//   epipe      the next transfer reports an xrun (the write returns -EPIPE)
//   estrpipe   the next transfer reports a suspended stream (-ESTRPIPE)
//   eagain     the next transfer returns -EAGAIN
//   short      the next transfer takes half its frames and fails the rest
//   error      the next transfer fails with -EIO, and so does every later
//              one until the stream is prepared again or closed
//   hold MS    the next transfer takes MS milliseconds with the card's clock
//              stopped (a stalled card), then succeeds
//   hold       the same until a "release" line comes
//   dry        the next position query reports the card ran dry
//   gone       the device was unplugged: opens and every transfer fail with
//              ENODEV (written by unplug())
//
// Plugging: plug() adds a card (its folder, its line in "cards", its
// configuration) and unplug() takes it away again, as the kernel does when a
// USB sound device comes and goes.
#pragma once
#include <string>
#include <vector>

struct SimCardConfig {
  int number = 0;
  std::string id;  // as in /proc/asound/cards, at most 15 characters: "rockchiphdmi"
  std::string driver = "kvsim";
  std::string longname;  // second line of the card's entry; defaults to "<id> simulated"
  bool paced = true;
  bool playback = true;
  bool capture = false;
  // Limits of a paced card ("" or 0: the plug-in's defaults).
  std::string formats;  // "S16_LE S24_3LE"
  std::string rates;    // "48000"
  int channels_min = 0, channels_max = 0;
  int period_bytes_min = 0, period_bytes_max = 0;
  int periods_min = 0, periods_max = 0;
  int buffer_bytes_max = 0;
  // Capture source: a tone (Hz) or a raw interleaved S16_LE file, looped.
  int tone_hz = 1000;
  std::string capture_file;
  // Keep every played byte and log every transfer (off for long runs).
  bool record = true;
  // USB audio devices: "/proc/asound/cardN/stream0" and "usbid" texts.
  std::string usb_stream0;
  std::string usbid;
};

// The /proc/asound/cards text of a set of cards.
std::string alsa_sim_cards_text(const std::vector<SimCardConfig>& cards);

// One alternate setting of a USB audio interface.
struct SimUsbAltset {
  int interface = 1;
  int altset = 1;
  std::string format = "S16_LE";
  int channels = 2;
  std::vector<int> rates = {48000};
};
// "/proc/asound/cardN/stream0" as the kernel's USB audio driver writes it:
// "<longname> : USB Audio", then the Playback and Capture sections.
std::string alsa_sim_usb_stream0(const std::string& longname, const std::vector<SimUsbAltset>& playback,
                                 const std::vector<SimUsbAltset>& capture);
// A paced USB sound card: its stream0 from the alternate settings, and the
// card's formats, rates and channel counts limited to what they offer.
SimCardConfig alsa_sim_usb_card(int number, const std::string& id, const std::string& product,
                                const std::vector<SimUsbAltset>& playback, const std::vector<SimUsbAltset>& capture,
                                const std::string& usbid = "0d8c:0014");

class AlsaSim {
 public:
  // Writes "<root>/etc/asound.sim.conf", the state folder "<root>/sim/alsa"
  // and "<root>/proc/asound", and points ALSA_CONFIG_PATH at the file (the
  // previous value comes back at destruction).
  AlsaSim(const std::string& device_root, std::vector<SimCardConfig> cards);
  ~AlsaSim();
  AlsaSim(const AlsaSim&) = delete;
  AlsaSim& operator=(const AlsaSim&) = delete;

  // Adds the card (replacing one with the same number) or removes it.
  void plug(const SimCardConfig& card);
  void unplug(int number);

  const std::string& configPath() const { return config_; }
  const std::string& stateDir() const { return state_; }

  std::string played(int card) const;            // every byte the card played
  std::vector<std::string> log(int card) const;  // its log lines
  void control(int card, const std::string& command) const;
  void accept(int card) const;       // removes every control line
  void clearOutput(int card) const;  // empties the played bytes and the log

  // Where the plug-in was built (compiled in).
  static std::string pluginPath();

 private:
  std::string file(int card, const char* suffix) const;
  void writeCards();
  std::string root_;
  std::vector<SimCardConfig> cards_;
  std::string config_;
  std::string state_;
  std::string previous_;
  bool had_previous_ = false;
};
