// The simulated sound card: an ALSA external I/O plug-in ("type kvsim").
// It plays and captures at the negotiated rate by its own monotonic clock, so
// blocking writes and reads are paced as on a real card. Everything it plays
// goes to "<state>/card<N>.play" (raw bytes) and every transfer is logged in
// "<state>/card<N>.log" with the card's frame position; capture delivers a
// tone or a raw S16_LE file. Faults come from "<state>/card<N>.ctl", one
// command a line (see alsa_sim.h).
//
// Built without sanitizers and with -DPIC: aplay and arecord load it too.
#include <alsa/asoundlib.h>
#include <alsa/pcm_external.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

namespace {

int64_t monotonicNs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

struct Card {
  snd_pcm_ioplug_t io{};
  int number = 0;
  std::string dir;
  int timer = -1;
  int log_fd = -1;
  int play_fd = -1;
  bool running = false;
  int64_t start_ns = 0;
  uint64_t base = 0;  // card position when its clock last started
  uint64_t hw = 0;    // frames the card has played or captured
  uint64_t appl = 0;  // frames the application has written or read
  unsigned tone_hz = 1000;
  bool record = true;  // keep played bytes and log every transfer
  std::string capture_file;
  std::vector<int16_t> source;  // capture file, interleaved S16
  bool fail_rest = false;       // a short write fails what remains of the call
  bool xrun = false;            // reported once, until the next prepare
  // An I/O error stops the card moving data: every transfer fails until the
  // next prepare or close. A one-off failure would be lost whenever it fell
  // on a later part of a read or write that had already moved frames, as
  // alsa-lib then reports those frames and drops the error.
  bool failed = false;
};

Card* cardOf(snd_pcm_ioplug_t* io) { return static_cast<Card*>(io->private_data); }

bool isPlayback(const Card* c) { return c->io.stream == SND_PCM_STREAM_PLAYBACK; }

std::string path(const Card* c, const char* suffix) { return c->dir + "/card" + std::to_string(c->number) + suffix; }

// One write() a line, so several openers of one card do not interleave.
void logLine(Card* c, const char* format, ...) __attribute__((format(printf, 2, 3)));
void logLine(Card* c, const char* format, ...) {
  if (c->log_fd < 0) return;
  char line[512];
  int n = snprintf(line, sizeof line, "%lld ", static_cast<long long>(monotonicNs() / 1000));
  va_list ap;
  va_start(ap, format);
  n += vsnprintf(line + n, sizeof line - n - 1, format, ap);
  va_end(ap);
  if (n > int(sizeof line) - 2) n = int(sizeof line) - 2;
  line[n++] = '\n';
  if (write(c->log_fd, line, n) < 0) {
  }
}

// Takes the first line of the control file that is one of the wanted
// commands and removes it; persistent commands ("refuse") are only looked at.
// An empty or missing file costs one stat().
bool takeCommand(Card* c, const std::vector<std::string>& wanted, std::string* taken, bool consume = true) {
  const std::string ctl = path(c, ".ctl");
  struct stat st;
  if (stat(ctl.c_str(), &st) != 0 || st.st_size == 0) return false;
  int fd = open(ctl.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  flock(fd, LOCK_EX);
  std::string text;
  char buf[4096];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) text.append(buf, size_t(n));
  std::istringstream lines(text);
  std::string line, rest;
  bool found = false;
  while (std::getline(lines, line)) {
    std::string word = line.substr(0, line.find(' '));
    bool match = false;
    for (const auto& w : wanted) match = match || (word == w);
    if (match && !found) {
      found = true;
      *taken = line;
      if (consume) continue;
    }
    if (!line.empty()) rest += line + "\n";
  }
  if (found && consume) {
    if (ftruncate(fd, 0) != 0 || pwrite(fd, rest.data(), rest.size(), 0) < 0) {
      // Leaves the command in place; the next transfer takes it again.
    }
  }
  flock(fd, LOCK_UN);
  close(fd);
  return found;
}

uint64_t framesSince(const Card* c, int64_t ns) {
  return uint64_t((__int128)(monotonicNs() - ns) * c->io.rate / 1000000000);
}

void advance(Card* c) {
  if (c->running) c->hw = c->base + framesSince(c, c->start_ns);
}

void startClock(Card* c) {
  c->base = c->hw;
  c->start_ns = monotonicNs();
  c->running = true;
  // Four wake-ups a period keep poll close to the moment a period frees up.
  int64_t period_ns = int64_t(c->io.period_size) * 1000000000 / c->io.rate;
  int64_t tick = period_ns / 4 < 1000000 ? 1000000 : period_ns / 4;
  itimerspec its{};
  its.it_interval.tv_sec = tick / 1000000000;
  its.it_interval.tv_nsec = tick % 1000000000;
  its.it_value = its.it_interval;
  timerfd_settime(c->timer, 0, &its, nullptr);
}

void stopClock(Card* c) {
  advance(c);
  c->running = false;
  itimerspec its{};
  timerfd_settime(c->timer, 0, &its, nullptr);
}

// The card ran dry (or its capture overran): its clock stops, but the timer
// keeps waking a poller, which is then told of the error. Disarming it could
// leave a writer that checked for room just before the xrun in poll forever.
void markXrun(Card* c) {
  advance(c);
  c->running = false;
  c->xrun = true;
}

int simStart(snd_pcm_ioplug_t* io) {
  Card* c = cardOf(io);
  logLine(c, "start");
  startClock(c);
  return 0;
}

int simStop(snd_pcm_ioplug_t* io) {
  Card* c = cardOf(io);
  stopClock(c);
  logLine(c, "stop");
  return 0;
}

// An unplugged device: every call on it fails from then on.
bool gone(Card* c) {
  std::string cmd;
  return takeCommand(c, {"gone"}, &cmd, false);
}

snd_pcm_sframes_t simPointer(snd_pcm_ioplug_t* io) {
  Card* c = cardOf(io);
  std::string cmd;
  if (c->xrun) return -EPIPE;
  if (takeCommand(c, {"dry"}, &cmd)) {
    markXrun(c);
    logLine(c, "xrun injected");
    return -EPIPE;
  }
  advance(c);
  const bool dry = isPlayback(c) ? c->hw > c->appl : c->hw > c->appl + io->buffer_size;
  if (dry) {
    markXrun(c);
    // A drain ends this way too: everything written has been played.
    if (io->state == SND_PCM_STATE_DRAINING)
      logLine(c, "drained at %llu", static_cast<unsigned long long>(c->hw));
    else
      logLine(c, "xrun at %llu", static_cast<unsigned long long>(c->hw));
    return -EPIPE;
  }
  return snd_pcm_sframes_t(c->hw % io->buffer_size);
}

// A sample from -1..1 in the negotiated format.
uint8_t* putSample(uint8_t* p, snd_pcm_format_t format, double v) {
  switch (format) {
    case SND_PCM_FORMAT_S8:
      *p++ = uint8_t(int8_t(lrint(v * 127)));
      break;
    case SND_PCM_FORMAT_U8:
      *p++ = uint8_t(128 + lrint(v * 127));
      break;
    case SND_PCM_FORMAT_S16_LE: {
      int16_t s = int16_t(lrint(v * 32767));
      memcpy(p, &s, 2);
      p += 2;
      break;
    }
    case SND_PCM_FORMAT_S24_LE: {
      int32_t s = int32_t(lrint(v * 8388607));
      memcpy(p, &s, 4);
      p += 4;
      break;
    }
    case SND_PCM_FORMAT_S24_3LE: {
      int32_t s = int32_t(lrint(v * 8388607));
      p[0] = uint8_t(s);
      p[1] = uint8_t(s >> 8);
      p[2] = uint8_t(s >> 16);
      p += 3;
      break;
    }
    case SND_PCM_FORMAT_S32_LE: {
      int32_t s = int32_t(lrint(v * 2147483647.0));
      memcpy(p, &s, 4);
      p += 4;
      break;
    }
    case SND_PCM_FORMAT_FLOAT_LE: {
      float f = float(v);
      memcpy(p, &f, 4);
      p += 4;
      break;
    }
    default:
      p += snd_pcm_format_physical_width(format) / 8;
      break;
  }
  return p;
}

void fillCapture(Card* c, uint8_t* p, uint64_t position, snd_pcm_uframes_t frames) {
  const unsigned channels = c->io.channels;
  for (snd_pcm_uframes_t i = 0; i < frames; ++i) {
    const uint64_t n = position + i;
    for (unsigned ch = 0; ch < channels; ++ch) {
      double v;
      if (!c->source.empty()) {
        v = c->source[(n * channels + ch) % c->source.size()] / 32768.0;
      } else {
        v = 0.5 * sin(2 * M_PI * double(c->tone_hz) * double(n % c->io.rate) / c->io.rate);
      }
      p = putSample(p, c->io.format, v);
    }
  }
}

snd_pcm_sframes_t simTransfer(snd_pcm_ioplug_t* io, const snd_pcm_channel_area_t* areas, snd_pcm_uframes_t offset,
                              snd_pcm_uframes_t size) {
  Card* c = cardOf(io);
  if (gone(c)) {
    logLine(c, "fault gone");
    return -ENODEV;
  }
  if (c->failed) return -EIO;
  if (c->fail_rest) {
    c->fail_rest = false;
    logLine(c, "fault rest of short transfer");
    return -EIO;
  }
  std::string cmd;
  if (takeCommand(c, {"epipe", "estrpipe", "eagain", "short", "error", "hold"}, &cmd)) {
    logLine(c, "fault %s", cmd.c_str());
    if (cmd.compare(0, 4, "hold") == 0) {
      // A stalled card: this transfer takes the given milliseconds (without
      // them: until a "release" line comes) while the card's clock stands
      // still, then it goes on where it was.
      const bool was_running = c->running;
      if (was_running) stopClock(c);
      if (cmd.size() > 5) {
        usleep(useconds_t(atoi(cmd.c_str() + 5)) * 1000);
      } else {
        std::string release;
        while (!takeCommand(c, {"release"}, &release)) usleep(1000);
      }
      if (was_running) startClock(c);
      cmd.clear();
    }
    if (cmd == "epipe") {
      stopClock(c);
      c->xrun = true;
      snd_pcm_ioplug_set_state(io, SND_PCM_STATE_XRUN);
      return -EPIPE;
    }
    if (cmd == "estrpipe") {
      stopClock(c);
      snd_pcm_ioplug_set_state(io, SND_PCM_STATE_SUSPENDED);
      return -ESTRPIPE;
    }
    if (cmd == "eagain") return -EAGAIN;
    if (cmd == "error") {
      c->failed = true;
      return -EIO;
    }
    if (cmd == "short") {
      size /= 2;
      c->fail_rest = true;
      if (size == 0) return -EIO;
    }
  }
  const unsigned frame_bits = snd_pcm_format_physical_width(io->format) * io->channels;
  uint8_t* p = static_cast<uint8_t*>(areas[0].addr) + (areas[0].first + offset * areas[0].step) / 8;
  const size_t bytes = size * frame_bits / 8;
  if (isPlayback(c)) {
    if (c->play_fd >= 0 && write(c->play_fd, p, bytes) < 0) {
    }
    if (c->record)
      logLine(c, "play %llu %lu", static_cast<unsigned long long>(c->appl), static_cast<unsigned long>(size));
  } else {
    fillCapture(c, p, c->appl, size);
    if (c->record)
      logLine(c, "capture %llu %lu", static_cast<unsigned long long>(c->appl), static_cast<unsigned long>(size));
  }
  c->appl += size;
  return snd_pcm_sframes_t(size);
}

int simPrepare(snd_pcm_ioplug_t* io) {
  Card* c = cardOf(io);
  stopClock(c);
  c->hw = c->appl = c->base = 0;
  c->fail_rest = false;
  c->xrun = false;
  c->failed = false;
  logLine(c, "prepare");
  return 0;
}

int simPause(snd_pcm_ioplug_t* io, int enable) {
  Card* c = cardOf(io);
  if (enable)
    stopClock(c);
  else
    startClock(c);
  logLine(c, "pause %d", enable);
  return 0;
}

int simResume(snd_pcm_ioplug_t* io) {
  Card* c = cardOf(io);
  logLine(c, "resume");
  snd_pcm_ioplug_set_state(io, SND_PCM_STATE_RUNNING);
  startClock(c);
  return 0;
}

int simHwParams(snd_pcm_ioplug_t* io, snd_pcm_hw_params_t*) {
  Card* c = cardOf(io);
  logLine(c, "params rate=%u channels=%u format=%s period=%lu buffer=%lu", io->rate, io->channels,
          snd_pcm_format_name(io->format), static_cast<unsigned long>(io->period_size),
          static_cast<unsigned long>(io->buffer_size));
  c->source.clear();
  if (!c->capture_file.empty() && !isPlayback(c)) {
    FILE* f = fopen(c->capture_file.c_str(), "rb");
    if (f) {
      int16_t s;
      while (fread(&s, 2, 1, f) == 1) c->source.push_back(s);
      fclose(f);
    }
  }
  return 0;
}

int simPollRevents(snd_pcm_ioplug_t* io, struct pollfd* pfd, unsigned int nfds, unsigned short* revents) {
  Card* c = cardOf(io);
  uint64_t expirations;
  if (nfds > 0 && (pfd[0].revents & POLLIN)) {
    if (read(c->timer, &expirations, sizeof expirations) < 0) {
    }
  }
  *revents = 0;
  if (c->xrun) {
    *revents = POLLERR;  // the waiter learns of the xrun from the stream's state
    return 0;
  }
  if (!c->running) return 0;
  advance(c);
  if (isPlayback(c)) {
    // A card that ran dry wakes the writer, which then finds the xrun.
    if (c->hw > c->appl || io->buffer_size - (c->appl - c->hw) >= io->period_size) *revents = POLLOUT;
  } else if (c->hw >= c->appl + io->period_size) {
    *revents = POLLIN;
  }
  return 0;
}

int simClose(snd_pcm_ioplug_t* io) {
  Card* c = cardOf(io);
  logLine(c, "close");
  if (c->timer >= 0) close(c->timer);
  if (c->play_fd >= 0) close(c->play_fd);
  if (c->log_fd >= 0) close(c->log_fd);
  delete c;
  return 0;
}

const snd_pcm_ioplug_callback_t kCallbacks = [] {
  snd_pcm_ioplug_callback_t cb{};
  cb.start = simStart;
  cb.stop = simStop;
  cb.pointer = simPointer;
  cb.transfer = simTransfer;
  cb.close = simClose;
  cb.hw_params = simHwParams;
  cb.prepare = simPrepare;
  cb.pause = simPause;
  cb.resume = simResume;
  cb.poll_revents = simPollRevents;
  return cb;
}();

std::vector<std::string> words(const char* text) {
  std::vector<std::string> out;
  std::istringstream in(text ? text : "");
  std::string w;
  while (in >> w) out.push_back(w);
  return out;
}

struct Config {
  long card = -1;
  const char* state = nullptr;
  const char* formats = "S16_LE S24_LE S24_3LE S32_LE FLOAT_LE";
  const char* rates = nullptr;  // a list; absent: 8000-192000
  long channels_min = 1, channels_max = 8;
  long period_bytes_min = 64, period_bytes_max = 65536;
  long periods_min = 2, periods_max = 32;
  long buffer_bytes_max = 1 << 20;
  long tone = 1000;
  long record = 1;
  const char* capture_file = nullptr;
};

int parseConfig(snd_config_t* conf, Config* cfg) {
  snd_config_iterator_t i, next;
  snd_config_for_each(i, next, conf) {
    snd_config_t* n = snd_config_iterator_entry(i);
    const char* id;
    if (snd_config_get_id(n, &id) < 0) continue;
    std::string key = id;
    if (key == "comment" || key == "type" || key == "hint") continue;
    struct {
      const char* name;
      long* value;
    } ints[] = {{"card", &cfg->card},
                {"channels_min", &cfg->channels_min},
                {"channels_max", &cfg->channels_max},
                {"period_bytes_min", &cfg->period_bytes_min},
                {"period_bytes_max", &cfg->period_bytes_max},
                {"periods_min", &cfg->periods_min},
                {"periods_max", &cfg->periods_max},
                {"buffer_bytes_max", &cfg->buffer_bytes_max},
                {"tone", &cfg->tone},
                {"record", &cfg->record}};
    bool known = false;
    for (auto& e : ints) {
      if (key == e.name) {
        if (snd_config_get_integer(n, e.value) < 0) {
          SNDERR("kvsim: %s must be an integer", id);
          return -EINVAL;
        }
        known = true;
      }
    }
    struct {
      const char* name;
      const char** value;
    } strings[] = {{"state", &cfg->state},
                   {"formats", &cfg->formats},
                   {"rates", &cfg->rates},
                   {"capture_file", &cfg->capture_file}};
    for (auto& e : strings) {
      if (key == e.name) {
        if (snd_config_get_string(n, e.value) < 0) {
          SNDERR("kvsim: %s must be a string", id);
          return -EINVAL;
        }
        known = true;
      }
    }
    if (!known) {
      SNDERR("kvsim: unknown field %s", id);
      return -EINVAL;
    }
  }
  if (cfg->card < 0 || !cfg->state) {
    SNDERR("kvsim: card and state are required");
    return -EINVAL;
  }
  return 0;
}

int setConstraints(Card* c, const Config& cfg) {
  snd_pcm_ioplug_t* io = &c->io;
  static const unsigned access[] = {SND_PCM_ACCESS_RW_INTERLEAVED};
  int err = snd_pcm_ioplug_set_param_list(io, SND_PCM_IOPLUG_HW_ACCESS, 1, access);
  std::vector<unsigned> formats;
  for (const auto& w : words(cfg.formats)) {
    snd_pcm_format_t f = snd_pcm_format_value(w.c_str());
    if (f != SND_PCM_FORMAT_UNKNOWN) formats.push_back(unsigned(f));
  }
  if (err >= 0) err = snd_pcm_ioplug_set_param_list(io, SND_PCM_IOPLUG_HW_FORMAT, formats.size(), formats.data());
  if (err >= 0)
    err = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_CHANNELS, cfg.channels_min, cfg.channels_max);
  if (err >= 0) {
    if (cfg.rates) {
      std::vector<unsigned> rates;
      for (const auto& w : words(cfg.rates)) rates.push_back(unsigned(std::stoul(w)));
      err = snd_pcm_ioplug_set_param_list(io, SND_PCM_IOPLUG_HW_RATE, rates.size(), rates.data());
    } else {
      err = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_RATE, 8000, 192000);
    }
  }
  if (err >= 0)
    err =
        snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_PERIOD_BYTES, cfg.period_bytes_min, cfg.period_bytes_max);
  if (err >= 0) err = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_PERIODS, cfg.periods_min, cfg.periods_max);
  if (err >= 0)
    err =
        snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_BUFFER_BYTES, cfg.period_bytes_min, cfg.buffer_bytes_max);
  return err;
}

}  // namespace

extern "C" {

SND_PCM_PLUGIN_DEFINE_FUNC(kvsim) {
  (void)root;
  Config cfg;
  int err = parseConfig(conf, &cfg);
  if (err < 0) return err;

  auto* c = new Card;
  c->number = int(cfg.card);
  c->dir = cfg.state;
  c->tone_hz = unsigned(cfg.tone);
  c->record = cfg.record != 0;
  c->capture_file = cfg.capture_file ? cfg.capture_file : "";
  c->log_fd = open(path(c, ".log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  std::string refused;
  if (takeCommand(c, {"refuse", "gone"}, &refused, false)) {
    logLine(c, "open refused");
    close(c->log_fd);
    delete c;
    return refused == "gone" ? -ENODEV : -EBUSY;
  }
  if (stream == SND_PCM_STREAM_PLAYBACK && c->record)
    c->play_fd = open(path(c, ".play").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  c->timer = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);

  c->io.version = SND_PCM_IOPLUG_VERSION;
  c->io.name = "kova simulated sound card";
  c->io.callback = &kCallbacks;
  c->io.private_data = c;
  c->io.poll_fd = c->timer;
  c->io.poll_events = POLLIN;
  c->io.mmap_rw = 0;
  err = snd_pcm_ioplug_create(&c->io, name, stream, mode);
  if (err < 0) {
    if (c->timer >= 0) close(c->timer);
    if (c->play_fd >= 0) close(c->play_fd);
    if (c->log_fd >= 0) close(c->log_fd);
    delete c;
    return err;
  }
  err = setConstraints(c, cfg);
  if (err < 0) {
    snd_pcm_ioplug_delete(&c->io);  // closes through simClose
    return err;
  }
  logLine(c, "open %s", stream == SND_PCM_STREAM_PLAYBACK ? "playback" : "capture");
  *pcmp = c->io.pcm;
  return 0;
}

SND_PCM_PLUGIN_SYMBOL(kvsim)

}  // extern "C"
