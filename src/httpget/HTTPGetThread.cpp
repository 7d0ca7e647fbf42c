#include "httpget/HTTPGetThread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <memory>

#include "platform/kernel/Kernel.h"

namespace {

constexpr DWORD kChunkSize = 1025;
constexpr char16_t kFormHeader[] = u"Content-Type: application/x-www-form-urlencoded";
constexpr DWORD kFormHeaderLength = 47;
static_assert(sizeof(kFormHeader) / sizeof(char16_t) - 1 == kFormHeaderLength);

std::atomic<int> gLiveWorkers{0};
// Never destroyed: a worker may still be freeing itself while the process exits.
struct LiveWorkers {
  std::mutex mutex;
  std::condition_variable changed;
};
LiveWorkers& Live() {
  static LiveWorkers* live = new LiveWorkers;
  return *live;
}

std::mutex gHookMutex;
std::shared_ptr<const std::function<void(THTTPGetThread*, int)>> gCheckPointHook;

std::shared_ptr<const std::function<void(THTTPGetThread*, int)>> CheckPointHook() {
  std::lock_guard lock(gHookMutex);
  return gCheckPointHook;
}

bool StartsWithNoCase(const AnsiString& s, const char* prefix) {
  for (size_t i = 0; prefix[i]; ++i) {
    if (i >= s.size()) return false;
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// The port digits after `colon`, or 0 when they are not a port number (1..65535).
INTERNET_PORT ParsePort(const AnsiString& host, size_t colon) {
  if (colon + 1 >= host.size() || host.size() - colon - 1 > 5) return 0;
  unsigned value = 0;
  for (size_t i = colon + 1; i < host.size(); ++i) {
    if (host[i] < '0' || host[i] > '9') return 0;
    value = value * 10 + unsigned(host[i] - '0');
  }
  return value >= 1 && value <= 65535 ? INTERNET_PORT(value) : 0;
}

// The file of the data step: closed on every path out of Execute.
struct TargetFile {
  HANDLE handle = INVALID_HANDLE_VALUE;
  // Takes over a file the creator opened (and checked) already.
  bool Adopt(kx::UniqueHandle& file) {
    handle = file.Release();
    return handle != INVALID_HANDLE_VALUE && handle != nullptr;
  }
  bool Open(const AnsiString& name) {
    handle = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS, 0, nullptr);
    return handle != INVALID_HANDLE_VALUE && handle != nullptr;
  }
  bool Write(const void* data, DWORD size) {
    DWORD written = 0;
    return WriteFile(handle, data, size, &written, nullptr) && written == size;
  }
  // Writes what is still buffered; false when that (or anything before) failed.
  bool Close() {
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr) return true;
    bool ok = CloseHandle(handle) != FALSE;
    handle = INVALID_HANDLE_VALUE;
    return ok;
  }
  ~TargetFile() { Close(); }
};

}  // namespace

THTTPGetThread::THTTPGetThread(AnsiString aAcceptTypes, AnsiString aAgent, AnsiString aURL,
                               AnsiString aFileName, AnsiString aUserName, AnsiString aPassword,
                               AnsiString aPostQuery, AnsiString aReferer, bool aBinaryData,
                               bool aUseCache, TOnProgressEvent aProgress, bool aToFile)
    : TThread(true) {
  gLiveWorkers.fetch_add(1);
  SetFreeOnTerminate(true);
  FTAcceptTypes = std::move(aAcceptTypes);
  FTAgent = std::move(aAgent);
  FTURL = std::move(aURL);
  FTFileName = std::move(aFileName);
  FTUserName = std::move(aUserName);
  FTPassword = std::move(aPassword);
  FTPostQuery = std::move(aPostQuery);
  FTReferer = std::move(aReferer);
  FTBinaryData = aBinaryData;
  FTUseCache = aUseCache;
  FTProgress = std::move(aProgress);
  FTToFile = aToFile;
}

THTTPGetThread::~THTTPGetThread() = default;

void* THTTPGetThread::operator new(size_t size) {
  return ::operator new(size);
}

void THTTPGetThread::operator delete(void* p) {
  ::operator delete(p);
  LiveWorkers& live = Live();
  std::lock_guard lock(live.mutex);
  gLiveWorkers.fetch_sub(1);
  live.changed.notify_all();
}

void THTTPGetThread::SplitAddress(const AnsiString& address, AnsiString& host, AnsiString& path,
                                  bool& secure, INTERNET_PORT& port) {
  secure = false;
  AnsiString rest = address;
  if (StartsWithNoCase(address, "http://")) {
    rest = address.substr(7);
  } else if (StartsWithNoCase(address, "https://")) {
    rest = address.substr(8);
    secure = true;
  }
  const size_t slash = rest.find_first_of("/?");
  host = rest.substr(0, slash);
  path = slash == AnsiString::npos ? AnsiString() : rest.substr(slash);
  if (path.empty() || path.front() != '/') path = AnsiString(1, '/') + path;

  port = secure ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT;
  size_t colon = AnsiString::npos;
  if (!host.empty() && host.front() == '[') {
    size_t close = host.find(']');
    if (close != AnsiString::npos && close + 1 < host.size() && host[close + 1] == ':')
      colon = close + 1;
  } else if (host.find(':') == host.rfind(':')) {
    colon = host.find(':');  // exactly one colon; an unbracketed IPv6 address has several
  }
  if (colon != AnsiString::npos) {
    if (colon + 1 == host.size()) {
      host.erase(colon);  // "host:" means the default port
    } else if (INTERNET_PORT p = ParsePort(host, colon)) {
      port = p;
      host.erase(colon);
    }
    // Anything else stays in the host, which then fails to connect.
  }
}

bool THTTPGetThread::Result() const {
  std::lock_guard lock(resultMutex_);
  return FTResult;
}

void THTTPGetThread::MarkFailed() {
  std::lock_guard lock(resultMutex_);
  failed_ = true;
  FTResult = false;
}

void THTTPGetThread::SetResult(bool value) {
  std::lock_guard lock(resultMutex_);
  FTResult = value && !failed_;
}

bool THTTPGetThread::CheckStop(int step) {
  if (auto hook = CheckPointHook(); hook && *hook) (*hook)(this, step);
  return Terminated();
}

void THTTPGetThread::ReleaseHandles(HINTERNET& request, HINTERNET& connection,
                                    HINTERNET& internet) {
  if (request) InternetCloseHandle(request);
  if (connection) InternetCloseHandle(connection);
  if (internet) InternetCloseHandle(internet);
  request = connection = internet = nullptr;
}

void THTTPGetThread::ReportProgress() {
  FTProgress(this, FTFileSize, int32_t(BytesReaded));
}

void THTTPGetThread::Execute() {
  bool outcome = false;
  try {
    outcome = Transfer();
  } catch (...) {
    // Memory, or anything else thrown on the way: the file and the handles were closed
    // while the transfer unwound.
    outcome = Fail(gfOther);
  }
  SetResult(outcome);
}

bool THTTPGetThread::Transfer() {
  // Released on every path out, after the file: request, connection, Internet handle.
  struct Handles {
    THTTPGetThread& worker;
    HINTERNET internet = nullptr;
    HINTERNET connection = nullptr;
    HINTERNET request = nullptr;
    ~Handles() { worker.ReleaseHandles(request, connection, internet); }
  } h{*this};
  TargetFile file;  // closed on every path out, before the handles

  AnsiString host, path;
  bool secure = false;
  INTERNET_PORT port = INTERNET_DEFAULT_HTTP_PORT;
  SplitAddress(FTURL, host, path, secure, port);

  if (CheckStop(2)) return Fail(gfStopped);

  h.internet = InternetOpenA(FTAgent.empty() ? nullptr : FTAgent.c_str(),
                             INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  h.connection = InternetConnectA(h.internet, host.c_str(), port, FTUserName.c_str(),
                                  FTPassword.c_str(), INTERNET_SERVICE_HTTP, 0, 0);
  const bool post = !FTPostQuery.empty();
  DWORD flags = FTUseCache ? 0 : INTERNET_FLAG_RELOAD;
  if (secure) flags |= INTERNET_FLAG_SECURE;
  LPCSTR accept[] = {FTAcceptTypes.c_str(), nullptr};
  h.request =
      HttpOpenRequestA(h.connection, post ? "POST" : "GET", path.c_str(), "HTTP/1.0",
                       FTReferer.c_str(), FTAcceptTypes.empty() ? nullptr : accept, flags, 0);
  // A stop request also ends a wait for the network, not only the next check point.
  kx::SetInternetRequestCancel(h.request, [this] { return Terminated(); });
  // The send's own result is not what decides; why it failed tells why no response came.
  const BOOL sent = post ? HttpSendRequestW(h.request, kFormHeader, kFormHeaderLength,
                                            FTPostQuery.data(), DWORD(FTPostQuery.size()))
                         : HttpSendRequestW(h.request, nullptr, 0, nullptr, 0);
  const DWORD sendError = sent ? ERROR_SUCCESS : GetLastError();

  if (CheckStop(5)) return Fail(gfStopped);

  DWORD length = 0;
  DWORD lengthSize = sizeof length;
  DWORD index = 0;
  // A length beyond what the signed size can hold counts as none.
  const bool lengthKnown =
      HttpQueryInfoW(h.request, HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, &length,
                     &lengthSize, &index) &&
      length <= DWORD(std::numeric_limits<int32_t>::max());
  // Only a successful final response (redirects followed) carries the file; an error page
  // is never taken for it, however long it is.
  DWORD status = 0;
  DWORD statusSize = sizeof status;
  if (HttpQueryInfoW(h.request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status,
                     &statusSize, &index))
    statusCode_ = status;
  const bool success = statusCode_ >= 200 && statusCode_ <= 299;

  if (CheckStop(7)) return Fail(gfStopped);
  if (statusCode_ == 0) {
    if (!h.request || sendError == ERROR_INTERNET_NAME_NOT_RESOLVED) return Fail(gfResolve);
    if (sendError == ERROR_INTERNET_TIMEOUT) return Fail(gfTimeout);
    if (sendError == ERROR_INTERNET_OPERATION_CANCELLED) return Fail(gfStopped);
    return Fail(gfConnect);
  }
  if (!success) return Fail(gfStatus);
  if (!lengthKnown && FTBinaryData) return Fail(gfNoLength);

  if (lengthKnown) FTFileSize = int32_t(length);
  BytesReaded = 0;
  if (FTToFile) {
    if (adoptedFile_ ? !file.Adopt(adoptedFile_) : !file.Open(FTFileName)) return Fail(gfWrite);
  } else {
    FTStringResult.clear();
  }

  char buffer[kChunkSize];
  THTTPGetFailure transferFailed = gfNone;
  for (;;) {
    if (CheckStop(10)) return Fail(gfStopped);
    DWORD delivered = 0;
    if (!InternetReadFile(h.request, buffer, kChunkSize, &delivered)) {
      switch (GetLastError()) {
        case ERROR_INTERNET_TIMEOUT:
          transferFailed = gfTimeout;
          break;
        case ERROR_INTERNET_OPERATION_CANCELLED:
          transferFailed = gfStopped;
          break;
        case ERROR_HTTP_INVALID_SERVER_RESPONSE:
          transferFailed = gfLongBody;
          break;
        default:
          transferFailed = gfShortBody;
          break;
      }
      break;
    }
    BytesToRead = delivered;
    if (BytesToRead == 0) break;
    if (FTToFile) {
      if (!file.Write(buffer, BytesToRead)) return Fail(gfWrite);
    } else {
      FTStringResult.append(buffer, BytesToRead);
    }
    if (BytesToRead > std::numeric_limits<uint32_t>::max() - BytesReaded) {
      transferFailed = gfLongBody;  // more than the count can hold
      break;
    }
    BytesReaded += BytesToRead;
    if (FTProgress) Synchronize([this] { ReportProgress(); });
  }

  // A transfer that broke off (reset, time-out) is a failure even when the counts happen
  // to agree.
  if (transferFailed != gfNone) return Fail(transferFailed);
  if (FTToFile) {
    if (uint32_t(FTFileSize) != BytesReaded)
      return Fail(BytesReaded < uint32_t(FTFileSize) ? gfShortBody : gfLongBody);
    if (!file.Close()) return Fail(gfWrite);
  } else if (BytesReaded == 0) {
    return Fail(gfEmptyBody);
  }
  return true;
}

bool THTTPGetThread::Fail(THTTPGetFailure failure) {
  failure_ = failure;
  return false;
}

namespace kx {

void SetHTTPGetCheckPointHookForTesting(std::function<void(THTTPGetThread*, int step)> hook) {
  std::lock_guard lock(gHookMutex);
  gCheckPointHook =
      hook ? std::make_shared<const std::function<void(THTTPGetThread*, int)>>(std::move(hook))
           : nullptr;
}

int LiveHTTPGetWorkers() {
  return gLiveWorkers.load();
}

int LiveHTTPGetWorkersForTesting() {
  return LiveHTTPGetWorkers();
}

bool WaitForHTTPGetWorkers(DWORD timeoutMs) {
  LiveWorkers& live = Live();
  std::unique_lock lock(live.mutex);
  return live.changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                               [] { return gLiveWorkers.load() == 0; });
}

}  // namespace kx
