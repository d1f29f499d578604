// Small helpers of the audio tests: waiting for a condition, counting card
// log lines, and measuring a tone in 16-bit PCM.
#pragma once
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

template <typename Pred>
bool waitFor(Pred pred, int ms = 4000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

inline int countLines(const std::vector<std::string>& log, const std::string& word) {
  int n = 0;
  for (const auto& line : log) n += line.find(word) != std::string::npos;
  return n;
}

// One channel of interleaved S16 as doubles in -1..1.
inline std::vector<double> channelOf(const std::string& pcm, int channels, int channel) {
  std::vector<double> out;
  const size_t frame = size_t(channels) * 2;
  for (size_t at = size_t(channel) * 2; at + 2 <= pcm.size(); at += frame) {
    int16_t s;
    memcpy(&s, pcm.data() + at, 2);
    out.push_back(s / 32768.0);
  }
  return out;
}

// Amplitude of the hz component (a full-scale sine gives 1).
inline double toneAmplitude(const std::vector<double>& x, double hz, double rate) {
  double re = 0, im = 0;
  for (size_t n = 0; n < x.size(); ++n) {
    re += x[n] * cos(2 * M_PI * hz * double(n) / rate);
    im -= x[n] * sin(2 * M_PI * hz * double(n) / rate);
  }
  return x.empty() ? 0 : 2 * sqrt(re * re + im * im) / double(x.size());
}

inline double rmsOf(const std::vector<double>& x) {
  double s = 0;
  for (double v : x) s += v * v;
  return x.empty() ? 0 : sqrt(s / double(x.size()));
}

// Frequency from the rising zero crossings.
inline double zeroCrossingHz(const std::vector<double>& x, double rate) {
  long first = -1, last = -1, count = 0;
  for (size_t n = 1; n < x.size(); ++n) {
    if (x[n - 1] < 0 && x[n] >= 0) {
      if (first < 0) first = long(n);
      last = long(n);
      ++count;
    }
  }
  return count > 1 ? double(count - 1) * rate / double(last - first) : 0;
}

// SNR (dB) of x against amplitude * sin(2 pi hz n / rate) at the best phase
// (searched over one period in steps of a sample).
inline double snrAgainstTone(const std::vector<double>& x, double hz, double amplitude, double rate) {
  const int period = int(lround(rate / hz));
  double best = -100;
  for (int shift = 0; shift < period; ++shift) {
    double signal = 0, noise = 0;
    for (size_t n = 0; n < x.size(); ++n) {
      const double ref = amplitude * sin(2 * M_PI * hz * double(long(n) + shift) / rate);
      signal += ref * ref;
      noise += (x[n] - ref) * (x[n] - ref);
    }
    best = std::max(best, 10 * log10(signal / (noise + 1e-30)));
  }
  return best;
}

// Frequency, amplitude and SNR of a tone as the medians over blocks of
// `block` samples: one block spoilt by a scheduling stall on a loaded machine
// (a lost capture period) does not decide the figures, a poor conversion does.
// The second-worst block's SNR shows gaps that come again and again.
struct ToneFigures {
  double hz = 0, amplitude = 0, snr_db = -100, second_worst_snr_db = -100;
};
inline ToneFigures medianToneFigures(const std::vector<double>& x, double hz, double rate, size_t block = 1024) {
  std::vector<double> hzs, amplitudes, snrs;
  for (size_t at = 0; at + block <= x.size(); at += block) {
    const std::vector<double> part(x.begin() + long(at), x.begin() + long(at + block));
    const double amplitude = toneAmplitude(part, hz, rate);
    hzs.push_back(zeroCrossingHz(part, rate));
    amplitudes.push_back(amplitude);
    snrs.push_back(snrAgainstTone(part, hz, amplitude, rate));
  }
  auto median = [](std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
    return v[v.size() / 2];
  };
  ToneFigures f;
  if (hzs.empty()) return f;
  f.hz = median(hzs);
  f.amplitude = median(amplitudes);
  f.snr_db = median(snrs);
  std::sort(snrs.begin(), snrs.end());
  f.second_worst_snr_db = snrs[snrs.size() > 1 ? 1 : 0];
  return f;
}
