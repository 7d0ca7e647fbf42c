// The HTTP client against the scripted loopback server: what goes on the wire, what the
// length query and the reads report, and how transfers fail.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <string>

#include "platform/inet/WinInet.h"
#include "support/FixtureServer.h"

using namespace kx::test;

namespace {

// 47 characters, the length passed with it in Fetch.
const char16_t kFormHeader[] = u"Content-Type: application/x-www-form-urlencoded";

// Each field feeds one argument of the call chain in Fetch; an empty agent is passed as null.
struct Options {
  std::string agent = "Kestrix HTTPGet";
  std::string host = "127.0.0.1";
  INTERNET_PORT port = 0;
  std::string user, password;
  std::string verb = "GET";
  std::string path = "/";
  std::string referrer;
  std::string accept = "*/*";
  DWORD flags = INTERNET_FLAG_RELOAD;
  std::string post;
  // The buffer size for every InternetReadFile call; the big-body test expects the largest read to
  // equal it.
  DWORD readSize = 1025;
};

struct Outcome {
  bool opened = false;
  bool sent = false;
  bool hasLength = false;
  DWORD length = 0;
  DWORD status = 0;
  bool readOk = false;  // the last read: true means a clean end of the body
  std::string body;
  // The biggest single read, used to show reads are capped at readSize and that partial data comes
  // back early.
  DWORD largestRead = 0;
};

// Every step runs even after an earlier one failed, passing null handles on; the last test expects
// send and read on a null handle to return FALSE, so the Outcome flags show where a transfer
// stopped.
Outcome Fetch(const Options& o) {
  Outcome out;
  HINTERNET net = InternetOpenA(o.agent.empty() ? nullptr : o.agent.c_str(),
                                INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  // Empty user and password are passed as empty strings, not null; a later test expects no
  // Authorization header then.
  HINTERNET conn = InternetConnectA(net, o.host.c_str(), o.port, o.user.c_str(), o.password.c_str(),
                                    INTERNET_SERVICE_HTTP, 0, 0);
  // A null-terminated list holding a single accept type.
  const char* accept[] = {o.accept.c_str(), nullptr};
  // An empty referrer is still passed; the tests expect no Referer header for it.
  HINTERNET req = HttpOpenRequestA(conn, o.verb.c_str(), o.path.c_str(), "HTTP/1.0",
                                   o.referrer.c_str(), accept, o.flags, 0);
  out.opened = req != nullptr;
  if (o.post.empty())
    out.sent = HttpSendRequestW(req, nullptr, 0, nullptr, 0);
  else
    out.sent = HttpSendRequestW(req, kFormHeader, 47, const_cast<char*>(o.post.data()),
                                DWORD(o.post.size()));
  // The size is in/out, so it is reset before each query.
  DWORD size = sizeof(DWORD);
  out.hasLength = HttpQueryInfoW(req, HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER,
                                 &out.length, &size, nullptr);
  size = sizeof(DWORD);
  // The result is unchecked; status stays 0 if the query fails.
  HttpQueryInfoW(req, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &out.status, &size, nullptr);
  std::string buf(o.readSize, '\0');
  // Stops on a failed read or a read of zero bytes, so readOk is true only when the final call
  // returned TRUE with 0 bytes.
  for (;;) {
    DWORD n = 0;
    out.readOk = InternetReadFile(req, buf.data(), o.readSize, &n);
    if (!out.readOk || n == 0) break;
    EXPECT_LE(n, o.readSize);
    out.largestRead = std::max(out.largestRead, n);
    out.body.append(buf.data(), n);
  }
  // Closed child first, skipping handles that were never opened.
  if (req) InternetCloseHandle(req);
  if (conn) InternetCloseHandle(conn);
  if (net) InternetCloseHandle(net);
  return out;
}

class InetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A proxy from the environment would take the loopback requests away from the fixture server,
    // as ProxyComesFromTheEnvironment shows.
    ClearProxyEnvironment();
    ASSERT_TRUE(server.Ok());
    // The second value is the idle time-out in milliseconds, as the held-open test's comment shows
    // for 60000.
    kx::SetInetTimeoutsForTesting(5000, 1000);
    options.port = INTERNET_PORT(server.Port());
  }
  void TearDown() override { kx::SetInetTimeoutsForTesting(0, 0); }

  // Returns a default request when none arrived, so later checks fail instead of indexing an empty
  // list.
  FixtureRequest OnlyRequest() {
    auto r = server.Requests();
    EXPECT_EQ(r.size(), 1u);
    return r.empty() ? FixtureRequest{} : r[0];
  }

  FixtureServer server;
  Options options;
};

// Byte i is (7i + i / 251) mod 256; the extra term shifts the pattern every 251 bytes, so a
// repeated or lost block shows. Byte 1 is 7, byte 251 is 1758 mod 256 = 222.
std::string Pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i)
    s[i] = char((i * 7 + i / 251) & 0xFF);
  return s;
}

TEST_F(InetTest, GetRequestCarriesMethodPathVersionAndHeaders) {
  server.On("/dir/file.exe", ServeBody("abc"));
  options.path = "/dir/file.exe?a=1&b=two";
  options.referrer = "http://ref.example/page";
  options.accept = "application/octet-stream";
  Outcome o = Fetch(options);
  EXPECT_TRUE(o.sent);
  EXPECT_EQ(o.body, "abc");
  FixtureRequest r = OnlyRequest();
  EXPECT_EQ(r.requestLine, "GET /dir/file.exe?a=1&b=two HTTP/1.0");
  EXPECT_EQ(r.Header("User-Agent"), "Kestrix HTTPGet");
  EXPECT_EQ(r.Header("Referer"), "http://ref.example/page");
  EXPECT_EQ(r.HeaderCount("Accept"), 1);
  EXPECT_EQ(r.Header("Accept"), "application/octet-stream");
  EXPECT_EQ(r.Header("Pragma"), "no-cache");
  // The Host header must match the server's own authority string.
  EXPECT_EQ(r.Header("Host"), server.Authority());
  EXPECT_FALSE(r.HasHeader("Authorization"));
  EXPECT_TRUE(r.body.empty());
}

TEST_F(InetTest, EmptyAgentAndReferrerAreNotSentAndCacheFlagDropsPragma) {
  server.On("/", ServeBody("x"));
  options.agent.clear();
  options.flags = 0;
  Fetch(options);
  FixtureRequest r = OnlyRequest();
  EXPECT_FALSE(r.HasHeader("User-Agent"));
  EXPECT_FALSE(r.HasHeader("Referer"));
  EXPECT_FALSE(r.HasHeader("Pragma"));
  EXPECT_EQ(r.Header("Accept"), "*/*");
}

TEST_F(InetTest, PostSendsTheFormHeaderOnceAndTheBodyBytes) {
  server.On("/form", ServeBody("done"));
  options.verb = "POST";
  options.path = "/form";
  // A NUL at index 7 makes 9 bytes; Content-Length 9 shows the size comes from the length passed,
  // not from a C string.
  options.post = std::string("a=1&b=2\0c", 9);
  Outcome o = Fetch(options);
  EXPECT_EQ(o.body, "done");
  FixtureRequest r = OnlyRequest();
  EXPECT_EQ(r.requestLine, "POST /form HTTP/1.0");
  EXPECT_EQ(r.HeaderCount("Content-Type"), 1);
  EXPECT_EQ(r.Header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(r.Header("Content-Length"), "9");
  EXPECT_EQ(r.body, options.post);
}

// 100,000 bytes at 1025 per read: 97 full reads (99,425 bytes) and one of 575.
TEST_F(InetTest, ReadsReturnAtMostTheBytesAskedForAndTrueWithZeroAtTheEnd) {
  const std::string body = Pattern(100000);
  server.On("/big", ServeBody(body));
  options.path = "/big";
  options.readSize = 1025;
  Outcome o = Fetch(options);
  EXPECT_TRUE(o.hasLength);
  EXPECT_EQ(o.length, body.size());
  EXPECT_TRUE(o.readOk);
  EXPECT_EQ(o.largestRead, 1025u);
  EXPECT_EQ(o.body, body);
}

// Two bytes every 30 ms, so a read that waited to fill its buffer would return all 10 at once.
TEST_F(InetTest, ReadReturnsWhatHasArrivedWithoutWaitingToFillTheBuffer) {
  FixtureReply reply;
  reply.body = "0123456789";
  reply.trickleBytes = 2;
  reply.trickleDelayMs = 30;
  server.On("/slow", Serve(reply));
  options.path = "/slow";
  options.readSize = 1025;
  Outcome o = Fetch(options);
  EXPECT_TRUE(o.readOk);
  EXPECT_EQ(o.body, reply.body);
  EXPECT_LT(o.largestRead, 10u);
}

TEST_F(InetTest, ZeroLengthBodyEndsCleanly) {
  server.On("/empty", ServeBody(""));
  options.path = "/empty";
  Outcome o = Fetch(options);
  EXPECT_TRUE(o.hasLength);
  EXPECT_EQ(o.length, 0u);
  EXPECT_TRUE(o.readOk);
  EXPECT_EQ(o.body, "");
}

struct LengthCase {
  const char* name;
  const char* header;  // nullptr: no Content-Length at all
  bool hasLength;
  DWORD length;
};

class ContentLengthTest : public InetTest, public ::testing::WithParamInterface<LengthCase> {};

TEST_P(ContentLengthTest, QueryReportsOnlyLengthsThatFit32Bits) {
  const LengthCase& c = GetParam();
  FixtureReply reply;
  // Without this the server would add its own Content-Length next to the case's header.
  reply.withLength = false;
  reply.body = "abc";
  if (c.header) reply.headers.emplace_back("Content-Length", c.header);
  // A length that does not match the body also makes the read fail; only the query counts.
  server.On("/", Serve(reply));
  Outcome o = Fetch(options);
  EXPECT_EQ(o.hasLength, c.hasLength);
  if (c.hasLength) {
    EXPECT_EQ(o.length, c.length);
  }
}

// 4294967295 is the largest 32-bit value and is reported; 4294967296 is one past it and is not,
// nor is a number with trailing junk.
INSTANTIATE_TEST_SUITE_P(Lengths, ContentLengthTest,
                         ::testing::Values(LengthCase{"absent", nullptr, false, 0},
                                           LengthCase{"exact", "3", true, 3},
                                           LengthCase{"largest32", "4294967295", true, 4294967295u},
                                           LengthCase{"over32", "4294967296", false, 0},
                                           LengthCase{"huge", "123456789012345678901234", false, 0},
                                           LengthCase{"notANumber", "3x", false, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

struct BodyCase {
  const char* name;
  FixtureReply reply;
  bool readOk;
  std::string body;
};

// cut counts body bytes, while cutAfter is a wire offset: the header's length (wire size minus
// body) plus cut. withLength and the override are set first because they change that header's
// length.
FixtureReply MakeReply(std::string body, bool withLength, std::optional<uint64_t> announce = {},
                       std::optional<size_t> cut = {},
                       FixtureReply::End end = FixtureReply::End::Close) {
  FixtureReply r;
  r.body = std::move(body);
  r.withLength = withLength;
  r.lengthOverride = announce;
  r.end = end;
  if (cut) r.cutAfter = r.Wire().size() - r.body.size() + *cut;
  return r;
}

class BodyEndTest : public InetTest, public ::testing::WithParamInterface<BodyCase> {};

TEST_P(BodyEndTest, ReadReportsHowTheBodyEnded) {
  const BodyCase& c = GetParam();
  server.On("/", Serve(c.reply));
  Outcome o = Fetch(options);
  EXPECT_EQ(o.readOk, c.readOk);
  EXPECT_EQ(o.body, c.body);
}

// When the body and the announced length disagree, the read fails either way, but every byte
// received still reaches the body.
INSTANTIATE_TEST_SUITE_P(
    Ends, BodyEndTest,
    ::testing::Values(
        BodyCase{"withLength", MakeReply("hello", true), true, "hello"},
        BodyCase{"withoutLengthToClose", MakeReply("hello", false), true, "hello"},
        BodyCase{"shorterThanAnnounced", MakeReply("hello", true, 9), false, "hello"},
        BodyCase{"longerThanAnnounced", MakeReply("hello world", true, 5), false, "hello world"},
        BodyCase{"closedMidBody", MakeReply("hello world", true, {}, 4), false, "hell"},
        BodyCase{"resetMidBody", MakeReply("hello world", true, {}, 4, FixtureReply::End::Reset),
                 false, "hell"},
        BodyCase{"stalledMidBody", MakeReply("hello world", true, {}, 4, FixtureReply::End::Stall),
                 false, "hell"},
        BodyCase{"stalledWithoutLength",
                 MakeReply("hello world", false, {}, 4, FixtureReply::End::Stall), false, "hell"},
        BodyCase{"keepAliveServerEndsAtTheLength",
                 [] {
                   // A server that keeps the connection open: the length marks the end.
                   FixtureReply r = MakeReply("hello", true, {}, {}, FixtureReply::End::Stall);
                   // An HTTP/1.1 server that stalls after the body: only the length tells where
                   // the body ends.
                   r.version = "HTTP/1.1";
                   return r;
                 }(),
                 true, "hello"},
        BodyCase{"errorPageWithLength",
                 [] {
                   FixtureReply r = MakeReply("<html>404</html>", true);
                   r.status = 404;
                   return r;
                 }(),
                 true, "<html>404</html>"}),
    [](const auto& info) { return std::string(info.param.name); });

struct HeldOpenCase {
  const char* name;
  FixtureReply reply;
  bool readOk;
};

class HeldOpenTest : public InetTest, public ::testing::WithParamInterface<HeldOpenCase> {};

// The server keeps the connection open after the whole response: the transfer ends at the
// announced length all the same, long before the idle time-out (a minute here).
TEST_P(HeldOpenTest, TransferEndsAtTheAnnouncedLength) {
  const HeldOpenCase& c = GetParam();
  // A one-minute idle time-out, so a transfer ended by the time-out would miss the 20-second wait.
  kx::SetInetTimeoutsForTesting(5000, 60000);
  server.On("/", Serve(c.reply));
  // On its own thread, so this thread can stop waiting and stop the server.
  auto fetch = std::async(std::launch::async, [this] { return Fetch(options); });
  const bool prompt = fetch.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  server.Stop();  // ends the stall, so that a transfer still waiting returns
  const Outcome o = fetch.get();
  EXPECT_TRUE(prompt) << "the transfer waited for the connection's end";
  EXPECT_EQ(o.readOk, c.readOk);
  EXPECT_EQ(o.body, c.reply.body);
}

// Always announces a length and stalls after the reply instead of closing.
FixtureReply HeldOpen(std::string body, std::string version = "HTTP/1.0", int status = 200,
                      std::optional<uint64_t> announce = {}) {
  FixtureReply r = MakeReply(std::move(body), true, announce, {}, FixtureReply::End::Stall);
  r.version = std::move(version);
  r.status = status;
  return r;
}

// A 204 reply and an empty body end at once; a body longer than the length still fails the read.
INSTANTIATE_TEST_SUITE_P(
    Servers, HeldOpenTest,
    ::testing::Values(HeldOpenCase{"http10", HeldOpen(Pattern(5000)), true},
                      HeldOpenCase{"http11Close",
                                   [] {
                                     FixtureReply r = HeldOpen(Pattern(3000), "HTTP/1.1");
                                     r.headers.emplace_back("Connection", "close");
                                     return r;
                                   }(),
                                   true},
                      HeldOpenCase{"emptyBody", HeldOpen(""), true},
                      HeldOpenCase{"noContent", HeldOpen("", "HTTP/1.0", 204), true},
                      HeldOpenCase{"longerThanAnnounced",
                                   HeldOpen("hello world", "HTTP/1.0", 200, 5), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(InetTest, StallBeforeTheHeadersFailsSendQueryAndRead) {
  FixtureReply r = MakeReply("x", true);
  // Nothing of the reply is sent before the stall, so send, both queries and the read all fail.
  r.cutAfter = 0;
  r.end = FixtureReply::End::Stall;
  server.On("/", Serve(r));
  Outcome o = Fetch(options);
  EXPECT_FALSE(o.sent);
  EXPECT_FALSE(o.hasLength);
  EXPECT_FALSE(o.readOk);
}

// The request handle is still created; the connection is first tried at send.
TEST_F(InetTest, ConnectionRefusedFailsEverything) {
  FixtureServer closed;
  options.port = INTERNET_PORT(closed.Port());
  closed.Stop();
  Outcome o = Fetch(options);
  EXPECT_TRUE(o.opened);
  EXPECT_FALSE(o.sent);
  EXPECT_FALSE(o.hasLength);
  EXPECT_FALSE(o.readOk);
}

TEST_F(InetTest, UnresolvableHostFails) {
  // The .invalid top-level domain is reserved and never resolves.
  options.host = "no-such-host.invalid";
  Outcome o = Fetch(options);
  EXPECT_FALSE(o.sent);
  EXPECT_FALSE(o.readOk);
}

TEST_F(InetTest, HostNamesThatWouldChangeTheAddressAreRefused) {
  HINTERNET net = InternetOpenA("a", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  // Each refused name would add user information, a path, a query, a port, a broken bracket or an
  // extra header line to the request.
  for (const char* host :
       {"", "user@evil", "a b", "host/path", "host?q", "host:80", "[::1", "a\r\nX-Injected: 1"}) {
    HINTERNET c = InternetConnectA(net, host, 80, "", "", INTERNET_SERVICE_HTTP, 0, 0);
    EXPECT_EQ(c, nullptr) << host;
    if (c) InternetCloseHandle(c);
  }
  // Accepted: bracketed and bare IPv6 literals and mixed case.
  for (const char* host : {"example.com", "127.0.0.1", "[::1]", "::1", "Host-1.Example.COM"}) {
    HINTERNET c = InternetConnectA(net, host, 80, "", "", INTERNET_SERVICE_HTTP, 0, 0);
    EXPECT_NE(c, nullptr) << host;
    if (c) InternetCloseHandle(c);
  }
  InternetCloseHandle(net);
}

TEST_F(InetTest, IPv6LoopbackIsReachedThroughItsBracketedAddress) {
  FixtureServer v6("::1");
  if (!v6.Ok()) GTEST_SKIP() << "no IPv6 loopback here";
  v6.On("/six", ServeBody("six"));
  options.host = "[::1]";
  options.port = INTERNET_PORT(v6.Port());
  options.path = "/six";
  EXPECT_EQ(Fetch(options).body, "six");
}

// ---- credentials ----------------------------------------------------------------------
TEST_F(InetTest, BasicCredentialsAnswerTheChallengeOnly) {
  server.On("/", RequireBasic("4711", "secret", ServeBody("granted")));
  options.user = "4711";
  options.password = "secret";
  Outcome o = Fetch(options);
  EXPECT_EQ(o.body, "granted");
  EXPECT_EQ(o.status, 200u);
  auto r = server.Requests();
  // Two requests: the first without credentials draws the challenge, the second answers it.
  ASSERT_EQ(r.size(), 2u);
  EXPECT_FALSE(r[0].HasHeader("Authorization"));
  EXPECT_EQ(r[1].Header("Authorization").rfind("Basic ", 0), 0u);
}

TEST_F(InetTest, DigestCredentialsAnswerTheChallenge) {
  server.On("/d", RequireDigest("kx", "4711", "secret", ServeBody("digest ok")));
  options.user = "4711";
  options.password = "secret";
  options.path = "/d";
  Outcome o = Fetch(options);
  EXPECT_EQ(o.body, "digest ok");
  auto r = server.Requests();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_FALSE(r[0].HasHeader("Authorization"));
  EXPECT_EQ(r[1].Header("Authorization").rfind("Digest ", 0), 0u);
}

// A wrong user ends with the final 401 page read as an ordinary body.
TEST_F(InetTest, WrongCredentialsEndWithTheChallengePageAsBody) {
  server.On("/", RequireBasic("4711", "secret", ServeBody("granted")));
  options.user = "1234";
  options.password = "secret";
  Outcome o = Fetch(options);
  EXPECT_EQ(o.status, 401u);
  EXPECT_TRUE(o.hasLength);
  EXPECT_TRUE(o.readOk);
  EXPECT_EQ(o.body, "<html>401 Unauthorized</html>");
}

TEST_F(InetTest, NoCredentialsAreSentWhenBothAreEmpty) {
  // With both credentials empty there is no retry, so only one request reaches the server.
  server.On("/", RequireBasic("", "", ServeBody("granted")));
  Outcome o = Fetch(options);
  EXPECT_EQ(o.status, 401u);
  auto r = server.Requests();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_FALSE(r[0].HasHeader("Authorization"));
}

TEST_F(InetTest, RedirectToTheSameHostIsFollowedWithCredentials) {
  server.On("/old", Redirect(server.Url("/new")));
  server.On("/new", RequireBasic("4711", "pw", ServeBody("new place")));
  options.path = "/old";
  options.user = "4711";
  options.password = "pw";
  Outcome o = Fetch(options);
  EXPECT_EQ(o.body, "new place");
  auto r = server.Requests();
  // /old, then /new without credentials, then /new again with them after its challenge.
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[1].requestLine, "GET /new HTTP/1.0");
  EXPECT_TRUE(r[2].HasHeader("Authorization"));
}

TEST_F(InetTest, CredentialsAreNeverSentToAnotherHostAfterARedirect) {
  // A different loopback address counts as another host.
  FixtureServer other("127.0.0.2");
  ASSERT_TRUE(other.Ok());
  other.On("/elsewhere", RequireBasic("4711", "pw", ServeBody("leaked")));
  server.On("/", RequireBasic("4711", "pw", Redirect(other.Url("/elsewhere"))));
  options.user = "4711";
  options.password = "pw";
  Outcome o = Fetch(options);
  EXPECT_EQ(o.status, 401u);
  EXPECT_NE(o.body, "leaked");
  for (const FixtureRequest& r : other.Requests())
    EXPECT_FALSE(r.HasHeader("Authorization"));
  // At least one request shows the redirect was followed, so the missing header is not merely a
  // skipped request.
  EXPECT_GE(other.RequestCount(), 1u);
}

// ---- proxy ----------------------------------------------------------------------------
TEST_F(InetTest, ProxyComesFromTheEnvironment) {
  FixtureServer proxy;
  proxy.OnAny(ServeBody("via proxy"));
  ::setenv("http_proxy", proxy.Url("").c_str(), 1);
  options.host = "download.example";
  options.port = 80;
  options.path = "/setup.exe";
  Outcome o = Fetch(options);
  // Cleared before the ASSERT below, so a failed assertion cannot leave the proxy set for later
  // tests.
  ClearProxyEnvironment();
  EXPECT_EQ(o.body, "via proxy");
  auto r = proxy.Requests();
  ASSERT_EQ(r.size(), 1u);
  // The proxy gets the full URL; port 80 leaves no port in it.
  EXPECT_EQ(r[0].requestLine, "GET http://download.example/setup.exe HTTP/1.0");
  EXPECT_EQ(server.RequestCount(), 0u);
}

TEST_F(InetTest, ClosingHandlesInAnyOrderIsSafe) {
  server.On("/", ServeBody("abc"));
  HINTERNET net = InternetOpenA("a", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  HINTERNET conn =
      InternetConnectA(net, "127.0.0.1", options.port, "", "", INTERNET_SERVICE_HTTP, 0, 0);
  HINTERNET req = HttpOpenRequestA(conn, "GET", "/", nullptr, nullptr, nullptr, 0, 0);
  // The parents are closed before the request is used; the request must go on working without
  // them.
  InternetCloseHandle(net);
  InternetCloseHandle(conn);
  EXPECT_TRUE(HttpSendRequestW(req, nullptr, 0, nullptr, 0));
  char buf[8];
  DWORD n = 0;
  EXPECT_TRUE(InternetReadFile(req, buf, sizeof buf, &n));
  EXPECT_EQ(std::string(buf, n), "abc");
  EXPECT_TRUE(InternetCloseHandle(req));
  EXPECT_FALSE(InternetCloseHandle(nullptr));
  EXPECT_EQ(HttpSendRequestW(nullptr, nullptr, 0, nullptr, 0), FALSE);
  EXPECT_EQ(InternetReadFile(nullptr, buf, 1, &n), FALSE);
}

}  // namespace
