// htmlrender [options] [FILE]: parses a caption of the HTML dialect (UTF-8, from FILE or
// stdin), lays it out and dumps the items, the plain text or the markup, or draws it to a
// PNG file.
//
// Exit status: 0 done; 2 a bad argument or a bad input or output file (unreadable, a
// folder, not UTF-8 text, too large to draw, not writable); 1 any other failure. Every
// failure is one line on standard error.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "framework/graphics/Graphics.h"
#include "htmltext/HTMLDump.h"
#include "htmltext/HTMLParser.h"
#include "htmltext/HTMLRender.h"
#include "platform/kernel/Unicode.h"

namespace {

// Printed to standard output for -h or --help, and to standard error after a misuse.
const char kUsage[] =
    "usage: htmlrender [--font FACE] [--height H] [--style LETTERS] [--color C]\n"
    "                  [--link-color C] [--width W] [--line-gap N] [--line-spacing N]\n"
    "                  [--dump] [--text] [--html] [--png OUT] [--bg C] [FILE]\n"
    "  LETTERS: any of B, I, U, S. C: a colour number (decimal or 0x hex) or a colour name.\n"
    "  --width W wraps the text at W pixels; without it the text is not wrapped.\n"
    "  The caption is UTF-8 text from FILE, or from standard input without FILE.\n"
    "  Without --text, --html or --png the items are dumped (--dump).\n"
    "Exit status: 0 done, 2 bad arguments or a bad input or output file, 1 other failure.\n";

constexpr int kBadInput = 2;

// Reports a misuse: the problem line when there is one, then the usage, and always exit code 2.
int Usage(const std::string& problem) {
  if (!problem.empty()) std::fprintf(stderr, "htmlrender: %s\n", problem.c_str());
  std::fputs(kUsage, stderr);
  return kBadInput;
}

// A failure that is no misuse of the arguments: the message alone, without the usage.
int Fail(int code, const std::string& problem) {
  std::fprintf(stderr, "htmlrender: %s\n", problem.c_str());
  return code;
}

// Reads all of `f`; false with errno's description in `error` on a read failure (a folder
// opens like a file and fails here).
bool ReadAll(std::FILE* f, std::string& out, std::string& error) {
  // Reads in 64 KiB blocks. A short read means end of file or an error, and ferror tells them
  // apart; bytes read before an error are still appended.
  char buf[65536];
  for (;;) {
    const size_t n = std::fread(buf, 1, sizeof buf, f);
    out.append(buf, n);
    if (n < sizeof buf) break;
  }
  if (std::ferror(f)) {
    error = std::strerror(errno);
    return false;
  }
  return true;
}

// Well-formed UTF-8: no stray continuation bytes, no overlong forms, no surrogates, nothing
// beyond U+10FFFF.
bool IsUtf8(const std::string& s) {
  size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    size_t len;
    char32_t cp;
    if (c < 0x80) {
      ++i;
      continue;
    }
    // The lead byte gives the length and its payload bits: 110xxxxx for two bytes, 1110xxxx for
    // three and 11110xxx for four. A lone continuation byte or a lead of 0xF8 and above is
    // refused.
    if ((c & 0xE0) == 0xC0) {
      len = 2;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4;
      cp = c & 0x07;
    } else {
      return false;
    }
    // A sequence cut short by the end of the input is refused.
    if (i + len > s.size()) return false;
    for (size_t k = 1; k < len; ++k) {
      const unsigned char cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Overlong and out-of-range results are refused: C0 80 decodes to 0 in two bytes, below 0x80;
    // ED A0 80 gives the surrogate 0xD800; F4 90 80 80 gives 0x110000.
    if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
        cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += len;
  }
  return true;
}

// Pictures beyond this many pixels are refused rather than allocated.
constexpr int64_t kMaxPixels = int64_t(1) << 26;

bool ParseInt(const std::string& s, int& out) {
  int32_t v;
  // The value is read by THTMLParser::ReadInteger on its UTF-16 form; an empty value is refused
  // before that call.
  if (s.empty() || !THTMLParser::ReadInteger(kx::Utf8ToUtf16(s), v)) return false;
  out = v;
  return true;
}

bool ParseColor(const std::string& s, TColor& out) {
  if (s.empty()) return false;
  const std::u16string u = kx::Utf8ToUtf16(s);
  // A colour name is tried first. Otherwise strtoull with base 0 takes decimal, 0x hex or a
  // leading-0 octal number. The number must use up the whole string, must not start with '-'
  // (strtoull would wrap it) and must fit in 32 bits.
  if (THTMLParser::ColorFromName(u, out)) return true;
  char* end = nullptr;
  errno = 0;
  const unsigned long long v = std::strtoull(s.c_str(), &end, 0);
  if (errno || !end || *end || s[0] == '-' || v > 0xFFFFFFFFull) return false;
  out = TColor(uint32_t(v));
  return true;
}

// Letters ignore case and may repeat. An empty string gives an empty style set, and out changes
// only when every letter is known.
bool ParseStyle(const std::string& s, TFontStyles& out) {
  TFontStyles st;
  for (char c : s) {
    switch (c) {
      case 'B':
      case 'b':
        st.Include(fsBold);
        break;
      case 'I':
      case 'i':
        st.Include(fsItalic);
        break;
      case 'U':
      case 'u':
        st.Include(fsUnderline);
        break;
      case 'S':
      case 's':
        st.Include(fsStrikeOut);
        break;
      default:
        return false;
    }
  }
  out = st;
  return true;
}

}  // namespace

int Run(int argc, char** argv) {
  std::string face, file, png;
  // The have flags record which options were given, so only those override the THTMLData defaults.
  bool haveFace = false, haveHeight = false, haveStyle = false, haveColor = false, haveLink = false,
       dump = false, text = false, html = false, haveFile = false;
  // A width of -1 means no wrapping. Line gap and spacing default to 0 and are always applied.
  int height = 0, width = -1, lineGap = 0, lineSpacing = 0;
  TFontStyles style;
  TColor color = 0, linkColor = 0, bg = clWhite;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // value() takes the next argument whatever it looks like, so "--font --dump" names the face
    // "--dump". Options and FILE may come in any order.
    auto value = [&](std::string& v) {
      if (i + 1 >= argc) return false;
      v = argv[++i];
      return true;
    };
    std::string v;
    if (a == "--font") {
      if (!value(v)) return Usage("--font needs a face name");
      face = v;
      haveFace = true;
    } else if (a == "--height") {
      if (!value(v) || !ParseInt(v, height)) return Usage("--height needs an integer");
      haveHeight = true;
    } else if (a == "--style") {
      if (!value(v) || !ParseStyle(v, style)) return Usage("--style takes letters of B, I, U, S");
      haveStyle = true;
    } else if (a == "--color") {
      if (!value(v) || !ParseColor(v, color)) return Usage("--color needs a colour");
      haveColor = true;
    } else if (a == "--link-color") {
      if (!value(v) || !ParseColor(v, linkColor)) return Usage("--link-color needs a colour");
      haveLink = true;
    } else if (a == "--width") {
      if (!value(v) || !ParseInt(v, width) || width < 0)
        return Usage("--width needs a non-negative integer");
    } else if (a == "--line-gap") {
      if (!value(v) || !ParseInt(v, lineGap)) return Usage("--line-gap needs an integer");
    } else if (a == "--line-spacing") {
      if (!value(v) || !ParseInt(v, lineSpacing)) return Usage("--line-spacing needs an integer");
    } else if (a == "--dump") {
      dump = true;
    } else if (a == "--text") {
      text = true;
    } else if (a == "--html") {
      html = true;
    } else if (a == "--png") {
      if (!value(v) || v.empty()) return Usage("--png needs a file name");
      png = v;
    } else if (a == "--bg") {
      if (!value(v) || !ParseColor(v, bg)) return Usage("--bg needs a colour");
    } else if (a == "-h" || a == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a.size() > 1 && a[0] == '-') {
      return Usage("unknown option " + a);
    } else {
      if (haveFile) return Usage("only one FILE");
      file = a;
      haveFile = true;
    }
  }
  // With no output chosen, the dump is the default. Several outputs may be combined and appear in
  // the order dump, text, markup, PNG.
  if (!dump && !text && !html && png.empty()) dump = true;

  std::string input, error;
  const std::string source = haveFile ? file : std::string("standard input");
  if (haveFile) {
    std::FILE* in = std::fopen(file.c_str(), "rb");
    if (!in) return Fail(kBadInput, "cannot read " + file + ": " + std::strerror(errno));
    const bool ok = ReadAll(in, input, error);
    std::fclose(in);
    if (!ok) return Fail(kBadInput, "cannot read " + file + ": " + error);
  } else if (!ReadAll(stdin, input, error)) {
    return Fail(kBadInput, "cannot read standard input: " + error);
  }
  // Checked before Utf8ToUtf16, so malformed bytes are reported with exit 2 instead of being
  // converted.
  if (!IsUtf8(input)) return Fail(kBadInput, source + " is not UTF-8 text");

  THTMLRender render;
  THTMLData* data = render.Data();
  if (haveFace) data->SetDefaultFont(kx::Utf8ToUtf16(face));
  if (haveHeight) data->SetDefaultHeight(height);
  if (haveStyle) data->SetDefaultStyle(style);
  if (haveColor) data->SetDefaultColor(color);
  if (haveLink) data->SetLinkColor(linkColor);
  data->SetLineGap(lineGap);
  data->SetLineSpacing(lineSpacing);
  // Without --width, PrepareText gets 0 and false; with it, the width and true, which turns
  // wrapping on.
  render.PrepareText(kx::Utf8ToUtf16(input), width < 0 ? 0 : width, width >= 0);

  if (dump) std::fputs(kx::HTMLDump(*data).c_str(), stdout);
  if (text) std::printf("%s\n", kx::HTMLQuote(render.AsText()).c_str());
  if (html) std::printf("%s\n", kx::HTMLQuote(data->GenerateHTML()).c_str());
  if (!png.empty()) {
    const TSize size = data->TextSize();
    // Each side is at least 1 pixel, so an empty caption still gives a 1 x 1 picture. The limit is
    // 2^26 = 67,108,864 pixels: 8192 x 8192 passes and 8192 x 8193 is refused.
    const int w = size.cx < 1 ? 1 : size.cx, h = size.cy < 1 ? 1 : size.cy;
    if (int64_t(w) * h > kMaxPixels)
      return Fail(kBadInput, source + " is too large to draw (" + std::to_string(w) + " x " +
                                 std::to_string(h) + " pixels)");
    TBitmap bitmap(w, h);
    TCanvas* canvas = bitmap.Canvas();
    // The background fills the whole bitmap before the text is drawn over it.
    canvas->Brush()->SetColor(bg);
    canvas->FillRect(Rect(0, 0, w, h));
    render.DrawText(canvas, Point(0, 0), Rect(0, 0, w, h), clNone);
    if (!bitmap.SaveToPngFile(png)) return Fail(kBadInput, "cannot write " + png);
  }
  // Buffered output that cannot be written counts as failure 1, even after a successful render.
  if (std::fflush(stdout) != 0) return Fail(1, "cannot write standard output");
  return 0;
}

int main(int argc, char** argv) {
  // Any exception from Run becomes exit 1 with one line on standard error.
  try {
    return Run(argc, argv);
  } catch (const std::exception& e) {
    return Fail(1, std::string("failed: ") + e.what());
  } catch (...) {
    return Fail(1, "failed");
  }
}
