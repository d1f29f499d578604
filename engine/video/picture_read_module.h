// What the engine and its picture reader module (libcastkit_imread.so) agree
// on: the module's file name and its one entry point.
#pragma once
#include <cstddef>
#include <cstdint>
#include <opencv2/core.hpp>

constexpr const char* kPictureReadModule = "libcastkit_imread.so";
constexpr const char* kPictureReadSymbol = "castkit_imdecode_bgr";

// Fills `out` with imdecode of the `size` bytes at `bytes` (IMREAD_COLOR),
// empty when they hold no picture it reads; OpenCV's exceptions stay inside
// the module.
using PictureDecodeFn = void (*)(const uint8_t* bytes, size_t size, cv::Mat* out);
extern "C" void castkit_imdecode_bgr(const uint8_t* bytes, size_t size, cv::Mat* out);
