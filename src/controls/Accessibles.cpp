/*
 * Accessibility objects for the HTML label and the flat text field. Each control's
 * CreateAccessible returns one holding a raw pointer back to the control, and every answer is read
 * live from that control. The label reports itself as a link or a plain label and offers click
 * actions. The field also serves as its own Text interface, reading and editing through the edit's
 * selection. AccessibleEditChanged forwards to Sync, which compares the current text, caret and
 * selection with copies taken at construction or at the last Sync and sends only the differences.
 */
#include "controls/Accessibles.h"

#include <algorithm>

#include "controls/FlatEdit.h"
#include "controls/HTMLLabel.h"

using kx::a11y::Role;
using kx::a11y::States;

// ---------------------------------------------------------------------------------------
// The HTML label

class THTMLLabelAccessible : public TAccessible {
 public:
  explicit THTMLLabelAccessible(THTMLLabel* label) : TAccessible(label), FLabel(label) {}

  // A label counts as a link when it is a tab stop, or when it has plain text and an OnClick
  // handler.
  bool IsLink() const { return FLabel->TabStop() || (!FLabel->IsHTML() && FLabel->OnClick()); }

  Role GetRole() override { return IsLink() ? Role::Link : Role::Label; }

  std::u16string GetName() override {
    // HTML captions are named by PlainText rather than the markup caption; other captions have
    // their accelerator stripped according to ShowAccelChar.
    if (FLabel->IsHTML()) return FLabel->PlainText();
    return StripAccelerator(FLabel->Caption(), FLabel->ShowAccelChar());
  }

  States GetStates() override {
    States s = TAccessible::GetStates();
    if (FLabel->CanFocus()) s |= kx::a11y::kFocusable;
    if (FLabel->Focused()) s |= kx::a11y::kFocused;
    return s;
  }

  bool GrabFocus() override {
    if (!FLabel->CanFocus()) return false;
    FLabel->SetFocus();
    return FLabel->Focused();
  }

  // Links offer two actions and other labels none; out-of-range indices get an empty name.
  int GetActionCount() override { return IsLink() ? 2 : 0; }
  std::string GetActionName(int index) override {
    if (index < 0 || index >= GetActionCount()) return {};
    return index == 0 ? "click" : "jump";
  }

 protected:
  // Both action indices run the same KeyboardClick, and only while the label is enabled and
  // showing.
  void RunAction(int index) override {
    if (index >= 0 && index < GetActionCount() && FLabel->Enabled() && FLabel->Showing())
      FLabel->KeyboardClick();
  }

 private:
  THTMLLabel* FLabel;
};

TAccessible* THTMLLabel::CreateAccessible() {
  return new THTMLLabelAccessible(this);
}

// ---------------------------------------------------------------------------------------
// The flat text field

class TFlatEditAccessible : public TAccessible, public kx::a11y::Text {
 public:
  // Takes the first snapshot, so the first Sync reports only changes made after the object was
  // created.
  explicit TFlatEditAccessible(TCustomFlatEdit* edit) : TAccessible(edit), FEdit(edit) {
    Remember();
  }

  Role GetRole() override { return Role::Entry; }

  States GetStates() override {
    States s = TAccessible::GetStates() | kx::a11y::kSelectableText;
    if (Editable()) s |= kx::a11y::kEditable;
    if (!FEdit->Multiline()) s |= kx::a11y::kSingleLine;
    return s;
  }

  kx::a11y::Text* GetText() override { return this; }

  // --- Text
  std::u16string Contents() override {
    // A masked field shows its mask, never its text.
    if (FEdit->PasswordChar()) return std::u16string(FEdit->Text().size(), FEdit->PasswordChar());
    return FEdit->Text();
  }
  // Converts the model's caret position to a linear offset, the form Sync compares and reports.
  int CaretOffset() override { return FEdit->Model().PosToOffset(FEdit->Model().Caret()); }
  void SetCaretOffset(int offset) override { FEdit->SetSelStart(offset); }
  // The end is derived from start plus length, so it is never before the start.
  void Selection(int* start, int* end) override {
    *start = FEdit->SelStart();
    *end = *start + FEdit->SelLength();
  }
  // Reversed bounds are swapped: (7, 3) becomes start 3 with length 4.
  void SetSelection(int start, int end) override {
    if (end < start) std::swap(start, end);
    FEdit->SetSelStart(start);
    FEdit->SetSelLength(end - start);
  }
  // The width is the distance to the next caret position, clamped at 0; the height is one line.
  // The result is in screen coordinates.
  RECT CharacterExtents(int offset) override {
    const TEditPos p = FEdit->Model().OffsetToPos(offset);
    const TPoint a = FEdit->PosFromCaret(p.X, p.Y);
    const TPoint b = FEdit->PosFromCaret(p.X + 1, p.Y);
    const TPoint s = FEdit->ClientToScreen(a);
    const int width = std::max(0, b.x - a.x);
    return RECT{s.x, s.y, s.x + width, s.y + FEdit->LineHeight()};
  }
  bool Editable() override { return !FEdit->ReadOnly() && FEdit->Enabled(); }
  // Replaces everything by selecting all and typing over it, so the change passes through the
  // edit's own text path.
  bool SetContents(const std::u16string& text) override {
    if (!Editable()) return false;
    FEdit->SelectAll();
    FEdit->SetSelText(text);
    return true;
  }
  bool Insert(int offset, const std::u16string& text) override {
    if (!Editable()) return false;
    FEdit->SetSelStart(offset);
    FEdit->SetSelText(text);
    return true;
  }
  bool Delete(int start, int end) override {
    if (!Editable()) return false;
    SetSelection(start, end);
    FEdit->SetSelText(u"");
    return true;
  }

  // Tells clients what changed since they were told last.
  void Sync() {
    // The comparison uses Contents, so a masked field reports only mask characters. Shared prefix
    // and suffix are trimmed, and suffix is bounded by limit − prefix so the two never overlap.
    // For example, "1234" → "1294" gives prefix 2 and suffix 1, so "3" is removed and "9" inserted
    // at offset 2. "aa" → "aaa" gives prefix 2, suffix 0, and "a" inserted at 2.
    const std::u16string now = Contents();
    if (now != FText) {
      const size_t limit = std::min(now.size(), FText.size());
      size_t prefix = 0;
      while (prefix < limit && now[prefix] == FText[prefix])
        ++prefix;
      size_t suffix = 0;
      while (suffix < limit - prefix &&
             now[now.size() - 1 - suffix] == FText[FText.size() - 1 - suffix])
        ++suffix;
      const std::u16string removed = FText.substr(prefix, FText.size() - prefix - suffix);
      const std::u16string inserted = now.substr(prefix, now.size() - prefix - suffix);
      FText = now;
      // Removal is sent before insertion, both at the same offset.
      if (!removed.empty()) kx::a11y::NotifyTextRemoved(this, int(prefix), removed);
      if (!inserted.empty()) kx::a11y::NotifyTextInserted(this, int(prefix), inserted);
    }
    const int caret = CaretOffset();
    if (caret != FCaret) {
      FCaret = caret;
      kx::a11y::NotifyCaretMoved(this, caret);
    }
    int a = 0, b = 0;
    Selection(&a, &b);
    // An empty selection is no selection, wherever the caret stands.
    const bool was = FSelStart != FSelEnd, is = a != b;
    // Fires only if the old or new selection is non-empty and a bound moved; caret moves with no
    // selection on either side stay silent.
    if ((was || is) && (a != FSelStart || b != FSelEnd)) {
      FSelStart = a;
      FSelEnd = b;
      kx::a11y::NotifySelectionChanged(this);
    }
  }

 private:
  void Remember() {
    FText = Contents();
    FCaret = CaretOffset();
    Selection(&FSelStart, &FSelEnd);
  }

  TCustomFlatEdit* FEdit;
  std::u16string FText;
  int FCaret = 0;
  int FSelStart = 0;
  int FSelEnd = 0;
};

TAccessible* TCustomFlatEdit::CreateAccessible() {
  return new TFlatEditAccessible(this);
}

// Does nothing when the edit has no accessible object or it is of another type; otherwise it
// brings clients up to date.
void AccessibleEditChanged(TCustomFlatEdit* edit) {
  if (auto* a = dynamic_cast<TFlatEditAccessible*>(edit->AccessibleIfMade())) a->Sync();
}
