// What assistive technologies see of the framework's controls.
//
// Each control answers through a TAccessible, made the first time somebody asks
// (TControl::Accessible) and owned by the control. The defaults follow the control's kind:
// a form is a frame (an alert when it is a dialog of text and buttons only, as a message
// box is; a dialog otherwise), a label a label named by its text, a button a push button
// with the action "click", any other windowed control a panel. Controls with more to say
// override TControl::CreateAccessible with a subclass.
//
// The framework reports focus, visibility, enabled state, names and window activation
// through the Accessible* functions below; they cost a test and return while no client
// has seen the control.
#pragma once

#include <string>
#include <vector>

#include "framework/controls/Controls.h"
#include "platform/display/atk/Accessibility.h"

class TCustomForm;

class TAccessible : public kx::a11y::Node {
 public:
  explicit TAccessible(TControl* control);
  ~TAccessible() override;

  TControl* Control() const { return FControl; }

  kx::a11y::Role GetRole() override;
  std::u16string GetName() override;
  Node* GetParent() override;
  int GetChildCount() override;
  Node* GetChild(int index) override;
  kx::a11y::States GetStates() override;
  RECT GetExtents() override;
  Node* GetRelation(kx::a11y::Relation relation) override;
  bool GrabFocus() override;
  int GetActionCount() override;
  std::string GetActionName(int index) override;
  // Queues the action; it runs from the message loop (RunAction).
  bool DoAction(int index) override;

  // A fixed role instead of the one the control's kind gives (Unknown: the kind's).
  void SetRole(kx::a11y::Role role) { FRole = role; }

  // A form's busy state as clients were last told it.
  bool BusyReported() const { return FBusyReported; }
  void SetBusyReported(bool v) { FBusyReported = v; }

 protected:
  // Runs action `index` now (from the message loop).
  virtual void RunAction(int index);
  // The controls this node shows as children: the exposed child controls.
  std::vector<TControl*> ExposedChildren() const;

 private:
  friend void RunPendingAccessibleActions();
  TControl* FControl;
  kx::a11y::Role FRole = kx::a11y::Role::Unknown;
  bool FBusyReported = false;
};

// The caption as a screen reader says it: the accelerator marks ("&x", "&&") taken out.
std::u16string StripAccelerator(const std::u16string& caption, bool showAccelChar = true);

// The root: the application, whose children are the forms on screen.
kx::a11y::Node* ApplicationAccessible();
// Publishes the application on the accessibility bus (the real display only). The program
// runs on without it when no bus can be reached.
bool StartAccessibility();

// Notifications from the framework and the controls.
void AccessibleFocusChanged(TControl* control, bool focused);
void AccessibleVisibleChanged(TControl* control);
void AccessibleEnabledChanged(TControl* control);
void AccessibleNameChanged(TControl* control);
void AccessibleWindowActivated(TCustomForm* form, bool active);
// Runs the actions clients asked for (a timer does it; tests may call it).
void RunPendingAccessibleActions();
