/*
 * Keeps one global event source and runs it once without blocking: Prepare fills descriptors, a
 * zero-timeout poll sets their revents, Dispatch handles them.
 */
#include "platform/display/LoopSource.h"

namespace kx::display {
namespace {
LoopSource* gSource = nullptr;
}  // namespace

void SetLoopSource(LoopSource* source) {
  gSource = source;
}

LoopSource* CurrentLoopSource() {
  return gSource;
}

void RunLoopSourceNow() {
  if (!gSource) return;
  pollfd fds[32];
  int timeout = 0;
  const int n = gSource->Prepare(fds, 32, &timeout);
  if (n > 0) (void)poll(fds, nfds_t(n), 0);
  gSource->Dispatch(fds, n);
}

}  // namespace kx::display
