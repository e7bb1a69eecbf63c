#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

#include "Platform/Input/KeyTap.h"

namespace platform {

class X11Connection;

// The key tap of an X11 session, on a connection and a thread of its own. XInput 2.1 raw key events of
// the root window show every key as it happens; what the handler may hold back is grabbed beforehand
// (SwallowedKeys), so those events come to the tap frozen and each is answered at once: held back, or
// replayed to the focused window. Once a press is held back the tap keeps the keyboard until every key
// whose press it held back is up, and holds those releases back too; a key pressed meanwhile is replayed
// and the keyboard taken again, a key released meanwhile reaches the focused window as a sent copy. The
// modifier flags come from the modifier keys seen down; a press of a key that is already down is its
// auto-repeat. X11 never disables a tap: it is invalid once the connection to the server is lost.
class X11KeyTap final : public KeyTap {
public:
    X11KeyTap();
    ~X11KeyTap() override;

    // False when $DISPLAY cannot be opened or has no XInput 2.1. The X server tells keys, never which
    // shortcut fired: no shortcut is reported.
    bool start(Handler handler, ShortcutHandler shortcuts) override;
    void stop() override;
    bool isValid() const override;
    void swallow(SwallowedKeys keys) override;
    void bindingsChanged() override;

    // Waits until the server holds what the last swallow() asked for; false when the tap is not running
    // or `timeout` passes first. For tests and tools that must not type before the grabs are in place.
    bool waitUntilSwallowing(std::chrono::milliseconds timeout);

private:
    class Session;
    void run(std::stop_token stop, std::unique_ptr<X11Connection> connection, int opcode, Handler handler,
             int wakeDescriptor);
    void wake();

    std::mutex lifecycleMutex_;
    std::jthread thread_;
    int wakeDescriptor_ = -1;

    mutable std::mutex mutex_;
    std::condition_variable applied_;
    SwallowedKeys requested_;
    std::uint64_t requestGeneration_ = 0;
    std::uint64_t appliedGeneration_ = 0;
    bool running_ = false;
};

} // namespace platform
