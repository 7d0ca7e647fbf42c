// Test artifacts: pictures and other files a test writes for a person to look at, always
// into the folder the test environment gives ($KX_TEST_ARTIFACTS, set by
// TestEnvironment.cpp to the build's artifacts folder). Nothing is written anywhere else:
// without that folder, nothing is written at all.
#pragma once

#include <string>

#include "platform/Windows.h"
#include "platform/display/Display.h"

namespace kx::test {

// $KX_TEST_ARTIFACTS, created when missing; empty when the variable is unset or empty.
std::string ArtifactsDir();
// <artifacts>/<file>; empty when there is no artifacts folder.
std::string ArtifactPath(const std::string& file);
// A name fit for a file: the current test's "Suite.Name" with '/' replaced, for artifacts
// written by a fixture on behalf of whichever test runs.
std::string CurrentTestName();

// Writes <artifacts>/<name>.png. Returns the path written, or empty on failure or when
// there is no artifacts folder.
std::string SaveTestImage(const kx::Image& image, const std::string& name);
// The same for a bitmap (or the bitmap selected into a DC).
std::string SaveTestImage(HBITMAP bitmap, const std::string& name);

}  // namespace kx::test
