// formshot LAYOUT OUT.png [STEPS...]: renders a layout description headless, after
// scripted input, to a PNG. Exit status: 0 done, 2 bad arguments or a bad layout or
// output file, 1 no display.
#include <cstdio>
#include <string>
#include <vector>

#include "FormShot.h"

namespace {

const char kUsage[] =
    "usage: formshot LAYOUT OUT.png [--scale N] [--ticks N] [--type TEXT] [--key NAME]\n"
    "                [--click X,Y] [--focus NAME]...\n"
    "  Builds the layout description LAYOUT on a headless display, runs the steps in\n"
    "  order (N ticks of 10 ms, typed TEXT, a key such as Tab or Shift+Tab, a click at\n"
    "  client X,Y, the focus to the control NAME) and writes the client area to OUT.png,\n"
    "  drawn at N pixels per logical pixel with --scale (1 to 4 in quarters, such as\n"
    "  1.5 for a 144 dpi desktop; default 1).\n"
    "Exit status: 0 done, 2 bad arguments or a bad layout or output file, 1 no display.\n";

// --help or -h as an option, not as the value of a step (--type -h types "-h").
bool AsksForHelp(const std::vector<std::string>& args) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") return true;
    if (a == "--ticks" || a == "--type" || a == "--key" || a == "--click" || a == "--focus" ||
        a == "--scale")
      ++i;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (AsksForHelp(args)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  kx::formshot::Options options;
  std::string error;
  if (!kx::formshot::ParseArguments(args, &options, &error)) {
    std::fprintf(stderr, "formshot: %s\n", error.c_str());
    std::fputs(kUsage, stderr);
    return 2;
  }
  const int rc = kx::formshot::Run(options, &error);
  if (rc != 0) std::fprintf(stderr, "formshot: %s\n", error.c_str());
  return rc;
}
