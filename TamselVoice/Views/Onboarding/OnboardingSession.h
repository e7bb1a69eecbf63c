#pragma once

#include <optional>
#include <string>

#include "Core/Dictation/DictationState.h"

namespace tamsel::app {

// One first run: its practice dictation follows the dictation states. Until the first-run pages are
// built it only keeps the latest state it was given. Main thread only.
class OnboardingSession {
public:
    struct Received {
        DictationState state;
        std::optional<std::string> text;
        bool visible = false;
    };

    // Each dictation state, with the pasted or copied text (none for every other state), and whether
    // the first-run window shows.
    void receive(const DictationState& state, const std::optional<std::string>& text, bool visible);

    const std::optional<Received>& latest() const { return latest_; }

private:
    std::optional<Received> latest_;
};

} // namespace tamsel::app
