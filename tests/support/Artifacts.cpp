/*
 * Every path here goes through ArtifactsDir, so when KX_TEST_ARTIFACTS is unset or empty each
 * helper returns an empty string and writes nothing. The two SaveTestImage overloads differ only
 * in the writer they hand the path to, and each returns the path only when that writer reports
 * success.
 */
#include "support/Artifacts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/gdi/Gdi.h"

namespace kx::test {

std::string ArtifactsDir() {
  const char* dir = std::getenv("KX_TEST_ARTIFACTS");
  if (!dir || !*dir) return {};
  std::error_code ec;
  // The error-code form keeps a failure to create the folder from throwing; the path is returned
  // either way, and a later write into it is what fails.
  std::filesystem::create_directories(dir, ec);
  return dir;
}

std::string ArtifactPath(const std::string& file) {
  const std::string dir = ArtifactsDir();
  return dir.empty() ? std::string() : dir + "/" + file;
}

std::string CurrentTestName() {
  const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
  if (!t) return "no_test";
  std::string name = std::string(t->test_suite_name()) + "." + t->name();
  // Parameterised tests carry '/' in their names, which would otherwise make nested folders;
  // "Prefix/Suite" and "Case/0" become "Prefix_Suite.Case_0".
  for (char& ch : name)
    if (ch == '/') ch = '_';
  return name;
}

std::string SaveTestImage(const kx::Image& image, const std::string& name) {
  const std::string path = ArtifactPath(name + ".png");
  return !path.empty() && kx::SavePng(image, path) ? path : std::string();
}

std::string SaveTestImage(HBITMAP bitmap, const std::string& name) {
  const std::string path = ArtifactPath(name + ".png");
  return !path.empty() && kx::WritePng(bitmap, path) ? path : std::string();
}

}  // namespace kx::test
