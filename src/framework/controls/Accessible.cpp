/*
 * Gives each framework control an accessibility node whose role, name, states, extents, relation
 * and children are recomputed on every query from the live control tree. The nodes hang under a
 * process-lifetime application root that lists the shown forms. Actions that clients ask for go
 * into a shared queue, which a zero-delay timer drains from the message loop; a node's destructor
 * removes its own queued entries. The notification functions reuse a node that already exists, or
 * make one only when a client is listening and the change calls for it, then pass the change to
 * the bridge. UpdateBusy compares against the busy state last reported, so only changes are sent.
 */
#include "framework/controls/Accessible.h"

#include <algorithm>

#include "framework/controls/Forms.h"
#include "framework/controls/StdCtrls.h"
#include "platform/display/Display.h"
#include "platform/kernel/Unicode.h"
#include "platform/user/User.h"

using kx::a11y::Node;
using kx::a11y::Relation;
using kx::a11y::Role;
using kx::a11y::States;

namespace {

// Actions clients asked for, run from the message loop: a client waiting for DoAction's
// answer must never wait on what the action starts (a download, a dialog).
struct PendingAction {
  TAccessible* target;
  int index;
};
std::vector<PendingAction>& Pending() {
  static std::vector<PendingAction> pending;
  return pending;
}
// Nonzero while a timer is armed. DoAction arms one only when this is zero, so a burst of requests
// shares a single timer.
UINT_PTR gActionTimer = 0;

// One-shot timer: it is killed and its id cleared before the queue runs, so an action that calls
// DoAction again arms a fresh timer.
void ActionTimer(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  gActionTimer = 0;
  RunPendingAccessibleActions();
}

// The root: the application, with the forms on screen as children.
class TApplicationAccessible : public Node {
 public:
  Role GetRole() override { return Role::Application; }
  std::u16string GetName() override {
    if (Application && !Application->Title().empty()) return Application->Title();
    return u"Kestrix";
  }
  Node* GetParent() override { return nullptr; }
  // The form list is rebuilt from Screen on every call, so index i means the i-th qualifying form
  // at the moment of the call.
  int GetChildCount() override { return int(Shown().size()); }
  Node* GetChild(int index) override {
    const std::vector<TCustomForm*> forms = Shown();
    if (index < 0 || index >= int(forms.size())) return nullptr;
    return forms[size_t(index)]->Accessible();
  }
  States GetStates() override { return 0; }
  RECT GetExtents() override { return RECT{0, 0, 0, 0}; }

 private:
  static std::vector<TCustomForm*> Shown() {
    std::vector<TCustomForm*> forms;
    for (int i = 0; Screen && i < Screen->FormCount(); ++i) {
      TCustomForm* f = Screen->Forms(i);
      // Forms that are hidden, being destroyed or have no node are left out of the root's
      // children.
      if (f->Visible() && !f->IsDestroying() && f->Accessible()) forms.push_back(f);
    }
    return forms;
  }
};

TCustomForm* AsForm(TControl* c) {
  return dynamic_cast<TCustomForm*>(c);
}

// The label that names `control` (its FocusControl), searched in the control's form.
TCustomLabel* LabelFor(const TWinControl* parent, const TControl* control) {
  // Depth-first over every nested windowed control, so a label inside a panel can name a control
  // elsewhere in the form. The first label found wins.
  for (int i = 0; i < parent->ControlCount(); ++i) {
    TControl* c = parent->Controls(i);
    if (auto* label = dynamic_cast<TCustomLabel*>(c))
      if (label->FocusControl() == control) return label;
    if (auto* wc = dynamic_cast<TWinControl*>(c))
      if (TCustomLabel* label = LabelFor(wc, control)) return label;
  }
  return nullptr;
}

// A dialog of text and buttons only (a message box) is an alert.
void CountKinds(Node* node, int* labels, int* buttons, int* others) {
  // Panels and unknown roles are passed through while their children are still counted, so labels
  // and buttons inside panels count. Any other role, such as an entry, adds to others. Null
  // children are skipped.
  for (int i = 0; i < node->GetChildCount(); ++i) {
    Node* child = node->GetChild(i);
    if (!child) continue;
    switch (child->GetRole()) {
      case Role::Label:
        ++*labels;
        break;
      case Role::PushButton:
        ++*buttons;
        break;
      case Role::Panel:
      case Role::Unknown:
        break;
      default:
        ++*others;
        break;
    }
    CountKinds(child, labels, buttons, others);
  }
}

// Any descendant on screen that is busy (the busy animation while it shows).
bool AnyBusy(Node* node) {
  // Only descendants are checked, not the node itself, and a busy descendant counts only while it
  // is also showing.
  for (int i = 0; i < node->GetChildCount(); ++i) {
    Node* child = node->GetChild(i);
    if (!child) continue;
    const States s = child->GetStates();
    if ((s & kx::a11y::kShowing) && (s & kx::a11y::kBusy)) return true;
    if (AnyBusy(child)) return true;
  }
  return false;
}

}  // namespace

// =======================================================================================
// TControl's side

TAccessible* TControl::Accessible() {
  // A node is made at most once. FAccessibleMade stays set even if CreateAccessible returns null,
  // so a control without a node is not asked again. A control being destroyed gets no new node and
  // just returns the stored pointer.
  if (!FAccessibleMade && !IsDestroying()) {
    FAccessibleMade = true;
    FAccessible = CreateAccessible();
  }
  return FAccessible;
}

TAccessible* TControl::CreateAccessible() {
  return new TAccessible(this);
}

// =======================================================================================
// TAccessible

TAccessible::TAccessible(TControl* control) : FControl(control) {}

TAccessible::~TAccessible() {
  // Drops queued actions aimed at this node, so the timer never runs one on a destroyed node.
  std::erase_if(Pending(), [this](const PendingAction& a) { return a.target == this; });
}

Role TAccessible::GetRole() {
  // A role set with SetRole overrides the kind-based choice.
  if (FRole != Role::Unknown) return FRole;
  TControl* c = FControl;
  if (TCustomForm* form = AsForm(c)) {
    // The main form and every form not styled bsDialog are frames. Example: a dialog holding one
    // label and two buttons gives Alert; adding an edit makes others 1, which gives Dialog.
    if ((Application && Application->MainForm() == form) || form->BorderStyle() != bsDialog)
      return Role::Frame;
    int labels = 0, buttons = 0, others = 0;
    CountKinds(this, &labels, &buttons, &others);
    return labels > 0 && buttons > 0 && others == 0 ? Role::Alert : Role::Dialog;
  }
  // The cast order decides for a control that is more than one kind, and anything else is a panel.
  if (dynamic_cast<TCustomLabel*>(c)) return Role::Label;
  if (dynamic_cast<TButton*>(c)) return Role::PushButton;
  if (dynamic_cast<TEdit*>(c)) return Role::Entry;
  return Role::Panel;
}

std::u16string TAccessible::GetName() {
  // A form's caption is returned with its accelerator marks kept. A label's caption is stripped
  // only when its ShowAccelChar is on.
  if (AsForm(FControl)) return FControl->Caption();
  if (auto* label = dynamic_cast<TCustomLabel*>(FControl))
    return StripAccelerator(label->Caption(), label->ShowAccelChar());
  if (Node* label = GetRelation(Relation::LabelledBy)) return label->GetName();
  if (GetRole() == Role::Entry) return {};  // its text is its value, not its name
  return StripAccelerator(FControl->Caption());
}

Node* TAccessible::GetParent() {
  if (TWinControl* parent = FControl->Parent()) return parent->Accessible();
  // A top-level form's parent is the application root, and a parentless control that is not a form
  // has none.
  return AsForm(FControl) ? ApplicationAccessible() : nullptr;
}

std::vector<TControl*> TAccessible::ExposedChildren() const {
  std::vector<TControl*> children;
  auto* wc = dynamic_cast<TWinControl*>(FControl);
  if (!wc) return children;
  for (int i = 0; i < wc->ControlCount(); ++i) {
    TControl* c = wc->Controls(i);
    // Calling Accessible here also makes each child's node the first time the children are listed.
    if (!c->IsDestroying() && c->Accessible()) children.push_back(c);
  }
  return children;
}

int TAccessible::GetChildCount() {
  return int(ExposedChildren().size());
}

Node* TAccessible::GetChild(int index) {
  const std::vector<TControl*> children = ExposedChildren();
  if (index < 0 || index >= int(children.size())) return nullptr;
  return children[size_t(index)]->Accessible();
}

States TAccessible::GetStates() {
  TControl* c = FControl;
  States s = 0;
  bool enabled = true;
  // Enabled only when the control and every ancestor are enabled.
  for (const TControl* p = c; p; p = p->Parent())
    if (!p->Enabled()) enabled = false;
  if (enabled) s |= kx::a11y::kEnabled;
  if (c->Visible()) s |= kx::a11y::kVisible;
  if (c->Showing()) s |= kx::a11y::kShowing;
  // A form returns early and so never gets focusable or focused states. Its busy flag comes from
  // its descendants, and a dialog or alert is reported modal.
  if (TCustomForm* form = AsForm(c)) {
    if (form->Active()) s |= kx::a11y::kActive;
    if (AnyBusy(this)) s |= kx::a11y::kBusy;
    const Role role = GetRole();
    if (role == Role::Alert || role == Role::Dialog) s |= kx::a11y::kModal;
    return s;
  }
  if (auto* wc = dynamic_cast<TWinControl*>(c)) {
    if (wc->TabStop() && wc->CanFocus()) s |= kx::a11y::kFocusable;
    if (wc->Focused()) s |= kx::a11y::kFocused;
  }
  if (auto* button = dynamic_cast<TButton*>(c))
    if (button->Default()) s |= kx::a11y::kDefault;
  return s;
}

RECT TAccessible::GetExtents() {
  TControl* c = FControl;
  if (AsForm(c)) {
    // A form's extents are its client area in screen coordinates. Any other control is placed from
    // its parent's client origin and covers its full width and height.
    const TPoint o = c->ClientOrigin();
    return RECT{o.x, o.y, o.x + c->ClientWidth(), o.y + c->ClientHeight()};
  }
  const TPoint o =
      c->Parent() ? c->Parent()->ClientToScreen(Point(c->Left(), c->Top())) : c->ClientOrigin();
  return RECT{o.x, o.y, o.x + c->Width(), o.y + c->Height()};
}

Node* TAccessible::GetRelation(Relation relation) {
  // LabelFor leads from a label to its FocusControl. Every other relation is answered as
  // labelled-by, found by searching the control's form; forms themselves get null.
  if (relation == Relation::LabelFor) {
    auto* label = dynamic_cast<TCustomLabel*>(FControl);
    TWinControl* target = label ? label->FocusControl() : nullptr;
    return target ? target->Accessible() : nullptr;
  }
  TCustomForm* form = GetParentForm(FControl);
  if (!form || AsForm(FControl)) return nullptr;
  TCustomLabel* label = LabelFor(form, FControl);
  return label ? label->Accessible() : nullptr;
}

bool TAccessible::GrabFocus() {
  auto* wc = dynamic_cast<TWinControl*>(FControl);
  // Forms are never focused this way, and the result tells whether focus actually landed.
  if (!wc || AsForm(FControl) || !wc->CanFocus()) return false;
  wc->SetFocus();
  return wc->Focused();
}

int TAccessible::GetActionCount() {
  return GetRole() == Role::PushButton ? 1 : 0;
}

std::string TAccessible::GetActionName(int index) {
  return index >= 0 && index < GetActionCount() ? "click" : "";
}

// Returns true as soon as the action is queued, before it runs. The zero-delay timer with no
// window calls ActionTimer from the message loop.
bool TAccessible::DoAction(int index) {
  if (index < 0 || index >= GetActionCount()) return false;
  Pending().push_back(PendingAction{this, index});
  if (!gActionTimer) gActionTimer = SetTimer(nullptr, 0, 0, ActionTimer);
  return true;
}

void TAccessible::RunAction(int index) {
  if (index != 0) return;
  auto* button = dynamic_cast<TButton*>(FControl);
  // The button's enabled and showing state is checked when the action runs, not when it was
  // requested.
  if (button && button->Enabled() && button->Showing()) button->Click();
}

void RunPendingAccessibleActions() {
  // One at a time: an action may run a message loop of its own, during which clients ask
  // for more.
  while (!Pending().empty()) {
    // The entry is copied and removed before it runs, so a nested call from the action's own
    // message loop never runs the same entry twice.
    const PendingAction a = Pending().front();
    Pending().erase(Pending().begin());
    a.target->RunAction(a.index);
  }
}

// =======================================================================================

std::u16string StripAccelerator(const std::u16string& caption, bool showAccelChar) {
  // Otherwise each '&' is dropped and the character after it kept: "&File" gives "File" and "A&&B"
  // gives "A&B". A trailing '&' is kept because no character follows it.
  if (!showAccelChar) return caption;
  std::u16string out;
  out.reserve(caption.size());
  for (size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == u'&' && i + 1 < caption.size()) ++i;
    out += caption[i];
  }
  return out;
}

Node* ApplicationAccessible() {
  // Lives as long as the process: clients may ask for it until the very end.
  static auto* root = new TApplicationAccessible;
  return root;
}

bool StartAccessibility() {
  // Any display other than Sdl returns false without touching the bridge.
  if (kx::CurrentDisplay() != kx::DisplayKind::Sdl) return false;
  if (!kx::a11y::Start(ApplicationAccessible())) return false;
  // What happened before the bridge listened: the active window and its focus.
  if (Screen) {
    if (TCustomForm* form = Screen->ActiveForm()) {
      kx::a11y::NotifyWindowActivated(form->Accessible(), true);
      if (TWinControl* focus = Screen->ActiveControl()) AccessibleFocusChanged(focus, true);
    }
  }
  return true;
}

// =======================================================================================
// Notifications

namespace {
// The control's node if a client may know it: made already, or made now while somebody
// listens.
TAccessible* Known(TControl* control, bool make) {
  // Returns null for a null control. Otherwise it returns an existing node, or makes one only when
  // make is set and a client is listening.
  if (!control) return nullptr;
  if (TAccessible* a = control->AccessibleIfMade()) return a;
  return make && kx::a11y::Listening() ? control->Accessible() : nullptr;
}

void UpdateBusy(TControl* control) {
  // A form with no node yet is skipped, because no client has seen it.
  TCustomForm* form = GetParentForm(control);
  TAccessible* fa = form ? form->AccessibleIfMade() : nullptr;
  if (!fa) return;
  const bool busy = (fa->GetStates() & kx::a11y::kBusy) != 0;
  if (busy == fa->BusyReported()) return;
  fa->SetBusyReported(busy);
  kx::a11y::NotifyStateChanged(fa, kx::a11y::kBusy, busy);
}
}  // namespace

void AccessibleFocusChanged(TControl* control, bool focused) {
  // Gaining focus may make the node, since a listening client must learn of it. Losing focus is
  // reported only on a node that already exists.
  TAccessible* a = Known(control, focused);
  if (!a) return;
  if (focused)
    kx::a11y::NotifyFocus(a);
  else
    kx::a11y::NotifyStateChanged(a, kx::a11y::kFocused, false);
}

void AccessibleVisibleChanged(TControl* control) {
  if (TAccessible* a = Known(control, false)) {
    kx::a11y::NotifyStateChanged(a, kx::a11y::kVisible, control->Visible());
    kx::a11y::NotifyStateChanged(a, kx::a11y::kShowing, control->Showing());
  }
  // A top-level form's node is made when a client listens, so the root is told a child was added
  // when the form shows and removed when it hides.
  if (AsForm(control) && !control->Parent()) {
    if (TAccessible* a = Known(control, true)) {
      if (control->Visible())
        kx::a11y::NotifyChildAdded(ApplicationAccessible(), a);
      else
        kx::a11y::NotifyChildRemoved(ApplicationAccessible(), a);
    }
  }
  // A change in any control's visibility may start or end a busy indicator, so the form's busy
  // state is checked after every change.
  UpdateBusy(control);
}

void AccessibleEnabledChanged(TControl* control) {
  if (TAccessible* a = Known(control, false))
    kx::a11y::NotifyStateChanged(a, kx::a11y::kEnabled, control->Enabled());
}

void AccessibleNameChanged(TControl* control) {
  // A control with text interfaces keeps its value in its text, not in its name.
  TAccessible* a = Known(control, false);
  // Nodes that have a text interface (GetText non-null) send no name change.
  if (a && !a->GetText()) kx::a11y::NotifyNameChanged(a);
}

void AccessibleWindowActivated(TCustomForm* form, bool active) {
  if (TAccessible* a = Known(form, true)) kx::a11y::NotifyWindowActivated(a, active);
}
