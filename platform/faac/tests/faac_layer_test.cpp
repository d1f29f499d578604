// The encoder layer: what open hands back, which configurations it takes, the
// look-ahead of the first call, and raw frames that FFmpeg's AAC decoder
// turns back into the input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "faac.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace {

constexpr double kPi = 3.14159265358979323846;

// The Part's programme configuration.
void configureProgramme(faacEncConfiguration* c, unsigned input_format) {
  c->inputFormat = input_format;
  c->aacObjectType = LOW;
  c->mpegVersion = MPEG4;
  c->bitRate = 48000;
  c->bandWidth = 32000;
  c->allowMidside = 0;
  c->useLfe = 0;
  c->useTns = 0;
  c->quantqual = 100;
  c->shortctl = SHORTCTL_NORMAL;
  c->outputFormat = FAAC_OUTPUT_RAW;
}

double toneAt(size_t frame, double hz, double rate) { return 0.5 * sin(2 * kPi * hz * double(frame) / rate); }

// One block of 1024 stereo frames of a 1 kHz tone at half scale, in the
// layer's input format.
std::vector<int32_t> block(unsigned format, size_t first_frame) {
  std::vector<int32_t> words(2048);
  for (size_t i = 0; i < 2048; ++i) {
    const double v = toneAt(first_frame + i / 2, 1000, 48000);
    switch (format) {
      case FAAC_INPUT_16BIT:
        reinterpret_cast<int16_t*>(words.data())[i] = int16_t(lrint(v * 32767));
        break;
      case FAAC_INPUT_24BIT:
        words[i] = int32_t(lrint(v * 8388607));
        break;
      case FAAC_INPUT_32BIT:
        words[i] = int32_t(lrint(v * 2147483647.0));
        break;
      default: {
        const float f = float(v * 32768);
        memcpy(&words[i], &f, 4);
      }
    }
  }
  return words;
}

// FFmpeg's AAC decoder on raw frames (AAC-LC, 48 kHz, stereo): the samples
// of the left channel.
std::vector<float> decodeLeft(const std::vector<std::vector<unsigned char>>& frames) {
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_AAC);
  AVCodecContext* ctx = avcodec_alloc_context3(codec);
  // AudioSpecificConfig: object type 2, rate index 3 (48 kHz), 2 channels.
  ctx->extradata = static_cast<uint8_t*>(av_mallocz(2 + AV_INPUT_BUFFER_PADDING_SIZE));
  ctx->extradata[0] = 0x11;
  ctx->extradata[1] = 0x90;
  ctx->extradata_size = 2;
  EXPECT_EQ(avcodec_open2(ctx, codec, nullptr), 0);
  AVPacket* pkt = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  std::vector<float> left;
  for (const auto& f : frames) {
    av_new_packet(pkt, int(f.size()));
    memcpy(pkt->data, f.data(), f.size());
    EXPECT_EQ(avcodec_send_packet(ctx, pkt), 0);
    av_packet_unref(pkt);
    while (avcodec_receive_frame(ctx, frame) == 0) {
      EXPECT_EQ(frame->format, AV_SAMPLE_FMT_FLTP);
      EXPECT_EQ(frame->ch_layout.nb_channels, 2);
      const float* l = reinterpret_cast<const float*>(frame->extended_data[0]);
      left.insert(left.end(), l, l + frame->nb_samples);
    }
  }
  av_frame_free(&frame);
  av_packet_free(&pkt);
  avcodec_free_context(&ctx);
  return left;
}

// Best SNR (dB) of the decoded signal against the tone over the shifts of one
// period (the encoder's delay matters only modulo the period), the first and
// last blocks left out.
double snrAgainstTone(const std::vector<float>& left) {
  double best = -100;
  for (int shift = 0; shift < 48; ++shift) {
    double signal = 0, noise = 0;
    for (size_t n = 4096; n + 2048 < left.size(); ++n) {
      const double ref = toneAt(n - size_t(shift), 1000, 48000);
      signal += ref * ref;
      noise += (left[n] - ref) * (left[n] - ref);
    }
    const double snr = 10 * log10(signal / (noise + 1e-20));
    if (snr > best) best = snr;
  }
  return best;
}

}  // namespace

TEST(FaacLayer, OpenHandsBackBlockAndFrameSizes) {
  struct Case {
    unsigned long rate;
    unsigned channels;
    bool opens;
  } cases[] = {{48000, 2, true},  {44100, 1, true},  {32000, 2, true},  {96000, 2, true},
               {48000, 0, false}, {48000, 9, false}, {12345, 2, false}, {192000, 2, false}};
  for (const Case& c : cases) {
    unsigned long samples = 0, max_bytes = 0;
    faacEncHandle h = faacEncOpen(c.rate, c.channels, &samples, &max_bytes);
    EXPECT_EQ(h != nullptr, c.opens) << c.rate << " Hz, " << c.channels << " channels";
    if (!h) continue;
    EXPECT_EQ(samples, 1024ul * c.channels);
    EXPECT_EQ(max_bytes, 768ul * c.channels);
    EXPECT_EQ(faacEncClose(h), 0);
  }
}

TEST(FaacLayer, ConfigurationVersionAndRefusals) {
  unsigned long samples, max_bytes;
  faacEncHandle h = faacEncOpen(48000, 2, &samples, &max_bytes);
  ASSERT_NE(h, nullptr);
  faacEncConfigurationPtr c = faacEncGetCurrentConfiguration(h);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->version, 105);
  configureProgramme(c, FAAC_INPUT_16BIT);
  EXPECT_EQ(faacEncSetConfiguration(h, c), 1);

  struct Change {
    const char* what;
    void (*apply)(faacEncConfiguration*);
  } refused[] = {
      {"ADTS output", [](faacEncConfiguration* x) { x->outputFormat = FAAC_OUTPUT_ADTS; }},
      {"main profile", [](faacEncConfiguration* x) { x->aacObjectType = MAIN; }},
      {"old layout", [](faacEncConfiguration* x) { x->version = 104; }},
      {"no input format", [](faacEncConfiguration* x) { x->inputFormat = FAAC_INPUT_NULL; }},
      {"short blocks only", [](faacEncConfiguration* x) { x->shortctl = 2; }},
  };
  for (const Change& r : refused) {
    faacEncConfiguration changed = *faacEncGetCurrentConfiguration(h);
    r.apply(&changed);
    EXPECT_EQ(faacEncSetConfiguration(h, &changed), 0) << r.what;
    // The encoder keeps working with what it had.
    EXPECT_EQ(faacEncGetCurrentConfiguration(h)->bitRate, 48000ul) << r.what;
  }
  std::vector<int32_t> in = block(FAAC_INPUT_16BIT, 0);
  std::vector<unsigned char> out(max_bytes);
  int produced = 0;
  for (int i = 0; i < 4; ++i) produced += faacEncEncode(h, in.data(), 2048, out.data(), unsigned(out.size())) > 0;
  EXPECT_EQ(produced, 3);
  faacEncClose(h);
}

TEST(FaacLayer, FirstCallHoldsBackThenOneFramePerBlockAndDrainGivesTheRest) {
  unsigned long samples, max_bytes;
  faacEncHandle h = faacEncOpen(48000, 2, &samples, &max_bytes);
  ASSERT_NE(h, nullptr);
  configureProgramme(faacEncGetCurrentConfiguration(h), FAAC_INPUT_16BIT);
  ASSERT_EQ(faacEncSetConfiguration(h, faacEncGetCurrentConfiguration(h)), 1);
  std::vector<unsigned char> out(max_bytes);
  std::vector<int> sizes;
  for (int b = 0; b < 50; ++b) {
    std::vector<int32_t> in = block(FAAC_INPUT_16BIT, size_t(b) * 1024);
    sizes.push_back(faacEncEncode(h, in.data(), unsigned(samples), out.data(), unsigned(out.size())));
  }
  EXPECT_EQ(sizes[0], 0) << "the look-ahead";
  for (int b = 1; b < 50; ++b) {
    EXPECT_GT(sizes[size_t(b)], 0) << b;
    EXPECT_LE(sizes[size_t(b)], int(max_bytes));
  }
  // At 96 kbit/s a frame of 21.3 ms averages 256 bytes.
  long total = 0;
  for (int b = 10; b < 50; ++b) total += sizes[size_t(b)];
  EXPECT_NEAR(double(total) / 40, 256.0, 40.0);
  int drained = 0;
  while (faacEncEncode(h, nullptr, 0, out.data(), unsigned(out.size())) > 0) ++drained;
  EXPECT_GE(drained, 1);
  EXPECT_EQ(faacEncEncode(h, nullptr, 0, out.data(), unsigned(out.size())), 0);
  // A frame that does not fit the caller's buffer is a failure, not a cut.
  faacEncClose(h);
  h = faacEncOpen(48000, 2, &samples, &max_bytes);
  std::vector<int32_t> in = block(FAAC_INPUT_16BIT, 0);
  faacEncEncode(h, in.data(), unsigned(samples), out.data(), unsigned(out.size()));
  EXPECT_EQ(faacEncEncode(h, in.data(), unsigned(samples), out.data(), 8), -1);
  EXPECT_EQ(faacEncEncode(h, in.data(), unsigned(samples) + 2, out.data(), unsigned(out.size())), -1);
  faacEncClose(h);
}

TEST(FaacLayer, EveryInputFormatDecodesToTheTone) {
  for (unsigned format : {FAAC_INPUT_16BIT, FAAC_INPUT_24BIT, FAAC_INPUT_32BIT, FAAC_INPUT_FLOAT}) {
    unsigned long samples, max_bytes;
    faacEncHandle h = faacEncOpen(48000, 2, &samples, &max_bytes);
    ASSERT_NE(h, nullptr);
    configureProgramme(faacEncGetCurrentConfiguration(h), format);
    // With mid/side coding off FFmpeg's encoder codes two identical channels
    // of an unquantised pure tone poorly (about 11 dB); ffmpeg's own command
    // line does the same. Input conversion is what is checked here.
    faacEncGetCurrentConfiguration(h)->allowMidside = 1;
    ASSERT_EQ(faacEncSetConfiguration(h, faacEncGetCurrentConfiguration(h)), 1);
    std::vector<std::vector<unsigned char>> frames;
    std::vector<unsigned char> out(max_bytes);
    for (int b = 0; b < 60; ++b) {
      std::vector<int32_t> in = block(format, size_t(b) * 1024);
      const int n = faacEncEncode(h, in.data(), unsigned(samples), out.data(), unsigned(out.size()));
      ASSERT_GE(n, 0);
      if (n > 0) frames.emplace_back(out.begin(), out.begin() + n);
    }
    faacEncClose(h);
    const std::vector<float> left = decodeLeft(frames);
    ASSERT_GT(left.size(), 40u * 1024);
    EXPECT_GT(snrAgainstTone(left), 25.0) << "format " << format;
  }
}
