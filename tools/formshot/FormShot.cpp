/*
 * Turns command-line arguments into Options and then into a PNG of a form. ParseArguments takes
 * the two files, pulls --scale out of the rest and hands the remaining flag/value pairs to
 * ParseScript, which turns them into Steps. Run reads the layout file, starts the headless display
 * if needed, sets the scale and calls Render. Render registers the known classes, builds the root
 * form from the layout text, shows it, replays the steps, takes a screenshot and deletes the form.
 * Key steps keep the key name as text, and ParseKeyName parses it again during replay, so parsing
 * and replay must accept the same names.
 */
#include "FormShot.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "framework/controls/Forms.h"
#include "framework/controls/Register.h"
#include "framework/core/Streaming.h"
#include "framework/core/TypInfo.h"
#include "platform/display/Headless.h"
#include "platform/kernel/Unicode.h"
#include "platform/user/User.h"

#include "controls/Register.h"
#include "httpget/Register.h"
#include "marquee/Register.h"

namespace kx::formshot {
namespace {

// Lowercases byte by byte through unsigned char, so bytes above 127 stay valid input for tolower;
// used for key names and the "object" keyword.
std::string Lower(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    c = char(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

// Accepts an optional leading '-' followed by decimal digits only, with no '+' and no blanks. The
// nine-character cap keeps the value within int without an overflow check: the largest inputs are
// "999999999" and "-99999999".
bool ParseInt(std::string_view s, int* out) {
  if (s.empty() || s.size() > 9) return false;
  size_t i = 0;
  bool negative = false;
  if (s[0] == '-') {
    negative = true;
    i = 1;
    // A lone "-" has no digits and is refused.
    if (s.size() == 1) return false;
  }
  int v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
  }
  *out = negative ? -v : v;
  return true;
}

// "object Name: TClass" on the first non-blank line: the class name, or "".
std::string RootClassName(std::string_view text, size_t* classPos) {
  std::istringstream in{std::string(text)};
  std::string line;
  // offset counts each skipped blank line plus its '\n', so *classPos indexes the original text; a
  // trailing '\r' stays inside line and is counted as well.
  size_t offset = 0;
  while (std::getline(in, line)) {
    size_t start = line.find_first_not_of(" \t\r");
    if (start == std::string::npos) {
      offset += line.size() + 1;
      continue;
    }
    // The first non-blank line decides. Anything but "object " in any letter case yields "", so a
    // root that starts with another keyword is refused.
    if (Lower(line.substr(start, 7)) != "object ") return {};
    size_t colon = line.find(':', start);
    if (colon == std::string::npos) return {};
    size_t b = line.find_first_not_of(" \t", colon + 1);
    if (b == std::string::npos) return {};
    size_t e = b;
    // The class name runs over letters, digits and '_'. Example: "\n  object F: TMyForm" gives
    // offset 1, b 12, *classPos 13 and the name "TMyForm".
    while (e < line.size() && (std::isalnum(static_cast<unsigned char>(line[e])) || line[e] == '_'))
      ++e;
    *classPos = offset + b;
    return line.substr(b, e - b);
  }
  return {};
}

// Drops "OnXxx = Method" lines: the generic root form has no methods to bind them to.
std::string WithoutEvents(std::string_view text) {
  std::istringstream in{std::string(text)};
  std::string line, out;
  while (std::getline(in, line)) {
    size_t s = line.find_first_not_of(" \t");
    bool event = false;
    // A candidate line starts with "On" after its indent, contains '=' and has no quote, so string
    // values that merely contain "On" or '=' are left alone.
    if (s != std::string::npos && line.compare(s, 2, "On") == 0) {
      size_t eq = line.find('=', s);
      if (eq != std::string::npos && line.find('\'', s) == std::string::npos) {
        std::string name = line.substr(s, eq - s);
        while (!name.empty() && (name.back() == ' ' || name.back() == '\t'))
          name.pop_back();
        // Only a bare name before '=' counts: "OnClick = Button1Click" is blanked, while a name
        // containing a dot or an inner space is kept.
        event = name.find('.') == std::string::npos && name.find(' ') == std::string::npos;
      }
    }
    // Keep the line count, so that error line numbers still point into the file.
    out += event ? std::string() : line;
    out += '\n';
  }
  return out;
}

// Reads a whole file; false with the reason in `error` (a folder opens, then fails to read).
bool ReadFile(const std::string& path, std::string* out, std::string* error) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    *error = std::strerror(errno);
    return false;
  }
  char buf[65536];
  size_t n;
  // Reads in 64 KiB blocks until fread returns 0. Only ferror counts as a failure, not end of
  // file, and the data is appended to out, not put in its place.
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
    out->append(buf, n);
  const bool ok = !std::ferror(f);
  if (!ok) *error = std::strerror(errno);
  std::fclose(f);
  return ok;
}

// A scale from 1 to 4 that is a whole number of quarters, written as a plain decimal
// ("1.5", not "3/2", "1.5x" or "1e0").
bool ParseScale(const std::string& text, double* scale) {
  // Only digits and '.' pass, and at most eight characters, so from_chars never sees a sign or an
  // exponent.
  if (text.empty() || text.size() > 8) return false;
  for (char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c)) && c != '.') return false;
  double v = 0;  // whatever the process locale's decimal separator is
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || v < 1 || v > 4) return false;
  // Quarter test: 1.25 * 4 is 5, a whole number, and passes; 1.3 * 4 is 5.2 and is refused.
  if (v * 4 != double(int(v * 4))) return false;
  *scale = v;
  return true;
}

}  // namespace

// Modifier prefixes are stripped one after another in any order and OR-ed into *shift, so
// "Ctrl+Shift+F5" gives kCtrl|kShift and leaves "f5". A repeated prefix sets its bit again.
bool ParseKeyName(std::string_view name, unsigned* vk, unsigned* shift) {
  *shift = 0;
  std::string n = Lower(name);
  for (;;) {
    if (n.rfind("shift+", 0) == 0) {
      *shift |= kx::headless::kShift;
      n = n.substr(6);
    } else if (n.rfind("ctrl+", 0) == 0) {
      *shift |= kx::headless::kCtrl;
      n = n.substr(5);
    } else if (n.rfind("alt+", 0) == 0) {
      *shift |= kx::headless::kAlt;
      n = n.substr(4);
    } else {
      break;
    }
  }
  static const struct {
    const char* name;
    unsigned vk;
  } kKeys[] = {
      {"tab", VK_TAB},      {"enter", VK_RETURN},  {"return", VK_RETURN},  {"escape", VK_ESCAPE},
      {"esc", VK_ESCAPE},   {"space", VK_SPACE},   {"backspace", VK_BACK}, {"delete", VK_DELETE},
      {"del", VK_DELETE},   {"insert", VK_INSERT}, {"left", VK_LEFT},      {"right", VK_RIGHT},
      {"up", VK_UP},        {"down", VK_DOWN},     {"home", VK_HOME},      {"end", VK_END},
      {"pageup", VK_PRIOR}, {"pagedown", VK_NEXT}, {"apps", VK_APPS}};
  // Named keys are tried first, so "del" or "end" is never read as separate letters.
  for (const auto& k : kKeys) {
    if (n == k.name) {
      *vk = k.vk;
      return true;
    }
  }
  // A single letter or digit maps to its uppercase character code, which is the virtual-key value
  // for letters and digits. A lone "f" is therefore the F key, not a function key.
  if (n.size() == 1 && std::isalnum(static_cast<unsigned char>(n[0]))) {
    *vk = unsigned(std::toupper(static_cast<unsigned char>(n[0])));
    return true;
  }
  // Otherwise "f1" to "f12" map onto consecutive codes from VK_F1: "f5" gives VK_F1 + 4. "f0",
  // "f13" and "f1x" are refused.
  if (n.size() >= 2 && n[0] == 'f') {
    int f = 0;
    if (ParseInt(n.substr(1), &f) && f >= 1 && f <= 12) {
      *vk = VK_F1 + unsigned(f - 1);
      return true;
    }
  }
  return false;
}

bool ParseScript(const std::vector<std::string>& args, std::vector<Step>* steps,
                 std::string* error) {
  // Arguments are consumed in flag/value pairs. Any token in a flag position that is not a step
  // flag is an error, and a final flag with no value is reported by name.
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a != "--ticks" && a != "--type" && a != "--key" && a != "--click" && a != "--focus") {
      *error = "unknown argument '" + a + "'";
      return false;
    }
    if (i + 1 >= args.size()) {
      *error = a + " needs a value";
      return false;
    }
    const std::string& v = args[++i];
    Step s;
    if (a == "--ticks") {
      s.kind = Step::Kind::Ticks;
      // A count of zero is allowed and becomes Tick(0) during replay.
      if (!ParseInt(v, &s.count) || s.count < 0) {
        *error = "--ticks takes a count of 10 ms ticks, not '" + v + "'";
        return false;
      }
    } else if (a == "--type") {
      s.kind = Step::Kind::Type;
      s.text = kx::Utf8ToUtf16(v);
    } else if (a == "--key") {
      s.kind = Step::Kind::Key;
      unsigned vk, shift;
      // The key is checked now, so a bad name fails before any rendering, but only the name is
      // stored; Render parses it again.
      if (!ParseKeyName(v, &vk, &shift)) {
        *error = "unknown key '" + v + "'";
        return false;
      }
      s.name = v;
    } else if (a == "--click") {
      s.kind = Step::Kind::Click;
      // Splits at the first comma. Both halves must pass ParseInt, so negative coordinates are
      // accepted and blanks are not.
      size_t comma = v.find(',');
      if (comma == std::string::npos || !ParseInt(v.substr(0, comma), &s.x) ||
          !ParseInt(v.substr(comma + 1), &s.y)) {
        *error = "--click takes X,Y, not '" + v + "'";
        return false;
      }
    } else {
      // The only flag left is --focus. Its name is checked against the form only during Render.
      s.kind = Step::Kind::Focus;
      s.name = v;
    }
    steps->push_back(std::move(s));
  }
  return true;
}

bool ParseArguments(const std::vector<std::string>& args, Options* options, std::string* error) {
  if (args.size() < 2) {
    *error = "a layout file and an output file are needed";
    return false;
  }
  // Both files must come before any option, so "--scale 2 in out" is refused instead of being read
  // as two files.
  if (args[0].rfind("--", 0) == 0 || args[1].rfind("--", 0) == 0) {
    *error = "the layout file and the output file come first";
    return false;
  }
  options->layoutPath = args[0];
  options->outPath = args[1];
  // --scale is an option of the picture, not a step: it may stand anywhere after the files.
  std::vector<std::string> script;
  // --scale and its value are kept out of the script. A repeated --scale overwrites the earlier
  // one, and a missing value becomes "", which fails ParseScale and is quoted empty in the
  // message.
  for (size_t i = 2; i < args.size(); ++i) {
    if (args[i] != "--scale") {
      script.push_back(args[i]);
      // A step's value is never taken for an option ("--type --scale" types "--scale").
      if (args[i] == "--ticks" || args[i] == "--type" || args[i] == "--key" ||
          args[i] == "--click" || args[i] == "--focus") {
        // A step flag at the very end is passed on alone, so ParseScript can report that it needs
        // a value.
        if (i + 1 < args.size()) script.push_back(args[++i]);
      }
      continue;
    }
    const std::string v = i + 1 < args.size() ? args[++i] : std::string();
    if (!ParseScale(v, &options->scale)) {
      *error =
          "--scale needs a number from 1 to 4 in quarters (1, 1.25, 1.5, 2...), not '" + v + "'";
      return false;
    }
  }
  // options->scale keeps its default of 1 when no --scale was given.
  return ParseScript(script, &options->steps, error);
}

// Runs before the layout is read, so that FindClass can find a registered root class.
void RegisterKnownClasses() {
  RegisterFrameworkClasses();
  RegisterControlsClasses();
  RegisterMarqueeClasses();
  RegisterHTTPGetClasses();
}

bool Render(std::string_view layout, const std::vector<Step>& steps, Image* image,
            std::string* error) {
  // Render repeats the display check so that it also works when called directly instead of through
  // Run.
  if (kx::CurrentDisplay() != kx::DisplayKind::Headless && !kx::headless::Start()) {
    *error = "the headless display could not be started";
    return false;
  }
  RegisterKnownClasses();

  size_t classPos = 0;
  std::string className = RootClassName(layout, &classPos);
  if (className.empty()) {
    *error = "line 1: the layout does not start with 'object Name: TClass'";
    return false;
  }
  // A registered form class is created as itself; any other root becomes a plain TForm
  // (with the event bindings dropped, since it has no handlers).
  TCustomForm* form = nullptr;
  std::string text(layout);
  const TClassInfo* cls = FindClass(className);
  // A root is created as its own class only when it is registered, creatable and derived from
  // TCustomForm. If the cast still yields no form, the fallback below applies.
  if (cls && cls->CanCreate() && cls->InheritsFrom(TCustomForm::StaticClass())) {
    form = dynamic_cast<TCustomForm*>(cls->Create(nullptr));
  }
  if (!form) {
    // The name is swapped for TForm at the position RootClassName found, and this happens before
    // WithoutEvents because removing event lines would shift later offsets.
    text.replace(classPos, className.size(), "TForm");
    text = WithoutEvents(text);
    form = new TForm(nullptr);
  }
  TLayoutError err;
  // Errors carry line numbers of text, which match the file because WithoutEvents keeps every
  // line.
  if (!ReadComponentText(text, form, &err)) {
    *error = "line " + std::to_string(err.line) + ": " + err.message;
    delete form;
    return false;
  }
  // DoCreate, then Show, then one zero-length tick of the virtual clock, all before the first step
  // is replayed.
  form->DoCreate();
  form->Show();
  kx::headless::Tick(0);

  bool ok = true;
  for (const Step& s : steps) {
    switch (s.kind) {
      case Step::Kind::Ticks:
        // Each tick is 10 ms: --ticks 5 advances the clock by 50.
        kx::headless::Tick(uint32_t(s.count) * 10u);
        break;
      case Step::Kind::Type:
        kx::headless::TypeText(s.text);
        break;
      case Step::Kind::Key: {
        unsigned vk = 0, shift = 0;
        // The result is ignored because ParseScript already accepted this name.
        ParseKeyName(s.name, &vk, &shift);
        kx::headless::PressKey(vk, shift);
        break;
      }
      case Step::Kind::Click:
        kx::headless::Click(s.x, s.y);
        break;
      case Step::Kind::Focus: {
        // Only a windowed component found by name can take the focus. On failure, break leaves
        // only the switch, so the loop stops on ok.
        auto* c = dynamic_cast<TWinControl*>(form->FindComponent(s.name));
        if (!c) {
          *error = "--focus: no windowed control named '" + s.name + "'";
          ok = false;
          break;
        }
        if (!c->CanFocus()) {
          *error = "--focus: '" + s.name + "' cannot take the focus";
          ok = false;
          break;
        }
        c->SetFocus();
        kx::headless::Tick(0);
        break;
      }
    }
    if (!ok) break;
  }
  // The screenshot is taken only when every step succeeded. The form is deleted either way, and a
  // zero-length tick follows.
  if (ok) *image = kx::headless::Screenshot();
  delete form;
  kx::headless::Tick(0);
  return ok;
}

int Run(const Options& options, std::string* error) {
  std::string layout, reason;
  // The file is read before the display is started, so an unreadable layout exits with 2 even
  // where no display exists.
  if (!ReadFile(options.layoutPath, &layout, &reason)) {
    *error = "cannot read '" + options.layoutPath + "': " + reason;
    return 2;
  }
  // The display is the one failure that is not the caller's input.
  if (kx::CurrentDisplay() != kx::DisplayKind::Headless && !kx::headless::Start()) {
    *error = "the headless display could not be started";
    return 1;
  }
  // The scale is set before Render builds the form, so the screenshot has that many pixels per
  // logical pixel.
  kx::headless::SetScale(options.scale);
  Image image;
  if (!Render(layout, options.steps, &image, error)) {
    *error = options.layoutPath + ": " + *error;
    return 2;
  }
  // An image with no width or no height is refused instead of being saved.
  if (image.width <= 0 || image.height <= 0) {
    *error = options.layoutPath + ": the form has an empty client area";
    return 2;
  }
  if (!kx::SavePng(image, options.outPath)) {
    *error = "cannot write '" + options.outPath + "'";
    return 2;
  }
  return 0;
}

}  // namespace kx::formshot
