#include "demux.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <mutex>

#include "engine_module.h"
#include "regular_file.h"

extern "C" {
#include <libavutil/dict.h>
#include <libavutil/mem.h>
}

namespace {

constexpr int kReadBufferBytes = 32768;

int fileOf(void* opaque) { return int(reinterpret_cast<intptr_t>(opaque)); }

// The context reads the file through these rather than FFmpeg's file
// protocol, which opens the path again with a plain open.
int readFile(void* opaque, uint8_t* buffer, int size) {
  for (;;) {
    const ssize_t n = read(fileOf(opaque), buffer, size_t(size));
    if (n > 0) return int(n);
    if (n == 0) return AVERROR_EOF;
    if (errno != EINTR) return AVERROR(errno);
  }
}

int64_t seekFile(void* opaque, int64_t offset, int whence) {
  struct stat st;
  if (whence & AVSEEK_SIZE) return fstat(fileOf(opaque), &st) == 0 ? int64_t(st.st_size) : AVERROR(errno);
  const off_t at = lseek(fileOf(opaque), off_t(offset), whence & ~AVSEEK_FORCE);
  return at < 0 ? AVERROR(errno) : int64_t(at);
}

void freeReader(AVIOContext* io) {
  if (!io) return;
  close(fileOf(io->opaque));
  av_freep(&io->buffer);  // the reader may have replaced the one it was given
  demux()->free_io(&io);
}

// A file that names other files or addresses (a playlist) gets none of them
// opened: they would escape the checks above.
int refuseOtherFiles(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) { return AVERROR(EPERM); }

// The containers the device plays; any other content (a playlist such as an
// FFmpeg concat list, a stream description) is refused before its reader runs.
constexpr char kPlayedFormats[] = "mov,matroska,flv,mpegts,avi,mp3,wav,aac";
// Readers that open files of their own (the concat reader's inner contexts do
// not use the io_open above) find no protocol allowed: the file itself is read
// through the context's own reader, never through a protocol.
constexpr char kNoProtocol[] = "none";

}  // namespace

const DemuxCalls* demux(void) {
  static const DemuxCalls* calls = nullptr;
  static std::once_flag opened;
  std::call_once(opened, [] {
    if (auto get =
            reinterpret_cast<const DemuxCalls* (*)()>(engine_module_symbol(kDemuxModule, kDemuxSymbol, "demuxer")))
      calls = get();
  });
  return calls;
}

AVFormatContext* demux_open_file(const char* path) {
  const DemuxCalls* av = demux();
  const int fd = av ? open_regular_file(path) : -1;
  if (fd < 0) return nullptr;
  auto* buffer = static_cast<unsigned char*>(av_malloc(kReadBufferBytes));
  AVIOContext* io = buffer ? av->alloc_io(buffer, kReadBufferBytes, 0, reinterpret_cast<void*>(intptr_t(fd)), readFile,
                                          nullptr, seekFile)
                           : nullptr;
  if (!io) {
    av_free(buffer);
    close(fd);
    return nullptr;
  }
  AVFormatContext* fmt = av->alloc_context();
  if (!fmt) {
    freeReader(io);
    return nullptr;
  }
  fmt->pb = io;
  fmt->flags |= AVFMT_FLAG_CUSTOM_IO;
  fmt->io_open = refuseOtherFiles;
  AVDictionary* options = nullptr;
  av_dict_set(&options, "format_whitelist", kPlayedFormats, 0);
  av_dict_set(&options, "protocol_whitelist", kNoProtocol, 0);
  const int opened = av->open_input(&fmt, path, nullptr, &options);  // frees fmt, never a reader it was given
  av_dict_free(&options);
  if (opened < 0) {
    freeReader(io);
    return nullptr;
  }
  return fmt;
}

void demux_close_file(AVFormatContext** fmt) {
  if (!fmt || !*fmt) return;
  AVIOContext* io = (*fmt)->pb;
  demux()->close_input(fmt);  // leaves a reader it was given
  freeReader(io);
}
