/*
 * Builds simulated sound cards under a device root: an alsa-lib configuration that maps hw:N to a
 * simulated PCM, matching text files in proc/asound, and per-card state files. The AlsaSim
 * constructor writes the tree and points ALSA_CONFIG_PATH at the configuration; the destructor
 * puts the variable back. plug() and unplug() edit the card list and then regenerate the files
 * through writeCards(). Commands go out through a card's .ctl file, while played() and log() read
 * back its .play and .log files.
 */
#include "alsa_sim.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

void writeText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// alsa-lib reloads its configuration when a file's name, inode or mtime (in
// whole seconds) changed: a fresh inode makes a rewrite within the same second
// count too.
void replaceText(const fs::path& path, const std::string& text) {
  // The temporary file sits beside its target, so the rename stays within one file system and a
  // reader sees either the old text or the new, not a partial one.
  const fs::path tmp = path.string() + ".new";
  writeText(tmp, text);
  fs::rename(tmp, path);
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

std::string cardDefinition(const SimCardConfig& c, const std::string& state) {
  std::ostringstream d;
  d << "pcm.simcard" << c.number << " {\n";
  // An unpaced card is alsa-lib's file plugin over a null slave: played bytes land raw in
  // cardN.play without real-time pacing. The format, rate, channel and buffer limits apply only to
  // the kvsim branch.
  if (!c.paced) {
    d << "  type file\n  slave.pcm { type null }\n  format raw\n";
    d << "  file " << quoted(state + "/card" + std::to_string(c.number) + ".play") << "\n";
    if (c.capture && !c.capture_file.empty()) d << "  infile " << quoted(c.capture_file) << "\n";
  } else {
    d << "  type kvsim\n  card " << c.number << "\n  state " << quoted(state) << "\n";
    if (!c.formats.empty()) d << "  formats " << quoted(c.formats) << "\n";
    if (!c.rates.empty()) d << "  rates " << quoted(c.rates) << "\n";
    auto num = [&](const char* key, int value) {
      // Zero or a negative value means no setting: the key is left out of the definition.
      if (value > 0) d << "  " << key << " " << value << "\n";
    };
    num("channels_min", c.channels_min);
    num("channels_max", c.channels_max);
    num("period_bytes_min", c.period_bytes_min);
    num("period_bytes_max", c.period_bytes_max);
    num("periods_min", c.periods_min);
    num("periods_max", c.periods_max);
    num("buffer_bytes_max", c.buffer_bytes_max);
    num("tone", c.tone_hz);
    if (!c.record) d << "  record 0\n";
    if (!c.capture_file.empty()) d << "  capture_file " << quoted(c.capture_file) << "\n";
  }
  d << "  hint { show on description " << quoted(c.id + " simulated card") << " }\n";
  d << "}\n";
  return d.str();
}

std::string pcmInfo(const SimCardConfig& c, bool playback) {
  std::ostringstream i;
  i << "card: " << c.number << "\ndevice: 0\nsubdevice: 0\nstream: " << (playback ? "PLAYBACK" : "CAPTURE")
    << "\nid: " << c.id << "\nname: " << c.id << "\nsubname: subdevice #0\nclass: 0\nsubclass: 0\n"
    << "subdevices_count: 1\nsubdevices_avail: 1\n";
  return i.str();
}

}  // namespace

std::string alsa_sim_usb_stream0(const std::string& longname, const std::vector<SimUsbAltset>& playback,
                                 const std::vector<SimUsbAltset>& capture) {
  std::ostringstream t;
  t << longname << " : USB Audio\n";
  auto section = [&](const char* title, const std::vector<SimUsbAltset>& altsets, bool out) {
    // A direction without altsets gets no heading at all, so a capture-only card shows just the
    // Capture section.
    if (altsets.empty()) return;
    t << "\n" << title << ":\n  Status: Stop\n";
    for (const auto& a : altsets) {
      t << "  Interface " << a.interface << "\n    Altset " << a.altset << "\n    Format: " << a.format
        << "\n    Channels: " << a.channels << "\n";
      char ep[64];
      // Bit 0x80 of a USB endpoint address marks the IN direction: interface 2 gives 0x02 for
      // playback and 0x82 for capture.
      snprintf(ep, sizeof ep, "    Endpoint: 0x%02x (%d %s) (%s)\n", out ? a.interface : 0x80 | a.interface,
               a.interface, out ? "OUT" : "IN", out ? "ADAPTIVE" : "ASYNC");
      t << ep << "    Rates: ";
      for (size_t i = 0; i < a.rates.size(); ++i) t << (i ? ", " : "") << a.rates[i];
      // The width is read from digits in the format name: S24_3LE gives 24, S32_LE gives 32, U8
      // gives 8, and a name with none of these, such as S16_LE, gives 16.
      const int bits = a.format.find("24") != std::string::npos   ? 24
                       : a.format.find("32") != std::string::npos ? 32
                       : a.format.find('8') != std::string::npos  ? 8
                                                                  : 16;
      t << "\n    Bits: " << bits << "\n    Channel map: " << (a.channels == 1 ? "MONO" : "FL FR") << "\n";
    }
  };
  section("Playback", playback, true);
  section("Capture", capture, false);
  return t.str();
}

SimCardConfig alsa_sim_usb_card(int number, const std::string& id, const std::string& product,
                                const std::vector<SimUsbAltset>& playback, const std::vector<SimUsbAltset>& capture,
                                const std::string& usbid) {
  SimCardConfig c;
  c.number = number;
  c.id = id;
  c.driver = "USB-Audio";
  c.longname = product + " at usb-xhci-hcd.0.auto-1, full speed";
  c.playback = !playback.empty();
  c.capture = !capture.empty();
  c.usb_stream0 = alsa_sim_usb_stream0(c.longname, playback, capture);
  c.usbid = usbid;
  std::vector<std::string> formats;
  std::vector<int> rates;
  // The range starts inverted so that the first altset narrows it. Stereo playback with mono
  // capture goes from 8..1 to 2..2 and ends at 1..2; without altsets it stays 8..1.
  c.channels_min = 8;
  c.channels_max = 1;
  for (const auto* list : {&playback, &capture}) {
    for (const auto& a : *list) {
      // Formats and rates are merged over both directions, without duplicates and in order of
      // first appearance, so the card accepts a rate even if just one direction lists it.
      if (std::find(formats.begin(), formats.end(), a.format) == formats.end()) formats.push_back(a.format);
      for (int r : a.rates)
        if (std::find(rates.begin(), rates.end(), r) == rates.end()) rates.push_back(r);
      c.channels_min = std::min(c.channels_min, a.channels);
      c.channels_max = std::max(c.channels_max, a.channels);
    }
  }
  for (const auto& f : formats) c.formats += (c.formats.empty() ? "" : " ") + f;
  for (int r : rates) c.rates += (c.rates.empty() ? "" : " ") + std::to_string(r);
  return c;
}

std::string alsa_sim_cards_text(const std::vector<SimCardConfig>& cards) {
  std::string text;
  char line[256];
  for (const auto& c : cards) {
    const std::string longname = c.longname.empty() ? c.id + " simulated" : c.longname;
    // The id is cut to the 15 characters of its padded column; writeCards() and unplug() use the
    // same cut for the symlink name, so the three must change together.
    snprintf(line, sizeof line, "%2i [%-15s]: %s - %s\n", c.number, c.id.substr(0, 15).c_str(), c.driver.c_str(),
             c.id.c_str());
    text += line;
    snprintf(line, sizeof line, "                      %s\n", longname.c_str());
    text += line;
  }
  if (cards.empty()) text = "--- no soundcards ---\n";
  return text;
}

AlsaSim::AlsaSim(const std::string& device_root, std::vector<SimCardConfig> cards)
    : root_(device_root), cards_(std::move(cards)) {
  const fs::path root(device_root);
  config_ = (root / "etc/asound.sim.conf").string();
  state_ = (root / "sim/alsa").string();
  // control() and accept() create files but not directories, so this one has to exist before they
  // are called.
  fs::create_directories(state_);
  writeCards();

  if (const char* prev = getenv("ALSA_CONFIG_PATH")) {
    // Copied before setenv(), which may invalidate the pointer from getenv(). The separate flag
    // tells a variable that was set but empty from one that was unset.
    previous_ = prev;
    had_previous_ = true;
  }
  setenv("ALSA_CONFIG_PATH", config_.c_str(), 1);
}

AlsaSim::~AlsaSim() {
  if (had_previous_)
    setenv("ALSA_CONFIG_PATH", previous_.c_str(), 1);
  else
    unsetenv("ALSA_CONFIG_PATH");
}

void AlsaSim::writeCards() {
  const fs::path root(root_);
  std::ostringstream conf;
  conf << "# Simulated sound cards: \"hw:N,0\" opens pcm.simcardN; an unlisted card fails to open.\n";
  conf << "pcm_type.kvsim { lib " << quoted(pluginPath()) << " }\n";
  // The "!" replaces any earlier hw definition instead of merging with it. Opening "hw:1,0" sets
  // CARD to 1 and refers to pcm.simcard1; DEV and SUBDEV are accepted but do not affect the name.
  conf << "pcm.!hw {\n  @args [ CARD DEV SUBDEV ]\n  @args.CARD { type string }\n"
          "  @args.DEV { type integer default 0 }\n  @args.SUBDEV { type integer default -1 }\n"
          "  @func refer\n  name { @func concat strings [ \"pcm.simcard\" $CARD ] }\n}\n";
  for (const auto& c : cards_) conf << cardDefinition(c, state_);
  // alsa-lib reloads its configuration only when the file's inode or
  // modification time changed; a rename can reuse the inode within the same
  // second, so each write moves the time on by at least a second.
  std::error_code ec;
  // Taken before the rename replaces the file. On the first write there is no file, ec is set and
  // the adjustment below is skipped. Otherwise, a file from 100.4 s rewritten at 100.9 s is moved
  // to 101.4 s, so its whole second changes.
  const auto before = fs::last_write_time(config_, ec);
  replaceText(config_, conf.str());
  if (!ec && fs::last_write_time(config_, ec) < before + std::chrono::seconds(1))
    fs::last_write_time(config_, before + std::chrono::seconds(1), ec);

  const fs::path proc = root / "proc/asound";
  replaceText(proc / "cards", alsa_sim_cards_text(cards_));
  std::string pcm_list;
  for (const auto& c : cards_) {
    // Each file appears whole (renamed into place); stream0 last, so a
    // scanner that finds it also finds the rest.
    const fs::path dir = proc / ("card" + std::to_string(c.number));
    replaceText(dir / "id", c.id + "\n");
    if (c.playback) replaceText(dir / "pcm0p/info", pcmInfo(c, true));
    if (c.capture) replaceText(dir / "pcm0c/info", pcmInfo(c, false));
    if (!c.usbid.empty()) replaceText(dir / "usbid", c.usbid + "\n");
    if (!c.usb_stream0.empty()) {
      replaceText(dir / "usbmixer", "USB Mixer: usb_id=0x" + c.usbid + "\n");
      replaceText(dir / "stream0", c.usb_stream0);
    }
    std::error_code ec;
    // The target is relative, so the link holds wherever the root is placed. On a later rewrite
    // the link already exists; the call then fails into ec and leaves it as it was.
    fs::create_directory_symlink("card" + std::to_string(c.number), proc / c.id.substr(0, 15), ec);
    char line[160];
    // With both directions card 1 ends in ": playback 1 : capture 1"; a capture-only card ends in
    // ": capture 1".
    snprintf(line, sizeof line, "%02d-00: %s : %s :%s%s\n", c.number, c.id.c_str(), c.id.c_str(),
             c.playback ? " playback 1 :" : "", c.capture ? " capture 1" : "");
    pcm_list += line;
  }
  replaceText(proc / "pcm", pcm_list);
}

void AlsaSim::plug(const SimCardConfig& card) {
  // Order matters: unplug() drops a card with the same number and leaves "gone" in its control
  // file, and accept() then empties that file. Without accept() the new card would inherit the
  // command.
  unplug(card.number);
  accept(card.number);
  cards_.push_back(card);
  std::sort(cards_.begin(), cards_.end(),
            [](const SimCardConfig& a, const SimCardConfig& b) { return a.number < b.number; });
  writeCards();
}

void AlsaSim::unplug(int number) {
  for (auto it = cards_.begin(); it != cards_.end(); ++it) {
    if (it->number != number) continue;
    const fs::path proc = fs::path(root_) / "proc/asound";
    std::error_code ec;
    // writeCards() only adds or replaces entries, so the link and directory of a removed card must
    // be deleted here, while the iterator still gives its id.
    fs::remove(proc / it->id.substr(0, 15), ec);
    fs::remove_all(proc / ("card" + std::to_string(number)), ec);
    cards_.erase(it);
    control(number, "gone");  // what is still open fails from now on
    writeCards();
    // erase() has invalidated the iterator, so the loop must not continue. A number that is not in
    // the list falls through without rewriting anything.
    return;
  }
}

std::string AlsaSim::pluginPath() { return KV_ALSA_SIM_PLUGIN; }

// Card 2 with ".play" gives card2.play in the state directory, the same name that cardDefinition()
// writes for unpaced cards.
std::string AlsaSim::file(int card, const char* suffix) const {
  return state_ + "/card" + std::to_string(card) + suffix;
}

std::string AlsaSim::played(int card) const { return readText(file(card, ".play")); }

// A missing or empty log gives no lines; a last line without a newline still counts.
std::vector<std::string> AlsaSim::log(int card) const {
  std::vector<std::string> lines;
  std::istringstream in(readText(file(card, ".log")));
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

void AlsaSim::control(int card, const std::string& command) const {
  int fd = open(file(card, ".ctl").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  // flock() is advisory: it keeps out only processes that lock the file too. Commands are
  // appended, so earlier ones stay until accept() empties the file.
  flock(fd, LOCK_EX);
  const std::string line = command + "\n";
  if (write(fd, line.data(), line.size()) < 0) perror("alsa sim control");
  flock(fd, LOCK_UN);
  close(fd);
}

void AlsaSim::accept(int card) const {
  int fd = open(file(card, ".ctl").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  flock(fd, LOCK_EX);
  // Truncated only once the lock is held; O_TRUNC in open() would empty the file while another
  // process might still hold the lock.
  if (ftruncate(fd, 0) != 0) perror("alsa sim accept");
  flock(fd, LOCK_UN);
  close(fd);
}

void AlsaSim::clearOutput(int card) const {
  // Emptied in place rather than through replaceText(), so the inode stays and a process that has
  // the file open keeps writing to the one played() and log() read.
  writeText(file(card, ".play"), "");
  writeText(file(card, ".log"), "");
}
