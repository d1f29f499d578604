// What ffmpeg and ffprobe read in a media file: the colour at the centre of
// each video frame with its time, the streams, and the pitch of the sound.
#pragma once
#include <string>
#include <vector>

struct CentreSample {
  double seconds;  // presentation time
  int r, g, b;
};

// The centre colour (a 16x16 average) of every video frame after `after`
// seconds of the file (every frame when negative), in order; empty when the
// file cannot be read yet. Only the stretch from the key frame before `after`
// is decoded, so looking at a growing recording again and again costs the
// same each time, not more and more.
std::vector<CentreSample> centreColours(const std::string& file, double after = -1);

// The time of the last video tag written so far to an FLV file; -1 when
// there is none.
double lastVideoTime(const std::string& file);
// The H.264 pictures written so far to an FLV file (sequence headers aside).
long videoFrameCount(const std::string& file);

// "codec,width,height" of the video stream and "codec,rate,channels" of the
// audio stream, one a line, as ffprobe reports them.
std::string streamSummary(const std::string& file);

// A recording's length as ffprobe reads it from its index; -1 when it cannot.
double probedSeconds(const std::string& file);
// The time of a recording's last video frame; -1 without one.
double lastFrameSeconds(const std::string& file);

// Whether ffmpeg decodes the whole file and remuxes it to MP4 without an
// error message, and every track's decode stamps rise strictly.
bool decodesCleanly(const std::string& file, std::string* errors);

// The pitch of the file's last `seconds` of sound (first channel), from its
// zero crossings; 0 when there is none.
double tonePitch(const std::string& file, double seconds);
