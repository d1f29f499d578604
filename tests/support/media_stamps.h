// What outside tools say of a recording's or a stream copy's time stamps.
#pragma once
#include <string>

// Where a track's decode stamps, as ffprobe reads them, fail to rise
// strictly; empty when they always do ("no packets" when there are none).
// ffmpeg's remux mends such stamps itself, with no more than a warning.
std::string decode_stamps_not_rising(const std::string& file);

// What ffmpeg prints when it remuxes the file to MP4 at "-v error" (empty
// when it succeeds without a word).
std::string remux_errors(const std::string& file);

// What ffmpeg prints when it decodes the whole file, then what the two checks
// above find: empty when the file plays and remuxes cleanly and every track's
// decode stamps rise strictly.
std::string decode_errors(const std::string& file);
