// What httpget tells its user: the progress line and why a transfer failed, with the exit
// code of each reason. Pure functions, so that they can be tested without a terminal.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "httpget/HTTPGetThread.h"

namespace kx::httpget_tool {

// Exit codes, as the usage text lists them.
enum ExitCode : int {
  kExitOk = 0,
  kExitFailed = 1,  // any other failure (stopped, no length announced, empty body, ...)
  kExitUsage = 2,
  kExitResolve = 3,
  kExitConnect = 4,
  kExitTimeout = 5,
  kExitStatus = 6,
  kExitShortBody = 7,
  kExitWrite = 8,
};

inline int ExitCodeOf(THTTPGetFailure failure) {
  switch (failure) {
    case gfNone:
      return kExitOk;
    case gfResolve:
      return kExitResolve;
    case gfConnect:
      return kExitConnect;
    case gfTimeout:
      return kExitTimeout;
    case gfStatus:
      return kExitStatus;
    case gfShortBody:
    case gfLongBody:
      return kExitShortBody;
    case gfWrite:
      return kExitWrite;
    default:
      return kExitFailed;
  }
}

// "could not resolve the host", "HTTP status 404", "short body: 2500 of 5000 bytes", ...
inline std::string FailureReason(THTTPGetFailure failure, unsigned status, uint64_t received,
                                 uint64_t announced, const std::string& file) {
  switch (failure) {
    case gfNone:
      return "no failure";
    case gfStopped:
      return "stopped";
    case gfResolve:
      return "could not resolve the host";
    case gfConnect:
      return "could not connect";
    case gfTimeout:
      return "timed out";
    case gfStatus:
      return "HTTP status " + std::to_string(status);
    case gfNoLength:
      return "no length announced";
    case gfShortBody:
      return "short body: " + std::to_string(received) + " of " + std::to_string(announced) +
             " bytes";
    case gfLongBody:
      return "body longer than the announced " + std::to_string(announced) + " bytes";
    case gfEmptyBody:
      return "empty body";
    case gfWrite:
      return file.empty() ? std::string("could not write") : "could not write " + file;
    default:
      return "failed";
  }
}

inline std::string Amount(double bytes) {
  const char* units[] = {"B", "KiB", "MiB", "GiB"};
  int u = 0;
  while (bytes >= 1024 && u < 3) {
    bytes /= 1024;
    ++u;
  }
  char buf[32];
  std::snprintf(buf, sizeof buf, u ? "%.1f %s" : "%.0f %s", bytes, units[u]);
  return buf;
}

inline std::string Duration(double seconds) {
  if (!(seconds >= 0) || seconds > 99 * 3600.0) return "--:--";
  const long s = long(seconds + 0.5);
  char buf[32];
  if (s >= 3600)
    std::snprintf(buf, sizeof buf, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  else
    std::snprintf(buf, sizeof buf, "%ld:%02ld", s / 60, s % 60);
  return buf;
}

// One progress line that fits `columns` terminal columns without touching the last one
// (where a terminal would wrap): with a known length the percentage, the amounts, the rate
// and the time left, and a bar in the room that is left; what does not fit is left out,
// least useful first (the rate, the bar, the amounts).
inline std::string ProgressLine(int columns, int64_t total, int64_t readed, double seconds) {
  const size_t room = columns > 1 ? size_t(columns - 1) : 0;
  const double rate = seconds > 0 ? double(readed) / seconds : 0;
  std::vector<std::string> fields;  // most useful first
  std::string bar;
  if (total > 0) {
    const int64_t done = readed < total ? readed : total;
    const int percent = int(done * 100 / total);
    char pct[8];
    std::snprintf(pct, sizeof pct, "%3d%%", percent);
    const double left = rate > 0 ? double(total - done) / rate : -1;
    fields = {pct, Duration(left) + " left", Amount(double(readed)) + " / " + Amount(double(total)),
              Amount(rate) + "/s"};
  } else {
    fields = {Amount(double(readed)), Amount(rate) + "/s"};
  }
  auto join = [&](size_t count) {
    std::string line;
    for (size_t i = 0; i < count; ++i) {
      if (i) line += "  ";
      line += fields[i];
    }
    return line;
  };
  constexpr size_t kMinBar = 10, kMaxBar = 40;
  // The widest text that fits, with a bar when the length is known and there is room.
  for (size_t count = fields.size(); count > 0; --count) {
    std::string text = join(count);
    if (total > 0 && text.size() + 3 + kMinBar <= room) {
      const size_t width = std::min(kMaxBar, room - text.size() - 3);
      const int64_t done = readed < total ? readed : total;
      const size_t filled = size_t(double(done) / double(total) * double(width));
      return "[" + std::string(filled, '#') + std::string(width - filled, ' ') + "] " + text;
    }
    if (text.size() <= room && (total <= 0 || count <= 2)) return text;
  }
  return fields[0].substr(0, room);
}

}  // namespace kx::httpget_tool
