// OpenCV's picture decoder (imdecode) without its image codecs in the
// engine: they bring in a hundred and more libraries (GDAL, PROJ, ...) that
// every program linking the engine would load and bind at start. The decoder
// lives in the small module libcastkit_imread.so beside the engine, opened on
// the first picture read.
#pragma once
#include <opencv2/core.hpp>

#include "picture_header.h"

// imread(path, IMREAD_COLOR) of a picture file read once (picture_file_read):
// an 8-bit B, G, R picture, empty when the file is refused there or cannot
// be decoded (or the module cannot be opened: said once on stderr).
cv::Mat picture_read_bgr(const char* path, const PictureBound& bound);
