// Golden text dumps: a text committed beside its test case (a component tree, an item
// list), compared exactly with what the code produces now. KX_UPDATE_GOLDEN=1 rewrites the
// golden file instead.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace kx::test {

// Checks `text` against the file at `goldenPath` (absolute); on a mismatch the actual text
// goes into the artifacts folder and the failure names the first differing line.
::testing::AssertionResult MatchesGoldenText(const std::string& text,
                                             const std::string& goldenPath);

}  // namespace kx::test
