/*
 * Reads a card's stream0 text from /proc/asound and picks channel count, rate and ALSA format out
 * of it. usb_audio_record_dev_get_params joins the two steps, while the parser itself works on
 * plain text and needs no card. Nothing is kept between calls, so each call sees the card as it is
 * at that moment. Results are written only where a value is found, so callers set their own "not
 * found" values first.
 */
#include "usb_audio_cards.h"

#include <alsa/asoundlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "devroot.h"

namespace {

std::string cardPath(int card, const char* leaf) {
  char path[64];
  snprintf(path, sizeof path, "/proc/asound/card%d/%s", card, leaf);
  return device_path(path);
}

// The rest of the line from position at.
std::string restOfLine(const std::string& text, size_t at) {
  const size_t end = text.find('\n', at);
  // Trailing carriage returns and spaces are cut because usb_audio_format_code compares whole
  // names: "S16_LE " would not match.
  std::string rest = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
  while (!rest.empty() && (rest.back() == '\r' || rest.back() == ' ')) rest.pop_back();
  return rest;
}

}  // namespace

// The text is replaced only when the file opens; an empty file gives an empty text and true.
bool usb_audio_read_stream0(int card, std::string* text) {
  std::ifstream in(cardPath(card, "stream0"), std::ios::binary);
  if (!in) return false;
  std::ostringstream all;
  all << in.rdbuf();
  *text = all.str();
  return true;
}

bool usb_audio_card_has_stream(int card, bool capture) {
  std::string text;
  if (!usb_audio_read_stream0(card, &text) || text.find("USB Audio") == std::string::npos) return false;
  struct stat st;
  // ALSA names a card's device 0 pcm0c for capture and pcm0p for playback, so the entry's
  // existence shows that the card has that direction.
  return stat(cardPath(card, capture ? "pcm0c" : "pcm0p").c_str(), &st) == 0;
}

int usb_audio_format_code(const std::string& name) {
  static const struct {
    const char* name;
    int code;
  } kFormats[] = {
      {"S8", SND_PCM_FORMAT_S8},
      {"U8", SND_PCM_FORMAT_U8},
      {"S16_LE", SND_PCM_FORMAT_S16_LE},
      {"S16_BE", SND_PCM_FORMAT_S16_BE},
      {"U16_LE", SND_PCM_FORMAT_U16_LE},
      {"U16_BE", SND_PCM_FORMAT_U16_BE},
      {"S24_LE", SND_PCM_FORMAT_S24_LE},
      {"S24_BE", SND_PCM_FORMAT_S24_BE},
      {"S32_LE", SND_PCM_FORMAT_S32_LE},
      {"S32_BE", SND_PCM_FORMAT_S32_BE},
      {"U32_LE", SND_PCM_FORMAT_U32_LE},
      {"U32_BE", SND_PCM_FORMAT_U32_BE},
      {"FLOAT_LE", SND_PCM_FORMAT_FLOAT_LE},
      {"FLOAT_BE", SND_PCM_FORMAT_FLOAT_BE},
      {"FLOAT64_LE", SND_PCM_FORMAT_FLOAT64_LE},
      {"FLOAT64_BE", SND_PCM_FORMAT_FLOAT64_BE},
      {"S24_3LE", SND_PCM_FORMAT_S24_3LE},
      {"S24_3BE", SND_PCM_FORMAT_S24_3BE},
      {"U24_3LE", SND_PCM_FORMAT_U24_3LE},
      {"U24_3BE", SND_PCM_FORMAT_U24_3BE},
  };
  for (const auto& f : kFormats)
    if (name == f.name) return f.code;
  return -1;
}

void usb_audio_parse_stream_params(const std::string& text, bool capture, int* channels, int* rate, int* format) {
  size_t pos = text.find(capture ? "Capture" : "Playback");
  if (pos == std::string::npos) return;
  // Each round reads the first values after the search position, which then
  // moves past the next "Altset": so the values of one setting come out when
  // there is one, those of the last but one when there are several.
  for (size_t altset = text.find("Altset", pos); altset != std::string::npos; altset = text.find("Altset", pos)) {
    // With settings 1 and 2, the first round finds the values of setting 1. The second starts just
    // behind the word "Altset" of setting 1, finds the same values again and is the last.
    size_t at = text.find("Channels: ", pos);
    if (at != std::string::npos) {
      const std::string value = text.substr(at + 10, 1);
      printf(" channelsStr %s\n", value.c_str());
      *channels = atoi(value.c_str());
    }
    at = text.find("Format: ", pos);
    if (at != std::string::npos) {
      const std::string value = restOfLine(text, at + 8);
      printf(" formatStr %s\n", value.c_str());
      *format = usb_audio_format_code(value);
    }
    at = text.find("Rates: ", pos);
    if (at != std::string::npos) {
      const std::string value = restOfLine(text, at + 7);
      printf(" rateStr %s\n", value.c_str());
      // The line may list several rates, and 48000 is preferred wherever it stands: "44100, 48000"
      // gives 48000. With neither 48000 nor 32000 the first number counts, so "8000, 16000" gives
      // 8000.
      if (value.find("48000") != std::string::npos)
        *rate = 48000;
      else if (value.find("32000") != std::string::npos)
        *rate = 32000;
      else
        *rate = atoi(value.c_str());
    }
    // Six is the length of "Altset"; without stepping over the word the loop would find the same
    // one forever.
    pos = altset + 6;
  }
}

void usb_audio_record_dev_get_params(int card, bool capture, int* channels, int* rate, int* format) {
  std::string text;
  if (!usb_audio_read_stream0(card, &text)) return;
  usb_audio_parse_stream_params(text, capture, channels, rate, format);
}
