// The daemon's video operations run on the simulated FPGA; after each case
// the registers are dumped with the case's settings, and an independent
// Python model of the register map (fpga_model.py, numpy float32 for the
// colour stage) checks every record: colour coefficients, PIP windows,
// multiview geometry and full screen, SDI status decoding.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "colour_stage.h"
#include "command.h"
#include "input_signal.h"
#include "multiview.h"
#include "pip_keys.h"
#include "video_fixture.h"

namespace {

// Input formats the cases use, with the sizes the model is told (frame
// lines; the model knows nothing of the format table).
struct InputFormat {
  uint8_t format;
  int width, height;
  bool interlaced;
};
// The row count equals the number of inputs, and the layout test rotates through it modulo 5; a
// row added here would be skipped unless that modulus changes too.
const InputFormat kInputFormats[] = {
    {10, 1920, 1080, false}, {2, 1280, 720, false}, {38, 1920, 1080, true}, {127, 0, 0, false}, {29, 1024, 768, false},
};
const uint8_t kOutputFormats[] = {10, 2, 70};  // 1920x1080, 1280x720, 1080x1920

// Each test drives the daemon's code, writes one JSON line per case with record and counts the
// lines. expectAgreement then runs the model once over the whole dump, so it has to come last in a
// test.
class FpgaModelPeer : public VideoFixture {
 protected:
  void SetUp() override {
    VideoFixture::SetUp();
    capture();  // the daemon's log is not the subject here
    dumpPath_ = root.root() + "/fpga_dump.jsonl";
    dump_.open(dumpPath_);
  }

  // Registers of the pages, up to max_reg, that are not zero.
  std::string regs(std::initializer_list<int> pages, int max_reg) {
    // Writes [page, register, value] triples. Zero registers are left out to keep the dump small,
    // so a register missing from a dumped range means zero.
    std::ostringstream os;
    os << "[";
    bool first = true;
    for (int page : pages) {
      for (int r = 0; r <= max_reg; ++r) {
        const uint32_t v = sim.reg(FpgaAddr(page, r));
        if (!v) continue;
        os << (first ? "" : ",") << "[" << page << "," << r << "," << v << "]";
        first = false;
      }
    }
    return os.str() + "]";
  }
  // The writes to the frame-box registers since the log was cleared.
  std::string boxWrites() {
    // Works from the transfer log instead of the register contents, so repeated writes to one
    // register all appear, in order. The address holds the page above bit 8 and the register in
    // the low byte; only page 0 counts here.
    std::ostringstream os;
    os << "[";
    bool first = true;
    for (const SimTransfer& t : registerTransfers()) {
      const int r = t.address & 0xFF;
      if (t.kind != SimTransfer::Write || (t.address >> 8) != 0 || r < G_BOX_SELECT || r > G_BOX_END) continue;
      os << (first ? "" : ",") << "[" << r << "," << t.value << "]";
      first = false;
    }
    return os.str() + "]";
  }
  std::string inputsJson(const InputFormat* const inputs[5]) {
    std::ostringstream os;
    os << "[";
    for (int n = 0; n < 5; ++n)
      os << (n ? "," : "") << "{\"width\":" << inputs[n]->width << ",\"height\":" << inputs[n]->height
         << ",\"interlaced\":" << (inputs[n]->interlaced ? "true" : "false") << "}";
    return os.str() + "]";
  }
  void record(const std::string& json) { dump_ << json << "\n"; }

  // Runs the model over the dump; its summary line.
  std::string runModel() {
    // Closing flushes the last records to disk before the model reads them. Nothing can be
    // recorded after this.
    dump_.close();
    // The shell reports the exit status of tail, not of the model, so the result is judged from
    // the printed text.
    const CommandResult run =
        run_command(std::string(KV_NUMPY_PYTHON) + " " + KV_FPGA_MODEL + " '" + dumpPath_ + "' 2>&1 | tail -40");
    return run.output;
  }
  void expectAgreement(size_t records) {
    const std::string out = runModel();
    EXPECT_NE(out.find(std::to_string(records) + " records"), std::string::npos) << out;
    // The leading space matters: without it "10 failed" would also match.
    EXPECT_NE(out.find(" 0 failed"), std::string::npos) << out;
  }

  void applyOutputFormat(uint8_t format) {
    OutFmt_Apply(0, format);
    runTimersAfter(kPanesBackMs);
  }

  std::string dumpPath_;
  std::ofstream dump_;
};

TEST_F(FpgaModelPeer, ColourCoefficients) {
  // A fixed seed gives the same cases on every run, so a failing record can be reproduced.
  std::mt19937 rng(2108);
  size_t records = 0;
  for (int i = 0; i < 400; ++i) {
    const int n = i % 5;
    InputCfg& c = GetUserSetting()->inputCfg[n];
    // Edges first, then anything in range.
    const int edge[] = {0, 1, 49, 50, 51, 99, 100};
    // The first 49 cases cover every pair of the seven edge values: i % 7 picks brightness and i /
    // 7 contrast. For i = 9 that is edge[2] = 49 and edge[1] = 1. Later cases draw from 0 to 100.
    c.pictureAdjust[0] = uint8_t(i < 49 ? edge[i % 7] : rng() % 101);
    c.pictureAdjust[1] = uint8_t(i < 49 ? edge[i / 7] : rng() % 101);
    c.pictureAdjust[3] = uint8_t(rng() % 101);
    // All three gains go to 255 when i is a multiple of 11, and to 0 when it is a multiple of 13
    // only; i = 143 is both and gets 255. Otherwise each gain is drawn separately.
    for (uint8_t& g : c.colourGain) g = uint8_t(i % 11 == 0 ? 255 : i % 13 == 0 ? 0 : rng() % 256);
    Color_ApplyInput(n);
    std::ostringstream os;
    // The int casts are needed because a stream prints a uint8_t as a character. Input n has its
    // registers on page n + 1.
    os << "{\"kind\":\"colour\",\"input\":" << n << ",\"settings\":{\"brightness\":" << int(c.pictureAdjust[0])
       << ",\"contrast\":" << int(c.pictureAdjust[1]) << ",\"saturation\":" << int(c.pictureAdjust[3])
       << ",\"red\":" << int(c.colourGain[0]) << ",\"green\":" << int(c.colourGain[1])
       << ",\"blue\":" << int(c.colourGain[2]) << "},\"regs\":" << regs({n + 1}, 80) << "}";
    record(os.str());
    ++records;
  }
  expectAgreement(records);
}

TEST_F(FpgaModelPeer, PipWindowsForEveryMode) {
  setInputFormat(0, 10);
  setInputFormat(1, 10);
  ViewSetting* v = GetViewSetting();
  v->pstLayer[0].source = 0;
  v->pstLayer[1].source = 1;
  size_t records = 0;
  for (const uint8_t format : {uint8_t(10), uint8_t(2), uint8_t(29), uint8_t(70)}) {
    applyOutputFormat(format);
    for (int mode = 0; mode < 256; ++mode) {
      // Formats 10 and 2 run all 256 modes. The other two run modes 0 to 20 and then the multiples
      // of 37 up to 222, 27 modes each, which makes 566 records in total.
      if (format != 10 && format != 2 && mode > 20 && mode % 37) continue;
      // Either bank on the programme output; nothing here takes.
      sim.setReg(FpgaAddr(kPageGlobal, G_TAKE_STATUS), mode % 2 ? 2 : 0);
      int kept[2][4];
      for (int n = 0; n < 2; ++n) {
        LayerRecord& r = v->pstLayer[n];
        // The window values change with mode and layer, so a swapped or stale window shows up.
        // Mode 9 on layer 1 gives 21, 41, 329 and 190. They are copied into kept before the mode
        // is set, so the model gets the values as they stood before the call.
        kept[n][0] = r.windowX = uint16_t(10 * (mode % 7) + n);
        kept[n][1] = r.windowY = uint16_t(10 * (mode % 5) + n);
        kept[n][2] = r.windowWidth = uint16_t(320 + mode);
        kept[n][3] = r.windowHeight = uint16_t(180 + mode + n);
      }
      Live_SetPipMode(uint8_t(mode));
      std::ostringstream os;
      os << "{\"kind\":\"pip\",\"mode\":" << mode << ",\"kept\":[";
      for (int n = 0; n < 2; ++n)
        os << (n ? "," : "") << "[" << kept[n][0] << "," << kept[n][1] << "," << kept[n][2] << "," << kept[n][3] << "]";
      os << "],\"regs\":" << regs({0, 8, 9, 10, 11}, 140) << "}";
      record(os.str());
      ++records;
    }
  }
  expectAgreement(records);
}

TEST_F(FpgaModelPeer, MultiviewLayoutAndFullScreen) {
  std::mt19937 rng(2113);
  size_t records = 0;
  UserSetting* u = GetUserSetting();
  ViewSetting* v = GetViewSetting();
  for (const uint8_t format : kOutputFormats) {
    applyOutputFormat(format);
    for (int mode = 0; mode < 2; ++mode) {
      for (int shift = 0; shift < 5; ++shift) {
        const InputFormat* inputs[5];
        for (int n = 0; n < 5; ++n) {
          // Over the five shifts every input gets every format once; at shift 3, input 4 takes row
          // 2, the interlaced one.
          inputs[n] = &kInputFormats[(n + shift) % 5];
          setInputFormat(n, inputs[n]->format);
        }
        u->multiviewMode = uint8_t(mode);
        u->viewFrameOn = uint8_t(shift % 2);
        const uint8_t pip_modes[] = {16, 17, 18, 5};
        // Each draw is a statement of its own, so the order of draws is fixed. Adding or removing
        // one changes all the random settings that follow.
        v->pstOverlay.pipMode = pip_modes[rng() % 4];
        u->pipLayer = uint8_t(rng() % 2);
        for (int n = 0; n < 2; ++n) {
          v->pstLayer[n].source = uint8_t(rng() % 5);
          u->pgmLayer[n].source = uint8_t(rng() % 5);
          u->pgmLayer[n].on = uint8_t(rng() % 2);
        }
        // Clears out the transfers made by the input set-up, so boxWrites reports only what the
        // reset itself writes.
        sim.clearLog();
        Multiview_Reset();
        std::ostringstream os;
        os << "{\"kind\":\"layout\",\"mode\":" << mode << ",\"format\":" << int(format)
           << ",\"frameBoxes\":" << (u->viewFrameOn ? "true" : "false") << ",\"inputs\":" << inputsJson(inputs)
           << ",\"tally\":{\"pipMode\":" << int(v->pstOverlay.pipMode) << ",\"pipLayer\":" << int(u->pipLayer)
           << ",\"presetSources\":[" << int(v->pstLayer[0].source) << "," << int(v->pstLayer[1].source)
           << "],\"programmeSources\":[" << int(u->pgmLayer[0].source) << "," << int(u->pgmLayer[1].source)
           << "],\"programmeOn\":[" << int(u->pgmLayer[0].on) << "," << int(u->pgmLayer[1].on) << "]}"
           << ",\"boxWrites\":" << boxWrites()
           << ",\"regs\":" << regs({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 19}, 146) << "}";
        record(os.str());
        ++records;

        // Runs from 0 to 5 over the loops; shift 4 in mode 1 gives 5.
        const int source = (shift + mode) % 7;
        sim.clearLog();
        Multiview_SetShowModel(1, source);
        std::ostringstream fs;
        fs << "{\"kind\":\"fullscreen\",\"source\":" << source << ",\"format\":" << int(format)
           << ",\"inputs\":" << inputsJson(inputs) << ",\"boxWrites\":" << boxWrites()
           << ",\"regs\":" << regs({0, 1, 2, 3, 4, 5, 6, 7, 12, 19}, 146) << "}";
        record(fs.str());
        ++records;
        // Leaves full screen before the next case, whose layout record would otherwise start from
        // it.
        Multiview_SetShowModel(0, 0);
      }
    }
  }
  expectAgreement(records);
}

TEST_F(FpgaModelPeer, SdiStatusWords) {
  std::mt19937 rng(2112);
  size_t records = 0;
  for (uint32_t low = 0; low < 256; ++low) {
    // Each of the 256 low bytes is tried with bits 10 and 13 in all four combinations, giving 1024
    // records. The low byte also picks the input, so 6 goes to input 2, whose registers are dumped
    // from page 3.
    for (const uint32_t flags : {0u, 1u << 10, 1u << 13, 1u << 10 | 1u << 13}) {
      const int n = int(low % 4);
      // The bits that do not name the format vary at random.
      const uint32_t word = low | flags | (rng() & (3u << 8 | 1u << 14 | 3u << 16));
      sim.setSdiStatus(n, word);
      const uint8_t format = SDI_GetInputFormat(n);
      record("{\"kind\":\"sdi\",\"input\":" + std::to_string(n) + ",\"format\":" + std::to_string(format) +
             ",\"regs\":" + regs({n + 1}, 80) + "}");
      ++records;
    }
  }
  expectAgreement(records);
}

}  // namespace
