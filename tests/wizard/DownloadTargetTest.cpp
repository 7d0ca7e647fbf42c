// The download target: made afresh for the user alone, never through a link, never over a
// file of another user or a running download's file, and checked before it is handed on.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "platform/kernel/Kernel.h"
#include "platform/kernel/Unicode.h"
#include "wizard/DownloadTarget.h"

namespace fs = std::filesystem;
using kx::wizard::TDownloadTarget;

namespace {

// Users that are not the one running the test (nobody and the one below it).
constexpr uid_t kUser = 65534;
constexpr uid_t kOtherUser = 65533;

std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs `body` in a child process as `uid`; its exit code (0: every check held).
int RunAs(uid_t uid, const std::function<int()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0) ::_exit(100);
    ::_exit(body());
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 200;
}

class DownloadTargetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path("/tmp") / ("kx-target-" + std::to_string(::getpid()) + "-" +
                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::permissions(dir_, fs::perms::owner_all);
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path Target() const { return dir_ / "parvelVV.exe"; }
  TUnicodeString W(const fs::path& p) const { return kx::Utf8ToUtf16(p.string()); }

  fs::path dir_;
};

void ExpectFreshPrivateFile(const fs::path& p) {
  struct stat st {};
  ASSERT_EQ(::lstat(p.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(st.st_uid, ::geteuid());
  EXPECT_EQ(st.st_size, 0);
}

}  // namespace

TEST_F(DownloadTargetTest, FileLeftThereIsReplacedByAFreshOneOfTheUsersAlone) {
  std::ofstream(Target()) << "left over from the last attempt";
  fs::permissions(Target(), fs::perms::all);
  TDownloadTarget target;
  ASSERT_TRUE(target.Take(W(Target())));
  EXPECT_TRUE(target.Held());
  ExpectFreshPrivateFile(Target());
  EXPECT_TRUE(target.StillNamesTheFile());

  // The writer's handle writes into that very file.
  kx::UniqueHandle writer(target.DuplicateForWriter());
  ASSERT_TRUE(writer);
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(writer.Get(), "MZ", 2, &written, nullptr));
  ASSERT_TRUE(writer.Close());
  EXPECT_EQ(Read(Target()), "MZ");
  EXPECT_TRUE(target.StillNamesTheFile());
}

TEST_F(DownloadTargetTest, LinkAtTheTargetIsRemovedNeverFollowed) {
  std::ofstream(dir_ / "victim") << "precious";
  for (const fs::path& pointee : {dir_ / "victim", dir_ / "absent"}) {
    fs::remove(Target());
    fs::create_symlink(pointee, Target());
    TDownloadTarget target;
    ASSERT_TRUE(target.Take(W(Target()))) << pointee;
    ExpectFreshPrivateFile(Target());
  }
  EXPECT_EQ(Read(dir_ / "victim"), "precious");
  EXPECT_FALSE(fs::exists(dir_ / "absent"));
}

TEST_F(DownloadTargetTest, WhatCannotBeMadeAfreshIsAFailureAndStays) {
  fs::create_directory(Target());
  std::ofstream(Target() / "inside") << "x";
  TDownloadTarget target;
  EXPECT_FALSE(target.Take(W(Target())));
  EXPECT_FALSE(target.Held());
  EXPECT_TRUE(fs::exists(Target() / "inside"));
  // Not absolute, no name, or a folder that is missing.
  for (const TUnicodeString& path : {TUnicodeString(u"parvelVV.exe"), TUnicodeString(),
                                     W(dir_) + u"/", W(dir_ / "missing" / "parvelVV.exe")})
    EXPECT_FALSE(target.Take(path)) << kx::Utf16ToUtf8(path);
  EXPECT_FALSE(fs::exists("parvelVV.exe"));
}

TEST_F(DownloadTargetTest, FileOfARunningDownloadIsLeftAloneUntilItEnds) {
  TDownloadTarget first;
  ASSERT_TRUE(first.Take(W(Target())));
  kx::UniqueHandle writer(first.DuplicateForWriter());
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(writer.Get(), "first", 5, &written, nullptr));
  ASSERT_TRUE(FlushFileBuffers(writer.Get()));
  struct stat before {};
  ASSERT_EQ(::stat(Target().c_str(), &before), 0);

  // The lock belongs to the open file, so a second taker is refused it in this process just
  // as in another one.
  TDownloadTarget second;
  EXPECT_FALSE(second.Take(W(Target())));
  struct stat after {};
  ASSERT_EQ(::stat(Target().c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(Read(Target()), "first");
  EXPECT_TRUE(first.StillNamesTheFile());

  // The writer's handle alone still holds the lock.
  first.Release();
  EXPECT_FALSE(second.Take(W(Target())));
  writer.Close();
  EXPECT_TRUE(second.Take(W(Target())));
  ExpectFreshPrivateFile(Target());
}

TEST_F(DownloadTargetTest, FileSwappedAtTheNameIsNotTheOneThatWasMade) {
  TDownloadTarget target;
  ASSERT_TRUE(target.Take(W(Target())));
  fs::rename(Target(), dir_ / "moved");
  std::ofstream(Target()) << "someone else's";
  EXPECT_FALSE(target.StillNamesTheFile());
  fs::remove(Target());
  fs::create_symlink(dir_ / "moved", Target());
  EXPECT_FALSE(target.StillNamesTheFile()) << "a link to the file is not the file";
  fs::remove(Target());
  fs::rename(dir_ / "moved", Target());
  EXPECT_TRUE(target.StillNamesTheFile());
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(Target().c_str(), kOtherUser, kOtherUser), 0);
    EXPECT_FALSE(target.StillNamesTheFile()) << "no longer the user's own";
  }
  target.Release();
  EXPECT_FALSE(target.StillNamesTheFile());
}

// A folder every user can write into, as /tmp is: another user plants a file or a link at
// the target before the user's first click.
TEST_F(DownloadTargetTest, WhatAnotherUserPlantedInASharedFolderIsNeverUsed) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as two other users";
  fs::permissions(dir_, fs::perms::all | fs::perms::sticky_bit);
  const fs::path planted = Target();
  const fs::path link = dir_ / "setup.exe";
  const fs::path aim = dir_ / "aim";
  std::ofstream(planted) << "planted";
  ASSERT_EQ(::chown(planted.c_str(), kOtherUser, kOtherUser), 0);
  fs::permissions(planted, fs::perms::all);  // writable by everyone
  fs::create_symlink(aim, link);
  ASSERT_EQ(::lchown(link.c_str(), kOtherUser, kOtherUser), 0);

  const int rc = RunAs(kUser, [&] {
    TDownloadTarget target;
    if (target.Take(W(planted))) return 1;
    if (target.Take(W(link))) return 2;
    if (target.Held()) return 3;
    return 0;
  });
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(Read(planted), "planted");
  struct stat st {};
  ASSERT_EQ(::lstat(planted.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, kOtherUser);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_FALSE(fs::exists(aim)) << "nothing made through the other user's link";
}
