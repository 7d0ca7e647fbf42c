// The download target: a file made afresh for this user, locked for one download at a time.
//
// Another local user must not be able to plant the installer, and a second instance of the
// program must not delete or replace the file of a download that is running. So the target
// is never opened as found: a file left at its name is locked (a running download holds
// that lock) and removed, and a new file is made in its place that no link can redirect and
// that only the user can reach. Its lock is held until the download has been handled, and
// before the file is handed on, its name must still lead to the very file that was made.
#pragma once

#include "framework/core/Types.h"
#include "platform/kernel/Kernel.h"

namespace kx::wizard {

class TDownloadTarget {
 public:
  // Takes `path` for a download: locks and removes what is left there, makes the file
  // afresh (mode 0600) and locks it. False, with nothing taken, when the path is not
  // absolute, another download holds the file left there (it is not touched), or what is
  // there cannot be removed and made afresh (another user's file, a folder). A link at the
  // path is removed, never followed.
  bool Take(const TUnicodeString& path);
  // A second handle of the taken file, for its writer; the lock lasts while either is open.
  // INVALID_HANDLE_VALUE when nothing is taken.
  HANDLE DuplicateForWriter() const;
  // The path still names the file that was made, and it is still the user's own.
  bool StillNamesTheFile() const;
  // Gives up the file (its lock ends once the writer's handle is closed, too).
  void Release();
  bool Held() const { return file_.Valid(); }
  const TUnicodeString& Path() const { return path_; }

 private:
  TUnicodeString path_;
  kx::UniqueHandle file_;
  kx::FileId id_;
};

}  // namespace kx::wizard
