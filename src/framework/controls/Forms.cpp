/*
 * Implements forms, the application object and the screen. A form joins Screen's form list when
 * constructed and leaves it when destroyed; Activate and Deactivate track FActive from WM_ACTIVATE
 * and from visibility changes and give the focus back to ActiveControl. Close runs OnCloseQuery,
 * then OnClose: the main form terminates the application, while other forms hide and, for caFree,
 * post CM_RELEASE so they delete themselves later from the message loop. TApplication makes the
 * first created form the main form, and Run shows it and pumps messages until WM_QUIT sets
 * FTerminated. TScreen reports the screen size, the cursor and the active form.
 */
#include "framework/controls/Forms.h"

#include <algorithm>
#include <cstdlib>

#include "framework/controls/Accessible.h"
#include "framework/controls/Menus.h"
#include "framework/controls/MessageDialog.h"
#include "framework/controls/StdCtrls.h"
#include "platform/user/User.h"

namespace {

// Posted to a form that closed with caFree: it deletes itself once the message loop
// comes back to it, outside every handler of its own.
constexpr UINT CM_RELEASE = CM_BASE + 33;

// Ensures the exit handler is registered only once, even when Run is called again.
bool gAtExitRegistered = false;

void DestroyApplicationForms() {
  // Does nothing when Application is null or owns no components.
  if (Application && Application->ComponentCount() > 0) Application->DestroyComponents();
}

// The default (or cancel) button among the form's descendants that can be pressed now.
TButton* FindDialogButton(const TWinControl* parent, bool wantDefault) {
  // Depth-first over children in Controls order: a child's own descendants are searched before its
  // next sibling, and the first match wins.
  for (int i = 0; i < parent->ControlCount(); ++i) {
    TControl* c = parent->Controls(i);
    if (auto* b = dynamic_cast<TButton*>(c)) {
      // A matching button that cannot take the focus is skipped and the search goes on.
      if ((wantDefault ? b->Default() : b->Cancel()) && b->CanFocus()) return b;
    }
    if (auto* wc = dynamic_cast<TWinControl*>(c)) {
      if (TButton* b = FindDialogButton(wc, wantDefault)) return b;
    }
  }
  return nullptr;
}

}  // namespace

// Both globals are created with no owner during static initialisation; a form's constructor and
// destructor check Screen before using it.
TApplication* Application = new TApplication(nullptr);
TScreen* Screen = new TScreen(nullptr);

// =======================================================================================
// TCustomForm

const TClassInfo* TCustomForm::StaticClass() {
  // Left, Top, Width and Height are never stored while ClientWidth and ClientHeight are, so a
  // loaded form restores only its client size.
  static const TClassInfo* info =
      TClassBuilder<TCustomForm>("TCustomForm", TWinControl::StaticClass())
          // The display places the top-level window; its size is its client size.
          .Integer("Left", &TControl::Left, &TControl::SetLeft)
          .Stored([](const TCustomForm&) { return false; })
          .Integer("Top", &TControl::Top, &TControl::SetTop)
          .Stored([](const TCustomForm&) { return false; })
          .Integer("Width", &TControl::Width, &TControl::SetWidth)
          .Stored([](const TCustomForm&) { return false; })
          .Integer("Height", &TControl::Height, &TControl::SetHeight)
          .Stored([](const TCustomForm&) { return false; })
          .Bool("Visible", &TControl::Visible, &TControl::SetVisible, false)
          .Color("Color", &TControl::Color, &TControl::SetColor, clBtnFace)
          .Bool("ParentFont", &TControl::ParentFont, &TControl::SetParentFont, false)
          .String("Caption", &TControl::Caption, &TControl::SetCaption, u"")
          .Integer("ClientWidth", &TControl::ClientWidth, &TControl::SetClientWidth)
          .Integer("ClientHeight", &TControl::ClientHeight, &TControl::SetClientHeight)
          .Enum("BorderStyle", &TCustomForm::BorderStyle, &TCustomForm::SetBorderStyle,
                FormBorderStyleInfo(), bsSizeable)
          .Enum("Position", &TCustomForm::Position, &TCustomForm::SetPosition, PositionInfo(),
                poDesigned)
          .Bool("KeyPreview", &TCustomForm::KeyPreview, &TCustomForm::SetKeyPreview, false)
          .Component("ActiveControl", &TCustomForm::ActiveControl, &TCustomForm::SetActiveControl)
          .Event<TNotifyEvent>("OnCreate", &TCustomForm::OnCreate, &TCustomForm::SetOnCreate)
          .Event<TNotifyEvent>("OnDestroy", &TCustomForm::OnDestroy, &TCustomForm::SetOnDestroy)
          .Event<TNotifyEvent>("OnShow", &TCustomForm::OnShow, &TCustomForm::SetOnShow)
          .Event<TNotifyEvent>("OnHide", &TCustomForm::OnHide, &TCustomForm::SetOnHide)
          .Event<TNotifyEvent>("OnActivate", &TCustomForm::OnActivate, &TCustomForm::SetOnActivate)
          .Event<TNotifyEvent>("OnDeactivate", &TCustomForm::OnDeactivate,
                               &TCustomForm::SetOnDeactivate)
          .Event<TCloseEvent>("OnClose", &TCustomForm::OnClose, &TCustomForm::SetOnClose)
          .Event<TCloseQueryEvent>("OnCloseQuery", &TCustomForm::OnCloseQuery,
                                   &TCustomForm::SetOnCloseQuery)
          .Build();
  return info;
}

const TClassInfo* TForm::StaticClass() {
  static const TClassInfo* info =
      TClassBuilder<TForm>("TForm", TCustomForm::StaticClass()).Factory().Build();
  return info;
}

// Forms start hidden; showing them creates the window. Joining FForms makes the form visible to
// ActiveForm and MessageBox.
TCustomForm::TCustomForm(TComponent* owner) : TWinControl(owner) {
  FVisible = false;
  FParentColor = false;
  FParentFont = false;
  FColor = clBtnFace;
  FControlStyle |= csAcceptsControls;
  FWidth = 320;
  FHeight = 240;
  if (Screen) Screen->FForms.push_back(this);
}

TCustomForm::~TCustomForm() {
  // Destroying is called first so IsDestroying checks, such as the one in Deactivate, see that the
  // form is going away.
  Destroying();
  FOnDestroy(this);
  // Any open pop-up menu is closed before the form goes away.
  if (TPopupMenu* m = TPopupMenu::ActiveMenu()) m->CloseMenu();
  if (Screen) std::erase(Screen->FForms, this);
  // Clears the main-form pointer so Run, Close and ActiveFormHandle never reach a deleted form.
  if (Application && Application->FMainForm == this) Application->FMainForm = nullptr;
  // The active control must no longer notify a form that is gone.
  if (FActiveControl) FActiveControl->RemoveFreeNotification(this);
  FActiveControl = nullptr;
}

void TCustomForm::SetBorderStyle(TFormBorderStyle v) {
  if (v == FBorderStyle) return;
  FBorderStyle = v;
  // When the window already exists, the recomputed styles are written to it directly.
  if (HandleAllocated()) {
    TCreateParams p;
    CreateParams(p);
    SetWindowLongW(Handle(), GWL_STYLE, LONG(p.Style));
    SetWindowLongW(Handle(), GWL_EXSTYLE, LONG(p.ExStyle));
  }
}

void TCustomForm::SetActiveControl(TWinControl* control) {
  if (control == FActiveControl) return;
  // Only a control inside this form is accepted; any other is ignored.
  if (control && !ContainsControl(control)) return;
  if (FActiveControl) FActiveControl->RemoveFreeNotification(this);
  FActiveControl = control;
  // FreeNotification lets Notification clear FActiveControl if this control is destroyed.
  if (control) control->FreeNotification(this);
  // The focus moves only while the form is active and not loading; otherwise Activate moves it to
  // ActiveControl later.
  if (FActive && control && !IsLoading() && control->CanFocus()) control->SetFocus();
}

void TCustomForm::SetActiveFromFocus(TWinControl* control) {
  // Unlike SetActiveControl, this records the control without a containment check and without
  // calling SetFocus; the form itself is never recorded.
  if (static_cast<TControl*>(control) == this || control == FActiveControl) return;
  if (FActiveControl) FActiveControl->RemoveFreeNotification(this);
  FActiveControl = control;
  if (control) control->FreeNotification(this);
}

void TCustomForm::FocusControl(TWinControl* control) {
  if (control && control->CanFocus()) control->SetFocus();
}

void TCustomForm::SelectFirst() {
  TWinControl* c = FindNextControl(nullptr, true, true, false);
  // When no control is found, the form window takes the focus itself.
  if (c)
    c->SetFocus();
  else if (HandleAllocated() && CanFocus())
    ::SetFocus(Handle());
}

void TCustomForm::Show() {
  // For a hidden form the visibility change does the work (VisibleChanged); an already visible
  // form only has its window re-shown and activated.
  if (!FVisible) {
    SetVisible(true);
    return;
  }
  HandleNeeded();
  // If the window could not be created, nothing is shown or activated.
  if (!HandleAllocated()) return;
  ShowWindow(Handle(), SW_SHOW);
  SetActiveWindow(Handle());
  if (!FActive) Activate();
}

void TCustomForm::Hide() {
  SetVisible(false);
}

void TCustomForm::VisibleChanged() {
  if (FVisible) {
    HandleNeeded();
    if (!HandleAllocated()) return;
    ShowWindow(Handle(), SW_SHOW);
    // OnShow runs after the window is shown but before activation moves the focus.
    FOnShow(this);
    SetActiveWindow(Handle());
    if (!FActive) Activate();
  } else {
    if (HandleAllocated()) ShowWindow(Handle(), SW_HIDE);
    // Deactivate runs before OnHide, so its handlers see the form already inactive.
    if (FActive) Deactivate();
    FOnHide(this);
  }
}

void TCustomForm::Activate() {
  FActive = true;
  AccessibleWindowActivated(this, true);
  // On the first activation the focus goes to ActiveControl, or to SelectFirst's choice when
  // ActiveControl cannot take it; later activations only give it back to ActiveControl if it lost
  // it.
  if (!FActivatedOnce) {
    FActivatedOnce = true;
    if (FActiveControl && FActiveControl->CanFocus())
      FActiveControl->SetFocus();
    else
      SelectFirst();
  } else if (FActiveControl && FActiveControl->CanFocus() && !FActiveControl->Focused()) {
    FActiveControl->SetFocus();
  }
  FOnActivate(this);
}

void TCustomForm::Deactivate() {
  FActive = false;
  // The focused control keeps the focus through a deactivation and hears no focus loss;
  // it is told so that it can drop what a following key would have completed.
  if (FActiveControl && !FActiveControl->IsDestroying()) FActiveControl->Perform(CM_DEACTIVATE);
  AccessibleWindowActivated(this, false);
  FOnDeactivate(this);
}

bool TCustomForm::CloseQuery() {
  bool canClose = true;
  // canClose starts true; an OnCloseQuery handler can set it false to stop the close.
  FOnCloseQuery(this, canClose);
  return canClose;
}

void TCustomForm::DoClose(TCloseAction& action) {
  FOnClose(this, action);
}

void TCustomForm::Close() {
  if (!CloseQuery()) return;
  const bool isMain = Application && Application->MainForm() == this;
  // The main form defaults to caFree and other forms to caHide; OnClose may change the action, and
  // caNone cancels the close.
  TCloseAction action = isMain ? caFree : caHide;
  DoClose(action);
  if (action == caNone) return;
  // Closing the main form ends the application and skips hiding; the posted quit message stops
  // Run's loop.
  if (isMain) {
    Application->Terminate();
    return;
  }
  Hide();
  // caFree posts CM_RELEASE instead of deleting now, because Close can run inside this form's own
  // WndProc on WM_CLOSE; the delete happens when the loop dispatches the message.
  if (action == caFree && HandleAllocated()) PostMessageW(Handle(), CM_RELEASE, 0, 0);
}

void TCustomForm::DoCreate() {
  // FCreated makes OnCreate run at most once per form.
  if (FCreated) return;
  FCreated = true;
  FOnCreate(this);
}

bool TCustomForm::DialogKey(WORD key, TShiftState shift) {
  // Alt and Ctrl combinations are not handled here.
  if (HasShift(shift, ssAlt) || HasShift(shift, ssCtrl)) return false;
  switch (key) {
    case VK_TAB: {
      // Starts from the focused window when it belongs to this form, else from ActiveControl;
      // Shift reverses the direction.
      TWinControl* current = TWinControl::FindControl(GetFocus());
      if (!current || !ContainsControl(current)) current = FActiveControl;
      SelectNext(current, !HasShift(shift, ssShift), true);
      return true;
    }
    case VK_RETURN:
    case VK_ESCAPE: {
      // Return presses the default button and Escape the cancel button; with no such button the
      // key is reported unhandled.
      TButton* b = FindDialogButton(this, key == VK_RETURN);
      if (!b) return false;
      b->Click();
      return true;
    }
    default:
      return false;
  }
}

void TCustomForm::CreateParams(TCreateParams& params) {
  TWinControl::CreateParams(params);
  // A form is top level: no parent window, and its own styles replace the inherited ones.
  params.WndParent = nullptr;
  params.Style = WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
  params.ExStyle = 0;
  switch (FBorderStyle) {
    case bsDialog:
      params.Style |= WS_DLGFRAME;
      params.ExStyle |= WS_EX_DLGMODALFRAME;
      break;
    case bsSizeable:
    case bsSizeToolWin:
      params.Style |= WS_THICKFRAME;
      break;
    case bsNone:
      // bsNone drops the caption, system menu and frame altogether.
      params.Style = WS_CLIPCHILDREN;
      break;
    default:
      // Any other border style gets a thin border.
      params.Style |= WS_BORDER;
      break;
  }
  if (!FEnabled) params.Style |= WS_DISABLED;
  // With MainFormOnTaskBar the main form gets its own taskbar button through WS_EX_APPWINDOW.
  if (Application && Application->MainFormOnTaskBar() && Application->MainForm() == this)
    params.ExStyle |= WS_EX_APPWINDOW;
}

void TCustomForm::CreateWnd() {
  TWinControl::CreateWnd();
}

void TCustomForm::TextChanged() {
  TWinControl::TextChanged();
}

void TCustomForm::Notification(TComponent* component, TOperation operation) {
  TWinControl::Notification(component, operation);
  // Clears ActiveControl when that control is removed, after the FreeNotification set on it.
  if (operation == opRemove && component == FActiveControl) FActiveControl = nullptr;
}

void TCustomForm::WndProc(TMessage& message) {
  switch (message.Msg) {
    case WM_CLOSE:
      // The close box goes through Close so OnCloseQuery and OnClose decide; the message is not
      // passed on, so the window is not destroyed here.
      Close();
      message.Result = 0;
      return;
    case WM_ACTIVATE:
      // Any activation other than WA_INACTIVE counts as active; FActive keeps Activate and
      // Deactivate from running twice in a row.
      if (LOWORD(message.WParam) != WA_INACTIVE) {
        if (!FActive) Activate();
      } else if (FActive) {
        Deactivate();
      }
      return;
    case CM_RELEASE:
      // Nothing may touch the object after the delete, so the handler returns at once.
      delete this;
      return;
    default:
      TWinControl::WndProc(message);
  }
}

// =======================================================================================
// TApplication

const TClassInfo* TApplication::StaticClass() {
  static const TClassInfo* info =
      TClassBuilder<TApplication>("TApplication", TComponent::StaticClass())
          .String("Title", &TApplication::Title, &TApplication::SetTitle, u"")
          .Bool("MainFormOnTaskBar", &TApplication::MainFormOnTaskBar,
                &TApplication::SetMainFormOnTaskBar, false)
          .Build();
  return info;
}

TApplication::TApplication(TComponent* owner) : TComponent(owner) {
  // Framework message boxes are routed to TMessageDialog::ShowBox.
  kx::SetMessageBoxProvider(&TMessageDialog::ShowBox);
}

TApplication::~TApplication() {
  Destroying();
  // Destroys the owned forms; their destructors clear FMainForm and leave Screen's list.
  DestroyComponents();
}

void TApplication::Initialize() {
  FInitialized = true;
}

void TApplication::FormCreated(TCustomForm* form) {
  // The first form created becomes the main form; later ones leave it as it is.
  if (!FMainForm) FMainForm = form;
  form->DoCreate();
}

void TApplication::Run() {
  // With no main form Run returns at once.
  if (!FMainForm) return;
  FMainForm->Show();
  StartAccessibility();
  // The windows exist now: the forms are destroyed at exit before the window system's
  // own state goes away (exit handlers run in reverse order of registration).
  if (!gAtExitRegistered) {
    gAtExitRegistered = true;
    std::atexit(DestroyApplicationForms);
  }
  // Runs until ProcessMessage sees WM_QUIT; Terminate only posts that message, so the loop ends on
  // a later pass.
  while (!FTerminated)
    HandleMessage();
}

void TApplication::Terminate() {
  // FTerminated is not set here; it becomes true when the posted quit message is taken from the
  // queue.
  PostQuitMessage(0);
}

bool TApplication::ProcessMessage(MSG& msg) {
  // Takes one message without waiting and returns false when the queue is empty.
  if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) return false;
  if (msg.message == WM_QUIT) {
    FTerminated = true;
    // WM_QUIT is not dispatched; it only ends the loops.
    return true;
  }
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
  return true;
}

void TApplication::ProcessMessages() {
  MSG msg;
  // Drains the queue and returns when it is empty or the quit message arrives, without waiting or
  // calling Idle.
  while (!FTerminated && ProcessMessage(msg)) {
  }
}

void TApplication::HandleMessage() {
  MSG msg;
  // Idle runs only when there was nothing to process.
  if (!ProcessMessage(msg)) Idle();
}

void TApplication::Idle() {
  FOnIdle(this);
  // WaitMessage blocks until new input arrives; it is skipped once terminated so Run can see
  // FTerminated.
  if (!FTerminated) WaitMessage();
}

// Owner for modal boxes: the active framework form, then the system's active window, then the main
// form.
HWND TApplication::ActiveFormHandle() const {
  if (Screen) {
    if (TCustomForm* f = Screen->ActiveForm()) {
      if (f->HandleAllocated()) return f->Handle();
    }
  }
  if (HWND a = GetActiveWindow()) return a;
  if (FMainForm && FMainForm->HandleAllocated()) return FMainForm->Handle();
  return nullptr;
}

int TApplication::MessageBox(const TUnicodeString& text, const TUnicodeString& caption,
                             UINT flags) {
  // Any open pop-up menu is closed before the box opens.
  if (TPopupMenu* m = TPopupMenu::ActiveMenu()) m->CloseMenu();
  HWND owner = ActiveFormHandle();
  HWND focus = GetFocus();
  // The application's windows take no input while the box is open.
  std::vector<HWND> disabled;
  if (Screen) {
    for (int i = 0; i < Screen->FormCount(); ++i) {
      TCustomForm* f = Screen->Forms(i);
      if (!f->HandleAllocated()) continue;
      HWND h = f->Handle();
      // Only windows enabled right now are disabled and later re-enabled, so a form disabled
      // beforehand stays disabled.
      if (IsWindowEnabled(h)) {
        EnableWindow(h, FALSE);
        disabled.push_back(h);
      }
    }
  }
  // Blocks until the box is dismissed, returning the pressed button's code.
  int result = MessageBoxW(owner, text.c_str(), caption.c_str(), flags);
  // A form destroyed while the box was open is skipped.
  for (HWND h : disabled)
    if (IsWindow(h)) EnableWindow(h, TRUE);
  // Then restores the earlier activation and focus if those windows still exist.
  if (owner && IsWindow(owner)) SetActiveWindow(owner);
  if (focus && IsWindow(focus) && GetFocus() != focus) ::SetFocus(focus);
  return result;
}

// Returns the application to a fresh state: forms destroyed, no main form, not terminated, and any
// pending WM_QUIT removed so a later Run does not stop at once.
void TApplication::Reset() {
  if (TPopupMenu* m = TPopupMenu::ActiveMenu()) m->CloseMenu();
  DestroyComponents();
  FMainForm = nullptr;
  FTerminated = false;
  MSG msg;
  while (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
  }
}

void TApplication::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  // Destroying the main form clears the pointer.
  if (operation == opRemove && component == FMainForm) FMainForm = nullptr;
}

// =======================================================================================
// TScreen

const TClassInfo* TScreen::StaticClass() {
  static const TClassInfo* info =
      TClassBuilder<TScreen>("TScreen", TComponent::StaticClass()).Build();
  return info;
}

TScreen::TScreen(TComponent* owner) : TComponent(owner) {}

int TScreen::Width() const {
  return GetSystemMetrics(SM_CXSCREEN);
}
int TScreen::Height() const {
  return GetSystemMetrics(SM_CYSCREEN);
}

void TScreen::SetCursor(TCursor v) {
  if (v == FCursor) return;
  FCursor = v;
  // crDefault is recorded but not applied to the system cursor.
  if (v != crDefault) ::SetCursor(Cursors(v));
}

// Linear search over the registered forms: the first active one wins, and none gives null.
TCustomForm* TScreen::ActiveForm() const {
  for (TCustomForm* f : FForms)
    if (f->Active()) return f;
  return nullptr;
}

TWinControl* TScreen::ActiveControl() const {
  // Null when no form is active.
  TCustomForm* f = ActiveForm();
  return f ? f->ActiveControl() : nullptr;
}
