/*
 * Converts a component tree to and from a text layout of "object Name: Class" blocks, which hold
 * "Prop = value" lines and nested child blocks, each closed by "end". On the read side, Tokenize
 * turns the whole text into tokens first. Reader then walks them: it creates child components by
 * class name, converts each value with ConvertValue against the property's info, and keeps
 * component references until the whole text is read. If a read fails, it deletes the components it
 * created. On the write side, FormatValue formats stored properties, WriteProperties flattens
 * nested objects into dotted names, and ChildBlocks groups owned components so that WriteChildren
 * can nest them under their parents.
 */
#include "framework/core/Streaming.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <set>
#include <vector>

#include "framework/core/TypInfo.h"
#include "platform/kernel/Kernel.h"
#include "platform/kernel/Unicode.h"

namespace {

// Deeper nesting than any real layout; bounds the reader's recursion on hostile input.
constexpr int kMaxDepth = 64;
// Bounds how deep WriteProperties follows object properties inside object properties; levels
// deeper than this are left out of the text without an error.
constexpr int kMaxObjectDepth = 16;  // nested persistent objects (Font.Name ...)

// ---------------------------------------------------------------------------------------
// Tokens
enum class Tok {
  Ident,
  Number,
  String,
  Equals,
  Colon,
  LBracket,
  RBracket,
  Comma,
  Dot,
  Plus,
  // Line breaks are tokens because every header and property line must end with one; End is
  // appended once, after the last real token.
  Newline,
  End
};

// For Ident and Number, text keeps the spelling as written; for String, str holds the decoded
// UTF-16 units. line is the 1-based line on which the token starts, so a string token carries its
// first line.
struct Token {
  Tok kind = Tok::End;
  std::string text;    // identifier or number as written
  std::u16string str;  // string value
  int line = 1;
};

// Readable token names for error messages such as "expected a value, found the end of the line".
const char* TokName(Tok k) {
  switch (k) {
    case Tok::Ident:
      return "a name";
    case Tok::Number:
      return "a number";
    case Tok::String:
      return "a string";
    case Tok::Equals:
      return "\"=\"";
    case Tok::Colon:
      return "\":\"";
    case Tok::LBracket:
      return "\"[\"";
    case Tok::RBracket:
      return "\"]\"";
    case Tok::Comma:
      return "\",\"";
    case Tok::Dot:
      return "\".\"";
    case Tok::Plus:
      return "\"+\"";
    case Tok::Newline:
      return "the end of the line";
    case Tok::End:
      return "the end of the text";
  }
  return "?";
}

// ASCII only: a byte of 0x80 or more never starts or continues a name, so a non-ASCII letter is
// reported as an unexpected character code.
bool IsIdentStart(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool IsIdentChar(char c) {
  return IsIdentStart(c) || (c >= '0' && c <= '9');
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsHex(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Fills err only when it is non-null and always returns false, so callers can write "return
// Fail(...)" and stop at the first fault.
bool Fail(TLayoutError* err, int line, std::string message) {
  if (err) {
    err->line = line;
    err->message = std::move(message);
  }
  return false;
}

// Splits the whole text into tokens; false with the line of the first lexical fault.
bool Tokenize(std::string_view s, std::vector<Token>* out, TLayoutError* err) {
  size_t i = 0;
  int line = 1;
  // Skips a UTF-8 byte-order mark so that it does not fail as an unexpected character.
  if (s.substr(0, 3) == "\xEF\xBB\xBF") i = 3;
  // Stamps each token with the current line; a Newline token gets the line it ends, because the
  // counter moves on only after the push.
  auto push = [&](Tok k, std::string text = {}) {
    Token t;
    t.kind = k;
    t.text = std::move(text);
    t.line = line;
    out->push_back(std::move(t));
  };
  while (i < s.size()) {
    char c = s[i];
    if (c == '\n') {
      push(Tok::Newline);
      ++line;
      ++i;
    } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
      ++i;
    } else if (IsIdentStart(c)) {
      size_t b = i;
      while (i < s.size() && IsIdentChar(s[i]))
        ++i;
      push(Tok::Ident, std::string(s.substr(b, i - b)));
    } else if (IsDigit(c) || (c == '-' && i + 1 < s.size() && IsDigit(s[i + 1])) || c == '$' ||
               (c == '-' && i + 1 < s.size() && s[i + 1] == '$')) {
      // A "-" starts a number only before a digit or "$", so "-x" fails as an unexpected
      // character. The token keeps its sign and "$", so "-$1F" stays "-$1F" for ParseInteger.
      size_t b = i;
      if (s[i] == '-') ++i;
      if (s[i] == '$') {
        ++i;
        // "$" must be followed by at least one hex digit; a lone "$" or "$G" is malformed.
        if (i >= s.size() || !IsHex(s[i])) return Fail(err, line, "malformed hexadecimal number");
        while (i < s.size() && IsHex(s[i]))
          ++i;
      } else {
        while (i < s.size() && IsDigit(s[i]))
          ++i;
        if (i < s.size() && s[i] == '.') {
          ++i;
          while (i < s.size() && IsDigit(s[i]))
            ++i;
        }
        if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
          size_t e = i + 1;
          if (e < s.size() && (s[e] == '+' || s[e] == '-')) ++e;
          if (e < s.size() && IsDigit(s[e])) {
            i = e;
            while (i < s.size() && IsDigit(s[i]))
              ++i;
          }
        }
      }
      // A number running straight into a name character is refused, e.g. "12px" or "$FFG", instead
      // of being split into two tokens.
      if (i < s.size() && IsIdentChar(s[i])) return Fail(err, line, "malformed number");
      push(Tok::Number, std::string(s.substr(b, i - b)));
    } else if (c == '\'' || c == '#') {
      // Quoted runs and #NNN codes, side by side, form one string.
      Token t;
      t.kind = Tok::String;
      t.line = line;
      while (i < s.size() && (s[i] == '\'' || s[i] == '#')) {
        if (s[i] == '\'') {
          ++i;
          std::string run;
          for (;;) {
            // A quoted run cannot cross a line break or the end of the text; the error names the
            // line where the string began.
            if (i >= s.size() || s[i] == '\n') return Fail(err, line, "unterminated string");
            if (s[i] == '\'') {
              // A doubled quote inside a run is one literal quote, so 'It''s' reads as It's.
              if (i + 1 < s.size() && s[i + 1] == '\'') {
                run.push_back('\'');
                i += 2;
                continue;
              }
              ++i;
              break;
            }
            run.push_back(s[i++]);
          }
          // Each run is converted from UTF-8 as a whole, so multi-byte characters inside quotes
          // stay intact.
          t.str += kx::Utf8ToUtf16(run);
        } else {
          ++i;
          // "#" takes a decimal code or "$" plus hex digits. The limit is checked after every
          // digit, so the value can never overflow, and each code becomes exactly one UTF-16 unit.
          // A pair of codes can therefore spell a surrogate pair.
          uint32_t code = 0;
          size_t b = i;
          if (i < s.size() && s[i] == '$') {
            ++i;
            b = i;
            while (i < s.size() && IsHex(s[i])) {
              code = code * 16 + uint32_t(IsDigit(s[i]) ? s[i] - '0' : (s[i] | 0x20) - 'a' + 10);
              if (code > 0xFFFF) return Fail(err, line, "character code out of range");
              ++i;
            }
          } else {
            while (i < s.size() && IsDigit(s[i])) {
              code = code * 10 + uint32_t(s[i] - '0');
              if (code > 0xFFFF) return Fail(err, line, "character code out of range");
              ++i;
            }
          }
          // "#" with no digits after it, or "#$" with no hex digits, is refused.
          if (i == b) return Fail(err, line, "malformed character code after \"#\"");
          t.str.push_back(char16_t(code));
        }
      }
      out->push_back(std::move(t));
    } else {
      Tok k;
      switch (c) {
        case '=':
          k = Tok::Equals;
          break;
        case ':':
          k = Tok::Colon;
          break;
        case '[':
          k = Tok::LBracket;
          break;
        case ']':
          k = Tok::RBracket;
          break;
        case ',':
          k = Tok::Comma;
          break;
        case '.':
          k = Tok::Dot;
          break;
        case '+':
          k = Tok::Plus;
          break;
        default: {
          // Printable ASCII appears in the message as itself; any other byte, such as a UTF-8 lead
          // byte, appears as its number.
          unsigned char u = static_cast<unsigned char>(c);
          char buf[64];
          if (u >= 0x21 && u < 0x7F)
            std::snprintf(buf, sizeof buf, "unexpected character \"%c\"", c);
          else
            std::snprintf(buf, sizeof buf, "unexpected character code %u", unsigned(u));
          return Fail(err, line, buf);
        }
      }
      push(k);
      ++i;
    }
  }
  // The final End token keeps the list non-empty, which Reader::Peek relies on when it clamps to
  // the last token.
  push(Tok::End);
  return true;
}

// ---------------------------------------------------------------------------------------
// Values as read, before they meet a property.
struct RawValue {
  // kind is set by the value's first token. Set elements are only collected as names here;
  // ConvertValue checks them against the property's enumeration.
  enum Kind { Ident, Number, String, Set } kind = Ident;
  std::string text;                   // Ident, Number
  std::u16string str;                 // String
  std::vector<std::string> elements;  // Set
  int line = 0;
};

// Accepts an optional "-", then decimal digits or "$" plus hex digits. All digits must be
// consumed, so "12x" or "--5" fails.
bool ParseInteger(std::string_view text, int64_t* out) {
  bool neg = !text.empty() && text[0] == '-';
  std::string_view digits = neg ? text.substr(1) : text;
  int base = 10;
  if (!digits.empty() && digits[0] == '$') {
    base = 16;
    digits = digits.substr(1);
  }
  if (digits.empty()) return false;
  uint64_t v = 0;
  auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v, base);
  if (ec != std::errc() || p != digits.data() + digits.size()) return false;
  // Non-negative hex of up to 32 bits is read as a signed 32-bit pattern: $FFFFFFFF gives -1 and
  // $80000000 gives -2147483648. A wider value such as $100000000 falls through and stays
  // 4294967296.
  if (base == 16 && !neg && v <= 0xFFFFFFFFull) {
    *out = int64_t(int32_t(uint32_t(v)));  // 32 bits, as written: $FF000005 is clWindow
    return true;
  }
  if (neg) {
    // A negative magnitude of exactly 2^63 maps to the int64 minimum directly, because -int64_t(v)
    // would overflow. Anything larger is refused.
    if (v > uint64_t(std::numeric_limits<int64_t>::max()) + 1) return false;
    *out = v == uint64_t(std::numeric_limits<int64_t>::max()) + 1
               ? std::numeric_limits<int64_t>::min()
               : -int64_t(v);
  } else {
    if (v > uint64_t(std::numeric_limits<int64_t>::max())) return false;
    *out = int64_t(v);
  }
  return true;
}

// Besides numbers, the identifiers NAN and INF (in any case) are accepted, matching what
// FormatFloat writes for positive values. A "$" number goes through ParseInteger; any other number
// must be consumed completely by from_chars.
bool ParseFloat(const RawValue& v, double* out) {
  if (v.kind == RawValue::Ident) {
    if (kx::SameText(v.text, "NAN"))
      *out = std::numeric_limits<double>::quiet_NaN();
    else if (kx::SameText(v.text, "INF"))
      *out = std::numeric_limits<double>::infinity();
    else
      return false;
    return true;
  }
  if (v.kind != RawValue::Number) return false;
  if (v.text.find('$') != std::string::npos) {
    int64_t i;
    if (!ParseInteger(v.text, &i)) return false;
    *out = double(i);
    return true;
  }
  const char* b = v.text.data();
  const char* e = b + v.text.size();
  auto [p, ec] = std::from_chars(b, e, *out);
  return ec == std::errc() && p == e;
}

// The stored form of `raw` for `prop`; false with a message naming what is wrong.
bool ConvertValue(const TPropInfo* prop, const RawValue& raw, TPropValue* out, std::string* why) {
  const std::string& name = prop->Name();
  switch (prop->Kind()) {
    case TPropKind::Integer:
    case TPropKind::Color: {
      // The number is kept as int64 with no narrower range check here; if the property rejects it,
      // SetValue fails and the caller reports "value out of range".
      if (raw.kind == RawValue::Number) {
        int64_t i;
        if (!ParseInteger(raw.text, &i)) {
          *why = "\"" + raw.text + "\" is not an integer (property " + name + ")";
          return false;
        }
        *out = i;
        return true;
      }
      int32_t v;
      // An identifier is accepted only when the property has an ident map that knows it; this is
      // how named constants are stored as their integer values.
      if (raw.kind == RawValue::Ident && prop->Idents() &&
          prop->Idents()->IdentToInt(raw.text, &v)) {
        *out = int64_t(v);
        return true;
      }
      *why = raw.kind == RawValue::Ident ? "unknown value \"" + raw.text + "\" for property " + name
                                         : "property " + name + " needs an integer";
      return false;
    }
    // Only the identifiers True and False, in any case, are accepted; numbers such as 1 are
    // refused.
    case TPropKind::Bool: {
      if (raw.kind == RawValue::Ident) {
        if (kx::SameText(raw.text, "True")) {
          *out = true;
          return true;
        }
        if (kx::SameText(raw.text, "False")) {
          *out = false;
          return true;
        }
      }
      *why = "property " + name + " needs True or False";
      return false;
    }
    case TPropKind::Enum: {
      if (raw.kind == RawValue::Ident && prop->EnumInfo()) {
        int o = prop->EnumInfo()->Ordinal(raw.text);
        if (o >= 0) {
          *out = int64_t(o);
          return true;
        }
        *why = "unknown element \"" + raw.text + "\" of " + prop->EnumInfo()->TypeName() +
               " (property " + name + ")";
        return false;
      }
      *why = "property " + name + " needs an element name";
      return false;
    }
    case TPropKind::Set: {
      if (raw.kind != RawValue::Set || !prop->EnumInfo()) {
        *why = "property " + name + " needs a set in brackets";
        return false;
      }
      // Each element sets the bit at its ordinal: [a, c] with ordinals 0 and 2 gives mask 5. A
      // repeated element sets the same bit again. Ordinals above 62 are refused so that the shift
      // never reaches the sign bit.
      int64_t mask = 0;
      for (const std::string& e : raw.elements) {
        int o = prop->EnumInfo()->Ordinal(e);
        if (o < 0 || o > 62) {
          *why = "unknown element \"" + e + "\" of " + prop->EnumInfo()->TypeName() +
                 " (property " + name + ")";
          return false;
        }
        mask |= int64_t(1) << o;
      }
      *out = mask;
      return true;
    }
    case TPropKind::Float:
    case TPropKind::Double: {
      double d;
      if (!ParseFloat(raw, &d)) {
        *why = "property " + name + " needs a number";
        return false;
      }
      *out = d;
      return true;
    }
    case TPropKind::String:
      if (raw.kind != RawValue::String) {
        *why = "property " + name + " needs a string";
        return false;
      }
      *out = raw.str;
      return true;
    case TPropKind::AnsiString:
      if (raw.kind != RawValue::String) {
        *why = "property " + name + " needs a string";
        return false;
      }
      *out = kx::UnicodeToAnsi(raw.str);
      return true;
    case TPropKind::Object:
      *why = "property " + name + " is an object; assign its properties (" + name + ".Name = ...)";
      return false;
    case TPropKind::Event:
    case TPropKind::Component:
      *why = "property " + name + " cannot be assigned here";
      return false;
  }
  // Reached only when Kind returns a value outside the enumeration.
  return false;
}

// ---------------------------------------------------------------------------------------
// The reader
class Reader {
 public:
  // Owns the token list; err may be null, in which case failures are still returned but no message
  // is kept.
  Reader(std::vector<Token> toks, TLayoutError* err) : toks_(std::move(toks)), err_(err) {}

  // Marks the root as loading and reading, then reads its block, checks that only blank lines
  // follow, and resolves the deferred references. On failure the created children are deleted and
  // the root's flags are cleared; the root's own name and properties already set stay as they are.
  bool ReadRoot(TComponent* root) {
    root_ = root;
    // Event method names are looked up on the root.
    methods_ = root;
    SkipNewlines();
    if (!ExpectObjectKeyword()) return false;
    root->SetComponentState(root->ComponentState() | csLoading | csReading);
    bool ok = ReadObjectBody(root, nullptr, 0, true) && ExpectTail() && ResolveReferences();
    if (!ok) {
      Cleanup();
      root->SetComponentState(root->ComponentState() & ~(csLoading | csReading));
      return false;
    }
    // The flags are cleared on the root and on every created component before any Loaded call, so
    // each Loaded runs with the whole tree read. The root's Loaded runs first, then the children's
    // in creation order.
    root->SetComponentState(root->ComponentState() & ~(csLoading | csReading));
    for (TComponent* c : created_)
      c->SetComponentState(c->ComponentState() & ~(csLoading | csReading));
    root->Loaded();
    for (TComponent* c : created_)
      c->Loaded();
    return true;
  }

  // Reads one block into an existing object, with no child blocks allowed. The header's name is
  // not applied: only the class must match. References resolve among the owner's components; when
  // the object is not a component, or has no owner, root_ stays null and any reference fails.
  bool ReadSingle(TPersistent* object) {
    single_ = true;
    auto* comp = dynamic_cast<TComponent*>(object);
    methods_ = comp;
    root_ = comp ? comp->Owner() : nullptr;
    SkipNewlines();
    if (!ExpectObjectKeyword()) return false;
    const Token& name = Peek();
    if (name.kind != Tok::Ident) return Error(name.line, "expected a name after \"object\"");
    std::string className = name.text;
    Advance();
    if (Peek().kind == Tok::Colon) {
      Advance();
      if (Peek().kind != Tok::Ident) return Error(Peek().line, "expected a class name after \":\"");
      className = Peek().text;
      Advance();
    }
    // The class in the header must match the object's class, compared case-insensitively; "object
    // Edit1: TEdit" therefore needs a TEdit.
    if (!kx::SameText(className, object->ClassName()))
      return Error(name.line, "the object is a " + object->ClassName() + ", not a " + className);
    if (!ExpectNewline()) return false;
    if (comp) comp->SetComponentState(comp->ComponentState() | csLoading | csReading);
    bool ok = ReadMembers(object, nullptr, 0) && ExpectTail() && ResolveReferences();
    if (comp) {
      comp->SetComponentState(comp->ComponentState() & ~(csLoading | csReading));
      // Loaded runs only after a complete, successful read.
      if (ok) comp->Loaded();
    }
    return ok;
  }

  bool Error(int line, std::string message) { return Fail(err_, line, std::move(message)); }

  // Reads one value; the cursor stands on its first token.
  bool ReadValue(RawValue* v) {
    const Token& t = Peek();
    v->line = t.line;
    switch (t.kind) {
      case Tok::Ident:
        v->kind = RawValue::Ident;
        v->text = t.text;
        Advance();
        return true;
      case Tok::Number:
        v->kind = RawValue::Number;
        v->text = t.text;
        Advance();
        return true;
      case Tok::String: {
        v->kind = RawValue::String;
        v->str = t.str;
        Advance();
        // A string may continue with "+" and another string, even across line breaks, which
        // SkipNewlines allows after the "+".
        while (Peek().kind == Tok::Plus) {  // 'first part' + <line break> 'second part'
          Advance();
          SkipNewlines();
          if (Peek().kind != Tok::String)
            return Error(Peek().line, "expected a string after \"+\"");
          v->str += Peek().str;
          Advance();
        }
        return true;
      }
      case Tok::LBracket: {
        v->kind = RawValue::Set;
        Advance();
        // "[]" is the empty set. A trailing comma, as in "[a,]", fails because a name is required
        // after each comma.
        if (Peek().kind == Tok::RBracket) {
          Advance();
          return true;
        }
        for (;;) {
          if (Peek().kind != Tok::Ident)
            return Error(Peek().line, "expected an element name in the set");
          v->elements.push_back(Peek().text);
          Advance();
          if (Peek().kind == Tok::Comma) {
            Advance();
            continue;
          }
          if (Peek().kind == Tok::RBracket) {
            Advance();
            return true;
          }
          return Error(Peek().line, "expected \",\" or \"]\" in the set");
        }
      }
      default:
        return Error(t.line, std::string("expected a value, found ") + TokName(t.kind));
    }
  }

  // Looking past the end returns the final End token instead of going out of range; this relies on
  // the list never being empty.
  const Token& Peek(size_t ahead = 0) const {
    size_t k = std::min(pos_ + ahead, toks_.size() - 1);
    return toks_[k];
  }
  void Advance() {
    if (pos_ + 1 < toks_.size()) ++pos_;
  }
  bool AtEnd() const { return Peek().kind == Tok::End; }

 private:
  // A component assignment kept until the whole text is read, so a property can name a component
  // declared further down.
  struct Reference {
    TObject* object;
    const TPropInfo* prop;
    std::string name;
    int line;
  };

  void SkipNewlines() {
    while (Peek().kind == Tok::Newline)
      Advance();
  }
  bool ExpectNewline() {
    if (Peek().kind == Tok::Newline) {
      Advance();
      return true;
    }
    // The end of the text also ends a line, so the last "end" needs no trailing line break.
    if (Peek().kind == Tok::End) return true;
    return Error(Peek().line,
                 std::string("expected the end of the line, found ") + TokName(Peek().kind));
  }
  bool ExpectObjectKeyword() {
    const Token& t = Peek();
    if (t.kind == Tok::Ident && kx::SameText(t.text, "object")) {
      Advance();
      return true;
    }
    // These words are recognised only to give a clearer error; such blocks are never read.
    if (t.kind == Tok::Ident &&
        (kx::SameText(t.text, "inherited") || kx::SameText(t.text, "inline")))
      return Error(t.line, "\"" + t.text + "\" blocks are not supported");
    if (t.kind == Tok::End) return Error(t.line, "the text holds no object");
    return Error(t.line, "expected \"object\"");
  }
  bool ExpectTail() {
    SkipNewlines();
    if (!AtEnd()) return Error(Peek().line, "unexpected text after the final \"end\"");
    return true;
  }

  // A keyword counts only when no "=" or "." follows it, so "End = 5" or "Object.Tag = 1" is read
  // as a property line.
  bool IsKeywordLine(const char* word) const {
    const Token& t = Peek();
    if (t.kind != Tok::Ident || !kx::SameText(t.text, word)) return false;
    Tok next = Peek(1).kind;
    return next != Tok::Equals && next != Tok::Dot;
  }

  // After "object" of the root or a child: header, members, "end".
  bool ReadObjectBody(TComponent* root, TComponent* parent, int depth, bool isRoot) {
    if (depth > kMaxDepth) return Error(Peek().line, "objects are nested too deeply");
    const Token& first = Peek();
    int line = first.line;
    if (first.kind != Tok::Ident) return Error(line, "expected a name after \"object\"");
    std::string name = first.text, className;
    Advance();
    if (Peek().kind == Tok::Colon) {
      Advance();
      if (Peek().kind != Tok::Ident) return Error(Peek().line, "expected a class name after \":\"");
      className = Peek().text;
      Advance();
    } else {
      className = name;
      name.clear();
    }
    if (!ExpectNewline()) return false;

    TComponent* comp = nullptr;
    // The root is not created: its class must match the text, and it takes the header's name,
    // which may be empty.
    if (isRoot) {
      if (!kx::SameText(className, root->ClassName()))
        return Error(line, "the root is a " + root->ClassName() + ", not a " + className);
      if (!root->SetName(name))
        return Error(line, "the name \"" + name + "\" cannot be given to the root");
      comp = root;
    } else {
      const TClassInfo* cls = FindClass(className);
      if (!cls) return Error(line, "unknown class " + className);
      if (!cls->CanCreate())
        return Error(line, "class " + className + " cannot be created by name");
      // Every child is created with the root as its owner, however deep its block is nested; the
      // nesting sets only the parent.
      comp = cls->Create(root);
      if (!comp) return Error(line, "class " + className + " could not be created");
      // The child is recorded before the name checks below, so Cleanup deletes it if one of them
      // fails.
      created_.push_back(comp);
      // The loading flags are set before any property of the child is assigned.
      comp->SetComponentState(comp->ComponentState() | csLoading | csReading);
      if (!name.empty() && !TComponent::IsValidIdent(name))
        return Error(line, "\"" + name + "\" is not a valid component name");
      if (!comp->SetName(name))
        return Error(line, "a component named \"" + name + "\" exists already");
      // The parent is set only after the name has been accepted.
      comp->SetParentComponent(parent);
    }
    return ReadMembers(comp, comp, depth);
  }

  // Property lines and child objects up to the matching "end".
  bool ReadMembers(TPersistent* object, TComponent* asParent, int depth) {
    for (;;) {
      SkipNewlines();
      const Token& t = Peek();
      // Reaching the end of the text before a matching "end" is an error on the last line.
      if (t.kind == Tok::End) return Error(t.line, "missing \"end\"");
      if (IsKeywordLine("end")) {
        Advance();
        return ExpectNewline();
      }
      // "inherited" and "inline" lines are sent to ExpectObjectKeyword only so that it reports
      // them as unsupported.
      if (IsKeywordLine("object") || IsKeywordLine("inherited") || IsKeywordLine("inline")) {
        if (single_ || !asParent) return Error(t.line, "nested objects are not allowed here");
        if (!ExpectObjectKeyword()) return false;
        if (!ReadObjectBody(root_, asParent, depth + 1, false)) return false;
        continue;
      }
      if (!ReadProperty(object)) return false;
    }
  }

  // A property line is a dotted name, "=", one value and the end of the line. Each line is
  // assigned at once, so a later line for the same property wins.
  bool ReadProperty(TPersistent* object) {
    int line = Peek().line;
    if (Peek().kind != Tok::Ident)
      return Error(line, std::string("expected a property name, found ") + TokName(Peek().kind));
    std::vector<std::string> path{Peek().text};
    Advance();
    while (Peek().kind == Tok::Dot) {
      Advance();
      if (Peek().kind != Tok::Ident) return Error(line, "expected a property name after \".\"");
      path.push_back(Peek().text);
      Advance();
    }
    if (Peek().kind != Tok::Equals) return Error(line, "expected \"=\" after " + Join(path));
    Advance();
    RawValue v;
    if (!ReadValue(&v)) return false;
    if (!ExpectNewline()) return false;
    return Assign(object, path, v, line);
  }

  static std::string Join(const std::vector<std::string>& path) {
    std::string s;
    for (const auto& p : path)
      s += (s.empty() ? "" : ".") + p;
    return s;
  }

  // Every segment before the last must be an Object property holding an object: "Font.Name" sets
  // Name on the object returned by the Font property.
  bool Assign(TPersistent* object, const std::vector<std::string>& path, const RawValue& v,
              int line) {
    TObject* target = object;
    for (size_t k = 0; k + 1 < path.size(); ++k) {
      const TPropInfo* p = target->ClassInfo()->FindProperty(path[k]);
      if (!p) return Error(line, "unknown property " + path[k] + " of " + target->ClassName());
      if (p->Kind() != TPropKind::Object)
        return Error(line,
                     "property " + path[k] + " of " + target->ClassName() + " is not an object");
      TPersistent* nested = p->GetObject(target);
      if (!nested)
        return Error(line,
                     "property " + path[k] + " of " + target->ClassName() + " holds no object");
      target = nested;
    }
    const TPropInfo* prop = target->ClassInfo()->FindProperty(path.back());
    if (!prop) return Error(line, "unknown property " + path.back() + " of " + target->ClassName());
    if (prop->Kind() == TPropKind::Event) {
      if (v.kind != RawValue::Ident)
        return Error(line, "event " + prop->Name() + " needs a method name");
      // "nil" clears the event; any other name must be a method found on methods_ whose form fits
      // the event.
      if (kx::SameText(v.text, "nil")) {
        prop->ClearEvent(target);
        return true;
      }
      const std::any* m = methods_ ? methods_->FindMethod(v.text) : nullptr;
      if (!m) return Error(line, "unknown method " + v.text + " for event " + prop->Name());
      if (!prop->SetEvent(target, *m))
        return Error(line, "method " + v.text + " does not fit event " + prop->Name());
      return true;
    }
    if (prop->Kind() == TPropKind::Component) {
      if (v.kind != RawValue::Ident)
        return Error(line, "property " + prop->Name() + " needs a component name");
      if (!prop->setComponent) return Error(line, "property " + prop->Name() + " is read-only");
      if (kx::SameText(v.text, "nil")) {
        prop->SetComponent(target, nullptr);
        return true;
      }
      // Component names are only recorded here; ResolveReferences sets them after the whole text
      // is read.
      refs_.push_back({target, prop, v.text, line});
      return true;
    }
    // Object properties pass this check so that ConvertValue can give its hint about dotted names.
    if (prop->Kind() != TPropKind::Object && !prop->setValue)
      return Error(line, "property " + prop->Name() + " is read-only");
    TPropValue value;
    std::string why;
    if (!ConvertValue(prop, v, &value, &why)) return Error(line, why);
    if (!prop->SetValue(target, value))
      return Error(line, "value out of range for property " + prop->Name());
    return true;
  }

  // Works through the references in text order. A name is looked up among the root's components,
  // and then matched case-insensitively against the root's own name, so a property can point at
  // the root.
  bool ResolveReferences() {
    for (const Reference& r : refs_) {
      TComponent* c = nullptr;
      if (root_) {
        c = root_->FindComponent(r.name);
        if (!c && kx::SameText(root_->Name(), r.name)) c = root_;
      }
      if (!c)
        return Error(r.line, "unknown component " + r.name + " for property " + r.prop->Name());
      if (!r.prop->SetComponent(r.object, c))
        return Error(r.line, "component " + r.name + " does not fit property " + r.prop->Name());
    }
    return true;
  }

  // Deletes what the read created, newest first (children before their parents).
  void Cleanup() {
    for (size_t k = created_.size(); k > 0; --k) {
      TComponent* c = created_[k - 1];
      bool owned = false;
      for (int j = 0; j < root_->ComponentCount(); ++j)
        if (root_->Components(j) == c) owned = true;
      if (owned) delete c;
    }
    created_.clear();
  }

  // pos_ indexes the current token; created_ keeps creation order, which Cleanup and the Loaded
  // calls depend on.
  std::vector<Token> toks_;
  size_t pos_ = 0;
  TLayoutError* err_;
  TComponent* root_ = nullptr;
  TComponent* methods_ = nullptr;
  bool single_ = false;
  std::vector<TComponent*> created_;
  std::vector<Reference> refs_;
};

// ---------------------------------------------------------------------------------------
// The writer
std::string QuoteString(std::u16string_view s) {
  if (s.empty()) return "''";
  std::string out;
  bool inQuote = false;
  for (char16_t c : s) {
    if (c >= 32 && c < 127) {
      if (!inQuote) {
        out.push_back('\'');
        inQuote = true;
      }
      if (c == u'\'') out.push_back('\'');
      out.push_back(char(c));
    } else {
      if (inQuote) {
        out.push_back('\'');
        inQuote = false;
      }
      out += "#" + std::to_string(unsigned(c));
    }
  }
  if (inQuote) out.push_back('\'');
  return out;
}

// Zero and magnitudes from 1e-4 up to 1e15 use fixed notation, all others scientific, each with 18
// digits after the point: 0.5 gives "0.500000000000000000" and 2e20 gives
// "2.000000000000000000e+20".
std::string FormatFloat(double d) {
  if (std::isnan(d)) return "NAN";
  if (std::isinf(d)) return d > 0 ? "INF" : "-INF";
  char buf[128];
  double a = std::fabs(d);
  std::to_chars_result r;
  if (a == 0 || (a >= 1e-4 && a < 1e15))
    r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed, 18);
  else
    r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific, 18);
  if (r.ec != std::errc()) return "0.000000000000000000";
  return std::string(buf, r.ptr);
}

// false means the property is left out of the text: unassigned events, null or unnamed components,
// and values whose variant does not match the kind.
bool FormatValue(const TObject* obj, const TPropInfo* p, std::string* out) {
  switch (p->Kind()) {
    case TPropKind::Object:
      return false;
    case TPropKind::Event:
      *out = p->GetEventName(obj);
      return !out->empty();
    case TPropKind::Component: {
      TComponent* c = p->GetComponent(obj);
      if (!c || c->Name().empty()) return false;
      *out = c->Name();
      return true;
    }
    default:
      break;
  }
  TPropValue v = p->GetValue(obj);
  switch (p->Kind()) {
    case TPropKind::Integer:
    case TPropKind::Color: {
      const int64_t* i = std::get_if<int64_t>(&v);
      if (!i) return false;
      std::string name;
      // A value in 32-bit range that has a name in the ident map is written as that name, which
      // ConvertValue maps back to the same integer.
      if (p->Idents() && *i >= INT32_MIN && *i <= INT32_MAX &&
          p->Idents()->IntToIdent(int32_t(*i), &name))
        *out = name;
      else
        *out = std::to_string(*i);
      return true;
    }
    case TPropKind::Bool: {
      const bool* b = std::get_if<bool>(&v);
      if (!b) return false;
      *out = *b ? "True" : "False";
      return true;
    }
    case TPropKind::Enum: {
      const int64_t* i = std::get_if<int64_t>(&v);
      if (!i || !p->EnumInfo()) return false;
      const std::string& name = p->EnumInfo()->Name(int(*i));
      if (name.empty() || *i < 0 || *i > INT32_MAX) return false;
      *out = name;
      return true;
    }
    case TPropKind::Set: {
      const int64_t* m = std::get_if<int64_t>(&v);
      if (!m || !p->EnumInfo()) return false;
      std::string s = "[";
      bool first = true;
      // Lists the set bits in ordinal order, up to the type's count or bit 62, as "[a, c]"; bits
      // beyond the count are not written.
      for (int o = 0; o < p->EnumInfo()->Count() && o < 63; ++o) {
        if (!((*m >> o) & 1)) continue;
        if (!first) s += ", ";
        s += p->EnumInfo()->Name(o);
        first = false;
      }
      *out = s + "]";
      return true;
    }
    case TPropKind::Float:
    case TPropKind::Double: {
      const double* d = std::get_if<double>(&v);
      if (!d) return false;
      *out = FormatFloat(*d);
      return true;
    }
    case TPropKind::String: {
      const std::u16string* s = std::get_if<std::u16string>(&v);
      if (!s) return false;
      *out = QuoteString(*s);
      return true;
    }
    case TPropKind::AnsiString: {
      const std::string* s = std::get_if<std::string>(&v);
      if (!s) return false;
      *out = QuoteString(kx::AnsiToUnicode(*s));
      return true;
    }
    default:
      return false;
  }
}

// Writes each stored property as "indent + prefix + Name = value". An object property is not a
// line of its own: its properties are written with "Name." added to the prefix, giving lines such
// as "Font.Name = 'Arial'" that Assign reads back.
void WriteProperties(const TObject* obj, const std::string& prefix, const std::string& indent,
                     std::string* out, int depth) {
  if (depth > kMaxObjectDepth) return;
  for (const TPropInfo* p : obj->ClassInfo()->Properties()) {
    if (p->Kind() == TPropKind::Object) {
      if (p->stored && !p->stored(obj)) continue;
      TPersistent* nested = p->GetObject(obj);
      // An object property that returns its own owner is skipped; longer cycles stop at
      // kMaxObjectDepth.
      if (nested && nested != obj)
        WriteProperties(nested, prefix + p->Name() + ".", indent, out, depth + 1);
      continue;
    }
    if (!p->IsStored(obj)) continue;
    std::string value;
    if (!FormatValue(obj, p, &value)) continue;
    *out += indent + prefix + p->Name() + " = " + value + "\n";
  }
}

// An unnamed component gets a header with only the class, which ReadObjectBody reads as a class
// with an empty name.
std::string Header(const TComponent* c) {
  if (c->Name().empty()) return "object " + c->ClassName() + "\n";
  return "object " + c->Name() + ": " + c->ClassName() + "\n";
}

// The root's components grouped by the block they are written in (their parent when the
// root owns it, else the root), each group in creation order: one pass, so that writing
// stays linear in the number of components.
using TChildBlocks = std::map<const TComponent*, std::vector<const TComponent*>>;

TChildBlocks ChildBlocks(const TComponent* root) {
  TChildBlocks blocks;
  for (int i = 0; i < root->ComponentCount(); ++i) {
    const TComponent* c = root->Components(i);
    const TComponent* p = c->GetParentComponent();
    // A component whose parent is not owned by the root has no block of its own in the text, so it
    // is written directly under the root.
    bool underRoot = !p || p == root || p->Owner() != root;
    blocks[underRoot ? root : p].push_back(c);
  }
  return blocks;
}

// Writes, for each component of the parent's group: its header, its properties, its own children,
// then "end", each level indented by two more spaces. The written set keeps any component from
// appearing twice, even if parent links form a loop.
void WriteChildren(const TChildBlocks& blocks, const TComponent* parent, const std::string& indent,
                   std::string* out, std::set<const TComponent*>* written, int depth) {
  if (depth > kMaxDepth) return;
  auto it = blocks.find(parent);
  if (it == blocks.end()) return;
  for (const TComponent* c : it->second) {
    if (!written->insert(c).second) continue;
    *out += indent + Header(c);
    WriteProperties(c, "", indent + "  ", out, 0);
    WriteChildren(blocks, c, indent + "  ", out, written, depth + 1);
    *out += indent + "end\n";
  }
}

// Resolves a dotted property path of `object`; nullptr with a message when it fails.
const TPropInfo* ResolvePath(const TObject* object, std::string_view path, const TObject** target,
                             std::string* why) {
  const TObject* obj = object;
  for (;;) {
    size_t dot = path.find('.');
    std::string_view seg = path.substr(0, dot);
    const TPropInfo* p = obj->ClassInfo()->FindProperty(seg);
    if (!p) {
      *why = "unknown property " + std::string(seg) + " of " + obj->ClassName();
      return nullptr;
    }
    if (dot == std::string_view::npos) {
      *target = obj;
      return p;
    }
    if (p->Kind() != TPropKind::Object || !p->GetObject(obj)) {
      *why = "property " + std::string(seg) + " of " + obj->ClassName() + " is not an object";
      return nullptr;
    }
    obj = p->GetObject(obj);
    path = path.substr(dot + 1);
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------
bool ReadComponentText(std::string_view text, TComponent* root, TLayoutError* err) {
  if (err) *err = TLayoutError{};
  if (!root) return Fail(err, 0, "no root component");
  std::vector<Token> toks;
  if (!Tokenize(text, &toks, err)) return false;
  Reader r(std::move(toks), err);
  return r.ReadRoot(root);
}

// Writes the root's header and properties, its children grouped by ChildBlocks, and the closing
// "end"; a null root gives an empty string.
std::string WriteComponentText(const TComponent* root) {
  if (!root) return {};
  std::string out = Header(root);
  WriteProperties(root, "", "  ", &out, 0);
  std::set<const TComponent*> written;
  WriteChildren(ChildBlocks(root), root, "  ", &out, &written, 0);
  out += "end\n";
  return out;
}

// name appears only in the header; ReadObjectText checks the class and does not apply the name.
std::string WriteObjectText(const TPersistent* object, const std::string& name) {
  if (!object) return {};
  std::string out =
      "object " + (name.empty() ? object->ClassName() : name + ": " + object->ClassName()) + "\n";
  WriteProperties(object, "", "  ", &out, 0);
  out += "end\n";
  return out;
}

bool ReadObjectText(std::string_view text, TPersistent* object, TLayoutError* err) {
  if (err) *err = TLayoutError{};
  if (!object) return Fail(err, 0, "no object");
  std::vector<Token> toks;
  if (!Tokenize(text, &toks, err)) return false;
  Reader r(std::move(toks), err);
  return r.ReadSingle(object);
}

// Produces the same text that would stand after "=" in a layout line, e.g. "True" or "'abc'";
// false when the path does not resolve or the value is not written.
bool WritePropertyValue(const TPersistent* object, std::string_view propertyPath,
                        std::string* valueText) {
  if (!object || !valueText) return false;
  const TObject* target = nullptr;
  std::string why;
  const TPropInfo* p = ResolvePath(object, propertyPath, &target, &why);
  if (!p) return false;
  return FormatValue(target, p, valueText);
}

bool ReadPropertyValue(TPersistent* object, std::string_view propertyPath,
                       std::string_view valueText, TLayoutError* err) {
  if (err) *err = TLayoutError{};
  if (!object) return Fail(err, 0, "no object");
  const TObject* target = nullptr;
  std::string why;
  const TPropInfo* p = ResolvePath(object, propertyPath, &target, &why);
  if (!p) return Fail(err, 1, why);
  // The Reader built here has no method owner, and its deferred references are never resolved, so
  // event and component values are refused up front.
  if (p->Kind() == TPropKind::Event || p->Kind() == TPropKind::Component)
    return Fail(err, 1, "property " + p->Name() + " cannot be assigned here");
  std::vector<Token> toks;
  if (!Tokenize(valueText, &toks, err)) return false;
  Reader r(std::move(toks), err);
  RawValue v;
  if (!r.ReadValue(&v)) return false;
  // Any token after the value, a trailing line break included, is refused.
  if (!r.AtEnd()) return Fail(err, r.Peek().line, "unexpected text after the value");
  TPropValue value;
  if (!ConvertValue(p, v, &value, &why)) return Fail(err, 1, why);
  if (!p->setValue) return Fail(err, 1, "property " + p->Name() + " is read-only");
  // The cast is needed because ResolvePath hands back a const target; it was reached from the
  // non-const object passed in.
  if (!p->SetValue(const_cast<TObject*>(target), value))
    return Fail(err, 1, "value out of range for property " + p->Name());
  return true;
}
