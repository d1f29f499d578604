/*
 * Flattens integer records into the fixed-size blocks that commands carry. A value sent as one
 * byte keeps only its low 8 bits, with no range check: 300 would go out as 44.
 */
#include "block_layouts.h"

#include "record_build.h"

namespace truvo {

QByteArray layerBlock(const _LayerParam_Desktop& layer) {
  QByteArray out;
  for (int i : {4, 5, 6, 7, 0, 1, 2, 3}) appendLe16(out, layer.values[i]);
  out.append(3, char(0));
  return out;
}

QByteArray inputPropertyBlock(const int32_t (&values)[22]) {
  QByteArray out;
  for (int i = 0; i <= 7; ++i) appendLe16(out, values[i]);
  for (int i = 8; i <= 19; ++i) out.append(char(values[i]));
  out.append(char(values[21]));  // value 20 is not sent
  return out;
}

QByteArray keyBlock(const int32_t (&values)[10]) {
  QByteArray out;
  for (int v : values) out.append(char(v));
  out.append(char(1));
  return out;
}

QByteArray recordBlock(int a, int b, int c) {
  QByteArray out;
  for (int v : {a, 1, b, c}) out.append(char(v));
  // 48000 is 0xBB80, so the block ends with 80 BB.
  appendLe16(out, 48000);  // audio sample rate
  return out;
}

}  // namespace truvo
