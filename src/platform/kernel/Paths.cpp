// Full paths: absolute and normalised lexically, with "/" as the separator.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/kernel/Kernel.h"
#include "platform/kernel/Unicode.h"

namespace {

size_t Length(LPCWSTR s) {
  size_t n = 0;
  while (s[n])
    ++n;
  return n;
}

std::u16string CurrentDirectory() {
  std::vector<char> buf(4096);
  while (getcwd(buf.data(), buf.size()) == nullptr) {
    if (errno != ERANGE || buf.size() > (1u << 20)) return u"/";
    buf.resize(buf.size() * 2);
  }
  return kx::Utf8ToUtf16(buf.data());
}

}  // namespace

namespace kx {

std::u16string FullPathName(std::u16string_view name) {
  if (name.empty()) return {};
  std::u16string path;
  if (name.front() != u'/') {
    path = CurrentDirectory();
    path.push_back(u'/');
  }
  path.append(name);

  // POSIX keeps exactly two leading separators as written; three or more are one.
  const bool doubleRoot = path.size() >= 2 && path[0] == u'/' && path[1] == u'/' &&
                          (path.size() == 2 || path[2] != u'/');
  const bool trailing = path.back() == u'/';

  std::vector<std::u16string_view> segments;
  std::u16string_view rest(path);
  while (!rest.empty()) {
    size_t sep = rest.find(u'/');
    std::u16string_view seg = rest.substr(0, sep);
    rest = sep == std::u16string_view::npos ? std::u16string_view() : rest.substr(sep + 1);
    if (seg.empty() || seg == u".") continue;
    if (seg == u"..") {
      if (!segments.empty()) segments.pop_back();
      continue;
    }
    segments.push_back(seg);
  }

  std::u16string out = doubleRoot ? u"//" : u"/";
  for (size_t i = 0; i < segments.size(); ++i) {
    if (i > 0) out.push_back(u'/');
    out.append(segments[i]);
  }
  if (trailing && !segments.empty()) out.push_back(u'/');
  return out;
}

namespace {

// A folder that is the user's and that nobody else can reach: not a link, owned by the
// user, no access for group or others.
bool PrivateFolder(const std::string& path, bool followLink) {
  struct stat st {};
  if ((followLink ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

// Folders made under /tmp for this run. Each is removed when the process ends if nothing
// was left in it (a downloaded installer keeps its folder), so that runs that stored
// nothing leave nothing behind.
void RemoveMadeFolders();
std::mutex& MadeFoldersMutex() {
  static std::mutex* m = new std::mutex;
  return *m;
}
std::vector<std::string>& MadeFolders() {
  static auto* folders = new std::vector<std::string>;
  return *folders;
}
void RemoveAtExitWhenEmpty(const std::string& folder) {
  std::lock_guard lock(MadeFoldersMutex());
  if (MadeFolders().empty()) std::atexit(RemoveMadeFolders);
  MadeFolders().push_back(folder);
}
void RemoveMadeFolders() {
  std::lock_guard lock(MadeFoldersMutex());
  for (const std::string& folder : MadeFolders())
    (void)::rmdir(folder.c_str());  // fails, as it should, when something is inside
}

}  // namespace

std::u16string UserTempFolder(std::u16string_view name) {
  const std::string leaf = Utf16ToUtf8(name);
  if (leaf.empty() || leaf.find('/') != std::string::npos || leaf == "." || leaf == "..") return {};
  // The runtime folder itself may be reached through a link (some systems do so); what
  // counts is that the folder it names is private.
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR");
      runtime && runtime[0] == '/' && PrivateFolder(runtime, true)) {
    std::string folder = std::string(runtime);
    if (folder.back() != '/') folder.push_back('/');
    folder += leaf;
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) folder.clear();
    if (!folder.empty() && PrivateFolder(folder, false)) return Utf8ToUtf16(folder + "/");
  }
  std::string pattern = "/tmp/" + leaf + "-XXXXXX";
  if (::mkdtemp(pattern.data()) && PrivateFolder(pattern, false)) {
    RemoveAtExitWhenEmpty(pattern);
    return Utf8ToUtf16(pattern + "/");
  }
  return {};
}

bool FolderWritable(std::u16string_view folder) {
  if (folder.empty()) return false;
  return ::faccessat(AT_FDCWD, Utf16ToUtf8(folder).c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

}  // namespace kx

DWORD GetFullPathNameW(LPCWSTR name, DWORD bufLen, LPWSTR buf, LPWSTR* filePart) {
  if (filePart) *filePart = nullptr;
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_NAME);
    return 0;
  }
  std::u16string full = kx::FullPathName(std::u16string_view(name, Length(name)));
  if (full.size() + 1 > bufLen || !buf) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return static_cast<DWORD>(full.size() + 1);
  }
  std::memcpy(buf, full.data(), full.size() * sizeof(WCHAR));
  buf[full.size()] = 0;
  if (filePart && full.back() != u'/') {
    size_t last = full.rfind(u'/');
    *filePart = buf + (last + 1);
  }
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(full.size());
}

DWORD GetCurrentDirectoryW(DWORD bufLen, LPWSTR buf) {
  std::u16string cwd = CurrentDirectory();
  if (cwd.size() + 1 > bufLen || !buf) return static_cast<DWORD>(cwd.size() + 1);
  std::memcpy(buf, cwd.data(), cwd.size() * sizeof(WCHAR));
  buf[cwd.size()] = 0;
  return static_cast<DWORD>(cwd.size());
}
