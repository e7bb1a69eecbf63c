#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "Core/Dictation/Controller/DictationCloudCleanup.h"
#include "Core/Dictation/Controller/DictationController.h"
#include "Core/Model/VocabularyEntry.h"

namespace tamsel {

// The words of a released dictation, from its samples to where the user was: the speech is transcribed
// on the device, fillers and the vocabulary are applied, the cloud cleans the text up when its switch is
// on, and the text is pasted or copied and stored. An interrupted dictation is saved, not delivered.
// It works on the controller's dictation under the controller's lock, and leaves its phase idle.
class DictationDelivery {
public:
    explicit DictationDelivery(DictationController& controller);

    // Delivers the dictation whose key went up at `keyUp`; its phase is `working`. A hands-free one
    // finished with less audio than a tap's 0.3 s (`toggled`) is not transcribed: it ends saying so.
    void run(platform::Clock::TimePoint keyUp, bool toggled = false);

    static constexpr std::size_t tapSampleCount = 4800;
    static constexpr const char* tooShort = "Too short to transcribe. Talk a moment longer.";

private:
    using Lock = DictationController::Lock;

    struct Captured {
        std::vector<float> samples;
        bool interrupted = false;
    };

    // The text as the cloud cleanup left it (the local one when it was off), and how long it took.
    struct Cleaned {
        DictationCloudCleanup::Result result;
        std::optional<std::int64_t> cleanupMs;
    };

    // Takes the dictation's samples; none when too quiet, too short for a toggle, or nothing was captured
    // before an interruption.
    std::optional<Captured> take(bool toggled);
    // Lets the destination go; with a message the dictation ends with it.
    void abandon(const Lock& lock, const char* message);
    void saveInterrupted(const std::string& rawText, std::int64_t durationMs);
    // The transcript without fillers and with the user's vocabulary applied.
    std::string localText(const std::string& rawText, const std::vector<VocabularyEntry>& entries) const;
    Cleaned cleanUp(std::string text, const std::vector<VocabularyEntry>& entries,
                    platform::Clock::TimePoint localReady);
    // Where the dictation goes: what the reader found at key-down, with the text before the caret read
    // again when it could not be read then.
    std::optional<Destination> takeDestination();
    // Whether the text before the caret could not be read in a browser started before the app switched
    // the session's accessibility on, the first time: a browser started then never shows its page.
    bool browserStartedUnread(const std::optional<Destination>& destination);
    void deliver(const std::string& rawText, std::int64_t durationMs, Cleaned cleaned,
                 platform::Clock::TimePoint keyUp, platform::Clock::TimePoint localReady);
    void failed(const std::exception_ptr& error, bool interrupted);
    void end(const std::string& message);

    DictationController& controller_;
};

} // namespace tamsel
