// The enumeration values the screens rely on, and distinct values elsewhere.
#include <gtest/gtest.h>

#include <QMetaEnum>
#include <set>

#include "uiproc_enum.h"

namespace {

// Checks the values of UiprocEnum through Qt's meta-object data: against a table of fixed numbers,
// by arithmetic between related names, and for duplicates. The first two go by key name through
// valueOf, which tries the enumerators in index order and returns the first match, so a test never
// says which enum a name belongs to. An unknown name records a failure and yields -1, but the
// calling test runs on, so a value mismatch may follow from the same missing name. The duplicate
// check walks the enumerators itself.
int valueOf(const char* name) {
  const QMetaObject& meta = UiprocEnum::staticMetaObject;
  for (int e = 0; e < meta.enumeratorCount(); ++e) {
    bool ok = false;
    int v = meta.enumerator(e).keyToValue(name, &ok);
    if (ok) return v;
  }
  ADD_FAILURE() << "no value " << name;
  return -1;
}

struct Fixed {
  const char* name;
  int value;
};

class FixedValue : public ::testing::TestWithParam<Fixed> {};

TEST_P(FixedValue, HasItsValue) { EXPECT_EQ(valueOf(GetParam().name), GetParam().value) << GetParam().name; }

// The lambda turns each key name into the suffix of its test, so a name may stand in the table
// only once and may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Screens, FixedValue,
                         ::testing::Values(Fixed{"E_LAYER_TEXT", 0}, Fixed{"E_LAYER_STILL", 1},
                                           Fixed{"E_LAYER_LOGO", 2}, Fixed{"E_LAYER_LAYERB", 3},
                                           Fixed{"E_LAYER_LAYERA", 4}, Fixed{"E_LAYER_BG", 5},
                                           Fixed{"E_KEY_LAYER_1", 1}, Fixed{"E_KEY_LAYER_6", 6}, Fixed{"E_KEY_F1", 19},
                                           Fixed{"E_KEY_F8", 26}, Fixed{"E_KEY_PGM_1", 95}, Fixed{"E_KEY_PGM_5", 99},
                                           Fixed{"E_KEY_PST_1", 105}, Fixed{"E_KEY_PST_5", 109},
                                           Fixed{"E_SIGNAL_HDMI1", 0}, Fixed{"E_SIGNAL_HDMI4", 3},
                                           Fixed{"E_SIGNAL_MEDIA", 4}, Fixed{"E_SIGNAL_STILL", 5},
                                           Fixed{"E_SIGNAL_BACKGROUND", 6}, Fixed{"E_SIGNAL_LOGO", 7}),
                         [](const ::testing::TestParamInfo<Fixed>& info) { return std::string(info.param.name); });

TEST(UiprocEnumTest, LayerKeyIsSixMinusLayerIndex) {
  const char* layers[] = {"E_LAYER_TEXT",   "E_LAYER_STILL",  "E_LAYER_LOGO",
                          "E_LAYER_LAYERB", "E_LAYER_LAYERA", "E_LAYER_BG"};
  for (const char* layer : layers) {
    // E_LAYER_TEXT is 0 and gives 6, E_LAYER_BG is 5 and gives 1. The number serves twice: it
    // completes the name E_KEY_LAYER_6 and is also the value that key must have.
    int key = 6 - valueOf(layer);
    EXPECT_EQ(valueOf(("E_KEY_LAYER_" + std::to_string(key)).c_str()), key) << layer;
  }
}

TEST(UiprocEnumTest, RunsAreConsecutive) {
  struct Run {
    std::string prefix;
    int count;
    const char* after;  // the name that follows the run, if any
  };
  const Run runs[] = {{"E_KEY_F", 8, nullptr},        {"E_KEY_PGM_", 5, nullptr},
                      {"E_KEY_PST_", 5, nullptr},     {"E_KEY_VIEW_", 9, "E_KEY_VIEW_SET"},
                      {"E_KEY_CUSTOM_", 10, nullptr}, {"E_KEY_AFV_", 4, nullptr}};
  for (const Run& run : runs) {
    // The run is measured from its own first value, so moving a whole run passes here. With
    // E_KEY_F1 at 19, E_KEY_F8 must be 19 + 8 - 1 = 26.
    int first = valueOf((run.prefix + "1").c_str());
    for (int i = 2; i <= run.count; ++i)
      EXPECT_EQ(valueOf((run.prefix + std::to_string(i)).c_str()), first + i - 1) << run.prefix << i;
    // No gap is allowed after the run: E_KEY_VIEW_SET must be nine above E_KEY_VIEW_1.
    if (run.after) { EXPECT_EQ(valueOf(run.after), first + run.count) << run.after; }
  }
  EXPECT_EQ(valueOf("E_LOOP_ONE"), valueOf("E_LOOP_ALL") + 1);
  EXPECT_EQ(valueOf("E_LOOP_NO"), valueOf("E_LOOP_ALL") + 2);
}

TEST(UiprocEnumTest, ValuesAreDistinctWithinEachGroupAndKeysAcrossKeyGroups) {
  const QMetaObject& meta = UiprocEnum::staticMetaObject;
  std::set<int> keyValues;
  for (int e = 0; e < meta.enumeratorCount(); ++e) {
    QMetaEnum group = meta.enumerator(e);
    std::set<int> seen;
    // Shortcut function codes are their own number space, not key codes.
    const QByteArray first(group.key(0));
    // The first key alone decides for the whole enum, so an enum that mixes prefixes is classed by
    // whichever key is declared first.
    const bool keyGroup = first.startsWith("E_KEY_") && !first.startsWith("E_KEY_FUNC_");
    for (int k = 0; k < group.keyCount(); ++k) {
      EXPECT_TRUE(seen.insert(group.value(k)).second) << group.name() << " " << group.key(k);
      // This set lives across all enums, unlike seen, so two key enums that share a code fail even
      // when each is distinct in itself. Other enums may reuse numbers: E_LAYER_STILL and
      // E_KEY_LAYER_1 are both 1.
      if (keyGroup) { EXPECT_TRUE(keyValues.insert(group.value(k)).second) << group.key(k); }
    }
  }
}

}  // namespace
