// Picture routines of the engine on the processor side: whole-file reads,
// JPEG (libturbojpeg, libjpeg) and PNG (libpng) decoding and encoding, and
// pixel converters. Buffers handed out are malloc'ed and freed by the caller.
// Fourcc codes name pixel layouts as everywhere in the engine: "YU12" planar
// 4:2:0, "422P" planar 4:2:2, "BGR3" B, G, R bytes, NV12 luma then Cb, Cr pairs.
#pragma once
#include <cstddef>
#include <cstdint>

#include "replace_file.h"

// ---- Files ----
// The whole file in a new buffer, its size in *size; null when the path is
// null, the file cannot be opened, is not a regular file or reads short.
uint8_t* read_file2buffer(const char* path, uint64_t* size);
// Replaces the file at path by size bytes, whole or not at all (a link at
// the name is refused, never written through): 0, or -1 with the old file
// kept.
int write_buffer2file(const char* path, const uint8_t* buffer, int size);
// The file's size, -1 when it has none.
long read_file_size(const char* path);

// ---- JPEG ----
// Decodes a JPEG into a new buffer (*picture, freed by the caller): "YU12" for
// 4:2:0, "422P" for 4:2:2, planar 4:4:4 and other YCbCr layouts with fourcc 0,
// "BGR3" for RGB JPEGs. Grey, CMYK and unreadable headers: -1, nothing
// allocated. 0 decoded, -1 failed (a buffer allocated before a failed
// decompression is still handed out).
int tjpeg_decoder_jpeg(const uint8_t* jpeg, int jpeg_size, uint8_t** picture, int* width, int* height,
                       int* picture_size, uint32_t* fourcc);
// Encodes an NV12 frame to a 4:2:0 JPEG file, written as write_buffer2file
// writes (`sync`: whether it waits for the storage, see FileReplacement). 0
// written (or the size test failed: odd width or height), -1 encoder or
// write failure.
int tjpeg_compress_nv12_to_jpeg_file(const uint8_t* nv12, int width, int height, int quality, const char* path,
                                     FileReplacement::Sync sync = FileReplacement::kSynced);
// Compresses a planar 4:2:0 frame of frame_size bytes into a buffer libturbojpeg
// allocates; free it with tjpeg_compress_nv12_to_jpeg_free_buffer. 0 or -1.
int tjpeg_compress_nv12_to_jpeg(const uint8_t* frame, int frame_size, int width, int height, uint8_t** jpeg,
                                unsigned long* jpeg_size, int quality);
void tjpeg_compress_nv12_to_jpeg_free_buffer(uint8_t* jpeg);
// R, G, B picture to a 4:2:2 JPEG copied into dst (no capacity test); 0 or -1.
int tjpeg_compress_rgb_to_jpeg(const uint8_t* rgb, int width, int height, int quality, uint8_t* dst,
                               unsigned long* jpeg_size);
// The same into a file, written as write_buffer2file writes; 0 or -1.
int tjpeg_compress_rgb_to_jpeg_file(const uint8_t* rgb, int width, int height, int quality, const char* path);
// libjpeg's own interface: decode to raw rows in a file; encode RGB (note:
// height before width) or NV12 (quality 75, 4:2:0) to a file. Files are
// written as write_buffer2file writes. 0 or -1.
int decode_JPEG_file(const char* jpeg_path, const char* out_path);
int encode_JPEG_file(const char* path, const uint8_t* rgb, int height, int width, int quality);
int Nv12ToJpgFile(const char* path, const uint8_t* nv12, int width, int height);

// ---- PNG ----
struct _png_rgba_data_t {
  uint32_t width;
  uint32_t height;
  uint32_t* data;  // width x height pixels 0xAARRGGBB, owned by the caller
};
// 0 for a PNG file, non-zero otherwise, -1 when unreadable or shorter than 8 bytes.
int is_png(const char* path);
// Decodes a PNG as B, G, R bytes into buf: the byte count, 0 when buf is
// smaller than width x height x 3 (sizes untouched), -1 on a missing argument
// or an unreadable picture.
int get_png_bgr24_data(const char* path, uint8_t* buf, int capacity, int* width, int* height);
// The same for a PNG already read into memory (size bytes at png), so that
// what was read is what is decoded; name stands for it in the log lines.
int png_bgr24_from_memory(const char* name, const uint8_t* png, size_t size, uint8_t* buf, int capacity, int* width,
                          int* height);
int get_png_rgba_data_to_file(const char* path, _png_rgba_data_t* out);
// R, G, B, A bytes into dst, which must hold width x height x 4 bytes. 0 or -1.
int get_png_rgba_data(const char* path, uint8_t* dst, int* width, int* height);
// A 1920x1080 PNG scaled (nearest) to width x height R, G, B, A; 0 or -1.
int get_png_rgba_data_with_scale(const char* path, uint8_t* dst, int width, int height);

// ---- Pixel converters ----
extern uint32_t rainbowColors[7];
int NV12_to_YUYV(int width, int height, const uint8_t* nv12, uint8_t* yuyv);
int raw16_to_raw8(int width, int height, const uint8_t* src, uint8_t* dst);
int genRGB24Data(uint8_t* rgb, int rows, int width);
int libyuv_cvtcolor_uyvy_to_nv12(const uint8_t* src, int width, int height, uint8_t* dst);
int libyuv_cvtcolor_yuy2_to_nv12(const uint8_t* src, int width, int height, uint8_t* dst);
int libyuv_cvtcolor_yuyv_to_nv12(const uint8_t* src, int width, int height, uint8_t* dst);
void libyuv_cvtcolor_mjpeg_to_nv21(const uint8_t* mjpeg, int mjpeg_size, int width, int height, uint8_t* dst);
int libyuv_cvtcolor_mjpeg_to_nv12(const uint8_t* mjpeg, int mjpeg_size, int width, int height, uint8_t* dst);
int libyuv_cvtcolor_nv21_to_nv12(const uint8_t* src, int width, int height, uint8_t* dst);
// Each whole packed 4:2:2 frame in src_size bytes to consecutive NV12 frames;
// the frame count.
int libyuv_cvtcolor_yuyv_to_nv12_v2(const uint8_t* src, int width, int height, int src_size, uint8_t* dst);
int libyuv_cvtcolor_yvyu_to_nv12(const uint8_t* src, int width, int height, int src_size, uint8_t* dst);
int libyuv_cvtcolor_yyuv_to_nv12(const uint8_t* src, int width, int height, int src_size, uint8_t* dst);
