// JPEG decoding and encoding with libturbojpeg, and the older routines on
// libjpeg's own interface.
#include <unistd.h>

#include <csetjmp>
#include <cstddef>
#include <cstdio>

// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>
#include <libyuv.h>
#include <turbojpeg.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "avlog.h"
#include "picture_codecs.h"
#include "regular_file.h"
#include "replace_file.h"

namespace {

// Converts between JPEG data and raw pictures in memory or in files. The first half drives
// TurboJPEG: each call makes its own handle and destroys it on the way out, and compressed buffers
// come from the library's allocator, so they go back through tjFree. The second half feeds libjpeg
// row by row, with errors returning by longjmp to a cleanup block in the function that started the
// work. File output there goes through a FileReplacement that is committed last, after the final
// row. The only state kept between calls is the decode counter.
constexpr uint32_t fourcc(char a, char b, char c, char d) {
  return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}

uint32_t g_decode_calls = 0;

// Writes a JPEG buffer to a file the way the preview writer does: whole or
// not at all. Whether it was written.
bool write_jpeg(const char* path, const uint8_t* jpeg, unsigned long size, FileReplacement::Sync sync) {
  const bool written = path && replace_file(path, jpeg, size, sync);
  avPrintf("=====wyl %s,%d=======================================================\n", __func__, __LINE__);
  return written;
}

}  // namespace

// Reads the header first, then picks one of two outputs: packed BGR for an RGB JPEG, planar YUV
// for a YCbCr one. The buffer comes from malloc and passes to the caller through *picture, which
// is assigned even when the decompression itself then reports an error and the call returns -1.
// The earlier exits leave *picture untouched, although *width and *height may already be set.
int tjpeg_decoder_jpeg(const uint8_t* jpeg, int jpeg_size, uint8_t** picture, int* width, int* height,
                       int* picture_size, uint32_t* code) {
  ++g_decode_calls;
  if (!jpeg || jpeg_size <= 0 || !picture || !width || !height || !picture_size || !code) return -1;
  tjhandle tj = tjInitDecompress();
  if (!tj) return -1;
  int w = 0, h = 0, subsamp = 0, colorspace = 0;
  if (tjDecompressHeader3(tj, jpeg, static_cast<unsigned long>(jpeg_size), &w, &h, &subsamp, &colorspace) != 0) {
    tjDestroy(tj);
    return -1;
  }
  *width = w;
  *height = h;
  // Grayscale, CMYK and YCCK pictures end here.
  if (colorspace != TJCS_RGB && colorspace != TJCS_YCbCr) {
    printf("==wyl mjpeg not support  fmt: colorspace-%d,type:%d\n", colorspace, subsamp);
    tjDestroy(tj);
    return -1;
  }
  int result;
  int size;
  uint8_t* buf;
  if (colorspace == TJCS_RGB) {
    *code = fourcc('B', 'G', 'R', '3');
    // The header's size comes from the file: a picture whose byte size does
    // not fit the size output would wrap it and be decoded past the buffer.
    const uint64_t bytes = uint64_t(w) * uint64_t(h) * 3;
    // For example 30000 x 30000 x 3 is 2,700,000,000, above the int limit of 2,147,483,647.
    if (bytes > uint64_t(INT_MAX)) {
      tjDestroy(tj);
      return -1;
    }
    size = int(bytes);
    *picture_size = size;
    buf = static_cast<uint8_t*>(malloc(size_t(size)));
    if (!buf) {
      printf("malloc buffer for rgb failed.");
      tjDestroy(tj);
      return -1;
    }
    // Pitch 0 means tightly packed rows of w x 3 bytes, which is what the buffer was sized for.
    result = tjDecompress2(tj, jpeg, static_cast<unsigned long>(jpeg_size), buf, w, 0, h, TJPF_BGR, 0);
  } else {
    // Layouts other than 4:2:0 and 4:2:2 decode as planar YUV of their own
    // subsampling, which no fourcc here names: the caller sees 0.
    *code = subsamp == TJSAMP_420 ? fourcc('Y', 'U', '1', '2') : subsamp == TJSAMP_422 ? fourcc('4', '2', '2', 'P') : 0;
    // Alignment 1 leaves the rows unpadded, and the decompression below must use the same value. A
    // 1920 x 1080 picture takes 3,110,400 bytes as 4:2:0 and 4,147,200 as 4:2:2. The library
    // reports bad arguments as -1 cast to unsigned long, hence the first test below.
    const unsigned long bytes = tjBufSizeYUV2(w, 1, h, subsamp);
    if (bytes == static_cast<unsigned long>(-1) || bytes > static_cast<unsigned long>(INT_MAX)) {
      tjDestroy(tj);
      return -1;
    }
    size = int(bytes);
    *picture_size = size;
    buf = size > 0 ? static_cast<uint8_t*>(malloc(size_t(size))) : nullptr;
    if (!buf) {
      printf("malloc buffer for rgb failed.");
      tjDestroy(tj);
      return -1;
    }
    result = tjDecompressToYUV2(tj, jpeg, static_cast<unsigned long>(jpeg_size), buf, w, 1, h, 0);
  }
  *picture = buf;
  if (result != 0) printf("compress to jpeg failed: %s\n", tjGetErrorStr2(tj));
  tjDestroy(tj);
  if (g_decode_calls % 100 == 0)
    printf("w: %d h: %d subsample: %d color: %d,yuv_size:%d\n", w, h, subsamp, colorspace, size);
  return result == 0 ? 0 : -1;
}

// TurboJPEG takes three separate planes, so the interleaved chroma is split before compressing and
// the result goes to the file through write_jpeg.
int tjpeg_compress_nv12_to_jpeg_file(const uint8_t* nv12, int width, int height, int quality, const char* path,
                                     FileReplacement::Sync sync) {
  tjhandle tj = tjInitCompress();
  if (!tj) return -1;
  const int planar = int(tjBufSizeYUV2(width, 1, height, TJSAMP_420));
  const int given = width * height * 3 / 2;
  // TurboJPEG rounds odd sides up for 4:2:0, so they never match: 5 x 4 needs 36 bytes against the
  // 30 computed here. Past this test both sides are even and the halves below are exact.
  if (planar != given) {
    printf("we detect yuv size: %d, but you give: %d, check again.\n", planar, given);
    tjDestroy(tj);
    return 0;
  }
  // The luma plane is used in place; only the chroma pairs are split.
  const int cw = width / 2, ch = height / 2;
  // One allocation holds both planes, Cb first and Cr right behind it.
  std::vector<uint8_t> chroma(size_t(cw) * ch * 2);
  uint8_t* cb = chroma.data();
  uint8_t* cr = cb + size_t(cw) * ch;
  // The pairs start after the luma plane. Each chroma row holds cw pairs, which is width bytes, so
  // the source stride equals the luma stride.
  libyuv::SplitUVPlane(nv12 + size_t(width) * height, width, cb, cw, cr, cw, cw, ch);
  const unsigned char* planes[3] = {nv12, cb, cr};
  const int strides[3] = {width, cw, cw};
  // A null pointer makes TurboJPEG allocate the output itself and grow it as needed.
  unsigned char* jpeg = nullptr;
  unsigned long jpeg_size = 0;
  const int result =
      tjCompressFromYUVPlanes(tj, planes, width, strides, height, TJSAMP_420, &jpeg, &jpeg_size, quality, 0);
  bool written = false;
  if (result == 0) {
    written = jpeg && jpeg_size > 0 && write_jpeg(path, jpeg, jpeg_size, sync);
  } else {
    printf("compress to jpeg failed: %s\n", tjGetErrorStr2(tj));
  }
  tjDestroy(tj);
  // Released only after write_jpeg has used it; tjFree accepts the null left by an early failure.
  tjFree(jpeg);
  return written ? 0 : -1;
}

// Compresses straight from the caller's frame without splitting anything: tjCompressFromYUV reads
// it as three consecutive planes, Y, U and V, with unpadded rows. On success the caller owns *jpeg
// and gives it back through tjpeg_compress_nv12_to_jpeg_free_buffer.
int tjpeg_compress_nv12_to_jpeg(const uint8_t* frame, int frame_size, int width, int height, uint8_t** jpeg,
                                unsigned long* jpeg_size, int quality) {
  if (!frame || !jpeg || !jpeg_size) return -1;
  const int planar = int(tjBufSizeYUV2(width, 1, height, TJSAMP_420));
  if (planar != frame_size) {
    printf("we detect yuv size: %d, but you give: %d, check again.\n", planar, frame_size);
    return 0;
  }
  tjhandle tj = tjInitCompress();
  if (!tj) return -1;
  *jpeg = nullptr;
  *jpeg_size = 0;
  const int result = tjCompressFromYUV(tj, frame, width, 1, height, TJSAMP_420, jpeg, jpeg_size, quality, 0);
  if (result != 0) printf("compress to jpeg failed: %s\n", tjGetErrorStr2(tj));
  tjDestroy(tj);
  return result == 0 ? 0 : -1;
}

// The buffer belongs to TurboJPEG's allocator, so plain free() is not a substitute.
void tjpeg_compress_nv12_to_jpeg_free_buffer(uint8_t* jpeg) {
  if (jpeg) tjFree(jpeg);
}

namespace {
// Shared by the two RGB functions below. Rows are tightly packed (pitch 0) and chroma is stored as
// 4:2:2. The output may be allocated even when compression fails, so callers free it on both
// paths.
int compress_rgb(const uint8_t* rgb, int width, int height, int quality, unsigned char** jpeg, unsigned long* size) {
  tjhandle tj = tjInitCompress();
  if (!tj) return -1;
  const int result = tjCompress2(tj, rgb, width, 0, height, TJPF_RGB, jpeg, size, TJSAMP_422, quality, 0);
  if (result != 0) printf("compress to jpeg failed: %s\n", tjGetErrorStr2(tj));
  tjDestroy(tj);
  return result == 0 ? 0 : -1;
}
}  // namespace

// The JPEG's size is known only after compression and dst comes without a capacity, so the caller
// must provide room for the worst case; tjBufSize for the same sides and TJSAMP_422 gives that
// bound.
int tjpeg_compress_rgb_to_jpeg(const uint8_t* rgb, int width, int height, int quality, uint8_t* dst,
                               unsigned long* jpeg_size) {
  if (!rgb || !dst || !jpeg_size) return -1;
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  const int result = compress_rgb(rgb, width, height, quality, &jpeg, &size);
  if (result == 0) {
    memcpy(dst, jpeg, size);
    *jpeg_size = size;
  }
  tjFree(jpeg);
  return result;
}

int tjpeg_compress_rgb_to_jpeg_file(const uint8_t* rgb, int width, int height, int quality, const char* path) {
  if (!rgb || !path) return -1;
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  int result = compress_rgb(rgb, width, height, quality, &jpeg, &size);
  // From here the return value is whatever write_buffer2file reports.
  if (result == 0) result = write_buffer2file(path, jpeg, int(size));
  tjFree(jpeg);
  return result;
}

// ---- libjpeg's own interface ----

namespace {
// libjpeg reports fatal errors by calling error_exit, which must not return.
struct JpegError {
  // Must stay the first member: libjpeg only knows a pointer to mgr, and on_jpeg_error casts it
  // back to the whole struct.
  jpeg_error_mgr mgr;
  jmp_buf jump;
};
void on_jpeg_error(j_common_ptr cinfo) { longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1); }
}  // namespace

// Writes the decoded rows one after another as raw samples, with no header and no padding.
int decode_JPEG_file(const char* jpeg_path, const char* out_path) {
  FILE* in = fopen_regular_file(jpeg_path);
  if (!in) {
    fprintf(stderr, "can't open %s\n", jpeg_path);
    return -1;
  }
  // The rows replace the file only once all of them are written.
  FileReplacement out(out_path);
  if (!out.ok()) {
    fprintf(stderr, "can't open %s\n", out_path);
    fclose(in);
    return -1;
  }
  jpeg_decompress_struct cinfo;
  JpegError err;
  cinfo.err = jpeg_std_error(&err.mgr);
  // Replaces the default handler, which would end the process. It is set before
  // jpeg_create_decompress because that call can already fail.
  err.mgr.error_exit = on_jpeg_error;
  // Declared ahead of setjmp so that a longjmp never leaves the scope of a live vector without
  // running its destructor.
  std::vector<uint8_t> row;
  // Returns 0 when first passed; an error in a libjpeg call below comes back here with 1. Leaving
  // without commit() keeps the rows written so far from replacing the output file.
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    fclose(in);
    return -1;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_stdio_src(&cinfo, in);
  jpeg_read_header(&cinfo, TRUE);
  printf("image_width = %d\n", int(cinfo.image_width));
  printf("image_height = %d\n", int(cinfo.image_height));
  printf("num_components = %d\n", cinfo.num_components);
  printf("enter scale M/N:");
  // Set between reading the header, which resets the scale, and starting, which fixes the output
  // size; 1/1 keeps the full size.
  cinfo.scale_num = 1;
  cinfo.scale_denom = 1;
  jpeg_start_decompress(&cinfo);
  printf("output_width = %d\n", int(cinfo.output_width));
  printf("output_height = %d\n", int(cinfo.output_height));
  printf("output_components = %d\n", cinfo.output_components);
  // A 640-pixel row takes 1920 bytes with three components and 640 in grayscale.
  const size_t stride = size_t(cinfo.output_width) * cinfo.output_components;
  row.resize(stride);
  long total = 0;
  // jpeg_read_scanlines advances output_scanline itself, which ends the loop.
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW r = row.data();
    jpeg_read_scanlines(&cinfo, &r, 1);
    out.write(row.data(), stride);
    total += long(stride);
  }
  printf("total size: %ld\n", total);
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  fclose(in);
  return out.commit() ? 0 : -1;
}

namespace {
// Compresses rows handed out by next_row (components per pixel each) to a file.
template <typename NextRow>
int encode_file(const char* path, int width, int height, J_COLOR_SPACE space, int quality, bool chroma420,
                NextRow next_row) {
  // libjpeg writes a stream of the new file, which replaces the old one
  // only once it is whole.
  FileReplacement file(path);
  // The stream gets its own duplicate because fclose closes the descriptor it holds, while the
  // replacement still needs its own for commit().
  const int fd = file.ok() ? dup(file.fd()) : -1;
  FILE* out = fd >= 0 ? fdopen(fd, "wb") : nullptr;
  if (!out) {
    // When fdopen fails, no stream has taken over the duplicate, so it is closed by hand.
    if (fd >= 0) close(fd);
    fprintf(stderr, "can't open %s\n", path);
    return -1;
  }
  jpeg_compress_struct cinfo;
  JpegError err;
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = on_jpeg_error;
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&cinfo);
    fclose(out);
    return -1;
  }
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, out);
  cinfo.image_width = JDIMENSION(width);
  cinfo.image_height = JDIMENSION(height);
  cinfo.input_components = 3;
  cinfo.in_color_space = space;
  // Needs in_color_space already set, since it derives the file's colour space and component table
  // from it. Quality and sampling factors come after it or they would be overwritten.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  if (chroma420) {
    // Luma sampled 2 x 2 against 1 x 1 for Cb and Cr stores one chroma pair for four pixels.
    cinfo.comp_info[0].h_samp_factor = 2;
    cinfo.comp_info[0].v_samp_factor = 2;
    cinfo.comp_info[1].h_samp_factor = cinfo.comp_info[1].v_samp_factor = 1;
    cinfo.comp_info[2].h_samp_factor = cinfo.comp_info[2].v_samp_factor = 1;
  }
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    // Rows are requested in order from 0, and each pointer need only last until the next request.
    // The const_cast serves libjpeg's non-const row type; compressing does not write to the row.
    JSAMPROW r = const_cast<JSAMPROW>(next_row(int(cinfo.next_scanline)));
    jpeg_write_scanlines(&cinfo, &r, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  // Closing pushes out what stdio still buffers, so it has to succeed before the commit.
  const bool flushed = fclose(out) == 0;
  return flushed && file.commit() ? 0 : -1;
}
}  // namespace

// Takes height before width, unlike the other functions here; encode_file gets them in the usual
// order.
int encode_JPEG_file(const char* path, const uint8_t* rgb, int height, int width, int quality) {
  if (!path || !rgb || width <= 0 || height <= 0) return -1;
  return encode_file(path, width, height, JCS_RGB, quality, false, [&](int y) { return rgb + size_t(y) * width * 3; });
}

// Expands each NV12 row to Y, Cb, Cr triples. They are handed over as YCbCr, so libjpeg does no
// colour conversion, and it averages the repeated chroma back down to 4:2:0.
int Nv12ToJpgFile(const char* path, const uint8_t* nv12, int width, int height) {
  if (!path || !nv12 || width <= 0 || height <= 0) return -1;
  // One row is enough: libjpeg has consumed it before the next one is built over it.
  std::vector<uint8_t> row(size_t(width) * 3);
  const uint8_t* uv = nv12 + size_t(width) * height;
  return encode_file(path, width, height, JCS_YCbCr, 75, true, [&](int y) {
    const uint8_t* luma = nv12 + size_t(y) * width;
    // Two picture rows share a chroma row: y = 6 and y = 7 both read row 3.
    const uint8_t* pairs = uv + size_t(y / 2) * width;
    for (int x = 0; x < width; ++x) {
      row[size_t(x) * 3] = luma[x];
      // Clearing the lowest bit finds the pair's start: x = 4 and x = 5 both take Cb from byte 4
      // and Cr from byte 5.
      row[size_t(x) * 3 + 1] = pairs[(x & ~1)];
      row[size_t(x) * 3 + 2] = pairs[(x & ~1) + 1];
    }
    return row.data();
  });
}
