// httpget: fetches one address with the getter component, into FILE (file mode) or to
// standard output (string mode).
//
//   httpget [-u USER] [-p PASSWORD] [-A AGENT] [-e REFERER] [--accept TYPES] [--post DATA]
//           [--binary] [--cache] [--string] URL [FILE]
//
// A progress bar goes to standard error when it is a terminal, fitted to its width. The
// last line on standard error is "ok N bytes" or "failed: REASON"; the exit code tells the
// reason too (see the usage text).
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "Report.h"
#include "framework/core/Thread.h"
#include "httpget/HTTPGet.h"

namespace {

const char kUsage[] =
    "usage: httpget [-u USER] [-p PASSWORD] [-A AGENT] [-e REFERER] [--accept TYPES]\n"
    "               [--post DATA] [--binary] [--cache] [--string] URL [FILE]\n"
    "  With FILE the body goes into FILE (file mode), otherwise to standard output\n"
    "  (string mode); --string takes string mode and writes FILE, if given, at the end.\n"
    "exit codes:\n"
    "  0  the file (or body) arrived whole\n"
    "  1  any other failure (stopped, no length announced with --binary, empty body)\n"
    "  2  bad arguments\n"
    "  3  could not resolve the host\n"
    "  4  could not connect (refused, unreachable, no response)\n"
    "  5  timed out\n"
    "  6  HTTP status outside 200-299\n"
    "  7  short body (broke off before, or went past, the announced length)\n"
    "  8  could not write the file\n";

int Usage(const char* message) {
  if (message) std::fprintf(stderr, "httpget: %s\n", message);
  std::fputs(kUsage, stderr);
  return 2;
}

// The terminal's width in columns: the terminal's own word, else COLUMNS, else 80.
int TerminalColumns() {
  winsize ws{};
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) return ws.ws_col;
  if (const char* columns = std::getenv("COLUMNS")) {
    const int n = std::atoi(columns);
    if (n > 0) return n;
  }
  return 80;
}

class ProgressBar {
 public:
  void Show(int32_t total, int32_t readed) {
    auto now = std::chrono::steady_clock::now();
    if (shown_ && now - lastDraw_ < std::chrono::milliseconds(100) && readed != total) return;
    lastDraw_ = now;
    shown_ = true;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    // The width is asked each time: the terminal may have been resized.
    const std::string line =
        kx::httpget_tool::ProgressLine(TerminalColumns(), total, readed, seconds);
    // Back to the line's start, the line, and the rest of the old line erased.
    std::fprintf(stderr, "\r%s\x1b[K", line.c_str());
    std::fflush(stderr);
  }
  void Clear() {
    if (shown_) std::fprintf(stderr, "\r\x1b[K");
  }

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point lastDraw_;
  bool shown_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  THTTPGet getter(nullptr);
  bool stringMode = false;
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    if (a == "-u" || a == "-p" || a == "-A" || a == "-e" || a == "--accept" || a == "--post") {
      const char* v = i + 1 < argc ? argv[++i] : nullptr;
      if (!v) return Usage(("option " + std::string(a) + " needs a value").c_str());
      if (a == "-u") getter.SetUserName(v);
      if (a == "-p") getter.SetPassword(v);
      if (a == "-A") getter.SetAgent(v);
      if (a == "-e") getter.SetReferer(v);
      if (a == "--accept") getter.SetAcceptTypes(v);
      if (a == "--post") getter.SetPostQuery(v);
    } else if (a == "--binary") {
      getter.SetBinaryData(true);
    } else if (a == "--cache") {
      getter.SetUseCache(true);
    } else if (a == "--string") {
      stringMode = true;
    } else if (a == "-h" || a == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--") {
      for (++i; i < argc; ++i)
        positional.emplace_back(argv[i]);
    } else if (a.size() > 1 && a[0] == '-') {
      return Usage(("unknown option " + std::string(a)).c_str());
    } else {
      positional.emplace_back(a);
    }
  }
  if (positional.empty() || positional.size() > 2) return Usage("expected URL [FILE]");
  const std::string url = positional[0];
  const std::string file = positional.size() > 1 ? positional[1] : std::string();
  if (url.empty()) return Usage("empty URL");
  const bool toFile = !file.empty() && !stringMode;

  TThread::InitSynchronization();
  getter.SetURL(url);
  getter.SetFileName(file);
  getter.SetWaitThread(true);

  ProgressBar bar;
  if (::isatty(STDERR_FILENO)) {
    getter.SetOnProgress(TOnProgressEvent(
        [&bar](TObject*, int32_t total, int32_t readed) { bar.Show(total, readed); }));
  }
  bool ok = false;
  uint64_t bytes = 0;
  std::string body;
  getter.SetOnDoneFile(TOnDoneFileEvent([&](TObject*, AnsiString, int32_t size) {
    ok = true;
    bytes = uint64_t(size < 0 ? 0 : size);
  }));
  getter.SetOnDoneString(TOnDoneStringEvent([&](TObject*, AnsiString result) {
    ok = true;
    bytes = result.size();
    body = std::move(result);
  }));
  getter.SetOnError(TNotifyEvent([&](TObject*) { ok = false; }));

  if (toFile)
    getter.GetFile();
  else
    getter.GetString();
  bar.Clear();
  // The worker frees itself just after the outcome; let it finish before the process ends.
  kx::WaitForHTTPGetWorkers(5000);

  if (ok && !toFile) {
    if (file.empty()) {
      ok = std::fwrite(body.data(), 1, body.size(), stdout) == body.size() &&
           std::fflush(stdout) == 0;
    } else if (std::FILE* f = std::fopen(file.c_str(), "wb")) {
      ok = std::fwrite(body.data(), 1, body.size(), f) == body.size();
      ok = std::fclose(f) == 0 && ok;
    } else {
      ok = false;
    }
  }
  if (ok) {
    std::fprintf(stderr, "ok %llu bytes\n", static_cast<unsigned long long>(bytes));
    return kx::httpget_tool::kExitOk;
  }
  // The getter's reason, or, when the transfer itself succeeded, the writing of the result.
  THTTPGetFailure failure = getter.LastFailure();
  const uint64_t received = getter.LastBytesReceived();
  const uint64_t announced = uint64_t(std::max<int32_t>(0, getter.LastAnnouncedSize()));
  if (failure == gfNone) failure = gfWrite;
  const std::string reason = kx::httpget_tool::FailureReason(
      failure, unsigned(getter.LastStatusCode()), received, announced,
      file.empty() ? std::string("standard output") : file);
  std::fprintf(stderr, "failed: %s\n", reason.c_str());
  return kx::httpget_tool::ExitCodeOf(failure);
}
