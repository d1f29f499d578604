// NDI discovery against scripted sources: the array for the operator
// screens (at most 20 rows, fixed layout), the receive side's list, probing,
// cutting of long names, the wait limit.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <deque>
#include <memory>
#include <thread>

#include "castkit_api.h"
#include "ndi/ndi_script.h"
#include "ndi_discovery.h"
#include "ndi_testkit.h"
#include "systick.h"
#include "systick_clock.h"

using namespace std::chrono_literals;
using ndi_script::Source;

// The offsets fix the field sizes: name has 1028 - 4 = 1024 bytes, so 1023 characters and the
// terminator, and address has 1060 - 1028 = 32, so 31 and the terminator. The fields after them
// take 4 bytes each, which leaves 16 bytes behind fps.
static_assert(offsetof(_ndi_sources_t, index) == 0);
static_assert(offsetof(_ndi_sources_t, name) == 4);
static_assert(offsetof(_ndi_sources_t, address) == 1028);
static_assert(offsetof(_ndi_sources_t, fourcc) == 1060);
static_assert(offsetof(_ndi_sources_t, width) == 1064);
static_assert(offsetof(_ndi_sources_t, height) == 1068);
static_assert(offsetof(_ndi_sources_t, fps) == 1072);
static_assert(sizeof(_ndi_sources_t) == 1092);

namespace {

// The first character is in the lowest byte: 0x55 is U, 0x59 is Y, 0x56 is V, 0x59 is Y.
constexpr uint32_t kUyvy = 0x59565955;  // "UYVY"

// UYVY takes two bytes a pixel, so 64 x 36 gives 4608 bytes; 128 in every byte is mid grey without
// colour.
std::vector<uint8_t> grey(int w, int h) { return std::vector<uint8_t>(size_t(w) * h * 2, 128); }

}  // namespace

TEST(NdiDiscovery, TwentyFiveSourcesGiveTwentyRowsAndTheListHoldsAll) {
  std::vector<std::unique_ptr<Source>> sources;
  for (int i = 0; i < 25; ++i) {
    // Counting from 100 gives Cam 100 to Cam 124, so one prefix, "Cam 1", fits every name whatever
    // order the sources are found in.
    sources.push_back(std::make_unique<Source>("Cam " + std::to_string(100 + i)));
    sources.back()->playUyvy(grey(64, 36), 64, 36, 25);
  }
  _ndi_sources_t* list = nullptr;
  unsigned count = 0;
  ASSERT_EQ(mykova_vesk_ndi_find_source(&list, &count, 3), 20u);
  EXPECT_EQ(count, 20u);
  ASSERT_NE(list, nullptr);
  for (unsigned i = 0; i < 20; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(list[i].index, i);
    EXPECT_EQ(std::string(list[i].name).rfind("Cam 1", 0), 0u);
    EXPECT_EQ(std::string(list[i].address).rfind("127.0.0.1:", 0), 0u);
    EXPECT_EQ(list[i].fourcc, kUyvy);
    EXPECT_EQ(list[i].width, 64);
    EXPECT_EQ(list[i].height, 36);
    EXPECT_FLOAT_EQ(list[i].fps, 25.0f);
    for (uint8_t b : list[i].reserved) EXPECT_EQ(b, 0);
  }
  // The same 25 sources again, now through the receive side's own list, which is not held to the
  // 20 rows of the array.
  ASSERT_EQ(ndi_find_source(3, 30), 25);
  for (int i = 0; i < 25; ++i) {
    const std::string name = "Cam " + std::to_string(100 + i);
    const _ndi_sources_t* row = ndi_get_ndi_found_source_v2(name.c_str());
    ASSERT_NE(row, nullptr) << name;
    EXPECT_EQ(row->width, 64);
    EXPECT_EQ(row->fourcc, kUyvy);
    // Lookup by name and by index must give the same row, not just an equal one, so a row's index
    // field is its position in the list.
    EXPECT_EQ(ndi_get_ndi_found_source(int(row->index)), row);
  }
  // With 25 rows the last valid index is 24; one past it and a negative index both give null.
  EXPECT_EQ(ndi_get_ndi_found_source(25), nullptr);
  EXPECT_EQ(ndi_get_ndi_found_source(-1), nullptr);
  uint32_t n = 0;
  const NDIlib_source_t* kept = ndi_get_ndi_found_handdle();
  ASSERT_NE(kept, nullptr);
  (void)n;
  EXPECT_STREQ(kept[0].name, ndi_get_ndi_found_source(0)->name);
}

TEST(NdiDiscovery, ASourceWithoutVideoIsListedWithZeros) {
  Source quiet("No video");
  VirtualClock clock;  // the 300 probe tries pass at once
  _ndi_sources_t* list = nullptr;
  unsigned count = 0;
  ASSERT_EQ(mykova_vesk_ndi_find_source(&list, &count, 2), 1u);
  EXPECT_STREQ(list[0].name, "No video");
  EXPECT_EQ(list[0].fourcc, 0u);
  EXPECT_EQ(list[0].width, 0);
  EXPECT_EQ(list[0].height, 0);
  EXPECT_EQ(list[0].fps, 0.0f);
  ASSERT_EQ(ndi_find_source(2, 300), 1);
  const _ndi_sources_t* row = ndi_get_ndi_found_source_v2("No video");
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->fourcc, 0u);
  EXPECT_EQ(row->width, 0);
  EXPECT_EQ(row->fps, 0.0f);
  // Two discoveries of one source, each with 300 tries 15 ms apart, make at least 9 s of virtual
  // sleep; giving up early in either would fall short.
  EXPECT_GE(clock.sleptUs(), 2u * 300u * 15000u) << "every try was made";
}

TEST(NdiDiscovery, LongNamesAndAddressesFitOrAreCutAndStayTerminated) {
  struct Case {
    // The first case fills both fields exactly and loses nothing; the second is too long for both
    // and keeps 1023 and 31 characters.
    size_t name_len, url_len, kept_name, kept_url;
  } cases[] = {{1023, 31, 1023, 31}, {1500, 40, 1023, 31}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name_len);
    ndi_script::SourceOptions o;
    // The closing Z shows a cut that comes one character too early: it must survive at length 1023
    // and is gone from the 1500 case.
    o.name = std::string(c.name_len - 1, 'n') + "Z";
    o.url_text = std::string(c.url_len - 1, 'u') + "Z";
    Source src(o);
    VirtualClock clock;
    _ndi_sources_t* list = nullptr;
    unsigned count = 0;
    ASSERT_EQ(mykova_vesk_ndi_find_source(&list, &count, 2), 1u);
    ASSERT_EQ(ndi_find_source(2, 5), 1);
    // Both the operator array and the receive side's list must cut the same way, so one set of
    // checks runs over a row of each.
    const _ndi_sources_t* rows[] = {&list[0], ndi_get_ndi_found_source(0)};
    for (const _ndi_sources_t* row : rows) {
      EXPECT_EQ(std::string(row->name), o.name.substr(0, c.kept_name));
      EXPECT_EQ(std::string(row->address), o.url_text.substr(0, c.kept_url));
      EXPECT_EQ(row->name[c.kept_name], '\0');
      EXPECT_EQ(row->address[c.kept_url], '\0');
    }
    // A source with a cut name is found by the name as stored, so a caller can pass back what it
    // read from the row.
    EXPECT_NE(ndi_get_ndi_found_source_v2(o.name.substr(0, c.kept_name).c_str()), nullptr);
  }
}

TEST(NdiDiscovery, FindingNothingClearsTheArrayAndRunsNoSecondDiscovery) {
  auto src = std::make_unique<Source>("Gone soon");
  VirtualClock clock;
  _ndi_sources_t* list = nullptr;
  unsigned count = 0;
  castkit_ndi_find_source(&list, &count, 2);
  ASSERT_EQ(count, 1u);
  EXPECT_STREQ(list[0].name, "Gone soon");
  ASSERT_NE(ndi_get_ndi_found_source_v2("Gone soon"), nullptr) << "the receive side's discovery ran";
  src.reset();  // says goodbye
  castkit_ndi_find_source(&list, &count, 2);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(list[0].name[0], '\0') << "the array is cleared";
  EXPECT_EQ(list[0].address[0], '\0');
  EXPECT_NE(ndi_get_ndi_found_source_v2("Gone soon"), nullptr) << "no second discovery rebuilt the list";
}

TEST(NdiDiscovery, AWaitOfThirtySecondsIsCutToTen) {
  VirtualClock clock;
  // A source replaces the last one all the time, so every wait sees a
  // change; each replacement moves the clock on by half a second.
  std::atomic<bool> stop{false};
  std::thread churn([&] {
    std::unique_ptr<Source> live;
    for (int i = 0; !stop; ++i) {
      // The new source is built before the assignment destroys the old one, so from the first
      // round on there is one to find at any moment.
      live = std::make_unique<Source>("Churn " + std::to_string(i));
      clock.advanceMs(500);
      // This sleep is in real time, while the clock above is virtual: it gives the discovery
      // thread a chance to see each source before the next replaces it.
      std::this_thread::sleep_for(20ms);
    }
  });
  _ndi_sources_t* list = nullptr;
  unsigned count = 0;
  const uint32_t start = systick_getTick();
  const unsigned found = mykova_vesk_ndi_find_source(&list, &count, 30);
  // Unsigned subtraction stays right even if the tick counter wraps between the two readings.
  const uint32_t took = systick_getTick() - start;
  // The churn loop ends only on this flag, so it must be set before the join. Nothing between the
  // thread's start and the join may leave the test early, since destroying a joinable thread ends
  // the program.
  stop = true;
  churn.join();
  EXPECT_GE(found, 1u);
  // 0.5 s before looking, 10 s of looking, then 300 probe tries 15 ms apart
  // for each source of the last list (these sources send no video); looking
  // for 30 s would take more than 30.5 s.
  EXPECT_GE(took, 10500u);
  // One source found allows 11500 + 4500 + 3000 = 19000 ms, where 4500 is its 300 tries of 15 ms.
  EXPECT_LT(took, 11500u + found * 4500u + 3000u) << "the wait ran past 10 s";
  // From four sources on, the bound above passes 30 s (32500 ms for four), and this one becomes
  // the tighter.
  EXPECT_LT(took, 30000u);
}
