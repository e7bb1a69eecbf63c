#pragma once

#include <chrono>
#include <mutex>

typedef struct _AtspiAccessible AtspiAccessible;

namespace platform::atspi_internal {

// libatspi is one process-wide client, not thread-safe: every call into it holds this lock. Its
// connection runs on a main context of its own, never the application's, so no other thread dispatches
// its messages.
std::unique_lock<std::recursive_mutex> lockSession();

// Connects once; false when there is no accessibility bus to talk to. Call with the lock held.
bool sessionIsOpen();

// Lets the client take the messages that arrived meanwhile, focus changes among them. Call with the lock
// held.
void dispatchPendingMessages();

// The element that last reported it took keyboard focus, with a reference of its own for the caller;
// null when none did since the session opened, or it lost focus since. Call with the lock held.
AtspiAccessible* lastFocused();

// The time-out of the requests that follow. Call with the lock held.
void setRequestTimeout(std::chrono::milliseconds timeout);

} // namespace platform::atspi_internal
