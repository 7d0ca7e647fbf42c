// A whole HTTP response from arbitrary bytes: a loopback server sends the input as its
// reply to every request and closes, and the getter's worker fetches from it into a file
// (inputs of even length) or a byte string (odd length).
//
// Every request goes through the proxy variables to the same loopback server, so a
// redirect to any other host or port, or a tunnel for https, comes back to it: nothing
// leaves the machine or reaches another local service, and the redirect limit bounds the
// rounds.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "FuzzTargets.h"
#include "framework/core/Thread.h"
#include "httpget/HTTPGet.h"
#include "platform/inet/WinInet.h"
#include "support/FixtureServer.h"

namespace {

std::mutex gReplyMutex;
std::string gReply;

// The loopback server keeps every request and every connection's thread until it stops,
// so it is replaced after a number of inputs: a long run stays within bounded memory.
struct World {
  std::unique_ptr<kx::test::FixtureServer> server;
  std::string target;
  int served = 0;

  World() {
    Restart();
    std::string dir = (std::filesystem::temp_directory_path() / "kx-fuzz-http-XXXXXX").string();
    if (::mkdtemp(dir.data())) target = dir + "/setup.exe";
    // Short time-outs: a reply always ends with the connection's close.
    kx::SetInetTimeoutsForTesting(2000, 2000);
    TThread::InitSynchronization();
  }

  void Restart() {
    server.reset();
    server = std::make_unique<kx::test::FixtureServer>();
    served = 0;
    kx::test::ClearProxyEnvironment();
    const std::string proxy = "http://" + server->Authority();
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY"})
      ::setenv(name, proxy.c_str(), 1);
    server->OnAny([](const kx::test::FixtureRequest&, kx::test::FixtureConnection& c) {
      std::string reply;
      {
        std::lock_guard<std::mutex> lock(gReplyMutex);
        reply = gReply;
      }
      c.Send(reply);
    });
  }
};

World& TheWorld() {
  static World* world = new World();  // lives to the end: the server's threads use it
  return *world;
}

}  // namespace

int kx::fuzz::Http(const uint8_t* data, size_t size) {
  World& world = TheWorld();
  if (++world.served > 256) world.Restart();
  if (!world.server->Ok() || world.target.empty()) std::abort();
  {
    std::lock_guard<std::mutex> lock(gReplyMutex);
    gReply.assign(reinterpret_cast<const char*>(data), size);
  }

  const bool toFile = size % 2 == 0;
  int outcomes = 0;
  bool done = false;
  AnsiString body;
  int32_t fileSize = -1;
  {
    THTTPGet getter(nullptr);
    getter.SetURL(world.server->Url("/download/setup.exe"));
    getter.SetFileName(world.target);
    getter.SetUserName("1234567");
    getter.SetPassword("secret");
    getter.SetBinaryData(true);
    getter.SetWaitThread(true);
    getter.SetOnError(TNotifyEvent([&](TObject*) { ++outcomes; }));
    getter.SetOnDoneFile(TOnDoneFileEvent([&](TObject*, AnsiString, int32_t n) {
      ++outcomes;
      done = true;
      fileSize = n;
    }));
    getter.SetOnDoneString(TOnDoneStringEvent([&](TObject*, AnsiString result) {
      ++outcomes;
      done = true;
      body = std::move(result);
    }));
    if (toFile)
      getter.GetFile();
    else
      getter.GetString();
    // The wait loop returns only once the outcome has been raised, exactly once.
    if (getter.Busy() || outcomes != 1) std::abort();
  }
  if (!kx::WaitForHTTPGetWorkers(10000)) std::abort();
  // Every response is the input, so no body can be longer than it.
  if (done && !toFile && body.size() > size) std::abort();
  if (done && toFile) {
    std::error_code ec;
    const auto onDisk = std::filesystem::file_size(world.target, ec);
    if (ec || onDisk != uint64_t(fileSize) || onDisk > size) std::abort();
  }
  std::error_code ec;
  std::filesystem::remove(world.target, ec);
  return 0;
}
