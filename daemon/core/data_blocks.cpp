/*
 * Moves settings between the in-memory records and the byte layouts of the 0xF0 and 0xF1 data
 * blocks. The decoders write straight into the record they are given and apply nothing to the
 * hardware; CmdGroup_DataIn checks the block length before calling them and triggers the effects
 * afterwards. Values are not range-checked here. Some pairs are not mirror images, so a block that
 * is read out and sent back need not restore the same record.
 */
#include "data_blocks.h"

#include <cstring>

#include "text_windows.h"

namespace {

// Gives access to the eight window fields as one run of 16-bit values starting at cropX; the
// assertion below guards that layout.
uint16_t* windowFields(LayerRecord* layer) { return &layer->cropX; }
const uint16_t* windowFields(const LayerRecord& layer) { return &layer.cropX; }

}  // namespace

// The last field starts seven 16-bit fields after the first, 7 * 2 = 14. An added field breaks the
// build, but swapping fields inside the run would pass and silently change the block format.
static_assert(offsetof(LayerRecord, windowHeight) - offsetof(LayerRecord, cropX) == 14, "eight window fields in a row");

// Bytes 34 12 (hex) become 0x1234 whatever the host's byte order. Zero sizes are stored as they
// come; presetLayer raises them to 1 afterwards.
void LayerWindow_Decode(const uint8_t* b, LayerRecord* layer) {
  uint16_t fields[8];
  for (int i = 0; i < 8; ++i) fields[i] = GetLE16(b + 2 * i);
  std::memcpy(windowFields(layer), fields, sizeof fields);
}

void LayerWindow_Encode(const LayerRecord& layer, uint8_t* b) {
  uint16_t fields[8];
  std::memcpy(fields, windowFields(layer), sizeof fields);
  for (int i = 0; i < 8; ++i) PutLE16(b + 2 * i, fields[i]);
}

// The layer's on flag is not in the block and keeps its value.
void PgmLayer_Decode(const uint8_t* b, LayerRecord* layer) {
  LayerWindow_Decode(b, layer);
  layer->byte1 = b[16];
  layer->byte2 = b[17];
  layer->source = b[18];
}

void Layer_Encode(const LayerRecord& layer, uint8_t* b) {
  LayerWindow_Encode(layer, b);
  b[16] = layer.byte1;
  b[17] = layer.byte2;
  b[18] = layer.source;
  b[19] = 0;
  b[20] = 0;
}

// Bytes 20 to 28 of the record: byte20, byte21, pictureAdjust, colourGain.
static_assert(offsetof(InputCfg, colourGain) + 3 - offsetof(InputCfg, byte20) == 9, "bytes 20-28 in a row");

void InputCfg_Decode(const uint8_t* b, InputCfg* input) {
  input->byte1 = b[16];
  input->byte2 = b[17];
  input->sourceSelect = b[18];
  // Block bytes 19 to 27 fill record bytes 20 to 28 in one copy across several members, which
  // relies on the assertion above.
  std::memcpy(&input->byte20, b + 19, 9);
  input->colourStageOn = b[28];
}

void InputCfg_Encode(const InputCfg& input, uint8_t* b) {
  const uint16_t fields[8] = {input.cropX,  input.cropY,  input.cropWidth,  input.cropHeight,
                              input.scaleX, input.scaleY, input.scaleWidth, input.scaleHeight};
  for (int i = 0; i < 8; ++i) PutLE16(b + 2 * i, fields[i]);
  b[16] = input.byte1;
  b[17] = input.byte2;
  // The source selection is reported as 0, so sending this block back unchanged through
  // InputCfg_Decode stores 0 in sourceSelect.
  b[18] = 0;
  std::memcpy(b + 19, &input.byte20, 9);
  b[28] = input.colourStageOn;
}

void InputAux_Decode(const uint8_t* b, InputAux* aux) {
  aux->byte1 = b[0];
  aux->byte2 = b[1];
  // Byte 4 travels before byte 3, and the words below are interleaved as 12, 6, 14, 8, 16, 10.
  // InputAux_Encode must keep the same order.
  aux->byte4 = b[2];
  aux->byte3 = b[3];
  aux->word12 = b[4];
  aux->word6 = b[5];
  aux->word14 = b[6];
  aux->word8 = b[7];
  aux->word16 = b[8];
  aux->word10 = b[9];
}

void InputAux_Encode(const InputAux& aux, uint8_t* b) {
  const uint16_t words[6] = {aux.word12, aux.word6, aux.word14, aux.word8, aux.word16, aux.word10};
  b[0] = aux.byte1;
  b[1] = aux.byte2;
  b[2] = aux.byte4;
  b[3] = aux.byte3;
  // Only the low byte of each word is sent: 0x0123 goes out as 0x23.
  for (int i = 0; i < 6; ++i) b[4 + i] = uint8_t(words[i]);
}

void Chroma_Decode(const uint8_t* b, OverlayBlock* overlay) {
  overlay->chromaOn = b[0];
  for (int i = 0; i < 3; ++i) overlay->chromaWord[i] = GetBE16(b + 1 + 2 * i);
}

void Chroma_Encode(const OverlayBlock& overlay, uint8_t* b) {
  b[0] = overlay.chromaOn;
  for (int i = 0; i < 3; ++i) PutBE16(b + 1 + 2 * i, overlay.chromaWord[i]);
}

void Dsk_Decode(const uint8_t* b, int count, OverlayBlock* overlay) {
  overlay->dskOn = b[0];
  overlay->dskByte[0] = b[1];
  // Entries 2 and 1 of dskByte travel in swapped order, here and in both encoders.
  overlay->dskByte[2] = b[2];
  overlay->dskByte[1] = b[3];
  for (int i = 0; i < 3; ++i) {
    // Each pair of bytes is used twice: 12 34 (hex) at b[4] gives dskWord[3] = 0x1234 and
    // dskWord[0] = 0x34.
    overlay->dskWord[3 + i] = GetBE16(b + 4 + 2 * i);
    overlay->dskWord[i] = b[5 + 2 * i];
  }
  overlay->keyByte = b[10];
  // With 11 to 13 bytes, words 6 to 8 keep their former values.
  if (count >= kDskLongBytes)
    for (int i = 0; i < 3; ++i) overlay->dskWord[6 + i] = b[11 + i];
}

// Words 0 to 2 are not sent, as Dsk_Decode takes them from the low bytes of words 3 to 5; words 6
// to 8 are left out too.
void Dsk_Encode(const OverlayBlock& overlay, uint8_t* b) {
  b[0] = overlay.dskOn;
  b[1] = overlay.dskByte[0];
  b[2] = overlay.dskByte[2];
  b[3] = overlay.dskByte[1];
  for (int i = 0; i < 3; ++i) PutBE16(b + 4 + 2 * i, overlay.dskWord[3 + i]);
  b[10] = overlay.keyByte;
}

void Dsk_EncodeReport(const OverlayBlock& overlay, uint8_t* b) {
  b[0] = overlay.dskOn;
  b[1] = overlay.dskByte[0];
  b[2] = overlay.dskByte[2];
  b[3] = overlay.dskByte[1];
  for (int i = 0; i < 3; ++i) {
    // The first byte of each pair is made from the word's low byte with its lower four bits set:
    // 0x34 goes out as 3F 34 (hex). Words 3 to 5 do not appear in this form.
    b[4 + 2 * i] = uint8_t(overlay.dskWord[i] | 0x0F);
    b[5 + 2 * i] = uint8_t(overlay.dskWord[i]);
  }
  b[10] = overlay.keyByte;
  for (int i = 0; i < 3; ++i) b[11 + i] = uint8_t(overlay.dskWord[6 + i]);
}

namespace {
// The switch and view bytes of the block, in the order they travel.
constexpr size_t kVfaBytes6[6] = {offsetof(UserSetting, vfaSilenceView),     offsetof(UserSetting, vfaCommonView),
                                  offsetof(UserSetting, vfaSilenceSwitchOn), offsetof(UserSetting, vfaCommonSwitchOn),
                                  offsetof(UserSetting, vfaByte1),           offsetof(UserSetting, vfaOn)};
constexpr int kVfaTimes[3] = {0, 1, 3};  // time 2 is not carried
}  // namespace

// The block is 9 * 5 = 45 bytes of inputs, 3 * 4 = 12 of times and 6 single bytes, 63 in all.
// vfaTime[2] keeps its value.
void Vfa_Decode(const uint8_t* b, UserSetting* user) {
  for (int i = 0; i < 9; ++i) {
    VfaInput& in = user->vfaInput[i];
    const uint8_t* p = b + 5 * i;
    in.channel = p[0];
    in.threshold = p[1];
    in.view = p[2];
    in.byte4 = p[3];
    in.enabled = p[4];
  }
  for (int i = 0; i < 3; ++i) user->vfaTime[kVfaTimes[i]] = GetBE32(b + 45 + 4 * i);
  // Writes one byte at each listed offset, so the table may name only one-byte members.
  for (int i = 0; i < 6; ++i) reinterpret_cast<uint8_t*>(user)[kVfaBytes6[i]] = b[57 + i];
}

void Vfa_Encode(const UserSetting& user, uint8_t* b) {
  for (int i = 0; i < 9; ++i) {
    const VfaInput& in = user.vfaInput[i];
    uint8_t* p = b + 5 * i;
    p[0] = in.channel;
    p[1] = in.threshold;
    p[2] = in.view;
    p[3] = in.byte4;
    p[4] = in.enabled;
  }
  for (int i = 0; i < 3; ++i) PutBE32(b + 45 + 4 * i, user.vfaTime[kVfaTimes[i]]);
  for (int i = 0; i < 6; ++i) b[57 + i] = reinterpret_cast<const uint8_t*>(&user)[kVfaBytes6[i]];
}

void TextWindow_Decode(const uint8_t* b, int count, TextWindowRecord* w) {
  w->enable = b[0];
  w->windowWidth = GetLE16(b + 1);
  w->windowHeight = GetLE16(b + 3);
  // The window starts on a multiple of 4 pixels.
  w->x = uint16_t(GetLE16(b + 5) & ~3u);
  w->y = GetLE16(b + 7);
  std::memcpy(w->colourA, b + 9, 4);
  std::memcpy(w->colourB, b + 13, 4);
  // Each tail is taken whole or not at all: a count of 20 updates the scroll fields and leaves the
  // bitmap fields as they were.
  if (count >= kTextWindowScrollBytes) {
    w->scrollMode = b[17];
    w->scrollSpeed = b[18];
  }
  if (count >= kTextWindowFullBytes) {
    w->bitmapWidth = GetLE16(b + 19);
    w->bitmapHeight = GetLE16(b + 21);
    w->stored20 = GetLE16(b + 23);
    w->stored22 = GetLE16(b + 25);
  }
}

// Fills all 27 bytes, so b needs room for kTextWindowFullBytes. An x that arrived as 13 is
// reported as 12, because the decoder rounded it down.
void TextWindow_Encode(const TextWindowRecord& w, uint8_t* b) {
  b[0] = w.enable;
  PutLE16(b + 1, w.windowWidth);
  PutLE16(b + 3, w.windowHeight);
  PutLE16(b + 5, w.x);
  PutLE16(b + 7, w.y);
  std::memcpy(b + 9, w.colourA, 4);
  std::memcpy(b + 13, w.colourB, 4);
  b[17] = w.scrollMode;
  b[18] = w.scrollSpeed;
  PutLE16(b + 19, w.bitmapWidth);
  PutLE16(b + 21, w.bitmapHeight);
  PutLE16(b + 23, w.stored20);
  PutLE16(b + 25, w.stored22);
}
