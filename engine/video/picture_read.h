// OpenCV's picture file reader (imread) without its image codecs in the
// engine: they bring in a hundred and more libraries (GDAL, PROJ, ...) that
// every program linking the engine would load and bind at start. The reader
// lives in the small module libcastkit_imread.so beside the engine, opened on
// the first picture read.
#pragma once
#include <opencv2/core.hpp>

// imread(path, IMREAD_COLOR): an 8-bit B, G, R picture, empty when the file
// cannot be read (or the module cannot be opened: said once on stderr).
cv::Mat picture_read_bgr(const char* path);
