/*
 * Searches a received frame for a four-byte start code followed by an accepted header byte.
 */
#include "ndi_h264_head.h"

bool NDI_Dev_Is_H264_Type(uint8_t h) {
  switch (h) {
    case 0x09:
    case 0x67:
    case 0x68:
    case 0x65:
    case 0x61:
    case 0x47:
    case 0x48:
    case 0x45:
    case 0x41:
    case 0x27:
    case 0x28:
    case 0x25:
    case 0x21:
    case 0x40:
    case 0x02:
      return true;
    default:
      return false;
  }
}

int NDI_Dev_Select_H264_Data_Head(const uint8_t* data, int size) {
  if (!data) return 0;
  // The bound keeps data[i + 4] inside the frame. A result of 0 can mean either a match at the
  // start or none.
  for (int i = 0; i + 4 < size; ++i) {
    if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 0 && data[i + 3] == 1 && NDI_Dev_Is_H264_Type(data[i + 4]))
      return i;
  }
  return 0;
}
