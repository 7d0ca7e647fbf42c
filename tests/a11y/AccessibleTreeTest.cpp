// What assistive technologies see of the wizard, headless and without a bus: the tree of
// roles and names, relations, states and their events, actions run from the message loop,
// and the text interfaces as the AT-SPI bridge calls them, with hostile offsets and texts.
#include <atk/atk.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "controls/FlatEdit.h"
#include "controls/FlatPanel.h"
#include "controls/HTMLLabel.h"
#include "framework/controls/Accessible.h"
#include "framework/controls/Forms.h"
#include "framework/controls/MessageDialog.h"
#include "framework/controls/StdCtrls.h"
#include "httpget/HTTPGet.h"
#include "marquee/Marquee.h"
#include "platform/display/Headless.h"
#include "platform/gdi/ScaleGrid.h"
#include "platform/kernel/Kernel.h"
#include "platform/kernel/Unicode.h"
#include "platform/user/User.h"
#include "wizard/Form1.h"
#include "wizard/WizardSettings.h"

namespace fs = std::filesystem;
using kx::a11y::Node;
using kx::a11y::Role;

namespace {

// One notification from the accessibility layer: its name ("focus", "state:busy", "text-insert",
// "caret" and so on), the node it concerns, an offset, inserted or removed text, and the on or off
// value of a state change.
struct Event {
  std::string name;
  Node* node;
  int offset;
  std::u16string text;
  bool on;
};
// Global because Record is handed over as a plain function with no context pointer; SetUp clears
// it and TearDown unhooks the observer, so each case sees only its own events.
std::vector<Event> gEvents;

void Record(const char* name, Node* node, int offset, const std::u16string& text, bool on) {
  gEvents.push_back(Event{name, node, offset, text, on});
}

// Base fixture: a headless display, a private folder that TMPDIR points to, an English locale
// file, and event recording. Each case builds the wizard itself through Create, after any
// SetLanguage call.
class AccessibleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kx::headless::Start();
    kx::headless::ClearRecords();
    // The process id keeps test processes that run in parallel out of each other's folders. TMPDIR
    // is set so that the wizard's temporary folder lands here and is removed in TearDown.
    dir_ = fs::path("/tmp") / ("kestrix-a11y-tree-" + std::to_string(getpid()));
    fs::create_directories(dir_);
    setenv("TMPDIR", dir_.c_str(), 1);
    SetLanguage("en_US.UTF-8");
    gEvents.clear();
    // Registered after the clear, so recording starts from an empty list.
    kx::a11y::SetEventObserverForTesting(Record);
  }
  // The observer is unhooked before Reset destroys the windows, so events fired while they are
  // torn down are not recorded. form_ is nulled because Reset leaves it pointing at a destroyed
  // form.
  void TearDown() override {
    kx::a11y::SetEventObserverForTesting(nullptr);
    Application->Reset();
    form_ = nullptr;
    kx::ResetLocaleFilesForTesting();
    fs::remove_all(dir_);
  }

  // Writes a one-line LANG= file and makes it the only locale source. Must run before Create so
  // the form is built in that language.
  void SetLanguage(const std::string& locale) {
    std::ofstream(dir_ / "locale") << "LANG=" << locale << "\n";
    kx::SetLocaleFilesForTesting({(dir_ / "locale").string()});
  }

  // Tick(0) runs the pending messages, so the window is shown and its first focus is set before
  // events are cleared. The loopback address with port 1 makes a download attempt fail on this
  // machine, which the action tests rely on.
  TForm1* Create() {
    Application->CreateForm(form_);
    form_->Show();
    kx::headless::Tick(0);
    // The cases look at what follows the window's opening (its first focus is heard too).
    gEvents.clear();
    // Nothing is refused or fetched outside this machine.
    form_->HTTPGetUpdate->SetURL("http://127.0.0.1:1/download/parvelVV.exe");
    return form_;
  }

  // Returns the root's own child rather than form_->Accessible(), so a null result means the
  // form's node is missing from the application's tree.
  Node* Frame() {
    Node* root = ApplicationAccessible();
    for (int i = 0; i < root->GetChildCount(); ++i)
      if (root->GetChild(i) == form_->Accessible()) return root->GetChild(i);
    return nullptr;
  }

  // Every node under `node`, depth first.
  static void Walk(Node* node, const std::function<void(Node*)>& visit) {
    for (int i = 0; i < node->GetChildCount(); ++i) {
      Node* child = node->GetChild(i);
      ASSERT_NE(child, nullptr);
      EXPECT_EQ(child->GetParent(), node);
      EXPECT_EQ(child->IndexInParent(), i);
      visit(child);
      Walk(child, visit);
    }
  }

  // The frame itself is not a candidate, since Walk visits only nodes below it.
  std::vector<Node*> Find(Role role) {
    std::vector<Node*> found;
    Walk(Frame(), [&](Node* n) {
      if (n->GetRole() == role) found.push_back(n);
    });
    return found;
  }

  // Counts matches on both name and node, so an event fired for another control does not count.
  int CountEvents(const std::string& name, Node* node) const {
    int n = 0;
    for (const Event& e : gEvents)
      if (e.name == name && e.node == node) ++n;
    return n;
  }

  fs::path dir_;
  TForm1* form_ = nullptr;
};

// --- The tree --------------------------------------------------------------------------

struct LanguageCase {
  // The locale written to the file, and which text set the wizard should then show.
  const char* locale;
  bool german;
};

class AccessibleTreeTest : public AccessibleTest,
                           public ::testing::WithParamInterface<LanguageCase> {};

// Runs once per language. The expected names come from Texts(german), so both sets of texts are
// checked against the tree.
TEST_P(AccessibleTreeTest, WindowAndEveryControlHaveTheirRolesAndNames) {
  SetLanguage(GetParam().locale);
  Create();
  const kx::wizard::TWizardTexts& texts = kx::wizard::Texts(GetParam().german);

  Node* root = ApplicationAccessible();
  EXPECT_EQ(root->GetRole(), Role::Application);
  EXPECT_EQ(root->GetParent(), nullptr);
  Node* frame = Frame();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->GetRole(), Role::Frame);
  EXPECT_EQ(frame->GetName(), texts.caption);
  EXPECT_EQ(frame->GetParent(), root);

  // Every label is named by its plain text; the HTML ones carry no markup.
  std::vector<std::u16string> labels;
  // No '<' in any label name shows that the HTML labels expose their text without markup.
  for (Node* n : Find(Role::Label)) {
    labels.push_back(n->GetName());
    EXPECT_EQ(n->GetName().find(u'<'), std::u16string::npos) << kx::Utf16ToUtf8(n->GetName());
  }
  // HTMLLabel3 is left out here because it is the link; it is checked under Role::Link.
  for (THTMLLabel* l : {form_->HTMLLabel1, form_->HTMLLabel2, form_->HTMLLabel4, form_->HTMLLabel5,
                        form_->HTMLLabel6}) {
    EXPECT_FALSE(l->PlainText().empty());
    EXPECT_NE(std::find(labels.begin(), labels.end(), l->PlainText()), labels.end())
        << kx::Utf16ToUtf8(l->PlainText());
  }
  EXPECT_NE(std::find(labels.begin(), labels.end(), texts.customerId), labels.end());

  const std::vector<Node*> links = Find(Role::Link);
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(links[0]->GetName(), texts.link);
  // The link offers two actions, in this order; action 1 is the one called "jump".
  ASSERT_EQ(links[0]->GetActionCount(), 2);
  EXPECT_EQ(links[0]->GetActionName(0), "click");
  EXPECT_EQ(links[0]->GetActionName(1), "jump");
  EXPECT_TRUE(links[0]->GetStates() & kx::a11y::kFocusable);

  const std::vector<Node*> entries = Find(Role::Entry);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0]->GetName(), texts.customerId);
  ASSERT_NE(entries[0]->GetText(), nullptr);
  // The label relation must hold in both directions: the entry is labelled by the label, and the
  // label is a label for that entry.
  Node* label = entries[0]->GetRelation(kx::a11y::Relation::LabelledBy);
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->GetName(), texts.customerId);
  EXPECT_EQ(label->GetRelation(kx::a11y::Relation::LabelFor), entries[0]);

  const std::vector<Node*> buttons = Find(Role::PushButton);
  ASSERT_EQ(buttons.size(), 1u);
  EXPECT_EQ(buttons[0]->GetName(), texts.button);
  ASSERT_EQ(buttons[0]->GetActionCount(), 1);
  EXPECT_EQ(buttons[0]->GetActionName(0), "click");

  // The marquee is indeterminate and not showing until its overlay panel appears (see
  // WindowIsBusyWhileTheOverlayShows).
  const std::vector<Node*> bars = Find(Role::ProgressBar);
  ASSERT_EQ(bars.size(), 1u);
  EXPECT_TRUE(bars[0]->GetStates() & kx::a11y::kIndeterminate);
  EXPECT_FALSE(bars[0]->GetStates() & kx::a11y::kShowing);

  // The link's focus window is no object of its own.
  EXPECT_EQ(frame->GetChildCount(), form_->ControlCount() - 1);
  EXPECT_EQ(form_->HTMLLabel3->FocusWindow()->Accessible(), nullptr);

  // Where they are: the field's extents are its bounds on the screen.
  const RECT e = entries[0]->GetExtents();
  const RECT f = frame->GetExtents();
  // 126 and 314 are the field's offset from the window in logical units. The scaled position test
  // expects the same numbers times the scale factor.
  EXPECT_EQ(e.left - f.left, 126);
  EXPECT_EQ(e.top - f.top, 314);
  EXPECT_EQ(e.right - e.left, form_->FlatEdit1->Width());
  EXPECT_EQ(e.bottom - e.top, form_->FlatEdit1->Height());
}

// Two instances named German and English, one for each LanguageCase.
INSTANTIATE_TEST_SUITE_P(Languages, AccessibleTreeTest,
                         ::testing::Values(LanguageCase{"en_US.UTF-8", false},
                                           LanguageCase{"de_DE.UTF-8", true}),
                         [](const auto& info) { return info.param.german ? "German" : "English"; });

// --- States and their events ------------------------------------------------------------

TEST_F(AccessibleTest, FocusFollowsTheKeyboardWithEvents) {
  // Create leaves the focus on the field. Shift+Tab moves it back to the link, whose tab order
  // comes before the field's.
  Create();
  Node* frame = Frame();
  ASSERT_NE(frame, nullptr);
  Node* entry = form_->FlatEdit1->Accessible();
  Node* link = form_->HTMLLabel3->Accessible();
  EXPECT_TRUE(entry->GetStates() & kx::a11y::kFocused);
  EXPECT_TRUE(frame->GetStates() & kx::a11y::kActive);

  kx::headless::PressKey(VK_TAB, kx::headless::kShift);
  EXPECT_TRUE(link->GetStates() & kx::a11y::kFocused);
  EXPECT_FALSE(entry->GetStates() & kx::a11y::kFocused);
  EXPECT_EQ(CountEvents("focus", link), 1);
  // Losing focus is reported on the entry as a state change, while gaining it is reported on the
  // link as a "focus" event.
  ASSERT_EQ(CountEvents("state:focused", entry), 1);

  EXPECT_TRUE(link->GrabFocus());
  EXPECT_TRUE(entry->GrabFocus());
  EXPECT_TRUE(form_->FlatEdit1->Focused());
  // Exactly one focus event on the entry, because the window's first focus was cleared in Create.
  EXPECT_EQ(CountEvents("focus", entry), 1);
}

TEST_F(AccessibleTest, WindowIsBusyWhileTheOverlayShows) {
  Create();
  Node* frame = Frame();
  Node* bar = form_->MarqueeUserSynchronization->Accessible();
  EXPECT_FALSE(frame->GetStates() & kx::a11y::kBusy);

  // FlatPanel2 is the overlay holding the marquee. Showing it marks the whole frame busy, and the
  // busy-change event is the last one recorded.
  form_->FlatPanel2->Show();
  EXPECT_TRUE(frame->GetStates() & kx::a11y::kBusy);
  EXPECT_TRUE(bar->GetStates() & kx::a11y::kShowing);
  EXPECT_TRUE(bar->GetStates() & kx::a11y::kBusy);
  EXPECT_FALSE(bar->GetStates() & kx::a11y::kFocusable);
  ASSERT_EQ(CountEvents("state:busy", frame), 1);
  EXPECT_TRUE(gEvents.back().on);

  form_->FlatPanel2->Hide();
  EXPECT_FALSE(frame->GetStates() & kx::a11y::kBusy);
  // Hiding the overlay fires a second busy event, this time with on false.
  ASSERT_EQ(CountEvents("state:busy", frame), 2);
  EXPECT_FALSE(gEvents.back().on);
}

// Each typed character gives a text-insert at its offset, followed by a caret event with empty
// text. Backspace removes the '7' at offset 1 and puts the caret back at 1. The entry's
// focus-state events are filtered out.
TEST_F(AccessibleTest, TypingTellsInsertsRemovalsAndTheCaret) {
  Create();
  Node* entry = form_->FlatEdit1->Accessible();
  kx::headless::TypeText(u"47");
  kx::headless::PressKey(VK_BACK);
  std::vector<std::string> seen;
  for (const Event& e : gEvents)
    if (e.node == entry && e.name != "state:focused")
      seen.push_back(e.name + ":" + std::to_string(e.offset) + ":" + kx::Utf16ToUtf8(e.text));
  const std::vector<std::string> expected = {
      "text-insert:0:4", "caret:1:", "text-insert:1:7", "caret:2:", "text-remove:1:7", "caret:1:"};
  EXPECT_EQ(seen, expected);
}

// --- Actions -------------------------------------------------------------------------------

TEST_F(AccessibleTest, ActionsRunFromTheMessageLoopNotInsideTheRequest) {
  // An out-of-range index is refused: the button has one action, the link has two. Accepted
  // actions are only queued, so nothing is visible before the loop runs.
  Create();
  Node* button = form_->Button1->Accessible();
  Node* link = form_->HTMLLabel3->Accessible();
  EXPECT_FALSE(button->DoAction(1));
  EXPECT_FALSE(button->DoAction(-1));
  EXPECT_FALSE(link->DoAction(2));

  ASSERT_TRUE(link->DoAction(0));
  ASSERT_TRUE(link->DoAction(1));
  ASSERT_TRUE(button->DoAction(0));
  EXPECT_TRUE(kx::headless::ShellRequests().empty()) << "nothing runs inside the request";
  EXPECT_TRUE(kx::headless::MessageBoxes().empty());

  // Running the loop carries out all three actions. Both link actions open the page; the button
  // tries the download on the refused port and shows the failure message once.
  kx::headless::Tick(20);
  EXPECT_EQ(kx::headless::ShellRequests().size(), 2u) << "click and jump open the page";
  // The download was refused: the failure message, exactly once.
  EXPECT_EQ(kx::headless::MessageBoxes().size(), 1u);
}

// The button's action is queued and then the button is deleted. The queued action must find no
// target and show nothing.
TEST_F(AccessibleTest, ActionOfAControlDestroyedBeforeItRunsIsDropped) {
  Create();
  ASSERT_TRUE(form_->Button1->Accessible()->DoAction(0));
  delete form_->Button1;
  // Nulled so the form's member no longer points at the deleted button.
  form_->Button1 = nullptr;
  kx::headless::Tick(20);
  EXPECT_TRUE(kx::headless::MessageBoxes().empty());
}

// --- The alert ----------------------------------------------------------------------------

TEST_F(AccessibleTest, DialogOfTextAndButtonsIsAnAlert) {
  Create();
  // A dialog-style form with only text and a button. Its node is fetched before the children
  // exist, so the role must follow the children as they are added.
  auto* box = new TForm(Application);
  box->SetBorderStyle(bsDialog);
  box->SetCaption(u"Download failed");
  TAccessible* a = box->Accessible();  // a client looks at it from the start
  auto* text = new TLabel(box);
  text->SetParent(box);
  text->SetCaption(u"Please check your customer ID.");
  auto* ok = new TButton(box);
  ok->SetParent(box);
  ok->SetCaption(u"OK");
  box->Show();
  kx::headless::Tick(0);

  EXPECT_EQ(a->GetRole(), Role::Alert);
  EXPECT_EQ(a->GetName(), u"Download failed");
  EXPECT_TRUE(a->GetStates() & kx::a11y::kModal);
  ASSERT_EQ(a->GetChildCount(), 2);
  EXPECT_EQ(a->GetChild(0)->GetRole(), Role::Label);
  EXPECT_EQ(a->GetChild(0)->GetName(), u"Please check your customer ID.");
  EXPECT_EQ(a->GetChild(1)->GetRole(), Role::PushButton);
  EXPECT_EQ(a->GetChild(1)->GetName(), u"OK");
  // Showing the box announces a new child on the application root.
  EXPECT_GE(CountEvents("child-added", ApplicationAccessible()), 1);

  // With a field to fill in, it is a dialog.
  auto* edit = new TEdit(box);
  edit->SetParent(box);
  EXPECT_EQ(a->GetRole(), Role::Dialog);
  delete box;
}

// The wizard's failure message, as a screen reader meets it: an alert with the whole text
// and its OK button, the focus on that button, and the button pressed through its action.
TEST_F(AccessibleTest, FailureMessageIsAnAlertWithItsTextAndItsButton) {
  Create();
  const kx::wizard::TWizardTexts& texts = kx::wizard::Texts(false);
  // Written by the callback, which runs while the message box is open, and read once the button's
  // action has finished.
  bool seen = false;
  int answer = 0;
  kx::headless::SetMessageBoxUser([&](HWND box) {
    seen = true;
    Node* root = ApplicationAccessible();
    Node* alert = nullptr;
    // The box is found by role among the application's top-level nodes, not through its window
    // handle.
    for (int i = 0; i < root->GetChildCount(); ++i)
      if (root->GetChild(i) && root->GetChild(i)->GetRole() == Role::Alert)
        alert = root->GetChild(i);
    ASSERT_NE(alert, nullptr) << "no alert among the application's windows";
    EXPECT_EQ(alert->GetName(), texts.failureTitle);
    EXPECT_TRUE(alert->GetStates() & kx::a11y::kModal);
    EXPECT_TRUE(alert->GetStates() & kx::a11y::kShowing);
    ASSERT_EQ(alert->GetChildCount(), 2);
    Node* text = alert->GetChild(0);
    Node* ok = alert->GetChild(1);
    EXPECT_EQ(text->GetRole(), Role::Label);
    EXPECT_EQ(text->GetName(), texts.failureText);
    EXPECT_EQ(ok->GetRole(), Role::PushButton);
    EXPECT_EQ(ok->GetName(), u"OK");
    EXPECT_TRUE(ok->GetStates() & kx::a11y::kFocused);
    EXPECT_TRUE(ok->GetStates() & kx::a11y::kDefault);
    EXPECT_GE(CountEvents("focus", ok), 1) << "the focus is announced on the box's button";
    EXPECT_GE(CountEvents("child-added", root), 1);
    // The OK button is pressed through its accessible action. The tick runs that queued action,
    // which ends the box; its answer is then read through the window handle.
    ASSERT_TRUE(ok->DoAction(0));
    kx::headless::Tick(20);
    answer = static_cast<TMessageDialog*>(TWinControl::FindControl(box))->Answer();
  });
  // The button's queued action starts the download. Tick runs it; the refused connection brings up
  // the failure message, and the callback above inspects it.
  ASSERT_TRUE(form_->Button1->Accessible()->DoAction(0));
  kx::headless::Tick(20);
  // Unhooked so that later cases get no callback.
  kx::headless::SetMessageBoxUser(nullptr);
  ASSERT_TRUE(seen) << "no failure message";
  EXPECT_EQ(answer, IDOK) << "the OK button's action ended the box";
  EXPECT_EQ(kx::headless::MessageBoxes().size(), 1u);
  // Once the box has closed, no Alert node may remain under the root.
  for (int i = 0; i < ApplicationAccessible()->GetChildCount(); ++i)
    EXPECT_NE(ApplicationAccessible()->GetChild(i)->GetRole(), Role::Alert) << "the alert stays";
}

// --- The text interfaces as the AT-SPI bridge calls them ------------------------------------

class AccessibleTextTest : public AccessibleTest {
 protected:
  // Every case here works on the ATK peer of the customer-ID field and needs it to implement both
  // the text and the editable-text interfaces. No reference is taken, so the peer lives as long as
  // the field.
  void SetUp() override {
    AccessibleTest::SetUp();
    Create();
    atk_ = ATK_OBJECT(kx::a11y::PeerForTesting(form_->FlatEdit1->Accessible()));
    ASSERT_TRUE(ATK_IS_TEXT(atk_));
    ASSERT_TRUE(ATK_IS_EDITABLE_TEXT(atk_));
  }
  // A refused request returns null, reported as "(null)", so it stays distinct from an empty
  // result. The returned string is owned by the caller and freed here.
  std::string Get(int start, int end) {
    gchar* s = atk_text_get_text(ATK_TEXT(atk_), start, end);
    std::string out = s ? s : "(null)";
    g_free(s);
    return out;
  }
  AtkObject* atk_ = nullptr;
};

TEST_F(AccessibleTextTest, RoleNameAndStatesReachAtk) {
  EXPECT_EQ(atk_object_get_role(atk_), ATK_ROLE_ENTRY);
  // The English customer-ID text, since SetUp wrote an en_US locale.
  EXPECT_STREQ(atk_object_get_name(atk_), "Customer ID:");
  // The ref functions hand over owned sets, so each is unreferenced when done.
  AtkStateSet* states = atk_object_ref_state_set(atk_);
  EXPECT_TRUE(atk_state_set_contains_state(states, ATK_STATE_EDITABLE));
  EXPECT_TRUE(atk_state_set_contains_state(states, ATK_STATE_SINGLE_LINE));
  EXPECT_TRUE(atk_state_set_contains_state(states, ATK_STATE_FOCUSED));
  EXPECT_TRUE(atk_state_set_contains_state(states, ATK_STATE_SENSITIVE));
  g_object_unref(states);
  AtkRelationSet* relations = atk_object_ref_relation_set(atk_);
  AtkRelation* by = atk_relation_set_get_relation_by_type(relations, ATK_RELATION_LABELLED_BY);
  ASSERT_NE(by, nullptr);
  GPtrArray* targets = atk_relation_get_target(by);
  ASSERT_EQ(targets->len, 1u);
  EXPECT_EQ(atk_object_get_role(ATK_OBJECT(g_ptr_array_index(targets, 0))), ATK_ROLE_LABEL);
  g_object_unref(relations);
}

TEST_F(AccessibleTextTest, OffsetsOutOfRangeAreClampedOrRefused) {
  atk_editable_text_set_text_contents(ATK_EDITABLE_TEXT(atk_), "4711");
  EXPECT_EQ(form_->FlatEdit1->Text(), u"4711");
  // End -1 means "to the end"; an end past the text is clamped, so (1, 100) gives "711", and a
  // start past the text gives an empty string.
  EXPECT_EQ(Get(0, -1), "4711");
  EXPECT_EQ(Get(1, 100), "711");
  EXPECT_EQ(Get(1000, 2000), "");
  EXPECT_EQ(Get(3, 3), "");
  // ATK itself refuses a negative start or a range that runs backwards.
  EXPECT_EQ(Get(-5, 100), "(null)");
  EXPECT_EQ(Get(3, 1), "(null)");
  EXPECT_EQ(atk_text_get_character_count(ATK_TEXT(atk_)), 4);
  EXPECT_EQ(atk_text_get_character_at_offset(ATK_TEXT(atk_), 99), 0u);
  EXPECT_EQ(atk_text_get_character_at_offset(ATK_TEXT(atk_), -1), 0u);

  // With four characters, -1 and 5 are refused and 2 is accepted.
  EXPECT_FALSE(atk_text_set_caret_offset(ATK_TEXT(atk_), -1));
  EXPECT_FALSE(atk_text_set_caret_offset(ATK_TEXT(atk_), 5));
  EXPECT_TRUE(atk_text_set_caret_offset(ATK_TEXT(atk_), 2));
  EXPECT_EQ(atk_text_get_caret_offset(ATK_TEXT(atk_)), 2);

  // Refused: a negative start, an end past the text, and selection number 1 when only selection 0
  // can exist. Bounds given backwards as (3, 1) are accepted and read back as 1..3, which is "71".
  EXPECT_FALSE(atk_text_set_selection(ATK_TEXT(atk_), 0, -1, 3));
  EXPECT_FALSE(atk_text_set_selection(ATK_TEXT(atk_), 0, 0, 9));
  EXPECT_FALSE(atk_text_set_selection(ATK_TEXT(atk_), 1, 0, 2));
  EXPECT_TRUE(atk_text_set_selection(ATK_TEXT(atk_), 0, 3, 1));
  gint start = -1, end = -1;
  gchar* sel = atk_text_get_selection(ATK_TEXT(atk_), 0, &start, &end);
  EXPECT_STREQ(sel, "71");
  g_free(sel);
  EXPECT_EQ(start, 1);
  EXPECT_EQ(end, 3);
  EXPECT_EQ(atk_text_get_selection(ATK_TEXT(atk_), 7, &start, &end), nullptr);

  gint s = 0, e = 0;
  // An offset past the text gives null and sets the start to -1. Line granularity on this one-line
  // field gives the whole text.
  gchar* word =
      atk_text_get_string_at_offset(ATK_TEXT(atk_), 99, ATK_TEXT_GRANULARITY_WORD, &s, &e);
  EXPECT_EQ(word, nullptr);
  EXPECT_EQ(s, -1);
  word = atk_text_get_string_at_offset(ATK_TEXT(atk_), 2, ATK_TEXT_GRANULARITY_LINE, &s, &e);
  EXPECT_STREQ(word, "4711");
  g_free(word);

  // Length -1 means the text runs to its terminator. Position 99 is clamped to the end, 4, and pos
  // comes back just past the insertion, 5.
  gint pos = 99;
  atk_editable_text_insert_text(ATK_EDITABLE_TEXT(atk_), "0", -1, &pos);
  EXPECT_EQ(form_->FlatEdit1->Text(), u"47110");
  EXPECT_EQ(pos, 5);
  // Position -7 is clamped to 0, so "9" goes in front. Deleting (-3, 2) then removes the first two
  // characters, "94", which leaves "7110".
  pos = -7;
  atk_editable_text_insert_text(ATK_EDITABLE_TEXT(atk_), "9", 1, &pos);
  EXPECT_EQ(form_->FlatEdit1->Text(), u"947110");
  atk_editable_text_delete_text(ATK_EDITABLE_TEXT(atk_), -3, 2);
  EXPECT_EQ(form_->FlatEdit1->Text(), u"7110");
  // A backwards range and a range wholly past the end delete nothing.
  atk_editable_text_delete_text(ATK_EDITABLE_TEXT(atk_), 3, 1);
  atk_editable_text_delete_text(ATK_EDITABLE_TEXT(atk_), 50, 60);
  EXPECT_EQ(form_->FlatEdit1->Text(), u"7110");

  gint x = 0, y = 0, w = 0, h = 0;
  // Extents for a character past the end are empty. Character 0 lies inside the field, so its
  // window x is at least the field's 126.
  atk_text_get_character_extents(ATK_TEXT(atk_), 999, &x, &y, &w, &h, ATK_XY_SCREEN);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
  atk_text_get_character_extents(ATK_TEXT(atk_), 0, &x, &y, &w, &h, ATK_XY_WINDOW);
  EXPECT_GE(x, 126);
  EXPECT_GT(w, 0);
  EXPECT_GT(h, 0);
}

TEST_F(AccessibleTextTest, InvalidTextIsRefusedAndCharactersAreNotUnits) {
  // The four-byte UTF-8 sequence becomes one character, which is two UTF-16 units in the field. So
  // ATK counts 3 characters, and caret character 2 is unit offset 3 in the field's model.
  atk_editable_text_set_text_contents(ATK_EDITABLE_TEXT(atk_),
                                      "a\xF0\x9F\x98\x80"
                                      "b");
  EXPECT_EQ(form_->FlatEdit1->Text(), u"a\U0001F600b");
  EXPECT_EQ(atk_text_get_character_count(ATK_TEXT(atk_)), 3);
  EXPECT_EQ(Get(1, 2), "\xF0\x9F\x98\x80");
  EXPECT_EQ(atk_text_get_character_at_offset(ATK_TEXT(atk_), 1), 0x1F600u);
  EXPECT_TRUE(atk_text_set_caret_offset(ATK_TEXT(atk_), 2));
  EXPECT_EQ(form_->FlatEdit1->Model().PosToOffset(form_->FlatEdit1->Model().Caret()), 3);

  gint pos = 0;
  // Input that is not valid UTF-8 is refused as a whole, by insert as well as by set, and the text
  // stays as it was.
  atk_editable_text_insert_text(ATK_EDITABLE_TEXT(atk_), "\xC3\x28", 2, &pos);  // not UTF-8
  atk_editable_text_set_text_contents(ATK_EDITABLE_TEXT(atk_), "\xFF\xFE");
  EXPECT_EQ(form_->FlatEdit1->Text(), u"a\U0001F600b");

  // A read-only field refuses edits made through ATK.
  form_->FlatEdit1->SetReadOnly(true);
  atk_editable_text_set_text_contents(ATK_EDITABLE_TEXT(atk_), "1");
  EXPECT_EQ(form_->FlatEdit1->Text(), u"a\U0001F600b");
}

TEST_F(AccessibleTextTest, OneMegabyteOfTextIsTakenAndReadBack) {
  // 1 << 20 bytes of '7', one character each, so bytes, UTF-16 units and characters all agree.
  const std::string big(1 << 20, '7');
  atk_editable_text_set_text_contents(ATK_EDITABLE_TEXT(atk_), big.c_str());
  kx::headless::Tick(0);  // paints the field with it
  EXPECT_EQ(form_->FlatEdit1->Text().size(), big.size());
  EXPECT_EQ(atk_text_get_character_count(ATK_TEXT(atk_)), 1 << 20);
  EXPECT_TRUE(Get(0, -1) == big);
  // End 1 << 30 is clamped to the text's length, leaving the last two characters. Insert position
  // 1 << 30 is clamped to the end, and pos returns length + 1.
  EXPECT_EQ(Get((1 << 20) - 2, 1 << 30), "77");
  gint pos = 1 << 30;
  atk_editable_text_insert_text(ATK_EDITABLE_TEXT(atk_), "8", -1, &pos);
  EXPECT_EQ(pos, (1 << 20) + 1);
}

TEST_F(AccessibleTextTest, DefunctObjectAnswersNothing) {
  // The extra reference keeps the peer alive after its field is deleted. Every query must then
  // answer with nothing, and the insert must do nothing; the final unref drops the reference.
  g_object_ref(atk_);
  delete form_->FlatEdit1;
  form_->FlatEdit1 = nullptr;
  AtkStateSet* states = atk_object_ref_state_set(atk_);
  EXPECT_TRUE(atk_state_set_contains_state(states, ATK_STATE_DEFUNCT));
  g_object_unref(states);
  EXPECT_EQ(atk_text_get_text(ATK_TEXT(atk_), 0, -1), nullptr);
  EXPECT_EQ(atk_object_get_n_accessible_children(atk_), 0);
  gint pos = 0;
  atk_editable_text_insert_text(ATK_EDITABLE_TEXT(atk_), "1", -1, &pos);
  g_object_unref(atk_);
}

// --- Positions on a scaled desktop --------------------------------------------------------

// AT-SPI counts screen pixels: on a scaled desktop the extents and positions of the window,
// the controls and the characters are the pixels their logical rectangles cover, and a
// point in pixels finds the control and the character drawn there.
class AccessiblePositionTest : public AccessibleTest, public ::testing::WithParamInterface<double> {
 protected:
  // The scale is set before the base SetUp, so the window is created on the scaled desktop.
  // TearDown restores scale 1 after the form is gone, so later cases run unscaled.
  void SetUp() override {
    kx::headless::SetScale(GetParam());
    AccessibleTest::SetUp();
  }
  void TearDown() override {
    AccessibleTest::TearDown();
    kx::headless::SetScale(1);
  }
};

TEST_P(AccessiblePositionTest, ExtentsAndPointsAreInScreenPixels) {
  Create();
  const kx::gdi::ScaleGrid k = kx::gdi::ScaleGrid::FromFactor(GetParam());
  // Logical units to pixels. Widths are taken as px(right) - px(left), not px(width), so they
  // match the rounded edges; for example, at 1.5 the frame's 445 units come out within a pixel of
  // 667.5.
  const auto px = [&](int units) { return k.ToPixels(units); };
  AtkObject* frame = ATK_OBJECT(kx::a11y::PeerForTesting(form_->Accessible()));
  AtkObject* field = ATK_OBJECT(kx::a11y::PeerForTesting(form_->FlatEdit1->Accessible()));
  ASSERT_TRUE(ATK_IS_COMPONENT(frame));
  ASSERT_TRUE(ATK_IS_COMPONENT(field));
  const RECT f = form_->Accessible()->GetExtents();  // logical screen coordinates
  const RECT e = form_->FlatEdit1->Accessible()->GetExtents();

  gint x = 0, y = 0, w = 0, h = 0;
  atk_component_get_extents(ATK_COMPONENT(frame), &x, &y, &w, &h, ATK_XY_SCREEN);
  EXPECT_EQ(x, px(f.left));
  EXPECT_EQ(y, px(f.top));
  EXPECT_EQ(w, px(f.right) - px(f.left));
  EXPECT_EQ(h, px(f.bottom) - px(f.top));
  EXPECT_NEAR(w, 445 * GetParam(), 1);
  EXPECT_NEAR(h, 592 * GetParam(), 1);

  atk_component_get_extents(ATK_COMPONENT(field), &x, &y, &w, &h, ATK_XY_SCREEN);
  EXPECT_EQ(x, px(e.left));
  EXPECT_EQ(y, px(e.top));
  EXPECT_NEAR(w, form_->FlatEdit1->Width() * GetParam(), 1);
  EXPECT_NEAR(h, form_->FlatEdit1->Height() * GetParam(), 1);
  const gint fieldX = x, fieldY = y, fieldW = w, fieldH = h;
  // Window coordinates are the field's pixel edge minus the frame's pixel edge, so at scale 1.5
  // the field sits at about 189, 471.
  atk_component_get_extents(ATK_COMPONENT(field), &x, &y, &w, &h, ATK_XY_WINDOW);
  EXPECT_EQ(x, px(e.left) - px(f.left));
  EXPECT_EQ(y, px(e.top) - px(f.top));
  EXPECT_NEAR(x, 126 * GetParam(), 1);
  EXPECT_NEAR(y, 314 * GetParam(), 1);
  EXPECT_EQ(w, fieldW);

  // The pixel in the middle of the field is the field's, on the screen and in the window.
  AtkObject* hit = atk_component_ref_accessible_at_point(ATK_COMPONENT(frame), fieldX + fieldW / 2,
                                                         fieldY + fieldH / 2, ATK_XY_SCREEN);
  EXPECT_EQ(hit, field);
  if (hit) g_object_unref(hit);
  // fieldW - 1 in the top row is the field's last pixel column, so the test checks its right edge
  // as well as its middle.
  hit = atk_component_ref_accessible_at_point(
      ATK_COMPONENT(frame), fieldX - px(f.left) + fieldW - 1, fieldY - px(f.top), ATK_XY_WINDOW);
  EXPECT_EQ(hit, field);
  if (hit) g_object_unref(hit);

  // Characters: their extents are pixels, and the pixel in the middle of one finds it.
  atk_editable_text_set_text_contents(ATK_EDITABLE_TEXT(field), "4711");
  kx::headless::Tick(0);
  // For each of the four characters, the pixel extents are the rounded logical extents. Both the
  // middle pixel (screen coordinates) and the bottom-right pixel (window coordinates) must map
  // back to the same offset.
  for (int i = 0; i < 4; ++i) {
    const RECT c = form_->FlatEdit1->Accessible()->GetText()->CharacterExtents(i);
    atk_text_get_character_extents(ATK_TEXT(field), i, &x, &y, &w, &h, ATK_XY_SCREEN);
    EXPECT_EQ(x, px(c.left)) << i;
    EXPECT_EQ(y, px(c.top)) << i;
    EXPECT_EQ(w, px(c.right) - px(c.left)) << i;
    EXPECT_EQ(h, px(c.bottom) - px(c.top)) << i;
    EXPECT_EQ(atk_text_get_offset_at_point(ATK_TEXT(field), x + w / 2, y + h / 2, ATK_XY_SCREEN),
              i);
    EXPECT_EQ(atk_text_get_offset_at_point(ATK_TEXT(field), x + w - 1 - px(f.left),
                                           y + h - 1 - px(f.top), ATK_XY_WINDOW),
              i);
  }
}

// Test names may not contain '.', so the factors are named x1, x1_5 and x2.
INSTANTIATE_TEST_SUITE_P(Scales, AccessiblePositionTest, ::testing::Values(1.0, 1.5, 2.0),
                         [](const ::testing::TestParamInfo<double>& info) {
                           return info.param == 1.0   ? std::string("x1")
                                  : info.param == 1.5 ? std::string("x1_5")
                                                      : std::string("x2");
                         });

}  // namespace
