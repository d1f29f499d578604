// The records that travel in the data blocks of 0xF0 (into the device) and
// 0xF1 (out of it), one codec per record. The byte order is part of each
// record's format: layer, window, text-window and input records carry 16-bit
// values low byte first, the chroma-key and downstream-key records high byte
// first, FPGA registers and the audio-follow-video times are 32-bit values
// high byte first. Each Decode needs the record's data bytes (its constant
// gives how many); the optional tails of the key and text-window records are
// taken only when the count covers them.
#pragma once
#include <cstddef>
#include <cstdint>

#include "settings_records.h"

struct TextWindowRecord;

inline uint16_t GetLE16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline uint16_t GetBE16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
inline uint32_t GetBE32(const uint8_t* p) { return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }
inline void PutLE16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v), p[1] = uint8_t(v >> 8); }
inline void PutBE16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v >> 8), p[1] = uint8_t(v); }
inline void PutBE32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24), p[1] = uint8_t(v >> 16), p[2] = uint8_t(v >> 8), p[3] = uint8_t(v);
}

// The eight crop and window fields of a layer, LE16 each.
constexpr int kLayerWindowBytes = 16;
void LayerWindow_Decode(const uint8_t* b, LayerRecord* layer);
void LayerWindow_Encode(const LayerRecord& layer, uint8_t* b);

// A programme layer: the window fields, record bytes 1 and 2, the source.
constexpr int kPgmLayerInBytes = 19;
constexpr int kLayerOutBytes = 21;  // the same with two zero bytes after
void PgmLayer_Decode(const uint8_t* b, LayerRecord* layer);
void Layer_Encode(const LayerRecord& layer, uint8_t* b);

// Input settings: 16 unused bytes (the crop and scale the device reports),
// record bytes 1-2, the source selection, bytes 20-28, the colour stage flag.
constexpr int kInputCfgBytes = 29;
void InputCfg_Decode(const uint8_t* b, InputCfg* input);
void InputCfg_Encode(const InputCfg& input, uint8_t* b);

// Auxiliary input bytes: four bytes, then six 16-bit fields one byte each.
constexpr int kInputAuxBytes = 10;
void InputAux_Decode(const uint8_t* b, InputAux* aux);
void InputAux_Encode(const InputAux& aux, uint8_t* b);

// Chroma key: on flag and three BE16 words.
constexpr int kChromaBytes = 7;
void Chroma_Decode(const uint8_t* b, OverlayBlock* overlay);
void Chroma_Encode(const OverlayBlock& overlay, uint8_t* b);

// Downstream key: 11 bytes, and with 14 or more the three extra words.
constexpr int kDskBytes = 11;
constexpr int kDskLongBytes = 14;
void Dsk_Decode(const uint8_t* b, int count, OverlayBlock* overlay);
void Dsk_Encode(const OverlayBlock& overlay, uint8_t* b);
constexpr int kDskReportBytes = 14;  // the report form of the input-auxiliary read
void Dsk_EncodeReport(const OverlayBlock& overlay, uint8_t* b);

// Audio-follow-video: nine inputs of five bytes, three BE32 times and six
// switch and view bytes.
constexpr int kVfaBytes = 63;
void Vfa_Decode(const uint8_t* b, UserSetting* user);
void Vfa_Encode(const UserSetting& user, uint8_t* b);

// Text window: 17 bytes, 19 with the scroll, 27 with the bitmap size.
constexpr int kTextWindowBytes = 17;
constexpr int kTextWindowScrollBytes = 19;
constexpr int kTextWindowFullBytes = 27;
void TextWindow_Decode(const uint8_t* b, int count, TextWindowRecord* window);
void TextWindow_Encode(const TextWindowRecord& window, uint8_t* b);
