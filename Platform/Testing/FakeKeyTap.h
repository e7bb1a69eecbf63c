#pragma once

#include <mutex>
#include <string>

#include "Platform/Input/KeyTap.h"
#include "Platform/Input/KeyboardTracker.h"

namespace platform {

// A key tap a test types into. Physical keys go through a KeyboardTracker, as on a real keyboard, and
// each resulting event goes to the handler on the test's thread; the tap's answer comes back. The test
// can fire a shortcut as a desktop that owns the bindings does, refuse the start, invalidate the tap,
// and read what it was asked to claim and how often it was told that the bindings changed.
class FakeKeyTap final : public KeyTap {
public:
    bool start(Handler handler, ShortcutHandler shortcuts) override;
    void stop() override;
    bool isValid() const override;
    void swallow(SwallowedKeys keys) override;
    void bindingsChanged() override;

    // A key going down or up, with the flags of the modifiers the test holds. Unstarted and invalid
    // taps report nothing and pass the key.
    KeyDisposition press(std::int64_t keyCode);
    KeyDisposition release(std::int64_t keyCode);
    // Press and release, with the release's answer dropped; the press's answer.
    KeyDisposition tap(std::int64_t keyCode);
    // One event exactly as given, for events a keyboard cannot make (auto-repeat).
    KeyDisposition send(KeyEventType type, const KeyEvent& event);
    // The desktop fired the shortcut of this id: pressed or released. Like keys, only while the tap runs.
    void fire(const std::string& id, bool pressed);

    // Whether start() succeeds from now on.
    void setRefusing(bool refusing);
    // The connection to the keyboard is lost: the tap reports nothing until started again.
    void invalidate();

    SwallowedKeys swallowed() const;
    int startCount() const;
    int bindingsChangedCount() const;

private:
    KeyDisposition deliver(KeyboardTracker::Update update);
    // Started and valid; call with mutex_ held.
    bool reporting() const { return started_ && valid_; }

    mutable std::mutex mutex_;
    Handler handler_;
    ShortcutHandler shortcuts_;
    KeyboardTracker keyboard_;
    SwallowedKeys swallowed_;
    bool refusing_ = false;
    bool started_ = false;
    bool valid_ = false;
    int startCount_ = 0;
    int bindingsChangedCount_ = 0;
};

} // namespace platform
