// The device's serial number, item 1 of the processor's vendor storage.
#pragma once
#include <cstdint>

constexpr int kSerialNumberBytes = 50;  // the item's length

// Up to maximum characters into buffer: their count, or -1 with maximum zero
// bytes in the buffer.
int Sn_Read(char* buffer, int maximum);
// length bytes (at most 50) as the serial number: length, or -1.
int Sn_Write(const uint8_t* data, int length);
