/*
 * Paints NV12 frames that imitate two HDMI captures, as a fixed picture plus a running counter. A
 * picture is built from the state and label files: coloured rectangles are collected in paint
 * order with the text that lies on them, then turned into a canvas, text tiles and overlay tiles.
 * Painting a frame only copies the canvas and stamps tiles, so the costly work happens when size
 * or file contents change. That rebuild runs either inside a frame or on a detached watcher
 * thread. Where both mutexes are needed, files_mu_ is taken before mu_, and a finished picture is
 * shared read-only.
 */
#include "hdmi_frames.h"

#include <pthread.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>

namespace {

constexpr Rgb kInputColours[kSimInputs] = {
    {200, 40, 40}, {40, 180, 60}, {40, 70, 200}, {210, 190, 40}, {170, 60, 190},
};
constexpr Rgb kUnknownInput{128, 128, 128};

// The preview windows' cut of a 1280x720 multiview (x, y, w, h).
constexpr int kRefWidth = 1280, kRefHeight = 720;
constexpr int kPresetPane[4] = {0, 0, 640, 360};
constexpr int kProgrammePane[4] = {640, 0, 640, 360};
constexpr int kInputPanes[kSimInputs][4] = {
    {0, 360, 320, 180}, {320, 360, 320, 180}, {640, 360, 320, 180}, {960, 360, 320, 180}, {0, 540, 320, 180},
};
constexpr int kOpaqueEnough = 128;  // a fading layer shows once past half
constexpr auto kStateCheckPeriod = std::chrono::milliseconds(5);

// Inode and device catch a file replaced by another, size and modification time one rewritten in
// place.
bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_ino == b.st_ino && a.st_dev == b.st_dev && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

std::vector<v4l2_fract> intervals(std::initializer_list<double> rates) {
  std::vector<v4l2_fract> out;
  for (double r : rates) out.push_back(sim_interval(r));
  return out;
}

}  // namespace

Rgb sim_input_colour(int input) { return input >= 0 && input < kSimInputs ? kInputColours[input] : kUnknownInput; }

// Pushes the rectangle first, so rects->size() afterwards is the index of the next one. Both
// labels keep it as covered_by, and build() tests them only against rectangles painted later.
void HdmiFrames::addInput(Picture* p, std::vector<PaintRect>* rects, int input, int x, int y, int w, int h) const {
  const Yuv colour = yuv_of(sim_input_colour(input));
  rects->push_back(PaintRect{x, y, w, h, colour});
  // Text grows with the area: a height of 180 gives scale 2, 360 gives 4, and anything under 180
  // gives 1.
  const int scale = std::max(1, h / 90);
  if (h < kGlyphHeight * scale * 2 + 8 * scale) return;  // too small for text
  const int margin = 2 * scale;
  // Positions are kept even because NV12 shares one chroma sample between 2x2 pixels. Left and top
  // round up, bottom rounds down, so the text moves inwards.
  const int left = (x + margin + 1) & ~1, top = (y + margin + 1) & ~1;
  const int bottom = (y + h - margin - kGlyphHeight * scale - 1) & ~1;
  Label name{left, top, std::make_shared<TextTile>("IN" + std::to_string(input + 1), scale, colour), {}, rects->size()};
  Label counter{left, bottom, nullptr, {}, rects->size()};
  for (char d = '0'; d <= '9'; ++d)
    counter.digits.push_back(std::make_shared<TextTile>(std::string(1, d), scale, colour));
  p->labels.push_back(name);
  p->labels.push_back(counter);
}

// Width and height are scaled independently, so a landscape output is squeezed into a portrait
// area rather than letterboxed. Layer 0 goes in before layer 1, which puts layer 1 on top.
void HdmiFrames::addComposition(Picture* p, std::vector<PaintRect>* rects, const FpgaVideoState* state, bool programme,
                                int x, int y, int w, int h) const {
  rects->push_back(PaintRect{x, y, w, h, kBlack});
  if (!state) return;
  // Without an output size in the state, the programme maps layers one to one, while the multiview
  // panes assume 1920x1080.
  const int ow = state->output_width > 0 ? state->output_width : (kind_ == Programme ? w : 1920);
  const int oh = state->output_height > 0 ? state->output_height : (kind_ == Programme ? h : 1080);
  for (int n = 0; n < 2; ++n) {
    const FpgaLayerState& l = state->layer(programme, n);
    if (!l.on || l.alpha < kOpaqueEnough || l.width <= 0 || l.height <= 0) continue;
    // The window scaled into the area and cut to it.
    int x0 = x + int(int64_t(l.x) * w / ow), y0 = y + int(int64_t(l.y) * h / oh);
    // Both edges are scaled and the size is taken from their difference, so adjoining windows meet
    // without a rounding gap. With a 1920 wide output in a 640 wide pane at x 0, a layer at 960 of
    // width 960 runs from 320 to 640. The 64-bit product keeps large coordinates from overflowing.
    int x1 = x + int(int64_t(l.x + l.width) * w / ow), y1 = y + int(int64_t(l.y + l.height) * h / oh);
    x0 = std::max(x0, x);
    y0 = std::max(y0, y);
    x1 = std::min(x1, x + w);
    y1 = std::min(y1, y + h);
    if (x1 <= x0 || y1 <= y0) continue;
    // The cut rectangle is passed on, so name and counter sit inside the visible part and are
    // sized by its height.
    addInput(p, rects, l.input, x0, y0, x1 - x0, y1 - y0);
  }
}

std::shared_ptr<HdmiFrames::Picture> HdmiFrames::build(const Inputs& in) const {
  auto p = std::make_shared<Picture>();
  std::vector<PaintRect> rects;
  const int w = int(in.width), h = int(in.height);
  const FpgaVideoState* state = in.have_state ? &in.state : nullptr;
  if (kind_ == Programme) {
    addComposition(p.get(), &rects, state, true, 0, 0, w, h);
  } else {
    // Scales the edges of a reference pane, not its size, so neighbours share a border. At
    // 1920x1080 the pane 320,360 of 320x180 becomes 480,540 of 480x270.
    auto area = [&](const int(&r)[4], int* x, int* y, int* aw, int* ah) {
      *x = r[0] * w / kRefWidth;
      *y = r[1] * h / kRefHeight;
      *aw = (r[0] + r[2]) * w / kRefWidth - *x;
      *ah = (r[1] + r[3]) * h / kRefHeight - *y;
    };
    int x, y, aw, ah;
    area(kPresetPane, &x, &y, &aw, &ah);
    addComposition(p.get(), &rects, state, false, x, y, aw, ah);
    area(kProgrammePane, &x, &y, &aw, &ah);
    addComposition(p.get(), &rects, state, true, x, y, aw, ah);
    for (int i = 0; i < kSimInputs; ++i) {
      area(kInputPanes[i], &x, &y, &aw, &ah);
      addInput(p.get(), &rects, i, x, y, aw, ah);
    }
  }
  p->canvas = std::make_unique<Nv12Canvas>(w, h, kBlack, rects);
  // A label under a later rectangle (a layer over another) is not drawn:
  // its tile would cover the upper picture. Counters take up to ten digits.
  std::vector<Label> shown;
  for (const Label& l : p->labels) {
    const TextTile& tile = l.text ? *l.text : *l.digits[0];
    const int lw = l.text ? tile.width() : tile.width() * 10, lh = tile.height();
    bool covered = false;
    // The comparisons are strict, so a rectangle that merely touches the label's edge does not
    // hide it.
    for (size_t j = l.covered_by; j < rects.size() && !covered; ++j) {
      const PaintRect& r = rects[j];
      covered = l.x < r.x + r.width && r.x < l.x + lw && l.y < r.y + r.height && r.y < l.y + lh;
    }
    if (!covered) shown.push_back(l);
  }
  p->labels = std::move(shown);
  if (kind_ == Multiview && !in.labels.empty()) addOverlays(p.get(), in.labels);
  return p;
}

// The label windows drawn once over the still parts of the picture (the
// flat colours and the input names), each then cut out as a tile that every
// frame stamps over its counters.
void HdmiFrames::addOverlays(Picture* p, const std::vector<FpgaLabel>& labels) const {
  // Needs the canvas and the already filtered labels. Counters are left out here, otherwise a tile
  // would freeze one digit pattern into every frame.
  const Nv12Canvas& canvas = *p->canvas;
  std::vector<uint8_t> frame(canvas.frameBytes());
  canvas.paint(frame.data());
  for (const Label& l : p->labels)
    if (l.text) l.text->stamp(frame.data(), canvas.width(), canvas.height(), l.x, l.y);
  for (const PaintRect& r : sim_draw_labels(frame.data(), canvas.width(), canvas.height(), labels))
    p->overlays.push_back(Overlay{
        r.x, r.y,
        std::make_shared<TextTile>(frame.data(), canvas.width(), canvas.height(), r.x, r.y, r.width, r.height)});
}

// Whether the published label windows changed since they were last read.
bool HdmiFrames::readLabelsIfChanged() {
  struct stat now {};
  const bool exists = ::stat(device_path(kFpgaLabelsFile).c_str(), &now) == 0;  // else `now` stays zero
  const bool had = labels_seen_.st_ino != 0;
  if (exists == had && (!exists || sameFile(now, labels_seen_))) return false;
  // The stat was taken before the read, so a write landing in between shows as a difference at the
  // next check and is read again.
  labels_seen_ = now;
  std::vector<FpgaLabel> labels;
  if (exists && !fpga_labels_read(&labels)) labels.clear();
  // A file rewritten with the same labels causes no rebuild.
  if (labels == labels_) return false;
  labels_ = std::move(labels);
  return true;
}

// Whether what the state file (and the label windows) say changed since
// they were last read; files_mu_ held.
bool HdmiFrames::readInputs() {
  bool changed = false;
  struct stat now {};
  const bool exists = ::stat(device_path(kFpgaStateFile).c_str(), &now) == 0;
  // have_state_ means the last read succeeded, not that the file exists. A file that is there but
  // could not be read therefore differs here and is tried again at each check.
  if (exists != have_state_ || (exists && !sameFile(now, seen_))) {
    FpgaVideoState s;
    const bool read = exists && fpga_state_read(&s);
    if (read != have_state_ || (read && s != state_)) changed = true;
    have_state_ = read;
    if (read) state_ = s;
    seen_ = now;
  }
  if (kind_ == Multiview && readLabelsIfChanged()) changed = true;
  return changed;
}

std::shared_ptr<const HdmiFrames::Picture> HdmiFrames::pictureFor(uint32_t width, uint32_t height) {
  // The usual path with a watcher takes mu_ alone, so it does not wait for files_mu_ during a
  // build. The first picture and a size change fall through and are built in the calling frame.
  // The lock ends with this block, which keeps the order files_mu_ before mu_ below.
  if (aside_) {
    std::lock_guard<std::mutex> lock(mu_);
    if (picture_ && width == width_ && height == height_) {
      if (!watching_) {
        watching_ = true;
        // The thread gets only a weak pointer and so does not keep the source alive. This needs
        // the object to be owned by a shared_ptr.
        std::thread(&HdmiFrames::watch, weak_from_this()).detach();
      }
      return picture_;
    }
  }
  std::lock_guard<std::mutex> files(files_mu_);
  std::lock_guard<std::mutex> lock(mu_);
  bool changed = !picture_ || width != width_ || height != height_;
  // The state file is looked at no more than once in a few milliseconds:
  // a change shows within a frame.
  const auto now_time = std::chrono::steady_clock::now();
  if (!changed && now_time - checked_ < kStateCheckPeriod) return picture_;
  checked_ = now_time;
  if (readInputs()) changed = true;
  if (changed) {
    picture_ = build(inputs(width, height));
    width_ = width;
    height_ = height;
  }
  return picture_;
}

// Copies what was last read; the caller holds files_mu_.
HdmiFrames::Inputs HdmiFrames::inputs(uint32_t width, uint32_t height) const {
  Inputs in;
  in.width = width;
  in.height = height;
  in.have_state = have_state_;
  if (have_state_) in.state = state_;
  in.labels = labels_;
  return in;
}

// Looks at the files every few milliseconds and builds what changed, for as
// long as the frames' source exists; the frames meanwhile take the last
// picture built.
void HdmiFrames::watch(std::weak_ptr<HdmiFrames> weak) {
  // Linux allows 15 characters plus the terminator, which this name fills exactly; a longer one
  // would be refused.
  pthread_setname_np(pthread_self(), "hdmi_frames_sim");
  for (;;) {
    std::this_thread::sleep_for(kStateCheckPeriod);
    // Taken after the sleep, so the source is not held while idle. It is declared before the lock
    // guards so that, if this is the last owner, the mutexes are released before the object is
    // destroyed.
    const std::shared_ptr<HdmiFrames> self = weak.lock();
    if (!self) return;
    std::lock_guard<std::mutex> files(self->files_mu_);
    if (!self->readInputs()) continue;
    uint32_t width, height;
    {
      // mu_ is held just for the copy and later for the swap, so frames keep getting the old
      // picture during the build. files_mu_ stays held throughout, which makes a size change wait.
      std::lock_guard<std::mutex> lock(self->mu_);
      width = self->width_;
      height = self->height_;
    }
    std::shared_ptr<const Picture> p = self->build(self->inputs(width, height));
    std::lock_guard<std::mutex> lock(self->mu_);
    if (width == self->width_ && height == self->height_) self->picture_ = std::move(p);
  }
}

size_t HdmiFrames::paint(uint8_t* data, size_t capacity, uint32_t fourcc, uint32_t width, uint32_t height,
                         uint64_t sequence) {
  if (fourcc != V4L2_PIX_FMT_NV12 || width < 2 || height < 2) return 0;
  // This reference keeps the picture alive while it is painted, even if the watcher replaces it
  // meanwhile.
  std::shared_ptr<const Picture> p = pictureFor(width, height);
  const Nv12Canvas& canvas = *p->canvas;
  if (capacity < canvas.frameBytes()) return 0;
  canvas.paint(data);
  const std::string counter = std::to_string(sequence);
  for (const Label& l : p->labels) {
    if (l.text) {
      l.text->stamp(data, canvas.width(), canvas.height(), l.x, l.y);
      continue;
    }
    // Digits run left to right from the label's position: sequence 120 stamps tiles 1, 2 and 0,
    // each one tile width further on.
    int x = l.x;
    for (char c : counter) {
      const TextTile& digit = *l.digits[size_t(c - '0')];
      digit.stamp(data, canvas.width(), canvas.height(), x, l.y);
      x += digit.width();
    }
  }
  // Overlays come last because they must cover any counter beneath them.
  for (const Overlay& o : p->overlays) o.tile->stamp(data, canvas.width(), canvas.height(), o.x, o.y);
  return canvas.frameBytes();
}

SimNodeConfig sim_multiview_node() {
  SimNodeConfig s;
  s.node = "/dev/video0";
  s.driver = "kv_dvp_sim";
  s.card = "multiview capture";
  s.single_plane = true;
  s.multi_plane = false;
  s.formats = {SimFormat{V4L2_PIX_FMT_NV12, {{1920, 1080}, {1280, 720}}, intervals({60})}};
  // Aside relies on make_shared here, since the watcher is started from weak_from_this().
  s.source = std::make_shared<HdmiFrames>(HdmiFrames::Multiview, HdmiFrames::Aside);
  return s;
}

SimNodeConfig sim_programme_node() {
  SimNodeConfig s;
  s.node = "/dev/video5";
  s.driver = "kv_isp_sim";
  s.card = "programme capture";
  s.single_plane = false;
  s.multi_plane = true;
  s.formats = {SimFormat{V4L2_PIX_FMT_NV12,
                         {{1920, 1080}, {1280, 720}, {1080, 1920}},
                         intervals({60, 59.94, 50, 30, 29.97, 25, 24, 23.98})}};
  s.source = std::make_shared<HdmiFrames>(HdmiFrames::Programme, HdmiFrames::Aside);
  return s;
}

V4l2Sim& V4l2Sim_Board() {
  // The initialiser runs once even with concurrent first calls, and both nodes are added before
  // any caller gets the reference.
  static V4l2Sim* board = [] {
    auto* sim = new V4l2Sim;  // lives as long as the process: capture threads may still use it at exit
    sim->addNode(sim_multiview_node());
    sim->addNode(sim_programme_node());
    return sim;
  }();
  return *board;
}
