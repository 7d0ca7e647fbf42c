// The wizard window, headless: its texts by system language, the download run against a
// scripted loopback server, the outcome by size, and the sign-up link.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include "controls/FlatEdit.h"
#include "controls/FlatPanel.h"
#include "controls/HTMLLabel.h"
#include "framework/controls/StdCtrls.h"
#include "framework/core/Streaming.h"
#include "httpget/HTTPGet.h"
#include "platform/display/Headless.h"
#include "platform/kernel/Kernel.h"
#include "platform/kernel/Unicode.h"
#include "platform/user/SessionEnd.h"
#include "platform/user/User.h"
#include "support/Artifacts.h"
#include "support/FixtureServer.h"
#include "support/GoldenText.h"
#include "support/HeadlessUi.h"
#include "support/ReferenceImage.h"
#include "wizard/Form1.h"
#include "wizard/WizardSettings.h"

namespace fs = std::filesystem;
using namespace kx::test;

namespace {

class WizardTest : public HeadlessUiTest {
 protected:
  void SetUp() override {
    HeadlessUiTest::SetUp();
    static int serial = 0;
    dir_ = fs::path("/tmp") /
           ("kestrix-wizard-test-" + std::to_string(getpid()) + "-" + std::to_string(++serial));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "tmp");
    setenv("TMPDIR", (dir_ / "tmp").c_str(), 1);
    SetSystemLanguage("en_US.UTF-8");
    TForm1::SetProgramEnd([this](int code) {
      ended_ = true;
      exitCode_ = code;
    });
  }
  void TearDown() override {
    HeadlessUiTest::TearDown();
    form_ = nullptr;
    TForm1::SetProgramEnd(nullptr);
    kx::ResetLocaleFilesForTesting();
    fs::remove_all(dir_);
  }

  void SetSystemLanguage(const std::string& locale) {
    std::ofstream(dir_ / "locale") << "LANG=" << locale << "\n";
    kx::SetLocaleFilesForTesting({(dir_ / "locale").string()});
  }

  TForm1* Create() {
    Application->CreateForm(form_);
    form_->Show();
    kx::headless::Tick(0);
    return form_;
  }

  // Points the getter at the fixture and types the customer number.
  void Prepare(const std::string& path, const std::string& customer) {
    form_->HTTPGetUpdate->SetURL(server_.Url(path));
    form_->HTTPGetUpdate->SetFileName((dir_ / "tmp" / "parvelVV.exe").string());
    form_->FlatEdit1->SetText(kx::Utf8ToUtf16(customer));
  }

  fs::path Target() const { return dir_ / "tmp" / "parvelVV.exe"; }

  fs::path dir_;
  FixtureServer server_;
  TForm1* form_ = nullptr;
  bool ended_ = false;
  int exitCode_ = -1;
};

struct LanguageCase {
  const char* locale;
  bool german;
};

class WizardLanguageTest : public WizardTest, public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(WizardLanguageTest, EveryTextFollowsTheSystemLanguage) {
  SetSystemLanguage(GetParam().locale);
  TForm1* form = Create();
  const kx::wizard::TWizardTexts& texts = kx::wizard::Texts(GetParam().german);
  EXPECT_EQ(form->Caption(), texts.caption);
  EXPECT_EQ(form->HTMLLabel1->Caption(), kx::wizard::Headline(GetParam().german, u"Parvel"));
  EXPECT_EQ(form->HTMLLabel2->Caption(), texts.step1);
  EXPECT_EQ(form->HTMLLabel3->Caption(), texts.link);
  EXPECT_EQ(form->HTMLLabel4->Caption(), texts.step2);
  EXPECT_EQ(form->Label1->Caption(), texts.customerId);
  EXPECT_EQ(form->HTMLLabel6->Caption(), texts.step3);
  EXPECT_EQ(form->Button1->Caption(), texts.button);
  EXPECT_EQ(form->HTMLLabel5->Caption(), texts.note);
  EXPECT_EQ(form->HTTPGetUpdate->URL(), kx::wizard::kDownloadURL);
  EXPECT_EQ(form->HTTPGetUpdate->Password(), kx::wizard::kPassword);
  EXPECT_EQ(form->HTTPGetUpdate->FileName(), (dir_ / "tmp" / "parvelVV.exe").string());
}

INSTANTIATE_TEST_SUITE_P(Locales, WizardLanguageTest,
                         ::testing::Values(LanguageCase{"de_DE.UTF-8", true},
                                           LanguageCase{"de_AT.UTF-8", true},
                                           LanguageCase{"de_CH.UTF-8", true},
                                           LanguageCase{"en_US.UTF-8", false}),
                         [](const auto& info) {
                           std::string name = info.param.locale;
                           return name.substr(0, name.find('.'));
                         });

TEST_F(WizardTest, GermanHeadlineIsComposedNotTheStoredOne) {
  SetSystemLanguage("de_DE.UTF-8");
  TForm1* form = Create();
  EXPECT_EQ(form->HTMLLabel1->Caption(),
            u"Kostenlose Registrierung f\u00fcr die <br><b>Vollversion von <font size=22>Parvel"
            u"</b></font>");
}

TEST_F(WizardTest, FocusStartsInTheFieldAndTabCyclesLinkFieldButton) {
  TForm1* form = Create();
  EXPECT_TRUE(form->FlatEdit1->Focused());
  kx::headless::PressKey(VK_TAB);
  EXPECT_TRUE(form->Button1->Focused());
  kx::headless::PressKey(VK_TAB);
  EXPECT_TRUE(form->HTMLLabel3->Focused());
  kx::headless::PressKey(VK_TAB);
  EXPECT_TRUE(form->FlatEdit1->Focused());
  kx::headless::PressKey(VK_TAB, kx::headless::kShift);
  EXPECT_TRUE(form->HTMLLabel3->Focused());
}

// Text input (and with it the input method) is on only while the field has the focus: on
// the button and the link, letters and Space stay keys, and Space presses the button.
TEST_F(WizardTest, TextInputIsOnOnlyWhileTheFieldHasTheFocus) {
  server_.On("/download/parvelVV.exe", ServeBody("short"));
  TForm1* form = Create();
  Prepare("/download/parvelVV.exe", "4711");
  ASSERT_TRUE(form->FlatEdit1->Focused());
  EXPECT_TRUE(kx::headless::TextInputOn());
  // A composition open when the focus leaves is cancelled, not committed.
  kx::headless::Compose(u"\u304B", 1);
  kx::headless::PressKey(VK_TAB);
  ASSERT_TRUE(form->Button1->Focused());
  EXPECT_FALSE(kx::headless::TextInputOn());
  EXPECT_TRUE(kx::GetComposition().text.empty());

  kx::headless::PressKey('K');
  kx::headless::PressKey('A');
  kx::headless::Compose(u"\u304B", 1);  // what an input method would have made of them
  EXPECT_EQ(server_.RequestCount(), 0u);
  kx::headless::PressKey(VK_SPACE);
  EXPECT_EQ(server_.RequestCount(), 1u);
  ASSERT_EQ(kx::headless::MessageBoxes().size(), 1u);
  EXPECT_TRUE(form->Button1->Focused());  // back where it was when the box closed
  EXPECT_FALSE(kx::headless::TextInputOn());

  kx::headless::PressKey(VK_TAB);
  ASSERT_TRUE(form->HTMLLabel3->Focused());
  EXPECT_FALSE(kx::headless::TextInputOn());
  kx::headless::PressKey(VK_TAB);
  ASSERT_TRUE(form->FlatEdit1->Focused());
  EXPECT_TRUE(kx::headless::TextInputOn());
  EXPECT_TRUE(kx::GetComposition().text.empty());
  kx::headless::PressKey(VK_END);
  kx::headless::TypeText(u"8");
  EXPECT_EQ(form->FlatEdit1->Text(), u"47118");
}

struct SizeCase {
  size_t bytes;
  bool installer;
};

class WizardOutcomeTest : public WizardTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(WizardOutcomeTest, MoreThan2200BytesStartsTheInstallerElseTheFailureMessage) {
  server_.On("/download/parvelVV.exe", RequireBasic("4711", kx::wizard::kPassword,
                                                    ServeBody(std::string(GetParam().bytes, 'x'))));
  TForm1* form = Create();
  Prepare("/download/parvelVV.exe", "4711");
  bool overlayDuringDownload = false;
  form->HTTPGetUpdate->SetOnProgress(TOnProgressEvent(
      [&](TObject*, int32_t, int32_t) { overlayDuringDownload = form->FlatPanel2->Visible(); }));

  form->Button1Click(form->Button1);

  EXPECT_TRUE(overlayDuringDownload);
  EXPECT_FALSE(form->FlatPanel2->Visible());
  EXPECT_EQ(fs::file_size(Target()), GetParam().bytes);
  const auto& shell = kx::headless::ShellRequests();
  const auto& boxes = kx::headless::MessageBoxes();
  if (GetParam().installer) {
    EXPECT_TRUE(ended_);
    EXPECT_EQ(exitCode_, 0);
    ASSERT_EQ(shell.size(), 1u);
    EXPECT_EQ(shell[0].verb, "open");
    EXPECT_EQ(shell[0].file, Target().string());
    EXPECT_EQ(shell[0].show, SW_SHOW);
    EXPECT_TRUE(boxes.empty());
  } else {
    EXPECT_FALSE(ended_);
    EXPECT_TRUE(shell.empty());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, u"Download failed");
    EXPECT_EQ(boxes[0].type, 0x11030u);
    EXPECT_EQ(form->FlatEdit1->Text(), u"4711");
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, WizardOutcomeTest,
                         ::testing::Values(SizeCase{2200, false}, SizeCase{2201, true},
                                           SizeCase{300000, true}, SizeCase{100, false}),
                         [](const auto& info) {
                           return std::to_string(info.param.bytes) + "Bytes";
                         });

TEST_F(WizardTest, FailedTransferShowsTheMessageOfTheSystemLanguage) {
  SetSystemLanguage("de_AT.UTF-8");
  TForm1* form = Create();
  Prepare("/nothing", "");
  form->HTTPGetUpdate->SetURL("http://127.0.0.1:1/download/parvelVV.exe");  // refused
  form->Button1Click(form->Button1);
  ASSERT_EQ(kx::headless::MessageBoxes().size(), 1u);
  const auto& box = kx::headless::MessageBoxes()[0];
  EXPECT_EQ(box.caption, u"Download fehlgeschlagen");
  EXPECT_EQ(box.text, kx::wizard::Texts(true).failureText);
  EXPECT_EQ(box.type, 0x11030u);
  EXPECT_FALSE(form->FlatPanel2->Visible());
  EXPECT_FALSE(ended_);
}

TEST_F(WizardTest, LongErrorPageIsAFailureNeverTheInstaller) {
  FixtureReply page;
  page.status = 404;
  page.body = std::string(5000, 'e');
  server_.On("/download/parvelVV.exe", Serve(page));
  TForm1* form = Create();
  Prepare("/download/parvelVV.exe", "4711");
  form->Button1Click(form->Button1);
  EXPECT_FALSE(ended_);
  EXPECT_TRUE(kx::headless::ShellRequests().empty());
  ASSERT_EQ(kx::headless::MessageBoxes().size(), 1u);
  EXPECT_EQ(kx::headless::MessageBoxes()[0].caption, u"Download failed");
  EXPECT_FALSE(form->FlatPanel2->Visible());
}

TEST_F(WizardTest, EmptyCustomerNumberStillDownloadsWithAnEmptyUserName) {
  server_.On("/download/parvelVV.exe", ServeBody("short"));
  TForm1* form = Create();
  Prepare("/download/parvelVV.exe", "");
  form->Button1Click(form->Button1);
  ASSERT_EQ(server_.RequestCount(), 1u);
  EXPECT_FALSE(server_.Requests()[0].HasHeader("Authorization"));
  EXPECT_EQ(kx::headless::MessageBoxes().size(), 1u);
}

TEST_F(WizardTest, NextClickDeletesThePreviousAttemptsFile) {
  server_.On("/download/parvelVV.exe", Serve([] {
               FixtureReply reply;
               reply.withLength = false;
               return reply;
             }()));
  TForm1* form = Create();
  Prepare("/download/parvelVV.exe", "1");
  std::ofstream(Target()) << "left over from the last attempt";
  form->Button1Click(form->Button1);
  // No length: the body is not read, so what is there is the fresh file the click made.
  EXPECT_EQ(fs::file_size(Target()), 0u);
  EXPECT_EQ(kx::headless::MessageBoxes().size(), 1u);
}

TEST_F(WizardTest, InstallerIsAFreshFileOfTheUsersAloneNeverReachedThroughALink) {
  server_.On("/download/parvelVV.exe", ServeBody(std::string(5000, 'z')));
  TForm1* form = Create();
  Prepare("/download/parvelVV.exe", "7");
  // A link planted at the target, leading to where nothing is yet.
  fs::create_symlink(dir_ / "victim", Target());
  form->Button1Click(form->Button1);
  EXPECT_FALSE(fs::exists(dir_ / "victim"));
  ASSERT_TRUE(ended_);
  ASSERT_EQ(kx::headless::ShellRequests().size(), 1u);
  EXPECT_FALSE(fs::is_symlink(Target()));
  EXPECT_EQ(fs::file_size(Target()), 5000u);
  EXPECT_EQ(fs::status(Target()).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(WizardTest, TargetThatCannotBeMadeAfreshEndsTheAttemptUnasked) {
  server_.On("/download/parvelVV.exe", ServeBody(std::string(5000, 'z')));
  TForm1* form = Create();
  Prepare("/download/parvelVV.exe", "7");
  fs::create_directories(Target() / "inside");
  form->Button1Click(form->Button1);
  EXPECT_EQ(server_.RequestCount(), 0u);
  EXPECT_FALSE(form->FlatPanel2->Visible());
  EXPECT_TRUE(kx::headless::ShellRequests().empty());
  ASSERT_EQ(kx::headless::MessageBoxes().size(), 1u);
  EXPECT_EQ(kx::headless::MessageBoxes()[0].caption, u"Download failed");
  EXPECT_TRUE(fs::exists(Target() / "inside"));
  EXPECT_FALSE(ended_);
}

TEST_F(WizardTest, SecondActivationDuringADownloadStartsNothing) {
  int clicksInside = 0;
  TForm1* form = nullptr;
  server_.On("/download/parvelVV.exe", ServeBody(std::string(5000, 'y')));
  form = Create();
  Prepare("/download/parvelVV.exe", "7");
  form->HTTPGetUpdate->SetOnProgress(TOnProgressEvent([&](TObject*, int32_t, int32_t) {
    if (clicksInside++ == 0) form->Button1Click(form->Button1);  // as Space on the button would
  }));
  form->Button1Click(form->Button1);
  EXPECT_EQ(server_.RequestCount(), 1u);
  EXPECT_TRUE(ended_);
  EXPECT_EQ(kx::headless::ShellRequests().size(), 1u);
}

// Two instances, one target: the second finds the first one's download locked, ends its
// attempt with the failure message and touches nothing; the first one's download goes on.
TEST_F(WizardTest, SecondInstanceLeavesARunningDownloadAlone) {
  const std::string installer = std::string(6000, 'A');
  server_.On("/download/parvelVV.exe", ServeBody(installer));
  server_.On("/download/other.exe", ServeBody(std::string(6000, 'B')));
  TForm1* first = Create();
  Prepare("/download/parvelVV.exe", "7");
  // The other instance's window: a form of its own, outside this application's forms.
  std::unique_ptr<TForm1> other(new TForm1(nullptr));
  TForm1* second = other.get();
  second->FormCreate(second);
  second->HTTPGetUpdate->SetURL(server_.Url("/download/other.exe"));
  second->HTTPGetUpdate->SetFileName(Target().string());
  ASSERT_EQ(second->HTTPGetUpdate->FileName(), first->HTTPGetUpdate->FileName());

  bool clicked = false;
  first->HTTPGetUpdate->SetOnProgress(TOnProgressEvent([&](TObject*, int32_t, int32_t) {
    if (clicked) return;
    clicked = true;
    second->Button1Click(second->Button1);
  }));
  first->Button1Click(first->Button1);
  ASSERT_TRUE(clicked);

  // The second instance asked for nothing and showed the failure message.
  EXPECT_EQ(server_.RequestCount(), 1u);
  ASSERT_EQ(kx::headless::MessageBoxes().size(), 1u);
  EXPECT_FALSE(second->FlatPanel2->Visible());
  // The first one's installer is whole and started.
  EXPECT_TRUE(ended_);
  ASSERT_EQ(kx::headless::ShellRequests().size(), 1u);
  EXPECT_EQ(kx::headless::ShellRequests()[0].file, Target().string());
  std::ifstream in(Target(), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), installer);
}

// The name no longer leads to the file that was written (it was swapped while the download
// ran): the shell is not asked to open whatever is there now.
TEST_F(WizardTest, SwappedInstallerIsNeverHandedToTheShell) {
  server_.On("/download/parvelVV.exe", ServeBody(std::string(6000, 'A')));
  TForm1* form = Create();
  Prepare("/download/parvelVV.exe", "7");
  bool swapped = false;
  form->HTTPGetUpdate->SetOnProgress(TOnProgressEvent([&](TObject*, int32_t, int32_t) {
    if (swapped) return;
    swapped = true;
    fs::rename(Target(), dir_ / "moved.exe");
    std::ofstream(Target()) << std::string(6000, 'X');
  }));
  form->Button1Click(form->Button1);
  ASSERT_TRUE(swapped);
  EXPECT_FALSE(ended_);
  EXPECT_TRUE(kx::headless::ShellRequests().empty());
  ASSERT_EQ(kx::headless::MessageBoxes().size(), 1u);
  EXPECT_EQ(kx::headless::MessageBoxes()[0].caption, u"Download failed");
}

TEST_F(WizardTest, QuitPostedDuringADownloadIsConsumedByTheWait) {
  server_.On("/download/parvelVV.exe", ServeBody("tiny"));
  TForm1* form = Create();
  Prepare("/download/parvelVV.exe", "7");
  PostQuitMessage(0);
  form->Button1Click(form->Button1);
  MSG msg;
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
  EXPECT_FALSE(Application->Terminated());
}

// SIGTERM, SIGINT and SIGHUP end the session from any loop: during a download the worker
// is stopped (a transfer cut short starts no installer) and the program ends with 0.
class WizardSessionEndTest : public WizardTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    WizardTest::SetUp();
    kx::EndSessionOnSignals(&TForm1::EndSession);
  }
  void TearDown() override {
    kx::EndSessionOnSignals(nullptr);
    WizardTest::TearDown();
  }
};

TEST_P(WizardSessionEndTest, SignalDuringADownloadStopsItAndEndsWithZero) {
  FixtureReply slow;
  slow.body = std::string(50000, 'i');
  slow.trickleBytes = 1000;
  slow.trickleDelayMs = 20;
  server_.On("/download/parvelVV.exe", Serve(slow));
  TForm1* form = Create();
  Prepare("/download/parvelVV.exe", "7");
  int reports = 0;
  form->HTTPGetUpdate->SetOnProgress(TOnProgressEvent([&](TObject*, int32_t, int32_t) {
    if (reports++ == 0) ::raise(GetParam());
  }));
  form->Button1Click(form->Button1);
  EXPECT_TRUE(ended_);
  EXPECT_EQ(exitCode_, 0);
  EXPECT_TRUE(kx::headless::ShellRequests().empty());
  EXPECT_LT(fs::file_size(Target()), 50000u) << "the transfer ran to its end";
}

TEST_P(WizardSessionEndTest, SignalWhileIdleEndsWithZero) {
  Create();
  ::raise(GetParam());
  for (int i = 0; i < 200 && !ended_; ++i) {
    kx::WaitForMessageOr([this] { return ended_; }, 100);
    kx::headless::Tick(0);
  }
  EXPECT_TRUE(ended_);
  EXPECT_EQ(exitCode_, 0);
}

TEST_P(WizardSessionEndTest, SignalWithTheFailureMessageOpenEndsWithZero) {
  TForm1* form = Create();
  Prepare("/nothing", "");
  form->HTTPGetUpdate->SetURL("http://127.0.0.1:1/download/parvelVV.exe");  // refused
  bool endedInTheBox = false;
  kx::headless::SetMessageBoxUser([&](HWND) {
    ::raise(GetParam());
    for (int i = 0; i < 200 && !ended_; ++i) {
      kx::WaitForMessageOr([this] { return ended_; }, 100);
      kx::headless::Tick(0);
    }
    endedInTheBox = ended_;
  });
  form->Button1Click(form->Button1);
  kx::headless::SetMessageBoxUser(nullptr);
  ASSERT_EQ(kx::headless::MessageBoxes().size(), 1u);
  EXPECT_TRUE(endedInTheBox) << "the box's own loop ends the session";
  EXPECT_EQ(exitCode_, 0);
}

INSTANTIATE_TEST_SUITE_P(Signals, WizardSessionEndTest, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const auto& info) {
                           return std::string(info.param == SIGTERM  ? "SIGTERM"
                                              : info.param == SIGINT ? "SIGINT"
                                                                     : "SIGHUP");
                         });

TEST_F(WizardTest, SignUpLinkOpensThePageOfTheLanguageOfEachClick) {
  TForm1* form = Create();
  form->HTMLLabel3Click(form->HTMLLabel3);
  SetSystemLanguage("de_DE.UTF-8");
  form->HTMLLabel3Click(form->HTMLLabel3);
  const auto& shell = kx::headless::ShellRequests();
  ASSERT_EQ(shell.size(), 2u);
  EXPECT_EQ(shell[0].file,
            kx::Utf16ToUtf8(kx::wizard::SignUpBase(false) + kx::wizard::kSignUpCode));
  EXPECT_EQ(shell[1].file, kx::Utf16ToUtf8(kx::wizard::SignUpBase(true) + kx::wizard::kSignUpCode));
  EXPECT_EQ(shell[1].verb, "open");
  EXPECT_EQ(kx::Utf16ToUtf8(form->RegLink), shell[1].file);
}

TEST_F(WizardTest, WindowLooksAsDesigned) {
  TForm1* form = Create();
  (void)form;
  auto shot = kx::headless::Screenshot();
  SaveTestImage(shot, "wizard-en");
  ASSERT_EQ(shot.width, 445);
  ASSERT_EQ(shot.height, 592);
  auto px = [&](int x, int y) { return shot.ColorAt(x, y); };
  EXPECT_EQ(px(2, 2), 0xCE7B00u) << "header band";  // BGR as a COLORREF
  EXPECT_EQ(px(2, 64), 0xCE7B00u);
  EXPECT_EQ(px(2, 70), 0xFFFFFFu) << "white body";
  EXPECT_EQ(px(2, 590), 0xD3F9FEu) << "bottom note";
  EXPECT_EQ(px(126, 320), 0xBB6F00u) << "field frame";
}

// The whole window against its reference picture (tests/wizard/reference/), built from
// the real layout by the real form in each language, and with the busy animation over the
// steps as a download shows it.
struct WindowPicture {
  const char* name;
  const char* locale;
  bool busy;
};

class WizardPictureTest : public WizardTest, public ::testing::WithParamInterface<WindowPicture> {};

TEST_P(WizardPictureTest, WindowMatchesItsReferencePicture) {
  SetSystemLanguage(GetParam().locale);
  TForm1* form = Create();
  if (GetParam().busy) {
    form->FlatPanel2->Show();
    kx::headless::Tick(100);
  }
  const kx::Image shot = kx::headless::Screenshot();
  SaveTestImage(shot, std::string("wizard-") + GetParam().name);
  EXPECT_TRUE(MatchesReferenceImage(
      shot, std::string(KX_TEST_SOURCE_DIR "/reference/wizard-") + GetParam().name + ".png"));
}

INSTANTIATE_TEST_SUITE_P(Windows, WizardPictureTest,
                         ::testing::Values(WindowPicture{"en", "en_US.UTF-8", false},
                                           WindowPicture{"de", "de_DE.UTF-8", false},
                                           WindowPicture{"busy-en", "en_US.UTF-8", true}),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

// The failure message as the wizard's refused download shows it, against its reference
// picture in each language: the icon, the wrapped text, the OK button in its band.
class FailureBoxPictureTest : public WizardTest,
                              public ::testing::WithParamInterface<WindowPicture> {};

TEST_P(FailureBoxPictureTest, BoxMatchesItsReferencePicture) {
  SetSystemLanguage(GetParam().locale);
  TForm1* form = Create();
  Prepare("/nothing", "");
  form->HTTPGetUpdate->SetURL("http://127.0.0.1:1/download/parvelVV.exe");  // refused
  kx::Image shot;
  kx::headless::SetMessageBoxUser([&](HWND box) { shot = kx::headless::ScreenshotOf(box); });
  form->Button1Click(form->Button1);
  kx::headless::SetMessageBoxUser(nullptr);
  ASSERT_EQ(kx::headless::MessageBoxes().size(), 1u);
  ASSERT_GT(shot.width, 0) << "the box was not on screen";
  SaveTestImage(shot, std::string("failure-box-") + GetParam().name);
  EXPECT_TRUE(MatchesReferenceImage(
      shot, std::string(KX_TEST_SOURCE_DIR "/reference/failure-box-") + GetParam().name + ".png"));
}

INSTANTIATE_TEST_SUITE_P(Boxes, FailureBoxPictureTest,
                         ::testing::Values(WindowPicture{"en", "en_US.UTF-8", false},
                                           WindowPicture{"de", "de_DE.UTF-8", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The component tree of the window's layout description, as read (before the form's
// creation handler sets the texts of the language): class, name and the stored properties
// of every component, against tests/wizard/golden/Form1.components.txt.
TEST_F(WizardTest, LayoutComponentTreeMatchesTheGoldenDump) {
  std::unique_ptr<TForm1> form(new TForm1(nullptr));
  const std::string dump = WriteComponentText(form.get());
  EXPECT_TRUE(MatchesGoldenText(dump, KX_TEST_SOURCE_DIR "/golden/Form1.components.txt"));
  EXPECT_NE(dump.find("BorderColorShadow = 12283648"), std::string::npos) << dump;
  EXPECT_EQ(dump.find("IsHTML = True"), std::string::npos) << "defaults are not written";
}

// What the writer writes, the reader reads back to the same tree: into a plain form that
// borrows the wizard form's handlers, so the event bindings resolve.
TEST_F(WizardTest, LayoutWritesBackAndReadsTheSame) {
  std::unique_ptr<TForm1> wizard(new TForm1(nullptr));
  std::string written = WriteComponentText(wizard.get());
  const std::string root = "object Form1: TForm1\n";
  ASSERT_EQ(written.rfind(root, 0), 0u) << written;
  written.replace(0, root.size(), "object Form1: TForm\n");
  TForm other(nullptr);
  for (const char* method : {"FormCreate", "Button1Click", "HTMLLabel3Click",
                             "HTTPGetUpdateDoneFile", "HTTPGetUpdateError"}) {
    const std::any* bound = wizard->FindMethod(method);
    ASSERT_NE(bound, nullptr) << method;
    other.RegisterMethod(method, *bound);
  }
  TLayoutError err;
  ASSERT_TRUE(ReadComponentText(written, &other, &err)) << err.line << ": " << err.message;
  EXPECT_EQ(WriteComponentText(&other), written);
}

}  // namespace
