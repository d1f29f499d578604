/*
 * Serialises track and sample state into big-endian ISO media boxes, all appended to the file
 * handle's one shared buffer. The callers clear that buffer first and write it out afterwards, so
 * nothing here touches the disk. The order is the file type box, then the movie header, then one
 * fragment at a time, and the index last. The movie header is written before any duration is
 * known, so its builder stores zeros and records their file positions for patching on close.
 * Sample bytes are not copied here: a fragment ends with the mdat header, and the caller writes
 * the track data right behind it.
 */
#include <cstring>

#include "mp4_file.h"

namespace {

constexpr uint32_t kMatrix[9] = {0x00010000, 0, 0, 0, 0x00010000, 0, 0, 0, 0x40000000};
constexpr uint16_t kLanguageUnd = 0x55C4;  // "und", packed ISO-639-2/T
// Sample flags: a sync sample depends on nothing; any other sample depends on
// others and is not a sync sample.
constexpr uint32_t kSyncFlags = 0x02000000;
constexpr uint32_t kNonSyncFlags = 0x01010000;

void matrix(BoxWriter& b) {
  for (uint32_t v : kMatrix) b.u32(v);
}

// An MPEG-4 descriptor length, in one byte when it fits, else four.
void descriptorLength(BoxWriter& b, size_t n) {
  if (n < 0x80) {
    b.u8(uint8_t(n));
    return;
  }
  // Seven bits per byte, highest group first; the top bit says another byte follows. A length of
  // 200 becomes 80 80 81 48 in hex, since 200 is 1 * 128 + 72.
  b.u8(uint8_t(0x80 | ((n >> 21) & 0x7F)));
  b.u8(uint8_t(0x80 | ((n >> 14) & 0x7F)));
  b.u8(uint8_t(0x80 | ((n >> 7) & 0x7F)));
  b.u8(uint8_t(n & 0x7F));
}

void iods(Mp4File& f) {
  BoxWriter& b = f.box;
  const size_t at = b.openFull("iods", 0, 0);
  b.u8(0x10);  // initial object descriptor
  // Seven bytes follow: the 16-bit id word and five profile bytes.
  descriptorLength(b, 7);
  b.u16(0x004F);  // descriptor id 1, no URL, no inline profiles, reserved bits
  b.u8(0xFF);     // object descriptor profile: none
  b.u8(0xFF);     // scene profile: none
  b.u8(f.audio_profile);
  b.u8(f.video_profile);
  b.u8(0xFF);  // graphics profile: none
  b.close(at);
}

void avc1(BoxWriter& b, const Mp4Track& t) {
  const size_t at = b.open("avc1");
  b.zeros(6);
  b.u16(1);  // data reference index
  b.zeros(16);
  b.u16(t.width);
  b.u16(t.height);
  b.u32(0x00480000);  // 72 dpi
  b.u32(0x00480000);
  b.u32(0);
  b.u16(1);     // frames per sample
  b.zeros(32);  // compressor name
  b.u16(0x0018);
  b.u16(0xFFFF);
  const size_t cfg = b.open("avcC");
  b.u8(1);
  b.u8(t.profile);
  b.u8(t.compatibility);
  b.u8(t.level);
  // The upper six bits are reserved and set, so 4-byte NAL lengths (value 3) give 0xFF.
  b.u8(uint8_t(0xFC | t.length_size_minus_one));
  // Five bits hold the count under three set reserved bits, so one set gives 0xE1. addParameterSet
  // stops at 31 sequence sets and 255 picture sets, which keeps both counts within their fields.
  b.u8(uint8_t(0xE0 | (t.sps.size() & 0x1F)));
  for (const auto& s : t.sps) {
    b.u16(uint16_t(s.size()));
    b.bytes(s.data(), s.size());
  }
  b.u8(uint8_t(t.pps.size()));
  for (const auto& p : t.pps) {
    b.u16(uint16_t(p.size()));
    b.bytes(p.data(), p.size());
  }
  b.close(cfg);
  b.close(at);
}

void mp4a(BoxWriter& b, const Mp4Track& t) {
  const size_t at = b.open("mp4a");
  b.zeros(6);
  b.u16(1);  // data reference index
  b.zeros(8);
  b.u16(t.channels);
  b.u16(16);  // sample size
  b.u32(0);
  // The rate is 16.16 fixed point, so 48000 is stored as 0xBB800000. A rate above 65535, such as
  // 96000, does not fit the integer half and is written as 0; the mdhd time scale still carries
  // it.
  b.u32(t.time_scale <= 0xFFFF ? t.time_scale << 16 : 0);
  const size_t es = b.openFull("esds", 0, 0);
  const size_t config = t.es_config.size();
  // Descriptor lengths must be known before their contents are written. The 2 is a tag and a
  // one-byte length, which holds because MP4SetTrackESConfiguration accepts at most 64 bytes. A
  // 2-byte configuration gives 4 here, 17 for the decoder configuration and 25 for the outer
  // descriptor.
  const size_t dec_specific = config ? 2 + config : 0;
  const size_t dec_config = 13 + dec_specific;
  b.u8(0x03);  // elementary stream descriptor
  descriptorLength(b, 3 + 2 + dec_config + 3);
  b.u16(uint16_t(t.id));
  b.u8(0);
  b.u8(0x04);  // decoder configuration
  descriptorLength(b, dec_config);
  b.u8(t.audio_type);
  b.u8(0x15);  // audio stream
  b.u24(0);    // buffer size
  b.u32(t.max_bitrate);
  b.u32(t.avg_bitrate);
  if (config) {
    b.u8(0x05);  // decoder-specific information
    descriptorLength(b, config);
    b.bytes(t.es_config.data(), config);
  }
  b.u8(0x06);  // sync layer configuration
  descriptorLength(b, 1);
  b.u8(0x02);
  b.close(es);
  b.close(at);
}

// The sample tables must be present in stbl, but with fragments the samples are described in each
// trun, so every count is 0.
void emptyTables(BoxWriter& b) {
  size_t at = b.openFull("stts", 0, 0);
  b.u32(0);
  b.close(at);
  at = b.openFull("stsc", 0, 0);
  b.u32(0);
  b.close(at);
  at = b.openFull("stsz", 0, 0);
  b.u32(0);
  b.u32(0);
  b.close(at);
  at = b.openFull("stco", 0, 0);
  b.u32(0);
  b.close(at);
}

void trak(Mp4File& f, Mp4Track& t, uint64_t base) {
  BoxWriter& b = f.box;
  const size_t at = b.open("trak");
  size_t box = b.openFull("tkhd", 1, 0x000003);  // enabled, in the movie
  b.u64(0);
  b.u64(0);
  b.u32(t.id);
  b.u32(0);
  // An absolute file position, taken just before the placeholder is appended; any field added
  // above it moves it correctly.
  t.tkhd_duration_at = base + b.size();
  b.u64(0);
  b.zeros(8);
  b.u16(0);  // layer
  b.u16(0);  // alternate group
  b.u16(t.video ? 0 : 0x0100);
  b.u16(0);
  matrix(b);
  // Width and height are 16.16 fixed point: 1920 becomes 0x07800000. An audio track leaves both at
  // 0.
  b.u32(uint32_t(t.width) << 16);
  b.u32(uint32_t(t.height) << 16);
  b.close(box);

  const size_t mdia = b.open("mdia");
  box = b.openFull("mdhd", 1, 0);
  b.u64(0);
  b.u64(0);
  b.u32(t.time_scale);
  t.mdhd_duration_at = base + b.size();
  b.u64(0);
  b.u16(kLanguageUnd);
  b.u16(0);
  b.close(box);

  box = b.openFull("hdlr", 0, 0);
  b.u32(0);
  b.fourcc(t.video ? "vide" : "soun");
  b.zeros(12);
  const char* name = t.video ? "VideoHandler" : "SoundHandler";
  b.bytes(name, strlen(name) + 1);
  b.close(box);

  const size_t minf = b.open("minf");
  if (t.video) {
    box = b.openFull("vmhd", 0, 1);
    b.zeros(8);
  } else {
    box = b.openFull("smhd", 0, 0);
    b.zeros(4);
  }
  b.close(box);
  const size_t dinf = b.open("dinf");
  const size_t dref = b.openFull("dref", 0, 0);
  b.u32(1);
  box = b.openFull("url ", 0, 1);  // the data is in this file
  b.close(box);
  b.close(dref);
  b.close(dinf);

  const size_t stbl = b.open("stbl");
  const size_t stsd = b.openFull("stsd", 0, 0);
  b.u32(1);
  if (t.video) {
    avc1(b, t);
  } else {
    mp4a(b, t);
  }
  b.close(stsd);
  emptyTables(b);
  b.close(stbl);
  b.close(minf);
  b.close(mdia);
  b.close(at);
}

}  // namespace

void mp4_build_file_type(Mp4File& f) {
  BoxWriter& b = f.box;
  const size_t at = b.open("ftyp");
  b.fourcc("isom");
  b.u32(0x200);
  b.fourcc("isom");
  b.fourcc("iso6");
  b.fourcc("avc1");
  b.fourcc("mp41");
  b.close(at);
}

void mp4_build_header(Mp4File& f, uint64_t base) {
  BoxWriter& b = f.box;
  const size_t moov = b.open("moov");
  size_t at = b.openFull("mvhd", 1, 0);
  b.u64(0);
  b.u64(0);
  b.u32(f.time_scale);
  // With the 32-byte ftyp in front, this is 32 + 40 = 72. patch64 takes position 0 as unset, which
  // cannot clash because ftyp comes first.
  f.mvhd_duration_at = base + b.size();
  b.u64(0);
  b.u32(0x00010000);  // rate 1.0
  b.u16(0x0100);      // volume 1.0
  b.zeros(10);
  matrix(b);
  b.zeros(24);
  MP4TrackId next = 1;
  // One above the highest track id: ids 1 and 2 give 3.
  for (const Mp4Track& t : f.tracks) next = t.id >= next ? t.id + 1 : next;
  b.u32(next);
  b.close(at);
  iods(f);
  for (Mp4Track& t : f.tracks) trak(f, t, base);

  const size_t mvex = b.open("mvex");
  at = b.openFull("mehd", 1, 0);
  f.mehd_duration_at = base + b.size();
  b.u64(0);
  b.close(at);
  for (const Mp4Track& t : f.tracks) {
    at = b.openFull("trex", 0, 0);
    b.u32(t.id);
    b.u32(1);  // sample description
    b.u32(t.default_duration);
    b.u32(0);
    b.u32(t.video ? kNonSyncFlags : kSyncFlags);
    b.close(at);
  }
  b.close(mvex);
  b.close(moov);
}

int mp4_build_fragment(Mp4File& f) {
  BoxWriter& b = f.box;
  const size_t moof = b.open("moof");
  size_t at = b.openFull("mfhd", 0, 0);
  // The sequence advances after a successful write, so a fragment that failed leaves no gap in the
  // numbering.
  b.u32(f.sequence + 1);
  b.close(at);
  // Each track's data-offset field, filled in once the moof's size is known.
  size_t offset_at[8] = {};
  int trafs = 0;
  for (Mp4Track& t : f.tracks) {
    // Tracks without samples get no traf. The limit matches the size of offset_at and the caller's
    // track maximum.
    if (t.samples.empty() || trafs == 8) continue;
    ++trafs;
    const size_t traf = b.open("traf");
    at = b.openFull("tfhd", 0, 0x020000);  // offsets count from the moof
    b.u32(t.id);
    b.close(at);
    at = b.openFull("tfdt", 1, 0);
    // The absolute start time keeps tracks aligned even after a dropped fragment, whose duration
    // is still added to decode_time.
    b.u64(t.decode_time);
    b.close(at);
    // Video carries a flag word per sample; audio takes the track's default.
    const uint32_t flags = 0x000001 | 0x000100 | 0x000200 | (t.video ? 0x000400 : 0);
    at = b.openFull("trun", 0, flags);
    b.u32(uint32_t(t.samples.size()));
    offset_at[trafs - 1] = b.size();
    b.u32(0);
    for (const Mp4Sample& s : t.samples) {
      b.u32(s.duration);
      b.u32(s.size);
      if (t.video) b.u32(s.sync ? kSyncFlags : kNonSyncFlags);
    }
    b.close(at);
    b.close(traf);
  }
  b.close(moof);

  uint64_t data = 0;
  for (const Mp4Track& t : f.tracks) data += t.data.size();
  // Offsets count from the start of the moof, so the first track's data lies past the moof and the
  // 8-byte mdat header. With a 200-byte moof and tracks of 5000 and 300 bytes, the offsets are 208
  // and 5208, and the mdat size is 5308. The caller must write the data in this same track order.
  uint64_t offset = b.size() - moof + 8;
  int i = 0;
  for (const Mp4Track& t : f.tracks) {
    if (t.samples.empty() || i == trafs) continue;
    b.patch32(offset_at[i++], uint32_t(offset));
    offset += t.data.size();
  }
  b.u32(uint32_t(8 + data));
  b.fourcc("mdat");
  return trafs;
}

void mp4_build_index(Mp4File& f) {
  BoxWriter& b = f.box;
  const bool wide = (f.flags & MP4_CREATE_64BIT_DATA) != 0;
  const size_t mfra = b.open("mfra");
  for (const Mp4Track& t : f.tracks) {
    const size_t at = b.openFull("tfra", wide ? 1 : 0, 0);
    b.u32(t.id);
    b.u32(0);  // one-byte traf, trun and sample numbers
    b.u32(uint32_t(t.index.size()));
    for (const Mp4RandomAccess& r : t.index) {
      if (wide) {
        b.u64(r.time);
        b.u64(r.moof_offset);
      } else {
        b.u32(uint32_t(r.time));
        b.u32(uint32_t(r.moof_offset));
      }
      b.u8(r.traf_number);
      b.u8(1);  // first trun
      b.u8(1);  // first sample
    }
    b.close(at);
  }
  const size_t mfro = b.openFull("mfro", 0, 0);
  // The whole mfra size, including these 4 bytes, ends the file so that a reader can find the
  // index from the end.
  b.u32(uint32_t(b.size() - mfra + 4));
  b.close(mfro);
  b.close(mfra);
}

uint64_t mp4_movie_duration(const Mp4File& f, const Mp4Track& t) {
  if (t.time_scale == 0) return 0;
  // The 128-bit product cannot overflow before the division, which rounds down. A track at 450000
  // ticks of 90000 per second gives 5000 in a movie scale of 1000.
  const unsigned __int128 ticks = (unsigned __int128)(t.decode_time + t.fragment_duration) * f.time_scale;
  return uint64_t(ticks / t.time_scale);
}
