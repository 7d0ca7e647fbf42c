#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "platform/kernel/Kernel.h"
#include "platform/kernel/Unicode.h"
#include "wizard/TempDir.h"
#include "wizard/WizardSettings.h"

namespace fs = std::filesystem;
using kx::Utf16ToUtf8;
using kx::Utf8ToUtf16;

namespace {

// A scratch tree, TMPDIR saved and restored, and the current directory at the tree.
class TempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = fs::temp_directory_path() /
            ("kx-tempdir-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(base_ / "Temp");
    std::ofstream(base_ / "file.txt") << "x";
    const char* old = std::getenv("TMPDIR");
    if (old) saved_ = old;
    if (const char* run = std::getenv("XDG_RUNTIME_DIR")) savedRuntime_ = run;
    // The user's own runtime folder, as a session has it.
    fs::create_directories(base_ / "run");
    fs::permissions(base_ / "run", fs::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", B("run").c_str(), 1);
    oldCwd_ = fs::current_path();
    fs::current_path(base_);
  }
  void TearDown() override {
    fs::current_path(oldCwd_);
    if (saved_)
      ::setenv("TMPDIR", saved_->c_str(), 1);
    else
      ::unsetenv("TMPDIR");
    if (savedRuntime_)
      ::setenv("XDG_RUNTIME_DIR", savedRuntime_->c_str(), 1);
    else
      ::unsetenv("XDG_RUNTIME_DIR");
    for (const fs::path& made : made_)
      fs::remove_all(made);
    fs::remove_all(base_);
  }
  std::string B(const std::string& rel = "") const { return (base_ / rel).string(); }

  // A folder made under /tmp: private, and removed again after the test.
  void ExpectNewPrivateFolderUnderTmp(const std::string& folder) {
    ASSERT_EQ(folder.rfind("/tmp/kestrix-", 0), 0u) << folder;
    ASSERT_EQ(folder.back(), '/');
    const fs::path made = folder.substr(0, folder.size() - 1);
    made_.push_back(made);
    struct stat st {};
    ASSERT_EQ(::lstat(made.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_EQ(st.st_uid, ::geteuid());
  }

  fs::path base_, oldCwd_;
  std::optional<std::string> saved_, savedRuntime_;
  std::vector<fs::path> made_;
};

}  // namespace

TEST_F(TempDir, ResolvesTheVariableToAnExistingFolder) {
  fs::create_directory_symlink(base_ / "Temp", base_ / "link");
  struct Case {
    std::optional<std::string> value;  // nullopt: unset
    std::string expected;
  } cases[] = {
      {B("Temp"), B("Temp") + "/"},
      {B("Temp") + "/", B("Temp") + "/"},             // one trailing separator
      {"  \t" + B("Temp") + " \n", B("Temp") + "/"},  // blanks and controls trimmed
      {"Temp", B("Temp") + "/"},                      // relative to the current folder
      {"./x/../Temp/.", B("Temp") + "/"},             // "." and ".." resolved
      {B("link"), B("link") + "/"},                   // a link to a folder counts, unresolved
      {B("Temp/missing/deeper"), B("run/kestrix/")},  // missing tail: the user's own
      {B("file.txt"), B("run/kestrix/")},             // a file, not a folder
      {"", B("run/kestrix/")},                        // set but empty
      {std::nullopt, B("run/kestrix/")},              // unset: "%TMPDIR%" names nothing
  };
  for (const Case& c : cases) {
    if (c.value)
      ::setenv("TMPDIR", c.value->c_str(), 1);
    else
      ::unsetenv("TMPDIR");
    EXPECT_EQ(Utf16ToUtf8(kx::wizard::GetTempDir()), c.expected)
        << (c.value ? *c.value : "<unset>");
  }
}

TEST_F(TempDir, FallbackIsAFolderOfTheUsersOwnNeverTheSharedTmp) {
  ::unsetenv("TMPDIR");
  // The runtime folder: its "kestrix" folder, made private.
  EXPECT_EQ(Utf16ToUtf8(kx::wizard::GetTempDir()), B("run/kestrix/"));
  struct stat st {};
  ASSERT_EQ(::lstat(B("run/kestrix").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0700u);

  // No runtime folder, or one that others can reach, or a "kestrix" in it that is a link:
  // a new private folder under /tmp, each time.
  fs::create_directories(base_ / "open");
  fs::permissions(base_ / "open", fs::perms::all);
  fs::create_directories(base_ / "run2");
  fs::permissions(base_ / "run2", fs::perms::owner_all);
  fs::create_directory_symlink(base_ / "Temp", base_ / "run2" / "kestrix");
  const std::optional<std::string> runtimes[] = {std::nullopt,      "",        "relative/run",
                                                 "/no/such/folder", B("open"), B("run2")};
  for (const auto& runtime : runtimes) {
    if (!runtime)
      ::unsetenv("XDG_RUNTIME_DIR");
    else
      ::setenv("XDG_RUNTIME_DIR", runtime->c_str(), 1);
    const std::string folder = Utf16ToUtf8(kx::wizard::GetTempDir());
    EXPECT_NE(folder, "/tmp/");
    ExpectNewPrivateFolderUnderTmp(folder);
  }
  EXPECT_TRUE(fs::is_empty(base_ / "Temp")) << "nothing made through the link";
}

// A private folder made under /tmp goes again when the program ends, unless something (an
// installer) was left in it.
TEST_F(TempDir, FolderMadeUnderTmpGoesAtExitUnlessSomethingIsInside) {
  ::unsetenv("TMPDIR");
  ::unsetenv("XDG_RUNTIME_DIR");
  for (bool keep : {false, true}) {
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
      const std::string folder = Utf16ToUtf8(kx::wizard::GetTempDir());
      if (keep) std::ofstream(folder + "parvelVV.exe") << "MZ";
      (void)!::write(pipeFds[1], folder.data(), folder.size());
      std::exit(0);  // the normal end of a process: exit handlers run
    }
    ::close(pipeFds[1]);
    char buffer[256] = {};
    const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer - 1);
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_GT(n, 0);
    const std::string folder(buffer, size_t(n));
    ASSERT_EQ(folder.rfind("/tmp/kestrix-", 0), 0u) << folder;
    EXPECT_EQ(fs::exists(folder), keep) << folder;
    if (keep) made_.push_back(folder.substr(0, folder.size() - 1));
  }
}

TEST_F(TempDir, ValueLongerThanTheClassicBufferIsUsedWhole) {
  fs::path deep = base_;
  for (int i = 0; i < 3; ++i)
    deep /= std::string(100, char('a' + i));
  fs::create_directories(deep);
  ASSERT_GT(deep.string().size(), 260u);
  ::setenv("TMPDIR", deep.c_str(), 1);
  EXPECT_EQ(Utf16ToUtf8(kx::wizard::GetTempDir()), deep.string() + "/");
}

TEST_F(TempDir, ExpandLongPathKeepsTheRestFromTheFirstMissingComponent) {
  struct Case {
    std::string in;
    std::string out;
  } cases[] = {
      {B("Temp"), B("Temp")},
      {B("Temp/"), B("Temp/")},
      {B("Temp/Missing/Sub/"), B("Temp/Missing/Sub/")},
      {"//host/share/x", "//host/share/x"},  // an empty component ends the search
  };
  for (const Case& c : cases) {
    TUnicodeString result;
    kx::wizard::ExpandLongPath(Utf8ToUtf16(c.in), result);
    EXPECT_EQ(Utf16ToUtf8(result), c.out) << c.in;
  }
}

TEST(TargetPath, LastSegmentOfTheAddressInTheAnsiCodePage) {
  struct Case {
    const char16_t* dir;
    const char* url;
    const char* target;
  } cases[] = {
      {u"/tmp/", "http://download.example.com/download/parvelVV.exe", "/tmp/parvelVV.exe"},
      {u"/tmp/", "http://download.example.com/download/", "/tmp/"},  // ends with "/"
      {u"/tmp/", "noslash.exe", "/tmp/noslash.exe"},
      {u"/home/j\u00F6rg/", "http://h/a.exe", "/home/j\xC3\xB6rg/a.exe"},
  };
  kx::SetAnsiCodePageForTesting("UTF-8");
  for (const Case& c : cases)
    EXPECT_EQ(kx::wizard::TargetPath(c.dir, c.url), c.target) << c.url;
  kx::SetAnsiCodePageForTesting("ISO-8859-1");
  EXPECT_EQ(kx::wizard::TargetPath(u"/tmp/\u20AC\u00F6/", "http://h/a.exe"), "/tmp/?\xF6/a.exe");
  kx::SetAnsiCodePageForTesting("");
}
