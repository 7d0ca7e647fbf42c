/*
 * Compares produced text byte for byte with a golden file, or with KX_UPDATE_GOLDEN=1 writes the
 * text there and passes. On a mismatch or a missing golden file, the actual text is saved into the
 * artifacts folder under the golden file's own name, and the failure points to it. When the golden
 * file exists, the failure also quotes the first line where the two texts differ.
 */
#include "support/GoldenText.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "support/Artifacts.h"

namespace kx::test {

::testing::AssertionResult MatchesGoldenText(const std::string& text,
                                             const std::string& goldenPath) {
  namespace fs = std::filesystem;
  const char* update = std::getenv("KX_UPDATE_GOLDEN");
  if (update && std::string(update) == "1") {
    std::error_code ec;
    fs::create_directories(fs::path(goldenPath).parent_path(), ec);
    std::ofstream out(goldenPath, std::ios::binary);
    out << text;
    if (!out.flush())
      return ::testing::AssertionFailure() << "cannot write the golden dump " << goldenPath;
    return ::testing::AssertionSuccess() << "rewrote " << goldenPath;
  }
  std::ifstream in(goldenPath, std::ios::binary);
  std::ostringstream golden;
  // Read in binary so line endings compare exactly as stored; a missing file leaves `in` false,
  // which is what later tells "no golden dump" apart from "differs".
  if (in) golden << in.rdbuf();
  if (in && golden.str() == text) return ::testing::AssertionSuccess();

  const std::string actualPath = [&] {
    const std::string path = ArtifactPath(fs::path(goldenPath).filename().string());
    if (path.empty()) return std::string("(not written)");
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }();
  if (!in)
    return ::testing::AssertionFailure()
           << "no golden dump " << goldenPath << " (actual: " << actualPath
           << "); run with KX_UPDATE_GOLDEN=1";
  std::istringstream a(text), g(golden.str());
  std::string la, lg;
  int line = 1;
  for (;; ++line) {
    const bool moreA = bool(std::getline(a, la)), moreG = bool(std::getline(g, lg));
    if (!moreA && !moreG) break;
    if (!moreA) la = "(end)";
    if (!moreG) lg = "(end)";
    if (la != lg || !moreA || !moreG) break;
  }
  return ::testing::AssertionFailure()
         << "the dump differs from " << goldenPath << " at line " << line << ":\n  golden: " << lg
         << "\n  actual: " << la << "\nactual dump: " << actualPath
         << ". If the change is intended, rerun with KX_UPDATE_GOLDEN=1.";
}

}  // namespace kx::test
