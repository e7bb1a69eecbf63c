#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Core/Dictation/Destination/Destination.h"
#include "Platform/Accessibility/RunningApplication.h"

namespace platform {
class Clock;
class MainQueue;
class RunningApplications;
} // namespace platform

namespace tamsel::app {

class AttemptLoop;

// Pastes a recent dictation again into the application that was in front when the tray menu opened.
// When that application cannot take it (it quit, it was this app, it does not come back to the front,
// nothing in it takes text, or the keystroke cannot be sent), the text is copied to the clipboard and
// the copy announced instead. Main thread only; it never waits for the keystroke.
class RePaste {
public:
    struct Environment {
        std::shared_ptr<platform::RunningApplications> applications;
        // What has the keyboard focus in the frontmost application (the destination reader's answer).
        std::function<Destination::Focus()> focus;
        // The paster's paste (not kept on the clipboard), which returns at once: the keystroke goes in turn
        // with the dictations' on the deliveries' thread, and `typed` is then told on the queue whether it
        // could be sent. Copy replaces the clipboard at once.
        std::function<void(const std::string&, std::function<void(bool typed)> typed)> paste;
        std::function<void(const std::string&)> copy;
        platform::MainQueue* queue = nullptr;
        std::shared_ptr<platform::Clock> clock;
        // This process, which is never a destination.
        std::int64_t ownProcess = 0;

        static Environment installed();
    };

    // Checks for the application to come to the front after asking it to, and the wait between them.
    static constexpr int frontChecks = 10;
    static constexpr std::chrono::milliseconds frontCheckInterval{50};

    // `announceCopied` shows that this many characters were copied.
    explicit RePaste(std::function<void(std::int64_t chars)> announceCopied,
                     Environment environment = Environment::installed());
    ~RePaste();
    RePaste(const RePaste&) = delete;
    RePaste& operator=(const RePaste&) = delete;

    // The menu opened: remembers the frontmost application, none when it is this one.
    void menuWillOpen();
    // A recent dictation was chosen.
    void paste(const std::string& text);

    const std::optional<platform::RunningApplication>& previousApp() const { return previousApp_; }

private:
    bool isFrontmost(const platform::RunningApplication& application) const;
    void land(const std::string& text, const platform::RunningApplication& application);
    void copyAndAnnounce(const std::string& text);

    std::function<void(std::int64_t)> announceCopied_;
    Environment environment_;
    std::optional<platform::RunningApplication> previousApp_;
    // The waits for an application to come to the front, one per re-paste still waiting.
    std::vector<std::unique_ptr<AttemptLoop>> waits_;
    // Gone with the re-paste, so that a keystroke's answer arriving later finds nothing to tell.
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

} // namespace tamsel::app
