// The message box: a modal dialog form of the framework's own, shown in a window of its
// own on the display, centred over its owner and transient for it. The caption is its
// title; it shows the icon the MB_ICON... flag names, the text wrapped to at most about
// 60 % of the screen's width, and the buttons the MB_... button flag names.
//
// Its modal loop is the message loop: every window keeps painting, the display keeps
// being answered, and input to the disabled owner is dropped. Enter presses the default
// button (the first), Escape the cancel button (the only one of MB_OK), Space the focused
// one. The texts are UTF-16 and drawn by the framework, whatever the process locale.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "framework/controls/Forms.h"
#include "framework/controls/StdCtrls.h"

// Breaks `text` into the lines the box shows: at "\r\n", "\n" and "\r"; within a line at
// blanks so that no line is wider than maxWidth; a word wider than maxWidth between
// characters. `width` measures a piece of text. Empty lines are kept.
std::vector<TUnicodeString> WrapMessageText(std::u16string_view text, int maxWidth,
                                            const std::function<int(std::u16string_view)>& width);

class TMessageBody;

class TMessageDialog : public TForm {
 public:
  KX_DECLARE_CLASS(TMessageDialog)

 public:
  // A box for MessageBoxW's arguments; `owner` (may be null) is the window it is modal to.
  TMessageDialog(HWND owner, std::u16string_view text, std::u16string_view caption, UINT flags);
  ~TMessageDialog() override;

  // Shows the box and runs its modal loop; returns the identifier of the button that
  // ended it (IDOK, IDCANCEL, IDYES, IDNO). A quit request ends it with the cancel answer
  // and stays pending for the loop outside.
  int Execute();

  int ButtonCount() const { return int(FButtons.size()); }
  TButton* Buttons(int index) const { return FButtons[size_t(index)]; }
  const std::vector<TUnicodeString>& Lines() const { return FLines; }
  // Client coordinates of the icon (empty without one) and of the text.
  TRect IconRect() const { return FIconRect; }
  TRect TextRect() const { return FTextRect; }
  UINT Flags() const { return FFlags; }
  // The answer once a button has ended the box (its loop then returns it), 0 before.
  int Answer() const { return FResult; }

  // The message box provider the application installs (see kx::SetMessageBoxProvider).
  static int ShowBox(HWND owner, std::u16string_view text, std::u16string_view caption, UINT flags);

 protected:
  void CreateParams(TCreateParams& params) override;
  TAccessible* CreateAccessible() override;
  void WndProc(TMessage& message) override;

 private:
  friend class TMessageBody;
  void AddButton(int id, const TUnicodeString& caption);
  void Arrange();
  void Finish(int id);

  HWND FOwner = nullptr;
  UINT FFlags = 0;
  TUnicodeString FText;
  std::vector<TUnicodeString> FLines;
  std::vector<TButton*> FButtons;
  std::vector<int> FButtonIds;
  TMessageBody* FBody = nullptr;
  TRect FIconRect{};
  TRect FTextRect{};
  int FCloseAnswer = 0;  // the close button's answer; 0: the close button does nothing
  int FResult = 0;
};
