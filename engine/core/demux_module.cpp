/*
 * Exposes FFmpeg's demuxing and I/O functions as one static table of pointers, reached through a
 * single unmangled C symbol.
 */
#include "demux.h"

extern "C" const DemuxCalls* castkit_demux_calls(void) {
  static const DemuxCalls calls = {avformat_alloc_context, avformat_open_input, avformat_find_stream_info,
                                   avformat_close_input,   av_read_frame,       av_seek_frame,
                                   av_dump_format,         avio_alloc_context,  avio_context_free};
  return &calls;
}
