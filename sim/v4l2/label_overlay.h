// The label windows the simulated FPGA draws over its multiview (the input
// names and formats, the pane titles, the REC and ON AIR icons with their
// times and the audio captions), painted into a captured picture of any size
// scaled from the FPGA's 1920 x 1080. A set bit takes the colour of the
// window's style; a clear bit darkens what lies under it by the window's
// level (0: left as it is).
#pragma once
#include <cstdint>
#include <vector>

#include "fpga_state.h"
#include "nv12_canvas.h"

// The colour a label's set bits take for a style (0-7).
Rgb sim_label_colour(int style);

// Draws the labels into an NV12 frame; returns the even rectangles (in the
// frame) they cover.
std::vector<PaintRect> sim_draw_labels(uint8_t* frame, int width, int height, const std::vector<FpgaLabel>& labels);
