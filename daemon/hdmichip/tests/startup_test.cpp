// The chip start-up as the simulated chips see it: the address-logic
// toggles, the register lists in order, the PLL calibration.
#include <gtest/gtest.h>

#include <sstream>

#include "chip_fixture.h"

namespace {

// Checks the register traffic each chip receives during start-up. A test starts the driver on the
// simulated chips, fetches a chip's recorded requests and has split cut them into toggles, the
// long list, the calibration and the page-27 list. parseList turns the expected text into the same
// Write3 triples, so that whole vectors can be compared, order and repeats included. The cutting
// relies on the phases coming in that order. One test covers the calibration that succeeds at
// once, the other one that never gets a count in range.
struct Write3 {
  uint8_t page, reg, value;
  bool operator==(const Write3& o) const { return page == o.page && reg == o.reg && value == o.value; }
};

// "pp:rr=vv, ..." as the chip's notes list them.
std::vector<Write3> parseList(const std::string& text, uint8_t fixedPage = 0xFF) {
  // A fixedPage of 0xFF means that the items carry their own page: "02:25=06" gives {02, 25, 06}.
  // With fixedPage 0x27 the item "58=01" gives {27, 58, 01}.
  std::vector<Write3> out;
  std::istringstream in(text);
  for (std::string item; std::getline(in, item, ',');) {
    unsigned p = fixedPage, r, v;
    if (fixedPage == 0xFF)
      sscanf(item.c_str(), " %x:%x=%x", &p, &r, &v);
    else
      sscanf(item.c_str(), " %x=%x", &r, &v);
    out.push_back({uint8_t(p), uint8_t(r), uint8_t(v)});
  }
  return out;
}

// Repeats are part of the sequence: 00:FE takes FF and then EE, so entries must not be merged or
// sorted. Each source line needs its closing comma and blank, because adjacent literals are joined
// into one string.
const std::string kStartupList =
    "00:9B=00, 02:25=06, 00:00=00, 00:FE=FF, 00:FE=EE, 00:FF=7F, 00:FF=00, 00:02=CD, 00:F7=0F, 00:F7=0D, 01:CE=FF, "
    "01:C5=4C, 01:C6=01, 00:01=F3, 00:B8=0F, 02:25=0A, 02:85=0A, 06:85=0A, 06:00=01, 06:57=0F, 01:4F=04, 00:B6=01, "
    "00:B7=01, 00:B4=01, 01:A0=00, 00:A4=88, 00:A2=88, 01:BF=04, 01:C1=00, 05:72=01, 05:70=EE, 05:77=09, 05:79=10, "
    "00:93=F0, 27:50=80, 27:55=05, 01:C6=00, 01:C5=CC, 00:09=88, 05:59=80, 05:89=80, 70:0D=01, 70:43=0F, 70:F0=FF, "
    "70:F2=70, 70:D5=BE, 00:B1=90, 40:A9=20, 40:A0=01, 01:01=0D, 23:01=01, 20:24=84, 20:46=84, 12:F4=03, 00:99=02, "
    "01:C0=00, 22:54=3F, 22:62=80, 22:87=80, 22:01=08, 22:0F=DF, 22:64=00, 20:A1=00, 20:A2=F5, 20:A3=00, 20:A4=EB, "
    "22:49=AC, 22:4A=18, 22:13=63, 22:14=0C, 22:15=C7, 22:16=03, 22:50=24, 20:67=A0, 20:6B=40, 20:6D=72, 20:9A=40, "
    "20:7C=FF, 22:10=3F, 20:14=01, 20:8F=01, 25:3E=7F, 12:67=06, 12:6C=02, 12:73=03, 12:6F=03, 70:DD=01, 01:C5=0C, "
    "01:FD=FF, 05:52=6F, 05:62=6F, 05:52=2F, 05:62=2F, 01:FD=00, 02:23=43, 05:60=8E, 02:23=41, 02:23=43, 05:60=88, "
    "02:23=40, 14:23=01, 14:68=82, 40:1A=90, 40:A6=10, 40:AF=00, 42:FD=02, 72:08=01, 72:0B=42, 72:2B=02, 72:2F=FA, "
    "72:30=01, 72:5D=03, 70:EE=01, 70:D2=0F, 70:D3=AF, 70:F4=30, 70:F5=80, 01:16=FF, 00:93=02, 03:0B=01, 26:70=20, "
    "20:BE=04, 20:22=20, 21:12=00, 21:1F=02, 22:89=A0, 40:B0=AC";
const std::string kEqualiserList =
    "58=01, 13=01, 19=03, 5A=07, 60=00, 61=01, 04=28, 03=03, 09=1B, 0A=8F, 0B=87, 0C=01, 0D=83, 0E=01, 0F=80, 70=11, "
    "3F=22, 01=00, 73=3B";

// What one chip's start-up sent, in order: the toggles, the list, the PLL
// calibration, the page-27 list.
struct Startup {
  std::vector<uint8_t> toggles;  // values written to 00:FF before the list
  std::vector<Write3> list;      // the next writes, as many as the list has
  std::vector<SimRequest> pll;   // from the first 01:05 access to the last
  std::vector<Write3> equaliser;
};

// One index runs forward through all four phases, so each phase starts at the request where the
// one before it stopped.
Startup split(const std::vector<SimRequest>& reqs, size_t listLength, size_t eqLength) {
  Startup s;
  size_t i = 0;
  // Ends at the first write to a register other than 00:FF; reads on the way are skipped. The list
  // must therefore not begin with a 00:FF write, or that write would count as a toggle.
  for (; i < reqs.size() && !(reqs[i].write && !(reqs[i].page == 0 && reqs[i].reg == 0xFF)); ++i)
    if (reqs[i].write) s.toggles.push_back(reqs[i].data[0]);
  // Taken by count, not by register, because the list itself writes 00:FF and page 27 (27:50,
  // 27:55). Those would end or start a phase if registers were the mark.
  for (; i < reqs.size() && s.list.size() < listLength; ++i)
    if (reqs[i].write) s.list.push_back({reqs[i].page, reqs[i].reg, reqs[i].data[0]});
  // Reads are kept here as well, since the tests count the polls of 02:9C and 02:91.
  for (; i < reqs.size() && !(reqs[i].write && reqs[i].page == 0x27); ++i) s.pll.push_back(reqs[i]);
  for (; i < reqs.size() && s.equaliser.size() < eqLength; ++i)
    if (reqs[i].write && reqs[i].page == 0x27) s.equaliser.push_back({0x27, reqs[i].reg, reqs[i].data[0]});
  return s;
}

class Startups : public ChipFixture {};

TEST_F(Startups, EveryChipTogglesWritesBothListsInOrderAndCalibratesOnce) {
  start();
  const auto list = parseList(kStartupList), eq = parseList(kEqualiserList, 0x27);
  ASSERT_EQ(list.size(), 127u);
  ASSERT_EQ(eq.size(), 19u);
  for (int chip = 0; chip < 7; ++chip) {
    const Startup s = split(requests(chip), list.size(), eq.size());
    ASSERT_EQ(s.toggles.size(), 300u) << chip;
    // The 300 toggles are 100 groups of three with bit 7 low, high, low: index 0 expects 0, index
    // 1 expects 0x80, index 2 expects 0. The other bits are not compared.
    for (size_t i = 0; i < 300; ++i) ASSERT_EQ(s.toggles[i] & 0x80, i % 3 == 1 ? 0x80 : 0) << chip << " " << i;
    EXPECT_TRUE(s.list == list) << chip;
    EXPECT_TRUE(s.equaliser == eq) << chip;
    // The count reads in range at once: one try, no restart writes.
    int busyReads = 0, countReads = 0, restarts = 0;
    for (const SimRequest& r : s.pll) {
      busyReads += !r.write && r.page == 0x02 && r.reg == 0x9C;
      countReads += !r.write && r.page == 0x02 && r.reg == 0x91;
      restarts += r.write && r.page == 0x01 && r.reg == 0xC6;
    }
    EXPECT_EQ(busyReads, 16) << chip;  // 15, then until it reads 0x20
    EXPECT_EQ(countReads, 1) << chip;
    EXPECT_EQ(restarts, 0) << chip;
  }
  EXPECT_EQ(out_->count("Gsv2k11 - setting i2c addresses."), 7);
}

TEST_F(Startups, CalibrationGivesUpAfterFiveTriesAndRestoresTheSourceSelect) {
  // Must come before start(), as the calibration runs during the start-up.
  sim_->setPllCount(128);  // never 129-149
  start();
  for (int chip : {0, 6}) {
    const Startup s = split(requests(chip), 127, 19);
    std::vector<Write3> writes;
    int countReads = 0;
    for (const SimRequest& r : s.pll) {
      if (r.write) writes.push_back({r.page, r.reg, r.data[0]});
      countReads += !r.write && r.page == 0x02 && r.reg == 0x91;
    }
    EXPECT_EQ(countReads, 5) << chip;
    // One write to set the select, three for each of five tries and one to restore it make 17. It
    // is an ASSERT because the loop below indexes up to writes[15].
    ASSERT_EQ(writes.size(), 2u + 5 * 3) << chip;
    EXPECT_TRUE((writes.front() == Write3{0x01, 0x05, 0x04})) << chip;  // bits 0-2 = 4 while calibrating
    for (int t = 0; t < 5; ++t) {
      EXPECT_TRUE((writes[1 + 3 * t] == Write3{0x01, 0xC5, 0xCC})) << chip << " try " << t;
      EXPECT_TRUE((writes[2 + 3 * t] == Write3{0x01, 0xC6, 0x01})) << chip << " try " << t;
      EXPECT_TRUE((writes[3 + 3 * t] == Write3{0x01, 0xC5, 0x0C})) << chip << " try " << t;
    }
    EXPECT_TRUE((writes.back() == Write3{0x01, 0x05, 0x00})) << chip;  // restored
    EXPECT_EQ(s.equaliser.size(), 19u) << chip;                        // and the start-up goes on
  }
}

}  // namespace
