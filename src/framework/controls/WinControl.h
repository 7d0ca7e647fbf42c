// The windowed control: a window (HWND) of its own, children, tab order, focus, keyboard
// and the alignment of its children.
#pragma once

#include <vector>

#include "framework/controls/Control.h"

// Window creation parameters (TWinControl::CreateParams).
struct TCreateParams {
  DWORD Style = 0;
  DWORD ExStyle = 0;
  int X = 0;
  int Y = 0;
  int Width = 0;
  int Height = 0;
  HWND WndParent = nullptr;
  TUnicodeString Caption;
};

class TWinControl : public TControl {
 public:
  KX_DECLARE_CLASS(TWinControl)

 public:
  explicit TWinControl(TComponent* owner);
  ~TWinControl() override;

  // The window, created on first use (the parent's first). Null without a parent window
  // for a child control.
  HWND Handle();
  HWND Handle() const { return FHandle; }
  bool HandleAllocated() const { return FHandle != nullptr; }
  void HandleNeeded();
  // Destroys and creates the window again (after a change of CreateParams' values).
  void RecreateWnd();
  // The control whose window is hwnd, or null.
  static TWinControl* FindControl(HWND hwnd);

  // Children, in creation order (the order of painting and of the z-order of each kind).
  int ControlCount() const { return int(FControls.size()); }
  TControl* Controls(int index) const { return FControls[size_t(index)]; }
  void InsertControl(TControl* control);
  void RemoveControl(TControl* control);
  bool ContainsControl(const TControl* control) const;  // any descendant
  // The topmost visible child under pos (client coordinates). Windowed children are
  // considered only with allowWinControls; disabled ones only with allowDisabled.
  TControl* ControlAtPos(TPoint pos, bool allowDisabled = false,
                         bool allowWinControls = false) const;

  // Keyboard focus and tab order.
  int TabOrder() const;
  void SetTabOrder(int v);
  bool TabStop() const { return FTabStop; }
  void SetTabStop(bool v);
  virtual bool CanFocus() const;
  bool Focused() const;
  virtual void SetFocus();
  // The windowed descendants in tab order (depth first), appended to list.
  void GetTabOrderList(std::vector<TWinControl*>& list) const;
  // The next (or previous) tab stop after current among this control's descendants, with
  // wrap-around; null when there is none.
  TWinControl* FindNextControl(TWinControl* current, bool goForward, bool checkTabStop,
                               bool checkParent) const;
  void SelectNext(TWinControl* current, bool goForward, bool checkTabStop);

  // Children's alignment. DisableAlign/EnableAlign bracket batches of changes.
  void DisableAlign();
  void EnableAlign();
  void Realign();
  bool AlignDisabled() const { return FAlignLevel > 0; }

  // Painting through an off-screen bitmap, copied to the window in one block.
  bool DoubleBuffered() const { return FDoubleBuffered; }
  void SetDoubleBuffered(bool v) { FDoubleBuffered = v; }

  TRect ClientRect() const override;
  TPoint ClientOrigin() const override;
  void SetBounds(int left, int top, int width, int height) override;
  void Invalidate() override;
  void Update() override;

  // Paints this control's windowless children (those from `first` on, all when null)
  // onto dc, which has this control's client coordinates.
  void PaintControls(HDC dc, TControl* first);

  const TNotifyEvent& OnEnter() const { return FOnEnter; }
  void SetOnEnter(TNotifyEvent e) { FOnEnter = std::move(e); }
  const TNotifyEvent& OnExit() const { return FOnExit; }
  void SetOnExit(TNotifyEvent e) { FOnExit = std::move(e); }
  const TKeyEvent& OnKeyDown() const { return FOnKeyDown; }
  void SetOnKeyDown(TKeyEvent e) { FOnKeyDown = std::move(e); }
  const TKeyEvent& OnKeyUp() const { return FOnKeyUp; }
  void SetOnKeyUp(TKeyEvent e) { FOnKeyUp = std::move(e); }
  const TKeyPressEvent& OnKeyPress() const { return FOnKeyPress; }
  void SetOnKeyPress(TKeyPressEvent e) { FOnKeyPress = std::move(e); }

  void WndProc(TMessage& message) override;
  void Loaded() override;
  void SetParent(TWinControl* parent) override;

 protected:
  // The window's styles. Subclasses add, e.g., WS_EX_TRANSPARENT or their own frame.
  virtual void CreateParams(TCreateParams& params);
  virtual void CreateWnd();
  virtual void DestroyWnd();
  // Positions the children with Align in rect (the adjusted client rectangle), in the
  // order top, bottom, left, right, client; control is the one that asked, or null.
  virtual void AlignControls(TControl* control, TRect& rect);
  // The part of the client rectangle aligned children may use.
  virtual void AdjustClientRect(TRect& rect);
  // Paints the window's own content on dc (client coordinates); TCustomControl paints
  // through its canvas.
  virtual void PaintWindow(HDC dc);
  // WM_PAINT: paints the window's content and then its windowless children, through an
  // off-screen bitmap when DoubleBuffered.
  virtual void PaintHandler(HDC dc);
  // WM_ERASEBKGND: fills dc's client area with Color. Returns true when it erased.
  virtual bool EraseBackground(HDC dc);

  // Keyboard hooks; the defaults raise the matching events.
  virtual void KeyDown(WORD& key, TShiftState shift);
  virtual void KeyUp(WORD& key, TShiftState shift);
  virtual void KeyPress(char16_t& key);
  // Focus hooks: the focus arrived (DoEnter) or left (DoExit); raise OnEnter/OnExit.
  virtual void DoEnter();
  virtual void DoExit();
  // WM_GETDLGCODE's answer: which keys the control handles itself instead of the dialog
  // navigation (DLGC_WANTTAB, DLGC_WANTARROWS, DLGC_WANTALLKEYS...). Default none.
  virtual UINT DialogCode() { return 0; }

  void Resize() override;
  void EnabledChanged() override;
  void VisibleChanged() override;
  void ColorChanged() override;
  void FontChanged() override;
  void TextChanged() override;
  void DefaultHandler(TMessage& message) override;
  HWND PaintWindowHandle() const override { return FHandle; }

  // Notifies every child of a parent-colour / parent-font change.
  void NotifyControls(UINT msg);

 private:
  friend class TControl;
  friend class TCustomForm;
  friend class TApplication;

  static LRESULT WindowProcedure(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  void UpdateShowing();
  void BroadcastShowingChanged();
  void UpdateZOrder();
  void DoAlign(TControl* control);
  void AnchorChildren();
  void DestroyHandleTree();
  void CreateHandleTree();
  bool HandleKeyDown(TMessage& message);
  void RouteMouse(TMessage& message);

  HWND FHandle = nullptr;
  std::vector<TControl*> FControls;
  std::vector<TWinControl*> FTabList;  // windowed children in tab order
  bool FTabStop = false;
  int FAlignLevel = 0;
  bool FAlignPending = false;
  bool FAligningNow = false;  // AlignControls is placing the children
  int FTabOrderWanted = -1;   // TabOrder read while loading, applied by Loaded
  bool FDoubleBuffered = false;
  bool FDestroyingHandle = false;
  TSize FLastClientSize{};

  TNotifyEvent FOnEnter;
  TNotifyEvent FOnExit;
  TKeyEvent FOnKeyDown;
  TKeyEvent FOnKeyUp;
  TKeyPressEvent FOnKeyPress;
};
