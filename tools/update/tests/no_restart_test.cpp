// The tests run as root on the machine that builds them: prove that neither
// the launcher library nor a test binary can reach the reboot call, and that
// the check would see it (the program itself does reference it).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

namespace {

// Every symbol name nm lists for a file (static and dynamic tables), without
// version suffixes.
std::set<std::string> symbols(const std::string& file) {
  std::set<std::string> names;
  for (const char* flags : {"", "-D "}) {
    std::string command = std::string("nm ") + flags + "'" + file + "' 2>/dev/null";
    FILE* nm = popen(command.c_str(), "r");
    if (!nm) continue;
    char line[4096];
    while (fgets(line, sizeof line, nm)) {
      std::string text(line);
      while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
      size_t space = text.rfind(' ');
      std::string name = space == std::string::npos ? text : text.substr(space + 1);
      name = name.substr(0, name.find('@'));
      if (!name.empty()) names.insert(name);
    }
    pclose(nm);
  }
  return names;
}

bool has_symbol_containing(const std::set<std::string>& names, const std::string& part) {
  for (const std::string& name : names)
    if (name.find(part) != std::string::npos) return true;
  return false;
}

}  // namespace

TEST(NoRestart, ProgramReferencesRebootSoTheCheckSeesIt) {
  std::set<std::string> names = symbols(UPDATE_PROGRAM);
  ASSERT_FALSE(names.empty()) << "nm listed nothing for " << UPDATE_PROGRAM;
  EXPECT_EQ(names.count("reboot"), 1u);
  EXPECT_EQ(names.count("main"), 1u);
}

TEST(NoRestart, LauncherLibraryDoesNotReferenceReboot) {
  std::set<std::string> names = symbols(UPDATE_LIBRARY);
  ASSERT_TRUE(has_symbol_containing(names, "update_main")) << "nm did not list the library " << UPDATE_LIBRARY;
  EXPECT_EQ(names.count("reboot"), 0u);
}

TEST(NoRestart, TestBinaryDoesNotReferenceReboot) {
  // Resolved here: inside the nm process "/proc/self/exe" would be nm itself.
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::set<std::string> names = symbols(self);
  ASSERT_TRUE(has_symbol_containing(names, "update_main")) << "nm did not list this test binary";
  EXPECT_EQ(names.count("reboot"), 0u);
}
