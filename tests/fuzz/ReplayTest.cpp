// Every committed seed and crash regression of each fuzz target goes through the target's
// own entry point: none may crash, trip a sanitizer or hang (CTest's time-out).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "FuzzTargets.h"

namespace {

struct Target {
  const char* name;
  kx::fuzz::Entry entry;
};

// Lists the regular files in KX_FUZZ_DIR/target/folder, skipping names that begin with '.', sorted
// so runs go in a fixed order. A missing folder gives an empty list, since the error_code overload
// reports the failure instead of throwing.
std::vector<std::filesystem::path> Inputs(const char* target, const char* folder) {
  std::vector<std::filesystem::path> files;
  const auto dir = std::filesystem::path(KX_FUZZ_DIR) / target / folder;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec))
    if (e.is_regular_file() && e.path().filename().string()[0] != '.') files.push_back(e.path());
  std::sort(files.begin(), files.end());
  return files;
}

// Reads in binary mode so the bytes reach the entry exactly as committed, with no newline
// translation.
std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class FuzzReplay : public ::testing::TestWithParam<Target> {};

TEST_P(FuzzReplay, SeedsAndRegressionsRunClean) {
  const Target& t = GetParam();
  const auto seeds = Inputs(t.name, "seeds");
  // Only seeds are required; a target without a regressions folder still passes.
  EXPECT_FALSE(seeds.empty()) << "no seeds for " << t.name;
  auto inputs = seeds;
  const auto regressions = Inputs(t.name, "regressions");
  inputs.insert(inputs.end(), regressions.begin(), regressions.end());
  // Seeds run first, then regressions, each in sorted order.
  for (const auto& path : inputs) {
    // Names the failing input, for example "regressions/name", in any failure message.
    SCOPED_TRACE(path.parent_path().filename().string() + "/" + path.filename().string());
    const std::string bytes = ReadAll(path);
    EXPECT_EQ(t.entry(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 0);
  }
}

// The name lambda suffixes each instance with its target, for example ".../layout".
INSTANTIATE_TEST_SUITE_P(
    Targets, FuzzReplay,
    ::testing::Values(Target{"layout", kx::fuzz::Layout}, Target{"form", kx::fuzz::Form},
                      Target{"markup", kx::fuzz::Markup}, Target{"ini", kx::fuzz::Ini},
                      Target{"fill", kx::fuzz::Fill}, Target{"picture", kx::fuzz::Picture},
                      Target{"http", kx::fuzz::Http}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
