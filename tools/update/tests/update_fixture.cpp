/*
 * Puts built packages under the device root, compares the recovery partition with items cut
 * straight out of the package by shell tools, and matches printed lines in order.
 */
#include "update_fixture.h"

#include <cstdlib>
#include <regex>

namespace {

std::string shell_quoted(const std::string& path) { return "'" + path + "'"; }

}  // namespace

BuiltPackage UpdateTest::place(const PackageLayout& layout, const std::string& device_path) {
  BuiltPackage pkg = build_package(layout);
  root.writeFile(device_path, pkg.bytes);
  return pkg;
}

bool UpdateTest::partition_holds(const BuiltPackage& pkg, const PackageLayout& layout, const std::vector<size_t>& items,
                                 const std::string& device_path) {
  std::string expected = root.root() + "/expected.bin";
  std::string script = ": > " + shell_quoted(expected);
  // The first command empties the expected file, so nothing stays from an earlier call; each dd
  // then appends one item. The order of `items` is therefore the order required in the partition,
  // and skip and count are in bytes, not 16k blocks.
  for (size_t i : items) {
    script += " && dd if=" + shell_quoted(host(device_path)) + " of=" + shell_quoted(expected) +
              " bs=16k iflag=skip_bytes,count_bytes oflag=append conv=notrunc status=none skip=" +
              std::to_string(pkg.data_offsets[i]) + " count=" + std::to_string(layout.items[i].size);
  }
  script += " && cmp " + shell_quoted(expected) + " " + shell_quoted(host(kRecovery));
  return std::system(script.c_str()) == 0;
}

::testing::AssertionResult lines_in_order(const std::string& out, const std::vector<std::string>& expected) {
  std::vector<std::string> got = lines(out);
  size_t at = 0;
  for (const std::string& want : expected) {
    bool regex = want.rfind("re:", 0) == 0;
    std::regex pattern(regex ? want.substr(3) : std::string());
    while (at < got.size() && !(regex ? std::regex_match(got[at], pattern) : got[at] == want)) ++at;
    if (at == got.size()) return ::testing::AssertionFailure() << "missing, in order: \"" << want << "\" in\n" << out;
    // A matched line is used up: two equal entries need two lines, while unlisted lines between
    // them are passed over.
    ++at;
  }
  return ::testing::AssertionSuccess();
}
