// The sign-up link by keyboard: a tab stop in reading order before the field, a focus
// rectangle around its text while focused, and Enter or Space open the page once per key
// press.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "controls/FlatEdit.h"
#include "controls/HTMLLabel.h"
#include "framework/controls/StdCtrls.h"
#include "platform/display/Headless.h"
#include "platform/kernel/Kernel.h"
#include "platform/kernel/Unicode.h"
#include "platform/user/User.h"
#include "wizard/Form1.h"
#include "wizard/WizardSettings.h"

namespace fs = std::filesystem;

namespace {

// English locale, with the form created and shown in SetUp. After the Tick the field has the
// focus, which is where every case starts.
class SignUpLinkKeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kx::headless::Start();
    kx::headless::ClearRecords();
    // The process id keeps test processes that run in parallel out of each other's folders; TMPDIR
    // sends the wizard's temporary folder there.
    dir_ = fs::path("/tmp") / ("kestrix-a11y-link-" + std::to_string(getpid()));
    fs::create_directories(dir_);
    setenv("TMPDIR", dir_.c_str(), 1);
    std::ofstream(dir_ / "locale") << "LANG=en_US.UTF-8\n";
    kx::SetLocaleFilesForTesting({(dir_ / "locale").string()});
    Application->CreateForm(form_);
    form_->Show();
    kx::headless::Tick(0);
  }
  void TearDown() override {
    Application->Reset();
    form_ = nullptr;
    kx::ResetLocaleFilesForTesting();
    fs::remove_all(dir_);
  }

  // The English sign-up base followed by the code, in UTF-8, which is the form a recorded shell
  // request is compared in.
  std::string SignUpPage() const {
    return kx::Utf16ToUtf8(kx::wizard::SignUpBase(false) + kx::wizard::kSignUpCode);
  }

  // The link's focus rectangle in window coordinates.
  RECT LinkFocusRect() const {
    // FocusRect is relative to the label; adding the label's position moves it into window
    // coordinates, the same ones the screenshots use.
    TRect r = form_->HTMLLabel3->FocusRect();
    const int dx = form_->HTMLLabel3->Left(), dy = form_->HTMLLabel3->Top();
    return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
  }

  fs::path dir_;
  TForm1* form_ = nullptr;
};

TEST_F(SignUpLinkKeyboardTest, LinkIsTheTabStopBeforeTheField) {
  ASSERT_TRUE(form_->FlatEdit1->Focused());
  EXPECT_LT(form_->HTMLLabel3->TabOrder(), form_->FlatEdit1->TabOrder());
  // Shift+Tab from the field lands on the link, and Tab returns to the field.
  kx::headless::PressKey(VK_TAB, kx::headless::kShift);
  EXPECT_TRUE(form_->HTMLLabel3->Focused());
  EXPECT_FALSE(form_->FlatEdit1->Focused());
  kx::headless::PressKey(VK_TAB);
  EXPECT_TRUE(form_->FlatEdit1->Focused());
  // Focusing the link by keyboard opens nothing.
  EXPECT_TRUE(kx::headless::ShellRequests().empty());
}

TEST_F(SignUpLinkKeyboardTest, HiddenOrDisabledLinkIsSkipped) {
  // With the link disabled, Shift+Tab from the field goes past it to Button1. With the link
  // hidden, Tab from Button1 goes straight to the field.
  form_->HTMLLabel3->SetEnabled(false);
  kx::headless::PressKey(VK_TAB, kx::headless::kShift);
  EXPECT_TRUE(form_->Button1->Focused());
  form_->HTMLLabel3->SetEnabled(true);
  form_->HTMLLabel3->SetVisible(false);
  kx::headless::PressKey(VK_TAB);
  EXPECT_TRUE(form_->FlatEdit1->Focused());
}

// The gtest name of the case and the virtual key that should activate the link.
struct ActivationCase {
  const char* name;
  UINT key;
};

class SignUpLinkActivationTest : public SignUpLinkKeyboardTest,
                                 public ::testing::WithParamInterface<ActivationCase> {};

TEST_P(SignUpLinkActivationTest, KeyOpensThePageExactlyOncePerPress) {
  kx::headless::PressKey(VK_TAB, kx::headless::kShift);
  ASSERT_TRUE(form_->HTMLLabel3->Focused());
  const UINT key = GetParam().key;
  // Held down: the key repeats, and the page still opens once.
  kx::headless::KeyDown(key);
  kx::headless::KeyDown(key);
  kx::headless::KeyDown(key);
  kx::headless::KeyUp(key);
  ASSERT_EQ(kx::headless::ShellRequests().size(), 1u);
  EXPECT_EQ(kx::headless::ShellRequests()[0].file, SignUpPage());
  EXPECT_EQ(kx::headless::ShellRequests()[0].verb, "open");
  // Neither the key nor its character reached anything else.
  EXPECT_TRUE(form_->FlatEdit1->Text().empty());
  EXPECT_TRUE(form_->HTMLLabel3->Focused());
  // A second full press opens the page a second time.
  kx::headless::PressKey(key);
  EXPECT_EQ(kx::headless::ShellRequests().size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Keys, SignUpLinkActivationTest,
                         ::testing::Values(ActivationCase{"Enter", VK_RETURN},
                                           ActivationCase{"Space", VK_SPACE}),
                         [](const auto& info) { return std::string(info.param.name); });

// The press starts on the link, but the focus moves to the field before the release. The release
// must then open nothing.
TEST_F(SignUpLinkKeyboardTest, SpaceReleasedAfterTheFocusLeftOpensNothing) {
  kx::headless::PressKey(VK_TAB, kx::headless::kShift);
  kx::headless::KeyDown(VK_SPACE);
  form_->FlatEdit1->SetFocus();
  kx::headless::Tick(0);
  kx::headless::KeyUp(VK_SPACE);
  EXPECT_TRUE(kx::headless::ShellRequests().empty());
}

TEST_F(SignUpLinkKeyboardTest, FocusRectangleFramesTheTextOnlyWhileFocused) {
  const kx::Image before = kx::headless::Screenshot();
  kx::headless::PressKey(VK_TAB, kx::headless::kShift);
  const kx::Image focused = kx::headless::Screenshot();
  const char* artifacts = getenv("KX_TEST_ARTIFACTS");
  kx::headless::SavePng(std::string(artifacts ? artifacts : ".") + "/a11y-link-focused.png");

  // Every changed pixel lies on the rectangle's outline, and the outline is drawn.
  const RECT fr = LinkFocusRect();
  ASSERT_GT(fr.right - fr.left, 40);
  ASSERT_GT(fr.bottom - fr.top, 12);
  // Inside the link's bounds (elsewhere the field's caret went with the focus).
  const TControl* link = form_->HTMLLabel3;
  // Counts the pixels that changed inside the link's bounds, counts those that are not on the
  // rectangle's outline, and builds the bounding box of all changes.
  int changed = 0, off = 0;
  RECT box{10000, 10000, -1, -1};
  for (int y = link->Top(); y < link->Top() + link->Height(); ++y)
    for (int x = link->Left(); x < link->Left() + link->Width(); ++x) {
      if (before.At(x, y) == focused.At(x, y)) continue;
      ++changed;
      // A pixel is on the outline when it lies on one of the four edge lines and also inside the
      // rectangle.
      const bool onOutline =
          (x == fr.left || x == fr.right - 1 || y == fr.top || y == fr.bottom - 1) &&
          x >= fr.left && x < fr.right && y >= fr.top && y < fr.bottom;
      if (!onOutline) ++off;
      box = RECT{std::min<LONG>(box.left, x), std::min<LONG>(box.top, y),
                 std::max<LONG>(box.right, x + 1), std::max<LONG>(box.bottom, y + 1)};
    }
  // More changed pixels than half the width shows a drawn, dotted outline. The bounding box of the
  // changes must match the rectangle to within one pixel.
  EXPECT_GT(changed, (fr.right - fr.left) / 2) << "a dotted outline";
  EXPECT_EQ(off, 0) << "pixels changed off the focus rectangle";
  EXPECT_LE(std::abs(box.left - fr.left), 1);
  EXPECT_LE(std::abs(box.right - fr.right), 1);
  EXPECT_LE(std::abs(box.top - fr.top), 1);
  EXPECT_LE(std::abs(box.bottom - fr.bottom), 1);

  // The text lies inside the rectangle, not under its outline.
  RECT ink{10000, 10000, -1, -1};
  // Any non-white pixel taken before focus counts as the link's ink. The text must lie strictly
  // inside the rectangle horizontally and within it vertically.
  for (int y = link->Top(); y < link->Top() + link->Height(); ++y)
    for (int x = link->Left(); x < link->Left() + link->Width(); ++x)
      if (before.ColorAt(x, y) != 0xFFFFFFu)
        ink = RECT{std::min<LONG>(ink.left, x), std::min<LONG>(ink.top, y),
                   std::max<LONG>(ink.right, x + 1), std::max<LONG>(ink.bottom, y + 1)};
  ASSERT_GE(ink.right, 0) << "the link's text is drawn";
  EXPECT_GT(ink.left, fr.left);
  EXPECT_LT(ink.right, fr.right);
  EXPECT_GE(ink.top, fr.top);
  EXPECT_LE(ink.bottom, fr.bottom);

  // Once Tab has moved the focus away, every pixel of the link must be back to how it was before
  // it was focused.
  kx::headless::PressKey(VK_TAB);
  const kx::Image after = kx::headless::Screenshot();
  for (int y = link->Top(); y < link->Top() + link->Height(); ++y)
    for (int x = link->Left(); x < link->Left() + link->Width(); ++x)
      ASSERT_EQ(after.At(x, y), before.At(x, y)) << "the rectangle goes with the focus";
}

}  // namespace
