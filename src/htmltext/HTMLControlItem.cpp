/*
 * Embeds a live control in an HTML document as one item. Configure creates the control named by a
 * tag's class, sizes it and writes the tag's attributes into the control's published properties;
 * AsHTML writes the control back as a tag from those properties' current values. The control is
 * owned by the render's host control and starts hidden. A watch component receives the control's
 * free notification, so a control destroyed elsewhere is dropped from the item, and the message
 * hook attached to it is detached whenever the control goes. Attribute text is parsed and
 * formatted according to each property's kind in the type information.
 */
#include "htmltext/HTMLControlItem.h"

#include <string>

#include "framework/controls/Controls.h"
#include "framework/core/Classes.h"
#include "framework/core/TypInfo.h"
#include "htmltext/HTMLData.h"
#include "htmltext/HTMLParser.h"
#include "htmltext/HTMLRender.h"
#include "platform/kernel/Unicode.h"

namespace {

// Listens for the removal of the item's control. When that control is freed by someone else, it
// detaches the hook and clears FControl, so the item never reaches a freed control.
class TControlWatch : public TComponent {
 public:
  // Created without an owner; the item holds it and frees it.
  explicit TControlWatch(THTMLControlItem* item) : TComponent(nullptr), item_(item) {}
  void Notification(TComponent* component, TOperation operation) override {
    TComponent::Notification(component, operation);
    if (operation == opRemove && component == item_->FControl) {
      if (item_->FControlHook) item_->FControlHook->Detach();
      item_->FControl = nullptr;
    }
  }

 private:
  THTMLControlItem* item_;
};

// Strips a leading single or double quote, and the same quote at the end if there is one: 'abc'
// and 'abc both give abc, and an unquoted value comes back unchanged.
std::u16string Unquote(const std::u16string& v) {
  if (v.empty() || (v[0] != u'\'' && v[0] != u'"')) return v;
  const char16_t q = v[0];
  const bool closed = v.size() >= 2 && v.back() == q;
  return v.substr(1, v.size() - 1 - (closed ? 1 : 0));
}

// Applies one attribute to a property by the property's kind; false when it does not fit.
bool ApplyProperty(TObject* obj, const TPropInfo* prop, const std::u16string& text) {
  switch (prop->Kind()) {
    case TPropKind::Integer:
    case TPropKind::Color: {
      int32_t v = 0;
      // A value starting with "cl" is read as a colour name such as clRed. Anything else is read
      // as an integer, with an optional leading '#' dropped first.
      if (text.size() >= 2 && text[0] == u'c' && text[1] == u'l') {
        TColor c;
        if (!THTMLParser::ColorFromName(text, c)) return false;
        v = c;
      } else {
        std::u16string digits = text;
        if (!digits.empty() && digits[0] == u'#') digits.erase(0, 1);
        if (!THTMLParser::ReadInteger(digits, v)) return false;
      }
      return prop->SetValue(obj, TPropValue(int64_t(v)));
    }
    case TPropKind::Bool: {
      const std::string name = kx::Utf16ToUtf8(text);
      const int o = BooleanInfo()->Ordinal(name);
      if (o < 0) return false;
      return prop->SetValue(obj, TPropValue(o == 1));
    }
    case TPropKind::Enum: {
      if (!prop->EnumInfo()) return false;
      const int o = prop->EnumInfo()->Ordinal(kx::Utf16ToUtf8(text));
      if (o < 0) return false;
      return prop->SetValue(obj, TPropValue(int64_t(o)));
    }
    case TPropKind::Set: {
      if (!prop->EnumInfo()) return false;
      std::string s = kx::Utf16ToUtf8(text);
      // A set is written as bracketed, comma-separated names, with spaces around each name
      // ignored. "[fsBold, fsItalic]" sets the bits at those names' ordinals, while "[]" and empty
      // parts between commas add nothing.
      if (s.size() < 2 || s.front() != '[' || s.back() != ']') return false;
      s = s.substr(1, s.size() - 2);
      int64_t mask = 0;
      size_t start = 0;
      while (start <= s.size()) {
        size_t comma = s.find(',', start);
        if (comma == std::string::npos) comma = s.size();
        std::string part = s.substr(start, comma - start);
        const size_t b = part.find_first_not_of(' ');
        const size_t e = part.find_last_not_of(' ');
        part = b == std::string::npos ? std::string() : part.substr(b, e - b + 1);
        if (!part.empty()) {
          const int o = prop->EnumInfo()->Ordinal(part);
          // Ordinals above 62 are refused, which keeps the shifted bit inside a positive int64
          // mask.
          if (o < 0 || o > 62) return false;
          mask |= int64_t(1) << o;
        }
        start = comma + 1;
      }
      return prop->SetValue(obj, TPropValue(mask));
    }
    case TPropKind::Float:
    case TPropKind::Double: {
      const std::string s = kx::Utf16ToUtf8(text);
      if (s.empty()) return false;
      size_t used = 0;
      double d = 0;
      try {
        d = std::stod(s, &used);
      } catch (...) {
        return false;
      }
      // The whole text must be a number. "1.5" passes; "1.5px" stops after 3 of its 5 characters
      // and is refused; text that stod cannot read at all throws and is refused.
      if (used != s.size()) return false;
      return prop->SetValue(obj, TPropValue(d));
    }
    case TPropKind::String:
      return prop->SetValue(obj, TPropValue(text));
    case TPropKind::AnsiString:
      return prop->SetValue(obj, TPropValue(kx::Utf16ToUtf8(text)));
    default:
      return false;
  }
}

// A property's current value in its text form.
std::u16string PropertyText(const TObject* obj, const TPropInfo* prop) {
  const TPropValue v = prop->GetValue(obj);
  switch (prop->Kind()) {
    case TPropKind::Integer:
    case TPropKind::Color: {
      const int64_t* i = std::get_if<int64_t>(&v);
      if (!i) return {};
      // An integer that has a colour name is written as that name; any other integer is written in
      // decimal.
      const std::u16string name = THTMLParser::ColorName(TColor(*i));
      if (!name.empty()) return name;
      return kx::Utf8ToUtf16(std::to_string(*i));
    }
    case TPropKind::Bool: {
      const bool* b = std::get_if<bool>(&v);
      return b && *b ? u"True" : u"False";
    }
    case TPropKind::Enum: {
      const int64_t* i = std::get_if<int64_t>(&v);
      if (!i || !prop->EnumInfo()) return {};
      return kx::Utf8ToUtf16(prop->EnumInfo()->Name(int(*i)));
    }
    case TPropKind::Set: {
      const int64_t* m = std::get_if<int64_t>(&v);
      if (!m || !prop->EnumInfo()) return u"[]";
      // Members are written in ordinal order up to the enum's count, separated by commas without
      // spaces, for example "[fsBold,fsItalic]".
      std::string s = "[";
      for (int o = 0; o < prop->EnumInfo()->Count(); ++o) {
        if (!((*m >> o) & 1)) continue;
        if (s.size() > 1) s += ",";
        s += prop->EnumInfo()->Name(o);
      }
      return kx::Utf8ToUtf16(s + "]");
    }
    case TPropKind::Float:
    case TPropKind::Double: {
      const double* d = std::get_if<double>(&v);
      if (!d) return {};
      char buf[64];
      snprintf(buf, sizeof buf, "%g", *d);
      return kx::Utf8ToUtf16(buf);
    }
    case TPropKind::String: {
      const std::u16string* s = std::get_if<std::u16string>(&v);
      return s ? *s : std::u16string();
    }
    case TPropKind::AnsiString: {
      const std::string* s = std::get_if<std::string>(&v);
      return s ? kx::Utf8ToUtf16(*s) : std::u16string();
    }
    default:
      return {};
  }
}

}  // namespace

// The hook starts with a callback that does nothing, and it is attached only once a control
// exists.
THTMLControlItem::THTMLControlItem(THTMLData* owner)
    : THTMLItem(owner),
      FControlHook(std::make_unique<THTMLMessageHook>([](UINT, WPARAM, LPARAM) {})),
      FWatch(std::make_unique<TControlWatch>(this)) {}

THTMLControlItem::~THTMLControlItem() {
  // The control goes first, so the hook is detached from it before the hook itself is released.
  DestroyControl();
  FControlHook.reset();
}

void THTMLControlItem::DestroyControl() {
  if (FControlHook) FControlHook->Detach();
  TControl* control = FControl;
  // FControl is cleared and the free notification removed before the delete. As a result the watch
  // is not called for this deletion, and nothing can reach the dying control through the item.
  FControl = nullptr;
  if (control) {
    FWatch->RemoveFreeNotification(control);
    delete control;
  }
}

const TClassInfo* THTMLControlItem::FindControlClass(const TUnicodeString& name) {
  if (name.empty()) return nullptr;
  const TClassInfo* cls = FindClass(kx::Utf16ToUtf8(name));
  // Only a registered class that can be created and descends from TControl qualifies. An empty
  // name, an unknown name or any other class gives null.
  if (!cls || !cls->CanCreate() || !cls->InheritsFrom(TControl::StaticClass())) return nullptr;
  return cls;
}

void THTMLControlItem::Configure(const TClassInfo* cls, const TUnicodeString& className,
                                 const TAttributeLines& attributes) {
  THTMLRender* render = FOwner ? FOwner->Render() : nullptr;
  // A control is made again only when the class name changes; with the same class, the existing
  // control keeps its state and only the attributes below are applied again. Without a render or
  // host, the class name is still recorded but no control is made.
  if (className != FControlClass) {
    DestroyControl();
    FControlClass = className;
    TControl* host = render ? render->Control() : nullptr;
    if (host) {
      TComponent* made = cls->Create(host);
      auto* control = dynamic_cast<TControl*>(made);
      if (!control) {
        delete made;
      } else {
        // The new control starts hidden and out of the tab order. It lends its default size to the
        // item until width or height attributes override it.
        control->SetVisible(false);
        FControl = control;
        FWatch->FreeNotification(control);
        FWidth = uint16_t(control->Width());
        FHeight = uint16_t(control->Height());
        if (auto* wc = dynamic_cast<TWinControl*>(control)) wc->SetTabStop(false);
        FControlHook->Attach(control);
      }
    }
  }
  // Each attribute is kept as name=value text; AsHTML reads the property names back from this
  // list.
  FControlPropList.clear();
  for (const auto& a : attributes)
    FControlPropList.push_back(a.first + u"=" + a.second);

  auto find = [&](const char16_t* name) -> std::u16string {
    for (const auto& a : attributes)
      if (a.first == name) return Unquote(a.second);
    return {};
  };
  // The block is left at the first width or height that does not read as an integer. Sizes are
  // stored truncated to 16 bits.
  do {
    int32_t v;
    const std::u16string w = find(u"width");
    if (!w.empty()) {
      if (!THTMLParser::ReadInteger(w, v)) break;
      FWidth = uint16_t(v);
      if (FControl) FControl->SetWidth(v);
    }
    const std::u16string h = find(u"height");
    if (!h.empty()) {
      if (!THTMLParser::ReadInteger(h, v)) break;
      FHeight = uint16_t(v);
      if (FControl) FControl->SetHeight(v);
    }
  } while (false);

  if (!FControl) return;
  const TClassInfo* info = FControl->ClassInfo();
  for (const auto& a : attributes) {
    const TPropInfo* prop = info->FindProperty(kx::Utf16ToUtf8(a.first));
    // Unknown and read-only properties are skipped, and a value that does not fit its property is
    // ignored without any error.
    if (!prop || !prop->Writable()) continue;
    ApplyProperty(FControl, prop, Unquote(a.second));
  }
}

void THTMLControlItem::AsHTML(TUnicodeString& out) const {
  if (!FControl) return;
  out += u"<control controlclass=\"" + kx::Utf8ToUtf16(FControl->ClassName()) + u"\" ";
  const TClassInfo* info = FControl->ClassInfo();
  // The value written is the property's current value, not the attribute text kept in the list, so
  // changes made to the control after Configure are saved.
  for (const auto& line : FControlPropList) {
    const size_t eq = line.find(u'=');
    const std::u16string name = Unquote(line.substr(0, eq));
    const TPropInfo* prop = info->FindProperty(kx::Utf16ToUtf8(name));
    if (!prop) continue;
    out += name + u"=\"" + PropertyText(FControl, prop) + u"\" ";
  }
  out += u">";
}
