#include "wizard/DownloadTarget.h"

namespace kx::wizard {

bool TDownloadTarget::Take(const TUnicodeString& path) {
  Release();
  if (path.empty() || path.front() != u'/' || path.back() == u'/') return false;

  // A download running into this file (here or in another instance) holds its lock: then
  // nothing is touched. What cannot be opened this way (nothing, a link, a folder, a file
  // the user may not read) is left to the removal to judge.
  kx::UniqueHandle stale(kx::OpenFileForLock(path));
  if (stale && !kx::TryLockFile(stale.Get())) return false;

  if (!DeleteFileW(path.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND) return false;

  kx::UniqueHandle file(kx::CreatePrivateFile(path));
  if (!file || !kx::TryLockFile(file.Get())) return false;
  kx::FileId id;
  if (!kx::GetFileId(file.Get(), &id)) return false;

  path_ = path;
  file_ = std::move(file);
  id_ = id;
  return true;
}

HANDLE TDownloadTarget::DuplicateForWriter() const {
  if (!file_) return INVALID_HANDLE_VALUE;
  return kx::DuplicateFileHandle(file_.Get());
}

bool TDownloadTarget::StillNamesTheFile() const {
  if (!file_) return false;
  kx::FileId now;
  return kx::GetOwnFileId(path_, &now) && now == id_;
}

void TDownloadTarget::Release() {
  file_.Close();
  path_.clear();
  id_ = kx::FileId{};
}

}  // namespace kx::wizard
