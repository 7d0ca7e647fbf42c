// The getter and its worker against the scripted loopback server: outcomes, the request on
// the wire, stop requests, Abort, the wait loop and the getter's lifetime.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <string>

#include "framework/core/Thread.h"
#include "httpget/GetterHarness.h"
#include "httpget/HTTPGet.h"
#include "platform/inet/WinInet.h"
#include "platform/kernel/Kernel.h"
#include "platform/user/User.h"
#include "support/FixtureServer.h"

using namespace kx::test;

#if defined(__SANITIZE_THREAD__)
// Ending the process inside an outcome event leaves the parked worker and the fixture
// server's threads behind, by design; that is not a leak worth a report.
extern "C" const char* __tsan_default_options() {
  return "report_thread_leaks=0";
}
#endif

namespace {

// Builds n bytes from the index, and the i / 1025 term adds one more per 1025-byte block. For
// example, byte 0 is 0, byte 1 is 31, and byte 1025 is (31775 + 1) & 0xFF = 32. A block written at
// the wrong offset therefore differs from the expected content.
std::string Pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i)
    s[i] = char((i * 31 + i / 1025) & 0xFF);
  return s;
}

class GetterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Everything the fixture needs is set up before the getter is built: proxy environment
    // cleared, the server checked, timeouts set and synchronization initialised.
    ClearProxyEnvironment();
    ASSERT_TRUE(server.Ok());
    // TearDown sets the timeouts back to (0, 0), so no later test inherits them. The stalled cases
    // depend on a timeout to end their read.
    kx::SetInetTimeoutsForTesting(5000, 1000);
    TThread::InitSynchronization();
    // The getter has no owner here, so the unique_ptr alone decides its lifetime. Tests that reset
    // it are checking destruction.
    getter = std::make_unique<THTTPGet>(nullptr);
    // Binds the event recorder to this getter only. A getter made later in a test is not recorded
    // unless it is bound too.
    events.Bind(*getter);
    getter->SetFileName(target);
    // With WaitThread set, GetFile and GetString return only after the outcome. This is why most
    // tests call them directly without pumping.
    getter->SetWaitThread(true);
    getter->SetBinaryData(true);
  }

  void TearDown() override {
    // The order matters. The getter goes first, then the server stops so that stalled reads end,
    // then the test waits for the live worker count to reach zero. Only after that is the
    // check-point hook cleared, so no worker can still be calling it.
    getter.reset();
    server.Stop();  // ends stalls, so that every worker reaches its end
    EXPECT_TRUE(PumpUntil([] { return kx::LiveHTTPGetWorkersForTesting() == 0; }));
    kx::SetHTTPGetCheckPointHookForTesting(nullptr);
    kx::SetInetTimeoutsForTesting(0, 0);
  }

  // Runs one transfer of `path` to its outcome.
  void Get(const std::string& path, bool toFile = true) {
    // A path the test did not register with On is not served, so each caller registers its handler
    // first.
    getter->SetURL(server.Url(path));
    if (toFile)
      getter->GetFile();
    else
      getter->GetString();
    // Without WaitThread the call returns at once, and the outcome arrives only while messages are
    // pumped. The ASSERT stops the test if the getter stays busy.
    if (!getter->WaitThread()) {
      ASSERT_TRUE(PumpUntil([this] { return !getter->Busy(); }));
    }
    EXPECT_FALSE(getter->Busy());
  }

  // Members are destroyed in reverse order, so the server outlives the getter and the recorder.
  // dir is declared before target because target's initialiser calls dir.File.
  FixtureServer server;
  TempDir dir;
  std::string target = dir.File("setup.exe");
  std::unique_ptr<THTTPGet> getter;
  GetterEvents events;
};

// ---- outcomes ----------------------------------------------------------------------------
struct OutcomeCase {
  const char* name;
  FixtureReply reply;
  bool binaryData;
  bool toFile;
  bool success;
  bool fileExists;  // file mode: the target exists afterwards
  std::string fileContent;
};

// announce sets lengthOverride, which lets a reply announce a length different from its body. For
// example, Reply(kHalf, true, 5000) sends 2500 bytes but announces 5000.
FixtureReply Reply(std::string body, bool withLength = true,
                   std::optional<uint64_t> announce = {}) {
  FixtureReply r;
  r.body = std::move(body);
  r.withLength = withLength;
  r.lengthOverride = announce;
  return r;
}

FixtureReply CutReply(std::string body, size_t keep, FixtureReply::End end) {
  FixtureReply r = Reply(std::move(body));
  // Wire().size() minus body size is the header length H. The cut therefore comes after H + keep
  // bytes, so keep counts body bytes only. For example, keep 2500 leaves exactly kHalf on the
  // wire.
  r.cutAfter = r.Wire().size() - r.body.size() + keep;
  r.end = end;
  return r;
}

class OutcomeTest : public GetterTest, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(OutcomeTest, OutcomeFollowsTheCountsAndTheTransfer) {
  const OutcomeCase& c = GetParam();
  server.On("/f", Serve(c.reply));
  getter->SetBinaryData(c.binaryData);
  Get("/f", c.toFile);
  ASSERT_EQ(events.Outcomes(), 1);
  EXPECT_EQ(events.outcomeSender, getter.get());
  // A failed case must report exactly one error and no file or string event. ASSERT_EQ above
  // already requires exactly one outcome.
  if (!c.success) {
    EXPECT_EQ(events.errors, 1);
  } else if (c.toFile) {
    EXPECT_EQ(events.files, 1);
    EXPECT_EQ(events.fileName, target);
    EXPECT_EQ(events.fileSize, int32_t(c.fileContent.size()));
  } else {
    EXPECT_EQ(events.strings, 1);
    EXPECT_EQ(events.body, c.reply.body);
  }
  // In string mode the target file must never be created, whatever the reply.
  if (c.toFile) {
    EXPECT_EQ(FileExists(target), c.fileExists);
    if (c.fileExists) {
      EXPECT_EQ(ReadWholeFile(target), c.fileContent);
    }
  } else {
    EXPECT_FALSE(FileExists(target));
  }
}

// These constants are defined before the INSTANTIATE tables because the tables are built during
// static initialisation, in declaration order within this file.
const std::string kBody = Pattern(5000);
const std::string kHalf = kBody.substr(0, 2500);

// The columns are name, reply, binaryData, toFile, success, fileExists, fileContent. The table
// sets the rules. Without a length, binary mode fails before writing, while text mode writes the
// body but succeeds only when the body is empty. Any mismatch between the announced length and the
// body fails but keeps what was written. Error statuses write nothing, 204 counts as success, and
// an empty body with a length fails in string mode.
INSTANTIATE_TEST_SUITE_P(
    Table, OutcomeTest,
    ::testing::Values(
        OutcomeCase{"lengthMatches", Reply(kBody), true, true, true, true, kBody},
        OutcomeCase{"noLengthBinaryNotRead", Reply(kBody, false), true, true, false, false, ""},
        OutcomeCase{"noLengthTextNonEmpty", Reply(kBody, false), false, true, false, true, kBody},
        OutcomeCase{"noLengthTextEmpty", Reply("", false), false, true, true, true, ""},
        OutcomeCase{"shorterThanAnnounced", Reply(kHalf, true, 5000), true, true, false, true,
                    kHalf},
        OutcomeCase{"longerThanAnnounced", Reply(kBody, true, 2500), true, true, false, true,
                    kBody},
        OutcomeCase{"closedMidBody", CutReply(kBody, 2500, FixtureReply::End::Close), true, true,
                    false, true, kHalf},
        OutcomeCase{"resetMidBody", CutReply(kBody, 2500, FixtureReply::End::Reset), true, true,
                    false, true, kHalf},
        OutcomeCase{"stalledMidBody", CutReply(kBody, 2500, FixtureReply::End::Stall), true, true,
                    false, true, kHalf},
        OutcomeCase{"errorPageWithLength",
                    [] {
                      FixtureReply r = Reply(Pattern(5000));
                      r.status = 404;
                      return r;
                    }(),
                    true, true, false, false, ""},
        OutcomeCase{"serverErrorTextMode",
                    [] {
                      FixtureReply r = Reply(Pattern(5000), false);
                      r.status = 500;
                      return r;
                    }(),
                    false, true, false, false, ""},
        OutcomeCase{"stringErrorPage",
                    [] {
                      FixtureReply r = Reply(Pattern(5000));
                      r.status = 403;
                      return r;
                    }(),
                    true, false, false, false, ""},
        OutcomeCase{"noContentIsSuccess",
                    [] {
                      FixtureReply r = Reply("");
                      r.status = 204;
                      return r;
                    }(),
                    true, true, true, true, ""},
        OutcomeCase{"redirectWithoutLocation",
                    [] {
                      FixtureReply r = Reply(Pattern(3000));
                      r.status = 302;
                      return r;
                    }(),
                    true, true, false, false, ""},
        OutcomeCase{"stringIgnoresLength", Reply(kBody, false), false, false, true, false, ""},
        OutcomeCase{"stringWithLength", Reply(kBody), true, false, true, false, ""},
        OutcomeCase{"stringEmptyBody", Reply(""), true, false, false, false, ""},
        OutcomeCase{"stringClosedMidBody", CutReply(kBody, 2500, FixtureReply::End::Close), true,
                    false, false, false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The getter says why a transfer failed, as a value.
struct FailureCase {
  const char* name;
  FixtureReply reply;
  THTTPGetFailure failure;
  DWORD status;
};

class FailureTest : public GetterTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailureTest, FailureSaysWhy) {
  const FailureCase& c = GetParam();
  server.On("/f", Serve(c.reply));
  Get("/f");
  // gfNone is the only case without an error event. Every other failure value must come with
  // exactly one.
  EXPECT_EQ(events.errors, c.failure == gfNone ? 0 : 1);
  EXPECT_EQ(getter->LastFailure(), c.failure);
  EXPECT_EQ(getter->LastStatusCode(), c.status);
}

// Cut, closed and reset bodies all give gfShortBody. Only the stall gives gfTimeout, because the
// connection stays open until the read times out. The status is 200 in every case except the 404
// row.
INSTANTIATE_TEST_SUITE_P(
    Table, FailureTest,
    ::testing::Values(FailureCase{"none", Reply(kBody), gfNone, 200},
                      FailureCase{"status",
                                  [] {
                                    FixtureReply r = Reply(kBody);
                                    r.status = 404;
                                    return r;
                                  }(),
                                  gfStatus, 404},
                      FailureCase{"noLength", Reply(kBody, false), gfNoLength, 200},
                      FailureCase{"shorterThanAnnounced", Reply(kHalf, true, 5000), gfShortBody,
                                  200},
                      FailureCase{"longerThanAnnounced", Reply(kBody, true, 2500), gfLongBody, 200},
                      FailureCase{"closedMidBody", CutReply(kBody, 2500, FixtureReply::End::Close),
                                  gfShortBody, 200},
                      FailureCase{"resetMidBody", CutReply(kBody, 2500, FixtureReply::End::Reset),
                                  gfShortBody, 200},
                      FailureCase{"stalledMidBody", CutReply(kBody, 2500, FixtureReply::End::Stall),
                                  gfTimeout, 200}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GetterTest, FailuresBeforeAnyResponseSayWhy) {
  // A second server is started and stopped to get a URL whose port no longer accepts connections.
  // The result is gfConnect and status 0, since no response arrived.
  FixtureServer closed;
  const std::string refused = closed.Url("/x");
  closed.Stop();
  getter->SetURL(refused);
  getter->GetFile();
  EXPECT_EQ(getter->LastFailure(), gfConnect);
  EXPECT_EQ(getter->LastStatusCode(), 0u);

  // GetFile is called directly here because WaitThread is set, so the failure is already recorded
  // when the call returns.
  getter->SetURL("http://no^host/x");
  getter->GetFile();
  EXPECT_EQ(getter->LastFailure(), gfResolve);

  FixtureReply silent = Reply(kBody);
  // cutAfter 0 with Stall sends no byte at all. The failure is therefore a timeout before any
  // status line.
  silent.cutAfter = 0;
  silent.end = FixtureReply::End::Stall;
  server.On("/silent", Serve(silent));
  Get("/silent");
  EXPECT_EQ(getter->LastFailure(), gfTimeout);

  server.On("/f", ServeBody(kBody));
  getter->SetFileName(dir.File("no-such-folder/setup.exe"));
  Get("/f");
  EXPECT_EQ(getter->LastFailure(), gfWrite);
  // All four failures above count as errors on the one bound getter.
  EXPECT_EQ(events.errors, 4);
}

TEST_F(GetterTest, ZeroByteBodyWithLengthZeroGivesTrueAndAnEmptyFile) {
  server.On("/empty", ServeBody(""));
  // Stale content is written first, so an empty result proves the file was truncated rather than
  // merely left alone.
  WriteWholeFile(target, "stale content");
  Get("/empty");
  EXPECT_EQ(events.files, 1);
  EXPECT_EQ(events.fileSize, 0);
  EXPECT_TRUE(FileExists(target));
  EXPECT_EQ(ReadWholeFile(target), "");
}

// Binary mode refuses a reply without a length before the data step, which is where the target is
// opened for writing. The old content must survive.
TEST_F(GetterTest, ExistingFileIsTruncatedAtTheDataStepOnly) {
  server.On("/nolength", Serve(Reply("abc", false)));
  WriteWholeFile(target, "keep me");
  Get("/nolength");  // BinaryData: refused before the data step
  EXPECT_EQ(events.errors, 1);
  EXPECT_EQ(ReadWholeFile(target), "keep me");
}

TEST_F(GetterTest, ConnectionRefusedFailsInBothModes) {
  FixtureServer closed;
  std::string url = closed.Url("/x");
  closed.Stop();
  // Both calls block until their outcome because WaitThread is set. The loop therefore runs the
  // two transfers one after the other.
  for (bool binary : {true, false}) {
    getter->SetBinaryData(binary);
    getter->SetURL(url);
    getter->GetFile();
  }
  // Without BinaryData a request that got no response at all must not pass for an empty
  // file either.
  EXPECT_EQ(events.errors, 2);
  EXPECT_EQ(events.files, 0);
}

TEST_F(GetterTest, TargetThatCannotBeCreatedFails) {
  server.On("/f", ServeBody(kBody));
  getter->SetFileName(dir.File("no-such-folder/setup.exe"));
  Get("/f");
  EXPECT_EQ(events.errors, 1);
}

TEST_F(GetterTest, TargetThatCannotBeWrittenFails) {
  // On systems that have it, /dev/full accepts opening but fails every write. This reaches the
  // write error after the target was created.
  if (!FileExists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  server.On("/f", ServeBody(kBody));
  getter->SetFileName("/dev/full");
  Get("/f");
  EXPECT_EQ(events.errors, 1);
  EXPECT_EQ(events.files, 0);
}

TEST_F(GetterTest, StringModeKeepsZeroBytes) {
  // The explicit length 6 keeps the embedded zero bytes. Without it the string would stop at the
  // first one.
  const std::string body("a\0b\0\0c", 6);
  server.On("/nul", ServeBody(body));
  Get("/nul", false);
  ASSERT_EQ(events.strings, 1);
  EXPECT_EQ(events.body, body);
  EXPECT_EQ(events.body.size(), 6u);
}

TEST_F(GetterTest, ProgressReportsEveryChunkWithTheWorkerAsSender) {
  // The size is 3085 bytes: three full 1025-byte blocks plus 10. This is why at least four
  // progress calls are expected.
  const std::string body = Pattern(1025 * 3 + 10);
  server.On("/p", ServeBody(body));
  Get("/p");
  ASSERT_EQ(events.files, 1);
  ASSERT_GE(events.progress.size(), 4u);
  int32_t last = 0;
  for (size_t i = 0; i < events.progress.size(); ++i) {
    EXPECT_EQ(events.progress[i].first, int32_t(body.size()));
    // Each call must advance, by at most 1025 bytes. The first field is the announced total, and
    // the last call must reach all 3085 bytes.
    EXPECT_GT(events.progress[i].second, last);
    EXPECT_LE(events.progress[i].second - last, 1025);
    last = events.progress[i].second;
    // The sender of progress events is the worker, not the getter. Outcome events, by contrast,
    // come from the getter (see outcomeSender).
    EXPECT_NE(events.progressSenders[i], getter.get());
    EXPECT_TRUE(events.progressFromWorker[i]);
  }
  EXPECT_EQ(last, int32_t(body.size()));
  // The outcome comes after every progress event.
  EXPECT_EQ(events.log.back(), "file");
}

TEST_F(GetterTest, ProgressWithoutLengthReportsZeroTotal) {
  server.On("/p", Serve(Reply("abc", false)));
  getter->SetBinaryData(false);
  Get("/p", false);
  ASSERT_FALSE(events.progress.empty());
  // Without a length, progress reports a total of 0 and the bytes read so far, here the three of
  // "abc".
  EXPECT_EQ(events.progress.back(), std::make_pair(int32_t(0), int32_t(3)));
}

// ---- the request ------------------------------------------------------------------------
TEST_F(GetterTest, RequestCarriesTheSettings) {
  server.On("/dl/setup.exe", ServeBody("x"));
  getter->SetAgent("Agent/1.0");
  getter->SetReferer("http://kestrix.example/start");
  getter->SetAcceptTypes("application/octet-stream");
  getter->SetURL(server.Url("/dl/setup.exe?lang=de&v=2"));
  getter->GetFile();
  getter->SetUseCache(true);
  getter->SetAgent("");
  getter->SetReferer("");
  getter->GetFile();
  auto r = server.Requests();
  ASSERT_EQ(r.size(), 2u);
  // The query string is passed through unchanged, and requests are made as HTTP/1.0.
  EXPECT_EQ(r[0].requestLine, "GET /dl/setup.exe?lang=de&v=2 HTTP/1.0");
  EXPECT_EQ(r[0].Header("User-Agent"), "Agent/1.0");
  EXPECT_EQ(r[0].Header("Referer"), "http://kestrix.example/start");
  EXPECT_EQ(r[0].HeaderCount("Accept"), 1);
  EXPECT_EQ(r[0].Header("Accept"), "application/octet-stream");
  EXPECT_EQ(r[0].Header("Pragma"), "no-cache");
  EXPECT_FALSE(r[0].HasHeader("Authorization"));
  EXPECT_FALSE(r[1].HasHeader("User-Agent"));
  EXPECT_FALSE(r[1].HasHeader("Referer"));
  EXPECT_FALSE(r[1].HasHeader("Pragma"));
}

TEST_F(GetterTest, DefaultsSendTheDefaultAgentAndAcceptAll) {
  server.On("/", ServeBody("x"));
  // Replacing the getter destroys the one events was bound to. The new getter is unbound, so only
  // the wire is checked.
  getter = std::make_unique<THTTPGet>(nullptr);
  getter->SetWaitThread(true);
  getter->SetFileName(target);
  Get("/");
  auto r = server.Requests();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].Header("User-Agent"), "Kestrix HTTPGet");
  EXPECT_EQ(r[0].Header("Accept"), "*/*");
}

TEST_F(GetterTest, PostQueryMakesAPostWithTheFormHeaderAndBody) {
  server.On("/form", ServeBody("posted"));
  // A post query alone switches the request from GET to POST and adds exactly one form
  // Content-Type header.
  getter->SetPostQuery("name=J%C3%B6rg&id=4711");
  Get("/form", false);
  EXPECT_EQ(events.body, "posted");
  auto r = server.Requests();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].requestLine, "POST /form HTTP/1.0");
  EXPECT_EQ(r[0].HeaderCount("Content-Type"), 1);
  EXPECT_EQ(r[0].Header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(r[0].body, "name=J%C3%B6rg&id=4711");
}

TEST_F(GetterTest, CredentialsAnswerTheChallenge) {
  server.On("/basic", RequireBasic("4711", "fixed", ServeBody(kBody)));
  server.On("/digest", RequireDigest("kx", "4711", "fixed", ServeBody(kBody)));
  getter->SetUserName("4711");
  getter->SetPassword("fixed");
  Get("/basic");
  Get("/digest");
  EXPECT_EQ(events.files, 2);
  auto r = server.Requests();
  // Each protected path takes two requests. The first goes without Authorization and draws the
  // challenge, and the second answers it with the scheme the challenge asked for.
  ASSERT_EQ(r.size(), 4u);
  EXPECT_FALSE(r[0].HasHeader("Authorization"));
  EXPECT_EQ(r[1].Header("Authorization").rfind("Basic ", 0), 0u);
  EXPECT_FALSE(r[2].HasHeader("Authorization"));
  EXPECT_EQ(r[3].Header("Authorization").rfind("Digest ", 0), 0u);
}

// With wrong credentials, the challenge page body must neither be saved nor count as a file.
TEST_F(GetterTest, WrongCustomerNumberEndsWithErrorNotWithTheChallengePage) {
  server.On("/basic", RequireBasic("4711", "fixed", ServeBody(kBody)));
  getter->SetUserName("1234");
  getter->SetPassword("fixed");
  Get("/basic");
  EXPECT_EQ(events.errors, 1);
  EXPECT_EQ(events.files, 0);
  EXPECT_FALSE(FileExists(target));
}

TEST_F(GetterTest, RedirectsAreFollowedToTheFileItself) {
  server.On("/old", Redirect(server.Url("/moved"), 301));
  server.On("/moved", Redirect(server.Url("/new"), 302));
  server.On("/new", ServeBody(kBody));
  Get("/old");
  ASSERT_EQ(events.files, 1);
  EXPECT_EQ(ReadWholeFile(target), kBody);
  // A 301 followed by a 302 gives three requests in all, and only the last body is saved.
  EXPECT_EQ(server.RequestCount(), 3u);
}

TEST_F(GetterTest, AddressFormsReachTheServer) {
  server.On("/a", ServeBody("a"));
  const std::string authority = server.Authority();
  // Upper- and mixed-case schemes and a URL without a scheme must all reach /a. Each GetString
  // waits because WaitThread is set.
  for (const std::string& url : {"HTTP://" + authority + "/a", "Http://" + authority + "/a?q=1",
                                 authority + "/a", "http://" + authority + "/a"}) {
    getter->SetURL(url);
    getter->GetString();
  }
  EXPECT_EQ(events.strings, 4);
  for (const FixtureRequest& r : server.Requests())
    EXPECT_EQ(r.Path(), "/a");
}

// A URL with no path must be requested as "/".
TEST_F(GetterTest, BareHostMeansTheRootPath) {
  server.On("/", ServeBody("root"));
  getter->SetURL("http://" + server.Authority());
  getter->GetString();
  EXPECT_EQ(events.body, "root");
  ASSERT_EQ(server.RequestCount(), 1u);
  EXPECT_EQ(server.Requests()[0].requestLine, "GET / HTTP/1.0");
}

// ---- stop requests and Abort --------------------------------------------------------------
struct StopCase {
  int step;
  // The counter counts only passes through the chosen step.
  int occurrence;  // which pass through the check point stops (read loop: per chunk)
  size_t requests;
  bool fileExists;
  // progressCalls is the number of chunks reported before the stop. For example, step 10 pass 3
  // stops at the third chunk of 4100 bytes, after two chunks were written and reported.
  size_t progressCalls;
};

class StopTest : public GetterTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StopTest, StopAtACheckPointEndsWithFalse) {
  const StopCase& c = GetParam();
  server.On("/s", ServeBody(Pattern(1025 * 4)));
  // The counter is shared through a shared_ptr because the hook is copied into the getter's
  // machinery and runs on the worker. It is atomic for the same reason.
  auto seen = std::make_shared<std::atomic<int>>(0);
  kx::SetHTTPGetCheckPointHookForTesting([c, seen](THTTPGetThread* worker, int step) {
    // Terminate only requests a stop. The test expects the worker to notice it and end with an
    // error rather than a file.
    if (step == c.step && ++*seen == c.occurrence) worker->Terminate();
  });
  Get("/s");
  EXPECT_EQ(events.errors, 1);
  EXPECT_EQ(events.files, 0);
  EXPECT_EQ(server.RequestCount(), c.requests);
  EXPECT_EQ(FileExists(target), c.fileExists);
  ASSERT_EQ(events.progress.size(), c.progressCalls);
  // Every chunk read before the stop was written and reported.
  if (c.fileExists) {
    // If no chunk was reported, the file must be empty.
    const size_t reported = events.progress.empty() ? 0 : size_t(events.progress.back().second);
    EXPECT_EQ(ReadWholeFile(target).size(), reported);
  }
}

// Steps 2, 5 and 7 stop before any data is written; step 2 is reached before the request is even
// sent. Step 10 is hit once per chunk read.
INSTANTIATE_TEST_SUITE_P(CheckPoints, StopTest,
                         ::testing::Values(StopCase{2, 1, 0, false, 0}, StopCase{5, 1, 1, false, 0},
                                           StopCase{7, 1, 1, false, 0}, StopCase{10, 1, 1, true, 0},
                                           StopCase{10, 3, 1, true, 2}),
                         [](const auto& info) {
                           // For example, this produces "step10pass3" for the last case.
                           return "step" + std::to_string(info.param.step) + "pass" +
                                  std::to_string(info.param.occurrence);
                         });

TEST_F(GetterTest, AbortDuringTheTransferGivesErrorNeverDoneFile) {
  server.On("/big", ServeBody(Pattern(1025 * 20)));
  // Abort is called from inside the second progress event. The test expects exactly two chunks on
  // disk and gfStopped.
  events.onProgress = [this] {
    if (events.progress.size() == 2) getter->Abort();
  };
  Get("/big");
  EXPECT_EQ(events.errors, 1);
  EXPECT_EQ(events.files, 0);
  EXPECT_EQ(getter->LastFailure(), gfStopped);
  ASSERT_EQ(events.progress.size(), 2u);
  EXPECT_EQ(ReadWholeFile(target).size(), size_t(events.progress[1].second));
}

TEST_F(GetterTest, AbortOnTheLastChunkStillGivesError) {
  server.On("/two", ServeBody(Pattern(2050)));
  events.onProgress = [this] {
    // 2050 is two full 1025-byte chunks, so the abort comes after the last data. The outcome must
    // still be an error.
    if (events.progress.back().second == 2050) getter->Abort();
  };
  Get("/two");
  EXPECT_EQ(events.errors, 1);
  EXPECT_EQ(events.files, 0);
}

TEST_F(GetterTest, FailedMarkIsNeverUndoneByTheWorker) {
  // The mark alone, without the stop request: the transfer runs to a complete body, and
  // the outcome stays false.
  server.On("/m", ServeBody(Pattern(3000)));
  kx::SetHTTPGetCheckPointHookForTesting([](THTTPGetThread* worker, int step) {
    if (step == 7) worker->MarkFailed();
  });
  // The body is complete and fully written, yet the mark set at step 7 still decides the outcome.
  Get("/m");
  EXPECT_EQ(events.errors, 1);
  EXPECT_EQ(ReadWholeFile(target).size(), 3000u);
}

TEST_F(GetterTest, AbortWhenIdleDoesNothing) {
  // Aborting with no transfer running changes nothing and produces no outcome.
  getter->Abort();
  EXPECT_FALSE(getter->Busy());
  EXPECT_EQ(events.Outcomes(), 0);
}

// ---- the wait ---------------------------------------------------------------------------
TEST_F(GetterTest, WaitThreadReturnsAfterTheOutcomeEventHasReturned) {
  server.On("/w", ServeBody(kBody));
  // The log shows the order. The "file" entry comes first, then this handler's entry, then the
  // line after GetFile. So GetFile returns only after the handler has returned.
  events.onOutcome = [this] { events.log.push_back("handler returns"); };
  getter->SetURL(server.Url("/w"));
  getter->GetFile();
  events.log.push_back("GetFile returned");
  ASSERT_GE(events.log.size(), 3u);
  EXPECT_EQ(events.log[events.log.size() - 3], "file");
  EXPECT_EQ(events.log[events.log.size() - 2], "handler returns");
  EXPECT_EQ(events.log.back(), "GetFile returned");
  EXPECT_FALSE(getter->Busy());
}

TEST_F(GetterTest, WithoutWaitThreadGetFileReturnsBeforeTheResponse) {
  // The handler blocks on a shared_future until released, so the transfer is certainly still
  // running when Busy is checked. The shared_future is copyable, which lets the lambda be copied.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  server.On("/later", [released](const FixtureRequest& req, FixtureConnection& conn) {
    released.wait();
    ServeBody("late")(req, conn);
  });
  getter->SetWaitThread(false);
  getter->SetURL(server.Url("/later"));
  getter->GetString();
  EXPECT_TRUE(getter->Busy());
  EXPECT_EQ(events.Outcomes(), 0);
  // The release comes only after the request has arrived, so the busy state was checked before any
  // response could exist.
  ASSERT_TRUE(server.WaitForRequests(1));
  release.set_value();
  ASSERT_TRUE(PumpUntil([this] { return !getter->Busy(); }));
  EXPECT_EQ(events.strings, 1);
  EXPECT_EQ(events.body, "late");
}

TEST_F(GetterTest, QuitPostedWhileGetFileWaitsIsConsumed) {
  const DWORD uiThread = GetCurrentThreadId();
  // WM_QUIT is posted to the test thread from the server thread during the transfer, and again
  // from a progress handler. Draining the queue afterwards must find neither, so the wait loop
  // consumes them itself.
  server.On("/q", [uiThread](const FixtureRequest& req, FixtureConnection& conn) {
    PostThreadMessageW(uiThread, WM_QUIT, 3, 0);  // from another thread, mid-transfer
    ServeBody("body")(req, conn);
  });
  events.onProgress = [] { PostQuitMessage(4); };  // and from inside the wait
  getter->SetURL(server.Url("/q"));
  getter->GetFile();
  EXPECT_EQ(events.files, 1);
  MSG msg;
  bool sawQuit = false;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
    if (msg.message == WM_QUIT) sawQuit = true;
  EXPECT_FALSE(sawQuit);
}

TEST_F(GetterTest, WaitingLoopDispatchesOtherMessages) {
  // The counter is static because the window procedure is a captureless lambda used as a function
  // pointer. It is reset because a static keeps its value across repeated runs.
  static std::atomic<int> dispatched{0};
  dispatched = 0;
  HWND wnd = CreateWindowExW(
      0, WS_POPUP, 0, 0, 0, 0, nullptr,
      [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_USER + 7) ++dispatched;
        return DefWindowProcW(h, m, w, l);
      },
      nullptr);
  ASSERT_NE(wnd, nullptr);
  FixtureReply slow = Reply("0123456789");
  // Two bytes every 20 ms give several chunks and so several progress events. Each event posts one
  // message to the window.
  slow.trickleBytes = 2;
  slow.trickleDelayMs = 20;
  server.On("/slow", Serve(slow));
  events.onProgress = [wnd] { PostMessageW(wnd, WM_USER + 7, 0, 0); };
  Get("/slow");
  EXPECT_EQ(events.files, 1);
  // Every message posted during the wait must have been dispatched by the time Get returns.
  EXPECT_EQ(dispatched.load(), int(events.progress.size()));
  DestroyWindow(wnd);
}

TEST_F(GetterTest, GetFileIsRefusedWhileRunning) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  server.On("/first", [released](const FixtureRequest& req, FixtureConnection& conn) {
    released.wait();
    ServeBody("first")(req, conn);
  });
  server.On("/second", ServeBody("second"));
  getter->SetWaitThread(false);
  getter->SetURL(server.Url("/first"));
  getter->GetFile();
  getter->SetURL(server.Url("/second"));
  // Both calls come while /first is still blocked in its handler. They are refused, which the
  // single request and single outcome below confirm.
  getter->GetFile();
  getter->GetString();
  ASSERT_TRUE(server.WaitForRequests(1));
  release.set_value();
  ASSERT_TRUE(PumpUntil([this] { return !getter->Busy(); }));
  EXPECT_EQ(events.Outcomes(), 1);
  EXPECT_EQ(events.files, 1);
  EXPECT_EQ(ReadWholeFile(target), "first");
  EXPECT_EQ(server.RequestCount(), 1u);
}

TEST_F(GetterTest, GetFileFromInsideTheOutcomeEventIsRefused) {
  server.On("/o", ServeBody("o"));
  // A GetFile from inside the outcome handler is refused: one outcome, one request.
  events.onOutcome = [this] { getter->GetFile(); };
  Get("/o");
  EXPECT_EQ(events.Outcomes(), 1);
  EXPECT_EQ(server.RequestCount(), 1u);
}

TEST_F(GetterTest, NoEventsBoundStillRunsToTheEnd) {
  server.On("/n", ServeBody(kBody));
  // Runs once with the wait and once without. The file is removed after each round so the second
  // read checks the second transfer.
  for (bool wait : {true, false}) {
    auto bare = std::make_unique<THTTPGet>(nullptr);
    bare->SetURL(server.Url("/n"));
    bare->SetFileName(target);
    bare->SetWaitThread(wait);
    bare->GetFile();
    ASSERT_TRUE(PumpUntil([&] { return !bare->Busy(); }));
    EXPECT_EQ(ReadWholeFile(target), kBody);
    std::filesystem::remove(target);
  }
}

// ---- lifetime ---------------------------------------------------------------------------
TEST_F(GetterTest, DestroyWhileRunningStopsTheWorkerAndNoEventArrives) {
  // The server sends 2000 body bytes and then stalls. The worker is still running when the getter
  // is destroyed.
  FixtureReply stall = CutReply(kBody, 2000, FixtureReply::End::Stall);
  server.On("/stall", Serve(stall));
  getter->SetWaitThread(false);
  getter->SetURL(server.Url("/stall"));
  getter->GetFile();
  // At least one progress event must have arrived before the destruction, so the count after it
  // shows that nothing more was delivered.
  ASSERT_TRUE(PumpUntil([this] { return !events.progress.empty(); }));
  const size_t progressBefore = events.progress.size();
  getter.reset();
  // The worker ends at its next check point or when the stalled read times out.
  ASSERT_TRUE(PumpUntil([] { return kx::LiveHTTPGetWorkersForTesting() == 0; }));
  EXPECT_EQ(events.Outcomes(), 0);
  EXPECT_EQ(events.progress.size(), progressBefore);
}

TEST_F(GetterTest, GetterDestroyedInsideItsOutcomeEventIsNotTouchedAgain) {
  server.On("/d", ServeBody("d"));
  // The handler destroys the getter during its own outcome. The call goes through a raw pointer
  // because the unique_ptr is null once the handler has run.
  events.onOutcome = [this] { getter.reset(); };
  getter->SetURL(server.Url("/d"));
  THTTPGet* raw = getter.get();
  raw->GetFile();  // returns although the getter is gone
  EXPECT_EQ(getter, nullptr);
  EXPECT_EQ(events.files, 1);
}

TEST_F(GetterTest, OwnerDestroysTheGetter) {
  auto owner = std::make_unique<TComponent>(nullptr);
  auto* owned = new THTTPGet(owner.get());
  EXPECT_EQ(owner->ComponentCount(), 1);
  EXPECT_EQ(owned->Owner(), owner.get());
  // The test does not delete owned. Its owner's destruction does.
  owner.reset();  // deletes `owned`
}

TEST(GetterExitTest, EndingTheProcessInsideTheOutcomeEventIsClean) {
  // The threadsafe style runs the death-test body in a fresh process, so the statics and threads
  // inside start clean.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Exit code 7 means the DoneFile handler saw all 10000 bytes and ended the process inside the
  // event. Code 8 means a wrong size, and code 9 means GetFile returned without the event ending
  // the process.
  EXPECT_EXIT(
      {
        ClearProxyEnvironment();
        FixtureServer server;
        server.On("/big", ServeBody(Pattern(10000)));
        FixtureReply stall = Reply(Pattern(10000));
        stall.cutAfter = 100;
        stall.end = FixtureReply::End::Stall;
        server.On("/stall", Serve(stall));
        TThread::InitSynchronization();
        TempDir dir;
        // A second transfer is stuck in a stalled read while the process ends.
        // Held by statics, so that leak checkers see them as reachable at the exit.
        static THTTPGet* other = new THTTPGet(nullptr);
        other->SetURL(server.Url("/stall"));
        other->SetFileName(dir.File("other"));
        other->GetString();
        static THTTPGet* g = new THTTPGet(nullptr);
        g->SetURL(server.Url("/big"));
        g->SetFileName(dir.File("big"));
        g->SetWaitThread(true);
        g->SetOnDoneFile(TOnDoneFileEvent(
            [](TObject*, AnsiString, int32_t size) { std::exit(size == 10000 ? 7 : 8); }));
        g->GetFile();
        std::exit(9);
      },
      ::testing::ExitedWithCode(7), "");
}

}  // namespace
