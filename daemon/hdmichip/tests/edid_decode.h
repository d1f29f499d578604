// Debian's edid-decode as the peer that reads the EDID the inputs offer.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// edid-decode's text for the bytes; empty when it could not be run.
std::string EdidDecode(const std::vector<uint8_t>& edid);
// What edid-decode must report of the offered EDID: valid checksums, maker
// and name, the two detailed timings, the VIC list, HDMI VICs 1-4 and the
// HDMI Forum block's 600 MHz. (Its conformity notes about the range limits,
// name padding and image size are the EDID's own and not asserted.)
void ExpectOfferedEdidFields(const std::string& decoded);
// The offered EDID as the Part's table gives it, row by row.
std::vector<uint8_t> OfferedEdidTable(void);
