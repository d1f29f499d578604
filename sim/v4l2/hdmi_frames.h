// What the simulated FPGA sends to the processor's two HDMI-derived capture
// ports, painted from its state file (sim/fpga/fpga_state.h):
// - every input is a flat colour of its own with its label ("IN1".."IN5")
//   and the frame counter;
// - the programme is the composition of the video layers of the bank on the
//   programme output (layer 1 over layer 0, each window scaled from the
//   output size), black where no layer shows and while no state exists;
// - the multiview puts the preset composition, the programme composition and
//   the five inputs where the operator screen's preview windows cut them
//   (on a 1280x720 picture: preset 0,0 and programme 640,0, each 640x360;
//   inputs 320x180 at 0,360 320,360 640,360 960,360 and 0,540), scaled to
//   the capture size, and the FPGA's label windows over them (label_overlay.h)
//   where the daemon placed them.
#pragma once
#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

#include "fpga_state.h"
#include "label_overlay.h"
#include "nv12_canvas.h"
#include "v4l2_sim.h"

constexpr int kSimInputs = 5;
// The flat colour of input 0-4.
Rgb sim_input_colour(int input);

class HdmiFrames : public SimFrameSource, public std::enable_shared_from_this<HdmiFrames> {
 public:
  enum Kind { Multiview, Programme };
  // Aside (the board's nodes; made with make_shared): once a picture of the
  // size exists, a thread of the source's own looks at the files and builds
  // what changed, while the frames go on showing the last picture built, as
  // the FPGA's output runs on while its state changes: a frame never waits
  // for a file or a build. Otherwise the frames look at the files, and a
  // change shows in the next frame painted.
  enum Build { InTheFrame, Aside };
  explicit HdmiFrames(Kind kind, Build build = InTheFrame) : kind_(kind), aside_(build == Aside) {}
  size_t paint(uint8_t* data, size_t capacity, uint32_t fourcc, uint32_t width, uint32_t height,
               uint64_t sequence) override;

 private:
  // A label or a frame counter at its place, stamped after the flat colours.
  struct Label {
    int x, y;
    std::shared_ptr<const TextTile> text;                 // a label
    std::vector<std::shared_ptr<const TextTile>> digits;  // a counter: the tiles of 0-9
    size_t covered_by;                                    // rectangles from this one on lie above it
  };
  // A label window of the FPGA with what lies under it, stamped last.
  struct Overlay {
    int x, y;
    std::shared_ptr<const TextTile> tile;
  };
  struct Picture {
    std::unique_ptr<Nv12Canvas> canvas;
    std::vector<Label> labels;
    std::vector<Overlay> overlays;
  };
  // What a picture is built from.
  struct Inputs {
    uint32_t width = 0, height = 0;
    bool have_state = false;
    FpgaVideoState state;
    std::vector<FpgaLabel> labels;
  };
  // Picture for a size, state and label windows, rebuilt only when one of
  // them changes.
  std::shared_ptr<const Picture> pictureFor(uint32_t width, uint32_t height);
  Inputs inputs(uint32_t width, uint32_t height) const;
  bool readInputs();
  static void watch(std::weak_ptr<HdmiFrames> weak);
  std::shared_ptr<Picture> build(const Inputs& in) const;
  void addOverlays(Picture* p, const std::vector<FpgaLabel>& labels) const;
  bool readLabelsIfChanged();
  void addComposition(Picture* p, std::vector<PaintRect>* rects, const FpgaVideoState* state, bool programme, int x,
                      int y, int w, int h) const;
  void addInput(Picture* p, std::vector<PaintRect>* rects, int input, int x, int y, int w, int h) const;

  Kind kind_;
  bool aside_;
  std::mutex mu_;  // the picture, its size and the watcher
  std::shared_ptr<const Picture> picture_;
  uint32_t width_ = 0, height_ = 0;
  bool watching_ = false;
  std::mutex files_mu_;  // what was read of the files, below
  bool have_state_ = false;
  FpgaVideoState state_;
  struct stat seen_ {};
  std::vector<FpgaLabel> labels_;
  struct stat labels_seen_ {};
  std::chrono::steady_clock::time_point checked_{};
};

// Node descriptions of the simulated board.
SimNodeConfig sim_multiview_node();
SimNodeConfig sim_programme_node();
