#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Core/Dictation/Shortcuts/Shortcut.h"
#include "Platform/Concurrency/AsyncStream.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Input/AccessibilityTrust.h"
#include "Platform/Input/KeyTap.h"
#include "Platform/Log/Logger.h"

namespace tamsel {

// The global shortcut tap: turns the session's keyboard, or the shortcuts that a desktop owning the
// bindings fires by name, into the gestures dictation understands (the hold shortcut going down and up, a
// toggle press, a hold interrupted by another key, a cancel) and keeps the keys that belong to a shortcut
// from the focused application. It follows changes of the stored shortcuts while it runs, hands the
// keyboard to an active shortcut recorder, and repairs its tap when asked (verify()), which it also does
// after the computer wakes and when the user's session becomes active again. Thread-safe: events arrive on
// the tap's thread, everything else may come from any thread.
class Hotkey {
public:
    class Event {
    public:
        enum class Case { toggled, holdPressed, holdReleased, holdInterrupted, cancelled };
        using enum Case;

        constexpr Event(Case value) : value_(value) {}
        // The toggle shortcut was pressed; during a hold when a not yet interrupted hold was down.
        static constexpr Event toggledDuringHold(bool duringHold) { return Event(toggled, duringHold); }

        constexpr Case value() const { return value_; }
        constexpr bool duringHold() const { return duringHold_; }
        // "toggled", "holdPressed", ...
        std::string_view caseName() const;
        // The case as it reads with its payload: "toggled(duringHold: false)", "holdPressed".
        std::string description() const;

        friend constexpr bool operator==(Event, Event) = default;

    private:
        constexpr Event(Case value, bool duringHold) : value_(value), duringHold_(duringHold) {}

        Case value_;
        bool duringHold_ = false;
    };

    // Reads both shortcuts and starts following their changes and the session's wake and activation;
    // the tap starts with install().
    explicit Hotkey(
        std::shared_ptr<platform::KeyTap> tap,
        std::shared_ptr<platform::AccessibilityTrust> trust = platform::AccessibilityTrust::installed(),
        platform::UserDefaults& defaults = platform::UserDefaults::standard());
    // Stops the tap and the observers, then finishes the event stream.
    ~Hotkey();
    Hotkey(const Hotkey&) = delete;
    Hotkey& operator=(const Hotkey&) = delete;

    // Starts the tap; nothing when it runs already. Throws PermissionRequired(accessibility) when the
    // process may not watch the keyboard.
    void install();
    // Checks the tap and rebuilds it where it lost its connection to the keyboard or to the desktop's
    // shortcut service. Nothing before the first successful install().
    void verify();

    // The gestures, in order, buffered without bound. One consumer.
    platform::AsyncStream<Event>& events() { return events_; }

    // Set while dictation listens: Escape then cancels.
    bool listening() const;
    void setListening(bool listening);

    // One key event from the tap: whether the focused application gets it.
    platform::KeyDisposition handle(platform::KeyEventType type, const platform::KeyEvent& event);
    // A shortcut the desktop fired, by its binding's id (the slot's raw value): its slot's gesture,
    // whatever keys the desktop bound it to.
    void handleShortcut(const std::string& id, bool pressed);

private:
    using EventChannel = std::pair<platform::AsyncStream<Event>, platform::AsyncStream<Event>::Continuation>;
    Hotkey(std::shared_ptr<platform::KeyTap> tap, std::shared_ptr<platform::AccessibilityTrust> trust,
           platform::UserDefaults& defaults, EventChannel channel);

    // Re-reads both shortcuts; a hold in progress ends as interrupted.
    void reload();
    void installTap();
    // What the tap must be able to hold back now; call with mutex_ held.
    void claimKeys();
    void yield(Event event);
    // The gestures of the two shortcuts, from their keys or fired by the desktop; call with mutex_ held.
    void pressHold();
    void releaseHold();
    void pressToggle();
    // A recording has the keyboard: the first event of one cancels what the shortcuts were doing. Call
    // with mutex_ held.
    void enterRecording();
    bool isSwallowedKey(std::int64_t keyCode) const;
    bool removeSwallowedKey(std::int64_t keyCode);
    void addSwallowedKey(std::int64_t keyCode);
    platform::KeyDisposition handleKeyUp(const platform::KeyEvent& event);
    platform::KeyDisposition handleFlagsChanged(const platform::KeyEvent& event);
    platform::KeyDisposition handleKeyDown(const platform::KeyEvent& event);

    const std::shared_ptr<platform::KeyTap> tap_;
    const std::shared_ptr<platform::AccessibilityTrust> trust_;
    platform::UserDefaults& defaults_;
    const platform::Logger logger_{"com.tamselvoice", "hotkey"};
    platform::AsyncStream<Event> events_;
    platform::AsyncStream<Event>::Continuation continuation_;

    // Serialises install(), verify() and the destructor, which start and stop the tap. Never taken by
    // handle(), so stopping the tap (which waits for a running handler) cannot deadlock.
    std::mutex lifecycleMutex_;
    bool wanted_ = false;
    std::atomic<bool> tapInstalled_ = false;

    mutable std::mutex mutex_;
    std::optional<Shortcut> hold_;
    std::optional<Shortcut> toggle_;
    bool holdDown_ = false;
    bool interrupted_ = false;
    // Keys whose press was held back, so that their release is held back too.
    std::vector<std::int64_t> swallowedKeys_;
    bool listening_ = false;
    bool recording_ = false;
    std::optional<platform::SwallowedKeys> claimed_;

    std::vector<platform::NotificationCenter::Observation> observations_;
};

} // namespace tamsel
