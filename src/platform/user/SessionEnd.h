// The end of the session: SIGTERM, SIGINT and SIGHUP end the program as the end of a
// Windows session does, from whichever loop its user-interface thread is in.
//
// The signal handler only writes a byte to a pipe. A watcher thread reads it and wakes the
// user-interface thread's message queue; the next time that thread takes or looks for a
// message (its main loop, a modal loop, a wait for a worker), the session-end handler runs
// there, once. Nothing of the program's own runs inside the signal handler.
#pragma once

#include <functional>

namespace kx {

// Installs the handlers of SIGTERM, SIGINT and SIGHUP and binds `onEnd` to the calling
// thread, which must be the user-interface thread. Installed before the display is opened,
// the handlers are the program's own (the display library keeps out of them). A later call
// replaces `onEnd` and the thread; an empty `onEnd` leaves signals to end nothing.
void EndSessionOnSignals(std::function<void()> onEnd);

// Runs the session-end handler when a signal has come and the calling thread is the bound
// one; at most once per signal. Called by the message queue whenever a message is taken
// or looked for.
void RunSessionEndIfSignalled();

// Whether a session-end signal has arrived (and its handler has run or is due).
bool SessionEnding();

}  // namespace kx
