// The URL file rules of the pusher: which lines count, which slots they take.
// Each test runs in its own process, so the pusher starts fresh every time.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "device_root.h"
#include "rtmp_link.h"
#include "rtmp_pusher.h"
#include "unwritten_fifo.h"

namespace {

std::vector<std::string> slots() {
  std::vector<std::string> out;
  for (int i = 0; i < 4; ++i) out.push_back(rtmp_pusher_url_slot(i));
  return out;
}

struct FileCase {
  const char* name;
  const char* content;
  int counted;                     // counting lines of the file
  std::vector<std::string> slots;  // table after the merge
};

class UrlFile : public ::testing::TestWithParam<FileCase> {};

TEST_P(UrlFile, CountsLinesAndMergesTheFirstFour) {
  const FileCase& c = GetParam();
  TempDeviceRoot root;
  root.writeFile("/usr/bin/rtmp.ini", c.content);
  EXPECT_EQ(rtmp_url_change_from_u_file(), c.counted);
  EXPECT_EQ(root.readFile("/rtmp.ini"), c.content) << "the engine keeps a copy";
  int in_use = 0;
  for (const auto& s : c.slots) in_use += !s.empty();
  EXPECT_EQ(rtmp_url_merge_from_file(), in_use);
  EXPECT_EQ(slots(), c.slots);
}

INSTANTIATE_TEST_SUITE_P(
    Table, UrlFile,
    ::testing::Values(
        FileCase{"FiveLinesFourMerged",
                 "rtmp://a/1\nrtmp://b/2\nrtmp://c/3\nrtmp://d/4\nrtmp://e/5\n",
                 5,
                 {"rtmp://a/1", "rtmp://b/2", "rtmp://c/3", "rtmp://d/4"}},
        FileCase{"SixCharactersAndLineFeedCount", "abcdef\nabcde\nrtmp://x/y", 2, {"abcdef", "rtmp://x/y", "", ""}},
        FileCase{"CarriageReturnsAreRemoved", "rtmp://a/1\r\nrtmp://b/2\r\n", 2, {"rtmp://a/1", "rtmp://b/2", "", ""}},
        FileCase{"TheSameUrlTwiceTakesOneSlot",
                 "rtmp://a/1\nrtmp://a/1\nrtmp://b/2\n",
                 3,
                 {"rtmp://a/1", "rtmp://b/2", "", ""}},
        // Four distinct URLs beside a repeat: the repeat keeps none of them out.
        FileCase{"ARepeatLeavesItsPlaceToAFifthLine",
                 "rtmp://a/1\nrtmp://b/2\nrtmp://a/1\nrtmp://c/3\nrtmp://d/4\n",
                 5,
                 {"rtmp://a/1", "rtmp://b/2", "rtmp://c/3", "rtmp://d/4"}},
        FileCase{"NoCountingLine", "\n\nabc\n", 0, {"", "", "", ""}},
        // Scheme and host in another case, the default port, a slash at the
        // end: the same stream, in its first spelling, and four distinct
        // streams still find their slots.
        FileCase{"SpellingsOfOneStreamTakeOneSlot",
                 "RTMP://h/live/c1\nrtmp://h/live/c1\nrtmp://h/live/c2/\nrtmp://H:1935/live/c2\nrtmp://h/live/c3\n"
                 "rtmp://h/live/c4\n",
                 6,
                 {"RTMP://h/live/c1", "rtmp://h/live/c2/", "rtmp://h/live/c3", "rtmp://h/live/c4"}},
        FileCase{"KeysInAnotherCaseAreOtherStreams",
                 "rtmp://h/live/Key\nrtmp://h/live/key\n",
                 2,
                 {"rtmp://h/live/Key", "rtmp://h/live/key", "", ""}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UrlFileRules, MissingFileAndUnchangedCopyAreNoChange) {
  TempDeviceRoot root;
  EXPECT_EQ(rtmp_url_change_from_u_file(), -1);
  EXPECT_EQ(rtmp_url_merge_from_file(), -1);
  root.writeFile("/usr/bin/rtmp.ini", "rtmp://a/1\n");
  EXPECT_EQ(rtmp_url_change_from_u_file(), 1) << "the first check after load never compares";
  EXPECT_EQ(rtmp_url_change_from_u_file(), -1) << "equal to the copy";
  root.writeFile("/usr/bin/rtmp.ini", "rtmp://a/1\nrtmp://b/2\n");
  EXPECT_EQ(rtmp_url_change_from_u_file(), 2);
  root.writeFile("/rtmp.ini", "");
  EXPECT_EQ(rtmp_url_change_from_u_file(), 2) << "an empty copy never compares equal";
}

// A FIFO under a URL file's name (a writer that never comes) is a file that
// cannot be opened: the pusher's thread is not held in an open of it. The
// file under the engine's own name: no change, and the copy of before is
// merged; the copy's name: nothing to merge.
TEST(UrlFileRules, AFifoUnderAUrlFilesNameIsNoFileAndHoldsNothing) {
  TempDeviceRoot root;
  root.writeFile("/rtmp.ini", "rtmp://b/2\n");
  const auto began = std::chrono::steady_clock::now();
  {
    UnwrittenFifo fifo(root.prepare("/usr/bin/rtmp.ini"));
    ASSERT_TRUE(fifo.made());
    EXPECT_EQ(rtmp_url_change_from_u_file(), -1);
    EXPECT_EQ(fifo.releases(), 0) << "nothing waited in an open of the FIFO";
  }
  EXPECT_EQ(rtmp_url_merge_from_file(), 1);
  EXPECT_EQ(slots(), (std::vector<std::string>{"rtmp://b/2", "", "", ""}));
  std::remove(root.prepare("/rtmp.ini").c_str());
  UnwrittenFifo copy(root.prepare("/rtmp.ini"));
  ASSERT_TRUE(copy.made());
  EXPECT_EQ(rtmp_url_merge_from_file(), -1);
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(1));
  EXPECT_EQ(copy.releases(), 0) << "nothing waited in an open of the FIFO";
}

TEST(UrlFileRules, MergeKeepsHeldUrlsAndFreesDuplicatesAndLeavers) {
  TempDeviceRoot root;
  rtmp_pusher_all_url_config_change("rtmp://old/0", "rtmp://c/3", "rtmp://c/3", "rtmp://b/2");
  // The repeat leaves its slot free.
  EXPECT_EQ(slots(), (std::vector<std::string>{"rtmp://old/0", "rtmp://c/3", "", "rtmp://b/2"}));
  EXPECT_EQ(rtmp_pusher_url_count(), 3);
  root.writeFile("/rtmp.ini", "rtmp://b/2\nrtmp://c/3\nrtmp://new/9\n");
  EXPECT_EQ(rtmp_url_merge_from_file(), 3);
  // b and c stay where they were, the new URL takes the first free slot;
  // old/0 is in no line and goes.
  EXPECT_EQ(slots(), (std::vector<std::string>{"", "rtmp://c/3", "rtmp://new/9", "rtmp://b/2"}));
}

struct ReplaceCase {
  const char* name;
  std::vector<std::string> urls;   // the four given
  std::vector<std::string> slots;  // the table
};

class UrlReplace : public ::testing::TestWithParam<ReplaceCase> {};

// The command server's four URLs: each stream once, in its first spelling
// and at its own position; a repeat leaves its slot free.
TEST_P(UrlReplace, KeepsEachStreamOnceAtItsPosition) {
  const ReplaceCase& c = GetParam();
  rtmp_pusher_all_url_config_change(c.urls[0].c_str(), c.urls[1].c_str(), c.urls[2].c_str(), c.urls[3].c_str());
  EXPECT_EQ(slots(), c.slots);
  int in_use = 0;
  for (const auto& s : c.slots) in_use += !s.empty();
  EXPECT_EQ(rtmp_pusher_url_count(), in_use);
}

INSTANTIATE_TEST_SUITE_P(Table, UrlReplace,
                         ::testing::Values(ReplaceCase{"FourDistinct",
                                                       {"rtmp://h/l/1", "rtmp://h/l/2", "rtmp://h/l/3", "rtmp://h/l/4"},
                                                       {"rtmp://h/l/1", "rtmp://h/l/2", "rtmp://h/l/3",
                                                        "rtmp://h/l/4"}},
                                           ReplaceCase{"ExactRepeat",
                                                       {"rtmp://h/l/1", "rtmp://h/l/1", "", "rtmp://h/l/4"},
                                                       {"rtmp://h/l/1", "", "", "rtmp://h/l/4"}},
                                           ReplaceCase{"SchemeAndHostCase",
                                                       {"rtmp://h/l/1", "RTMP://H/l/1", "rtmp://h/l/2", "Rtmp://h/l/2"},
                                                       {"rtmp://h/l/1", "", "rtmp://h/l/2", ""}},
                                           ReplaceCase{"SlashAndDefaultPort",
                                                       {"rtmp://h:1935/l/1/", "rtmp://h/l/1", "rtmp://h:1936/l/1", ""},
                                                       {"rtmp://h:1935/l/1/", "", "rtmp://h:1936/l/1", ""}},
                                           ReplaceCase{"KeyCaseIsAnotherStream",
                                                       {"rtmp://h/l/Key", "rtmp://h/l/key", "", ""},
                                                       {"rtmp://h/l/Key", "rtmp://h/l/key", "", ""}}),
                         [](const auto& info) { return std::string(info.param.name); });

struct MergeCase {
  const char* name;
  std::vector<std::string> before;  // the table, slot by slot
  const char* file;                 // "/rtmp.ini"
  std::vector<std::string> after;
};

class UrlMerge : public ::testing::TestWithParam<MergeCase> {};

// A new list replaces the old one whatever slots the old URLs held; where the
// old URLs left room for the new ones, each slot ends as it always did.
TEST_P(UrlMerge, PlacesEveryNewUrlOfTheFile) {
  const MergeCase& c = GetParam();
  TempDeviceRoot root;
  rtmp_pusher_all_url_config_change(c.before[0].c_str(), c.before[1].c_str(), c.before[2].c_str(), c.before[3].c_str());
  root.writeFile("/rtmp.ini", c.file);
  int in_use = 0;
  for (const auto& s : c.after) in_use += !s.empty();
  EXPECT_EQ(rtmp_url_merge_from_file(), in_use);
  EXPECT_EQ(rtmp_pusher_url_count(), in_use);
  EXPECT_EQ(slots(), c.after);
}

INSTANTIATE_TEST_SUITE_P(Table, UrlMerge,
                         ::testing::Values(MergeCase{"FourReplacedByFourOthers",
                                                     {"rtmp://a/1", "rtmp://b/2", "rtmp://c/3", "rtmp://d/4"},
                                                     "rtmp://e/5\nrtmp://f/6\nrtmp://g/7\nrtmp://h/8\n",
                                                     {"rtmp://e/5", "rtmp://f/6", "rtmp://g/7", "rtmp://h/8"}},
                                           MergeCase{"TwoToFourOthers",
                                                     {"rtmp://a/1", "rtmp://b/2", "", ""},
                                                     "rtmp://e/5\nrtmp://f/6\nrtmp://g/7\nrtmp://h/8\n",
                                                     {"rtmp://g/7", "rtmp://h/8", "rtmp://e/5", "rtmp://f/6"}},
                                           MergeCase{"OneKeptThreeNew",
                                                     {"rtmp://a/1", "rtmp://b/2", "rtmp://c/3", "rtmp://d/4"},
                                                     "rtmp://x/9\nrtmp://c/3\nrtmp://y/9\nrtmp://z/9\n",
                                                     {"rtmp://x/9", "rtmp://y/9", "rtmp://c/3", "rtmp://z/9"}},
                                           MergeCase{"DuplicatesFreeTheirSlotsFirst",
                                                     {"rtmp://a/1", "rtmp://a/1", "rtmp://b/2", "rtmp://b/2"},
                                                     "rtmp://a/1\nrtmp://b/2\nrtmp://n/1\nrtmp://n/2\n",
                                                     {"rtmp://a/1", "rtmp://n/1", "rtmp://b/2", "rtmp://n/2"}},
                                           MergeCase{"RoomLeftKeepsTheSlotsAsBefore",
                                                     {"rtmp://a/1", "", "", ""},
                                                     "rtmp://n/1\n",
                                                     {"", "rtmp://n/1", "", ""}},
                                           MergeCase{"SameListStays",
                                                     {"rtmp://a/1", "rtmp://b/2", "rtmp://c/3", "rtmp://d/4"},
                                                     "rtmp://d/4\nrtmp://c/3\nrtmp://b/2\nrtmp://a/1\n",
                                                     {"rtmp://a/1", "rtmp://b/2", "rtmp://c/3", "rtmp://d/4"}},
                                           // Every slot held by an old URL, a new one written twice: one slot.
                                           MergeCase{"ANewUrlTwiceTakesOneSlot",
                                                     {"rtmp://a/1", "rtmp://b/2", "rtmp://c/3", "rtmp://d/4"},
                                                     "rtmp://n/1\nrtmp://n/1\nrtmp://b/2\n",
                                                     {"rtmp://n/1", "rtmp://b/2", "", ""}},
                                           // An entry of two characters is no URL: it is neither cleared
                                           // nor streamed, and stays while the file's URLs have room...
                                           MergeCase{"TwoCharacterSlotStaysWhileThereIsRoom",
                                                     {"ab", "rtmp://a/1", "", ""},
                                                     "rtmp://n/1\n",
                                                     {"ab", "", "rtmp://n/1", ""}},
                                           MergeCase{"ARepeatLeavesTheRoomToADistinctUrl",
                                                     {"ab", "rtmp://a/1", "rtmp://b/2", "rtmp://c/3"},
                                                     "rtmp://n/1\nrtmp://n/1\nrtmp://n/2\nrtmp://n/3\n",
                                                     {"ab", "rtmp://n/1", "rtmp://n/2", "rtmp://n/3"}},
                                           // ...but gives its slot to a URL that finds no other.
                                           // A held stream written in another spelling stays as it is
                                           // (its stream goes on); the next URL takes a free slot.
                                           MergeCase{"AHeldStreamKeepsItsSpelling",
                                                     {"rtmp://h/live/c1", "rtmp://h/live/c2", "", ""},
                                                     "RTMP://H:1935/live/c1/\nrtmp://h/live/c3\n",
                                                     {"rtmp://h/live/c1", "", "rtmp://h/live/c3", ""}},
                                           MergeCase{"TwoCharacterSlotGivesWayToANewUrl",
                                                     {"ab", "rtmp://a/1", "rtmp://b/2", "rtmp://c/3"},
                                                     "rtmp://n/1\nrtmp://n/2\nrtmp://n/3\nrtmp://n/4\n",
                                                     {"rtmp://n/4", "rtmp://n/1", "rtmp://n/2", "rtmp://n/3"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(UrlFileRules, ReplaceKeepsPositions) {
  rtmp_pusher_all_url_config_change(nullptr, "rtmp://two/2", "", "rtmp://four/4");
  EXPECT_EQ(slots(), (std::vector<std::string>{"", "rtmp://two/2", "", "rtmp://four/4"}));
  EXPECT_EQ(rtmp_pusher_url_count(), 2);
  EXPECT_EQ(rtmp_pusher_ctrl_is_connected_rtmp("rtmp://two/2"), 0);
  EXPECT_EQ(rtmp_pusher_ctrl_rtmp_connect_status("rtmp://two/2"), 0) << "pushing is off";
}

struct TimingCase {
  const char* name;
  std::vector<uint32_t> elapsed;
  std::vector<uint32_t> stamps;
};

class AacTiming : public ::testing::TestWithParam<TimingCase> {};

TEST_P(AacTiming, FollowsTheSampleCountAndSnapsBack) {
  const TimingCase& c = GetParam();
  std::vector<uint32_t> got;
  RtmpAudioTiming timing;
  for (uint32_t t : c.elapsed) got.push_back(timing.next(t));
  EXPECT_EQ(got, c.stamps);
}

INSTANTIATE_TEST_SUITE_P(Table, AacTiming,
                         ::testing::Values(
                             // 1024 x n / 48 from the first frame's time: steps of 21 or 22 ms.
                             TimingCase{"RealPace", {100, 121, 143, 164, 185}, {100, 121, 142, 164, 185}},
                             // Frames arriving faster than real time run ahead and snap back.
                             TimingCase{"AheadSnapsBack", {100, 121, 125, 150}, {100, 121, 125, 146}},
                             // More than a second behind: back on the elapsed time.
                             TimingCase{"FarBehindSnaps", {100, 1200, 1230}, {100, 1200, 1221}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

TEST(LinkRetry, APauseOfThreeSecondsDoublesUpToThirty) {
  std::vector<uint32_t> pauses;
  for (int failures = 1; failures <= 7; ++failures) pauses.push_back(rtmp_link_retry_pause_ms(failures));
  EXPECT_EQ(pauses, (std::vector<uint32_t>{3000, 6000, 12000, 24000, 30000, 30000, 30000}));
}
