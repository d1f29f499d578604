// FFmpeg's demuxer without libavformat in the engine: it brings twenty and
// more libraries (network, disc and tracker formats) that every program
// linking the engine would load and bind at start, while files are opened
// only when one is played or probed. Its calls live in the small module
// libcastkit_demux.so beside the engine, opened on the first use.
#pragma once
extern "C" {
#include <libavformat/avformat.h>
}

// The demuxer calls the engine makes, each the libavformat function of its name.
struct DemuxCalls {
  decltype(&avformat_alloc_context) alloc_context;
  decltype(&avformat_open_input) open_input;
  decltype(&avformat_find_stream_info) find_stream_info;
  decltype(&avformat_close_input) close_input;
  decltype(&av_read_frame) read_frame;
  decltype(&av_seek_frame) seek_frame;
  decltype(&av_dump_format) dump_format;
  decltype(&avio_alloc_context) alloc_io;
  decltype(&avio_context_free) free_io;
};

constexpr const char* kDemuxModule = "libcastkit_demux.so";
constexpr const char* kDemuxSymbol = "castkit_demux_calls";
extern "C" const DemuxCalls* castkit_demux_calls(void);

// The calls, the module opened by the first use; null when it cannot be
// opened (said once on stderr): no file opens then. A context that opened
// came through them, so its later reads may take them without a check.
const DemuxCalls* demux(void);

// Opens a media file for demuxing (its stream information not read yet);
// null when it is no regular file (regular_file.h), cannot be opened, or holds
// none of the containers the device plays (MP4/MOV/M4A, MKV, FLV, MPEG-TS,
// AVI, MP3, WAV, AAC). The file is read as itself: no other file or address it
// names is opened, and no call on the way waits for another process. Closed
// with demux_close_file.
AVFormatContext* demux_open_file(const char* path);
void demux_close_file(AVFormatContext** fmt);
