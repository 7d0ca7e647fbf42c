// Another source of events that the display's wait watches beside its own connection:
// GLib's main context, which carries the accessibility bridge's D-Bus traffic. The source
// is run only from the display thread's wait, so whatever it dispatches runs on the
// user-interface thread, between messages.
#pragma once

#include <poll.h>

namespace kx::display {

class LoopSource {
 public:
  virtual ~LoopSource() = default;
  // Fills at most `max` descriptors to watch and returns their count; lowers *timeoutMs
  // (-1: no limit) to when the source must run next. Every Prepare is followed by one
  // Dispatch.
  virtual int Prepare(pollfd* fds, int max, int* timeoutMs) = 0;
  // After the wait, with the revents of the descriptors Prepare gave.
  virtual void Dispatch(pollfd* fds, int count) = 0;
};

// The source the display watches (null: none). Display thread only.
void SetLoopSource(LoopSource* source);
LoopSource* CurrentLoopSource();

// Runs the source once without waiting (for waits that cannot watch its descriptors).
void RunLoopSourceNow();

}  // namespace kx::display
