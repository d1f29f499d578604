// What the engine and its picture reader module (libcastkit_imread.so) agree
// on: the module's file name and its one entry point.
#pragma once
#include <opencv2/core.hpp>

constexpr const char* kPictureReadModule = "libcastkit_imread.so";
constexpr const char* kPictureReadSymbol = "castkit_imread_bgr";

// Fills `out` with imread(path, IMREAD_COLOR), empty when the file cannot be
// read; OpenCV's exceptions stay inside the module.
using PictureReadFn = void (*)(const char* path, cv::Mat* out);
extern "C" void castkit_imread_bgr(const char* path, cv::Mat* out);
