/*
 * Simulates a key tap: key calls go through deliver() to the handler given to start(), and fire()
 * goes to the shortcut handler, both only while the tap is started and valid. The handlers and
 * flags share mutex_, which is not recursive, so each path copies its handler under the lock and
 * calls it after releasing it.
 */
#include "Platform/Testing/FakeKeyTap.h"

namespace platform {

bool FakeKeyTap::start(Handler handler, ShortcutHandler shortcuts) {
    std::lock_guard lock(mutex_);
    // A running tap keeps its first handlers, does not count the call and succeeds even while
    // refusing. After invalidate() this check fails, so start() installs the new handlers and
    // raises the count, say from 1 to 2.
    if (started_ && valid_) {
        return true;
    }
    if (refusing_) {
        return false;
    }
    handler_ = std::move(handler);
    shortcuts_ = std::move(shortcuts);
    started_ = valid_ = true;
    ++startCount_;
    return true;
}

void FakeKeyTap::stop() {
    std::lock_guard lock(mutex_);
    // Only the handlers and flags are reset; the tracked keys, the swallowed keys and the counts
    // outlive a stop.
    handler_ = nullptr;
    shortcuts_ = nullptr;
    started_ = valid_ = false;
}

bool FakeKeyTap::isValid() const {
    std::lock_guard lock(mutex_);
    return valid_;
}

void FakeKeyTap::bindingsChanged() {
    std::lock_guard lock(mutex_);
    ++bindingsChangedCount_;
}

void FakeKeyTap::swallow(SwallowedKeys keys) {
    std::lock_guard lock(mutex_);
    swallowed_ = std::move(keys);
}

KeyDisposition FakeKeyTap::press(std::int64_t keyCode) {
    KeyboardTracker::Update update;
    {
        std::lock_guard lock(mutex_);
        // The tracker is updated even when the tap is not running, so keys pressed before start()
        // are still known to it afterwards. The lock ends before deliver(), which takes it again.
        update = keyboard_.press(keyCode);
    }
    return deliver(update);
}

KeyDisposition FakeKeyTap::release(std::int64_t keyCode) {
    KeyboardTracker::Update update;
    {
        std::lock_guard lock(mutex_);
        update = keyboard_.release(keyCode);
    }
    return deliver(update);
}

KeyDisposition FakeKeyTap::tap(std::int64_t keyCode) {
    const KeyDisposition pressed = press(keyCode);
    release(keyCode);
    return pressed;
}

KeyDisposition FakeKeyTap::send(KeyEventType type, const KeyEvent& event) {
    // Bypasses the tracker, so the event leaves no trace in the state behind later press() and
    // release() calls.
    return deliver({type, event});
}

void FakeKeyTap::fire(const std::string& id, bool pressed) {
    ShortcutHandler shortcuts;
    {
        std::lock_guard lock(mutex_);
        if (!reporting()) {
            return;
        }
        shortcuts = shortcuts_;
    }
    shortcuts(id, pressed);
}

KeyDisposition FakeKeyTap::deliver(KeyboardTracker::Update update) {
    Handler handler;
    {
        std::lock_guard lock(mutex_);
        if (!reporting()) {
            return KeyDisposition::pass;
        }
        handler = handler_;
    }
    // Called without the lock, as a real tap's thread does, so the handler may call back into the tap.
    return handler(update.type, update.event);
}

void FakeKeyTap::setRefusing(bool refusing) {
    std::lock_guard lock(mutex_);
    refusing_ = refusing;
}

void FakeKeyTap::invalidate() {
    std::lock_guard lock(mutex_);
    // started_ stays set, but reporting() needs both flags, so keys pass until a successful
    // start().
    valid_ = false;
}

SwallowedKeys FakeKeyTap::swallowed() const {
    std::lock_guard lock(mutex_);
    return swallowed_;
}

int FakeKeyTap::startCount() const {
    std::lock_guard lock(mutex_);
    return startCount_;
}

int FakeKeyTap::bindingsChangedCount() const {
    std::lock_guard lock(mutex_);
    return bindingsChangedCount_;
}

} // namespace platform
