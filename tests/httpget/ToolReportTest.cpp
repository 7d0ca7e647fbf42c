// The httpget tool's progress line fits the terminal and says how far and how long; every
// failure has its reason and an exit code of its own.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "httpget/Report.h"

using namespace kx::httpget_tool;

TEST(ProgressLine, FitsEveryWidthWithoutTouchingTheLastColumn) {
  for (int columns : {1, 8, 20, 30, 40, 50, 60, 80, 132, 300}) {
    for (int64_t total : {int64_t(0), int64_t(3000000), int64_t(2000000000)}) {
      for (int64_t readed : {int64_t(0), int64_t(1025), int64_t(1500000), int64_t(3000000)}) {
        const std::string line = ProgressLine(columns, total, readed, 2.5);
        EXPECT_LE(line.size(), size_t(columns > 1 ? columns - 1 : 0))
            << columns << " columns, " << readed << " of " << total << ": '" << line << "'";
        EXPECT_EQ(line.find('\n'), std::string::npos);
      }
    }
  }
}

TEST(ProgressLine, KnownLengthShowsPercentageAndTimeLeftIn50Columns) {
  // Half of 3 MB in 5 s: 50 %, 5 s left.
  const std::string line = ProgressLine(50, 3000000, 1500000, 5.0);
  EXPECT_NE(line.find(" 50%"), std::string::npos) << line;
  EXPECT_NE(line.find("0:05 left"), std::string::npos) << line;
  EXPECT_EQ(line.front(), '[') << "a bar where there is room: " << line;
  // Wide: the amounts and the rate too.
  const std::string wide = ProgressLine(120, 3000000, 1500000, 5.0);
  EXPECT_NE(wide.find("1.4 MiB / 2.9 MiB"), std::string::npos) << wide;
  EXPECT_NE(wide.find("/s"), std::string::npos) << wide;
  // Without a length: no percentage, no time left.
  const std::string unknown = ProgressLine(50, 0, 1500000, 5.0);
  EXPECT_EQ(unknown.find('%'), std::string::npos) << unknown;
  EXPECT_EQ(unknown.find("left"), std::string::npos) << unknown;
  EXPECT_NE(unknown.find("1.4 MiB"), std::string::npos) << unknown;
}

TEST(FailureReport, EveryReasonHasItsTextAndItsOwnExitCode) {
  struct Case {
    THTTPGetFailure failure;
    const char* text;
    int code;
  } cases[] = {
      {gfResolve, "could not resolve the host", 3},
      {gfConnect, "could not connect", 4},
      {gfTimeout, "timed out", 5},
      {gfStatus, "HTTP status 404", 6},
      {gfShortBody, "short body: 2500 of 5000 bytes", 7},
      {gfWrite, "could not write out.exe", 8},
  };
  std::set<int> codes;
  for (const Case& c : cases) {
    EXPECT_EQ(FailureReason(c.failure, 404, 2500, 5000, "out.exe"), c.text);
    EXPECT_EQ(ExitCodeOf(c.failure), c.code) << c.text;
    codes.insert(ExitCodeOf(c.failure));
  }
  EXPECT_EQ(codes.size(), std::size(cases));
  for (THTTPGetFailure other : {gfStopped, gfNoLength, gfEmptyBody, gfOther})
    EXPECT_EQ(ExitCodeOf(other), 1);
  EXPECT_EQ(ExitCodeOf(gfLongBody), 7);
  EXPECT_EQ(ExitCodeOf(gfNone), 0);
}
