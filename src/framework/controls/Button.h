// The push button.
#pragma once

#include "framework/controls/Controls.h"

// A push button drawn by the framework: the face, a raised 3-D edge (sunken while pressed),
// the caption centred, and a focus rectangle while it has the focus. A left click, Space
// and Enter activate it (Click → OnClick).
class TButton : public TCustomControl {
 public:
  KX_DECLARE_CLASS(TButton)

 public:
  explicit TButton(TComponent* owner);

  // Enter anywhere in the form activates the default button; Escape the cancel button.
  bool Default() const { return FDefault; }
  void SetDefault(bool v);
  bool Cancel() const { return FCancel; }
  void SetCancel(bool v) { FCancel = v; }
  bool Pressed() const { return FDown; }

  void Click() override;

 protected:
  void Paint() override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void KeyDown(WORD& key, TShiftState shift) override;
  void KeyUp(WORD& key, TShiftState shift) override;
  void DoEnter() override;
  void DoExit() override;
  UINT DialogCode() override;
  void WndProc(TMessage& message) override;

 private:
  void SetDown(bool v);
  bool FDefault = false;
  bool FCancel = false;
  bool FDown = false;       // drawn pressed
  bool FTracking = false;   // the left button went down on the button
  bool FSpaceDown = false;  // Space is held
};
