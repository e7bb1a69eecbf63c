// The dictation shortcuts as the settings show and change them, and the sentences that teach them.
#include "TamselVoice/State/AppState.h"

namespace tamsel::app {

std::optional<Shortcut> AppState::shortcut(Shortcuts::Slot slot) const {
    return slot == Shortcuts::Slot::hold ? holdShortcut.get() : toggleShortcut.get();
}

std::optional<std::string> AppState::setShortcut(const std::optional<Shortcut>& /*newShortcut*/,
                                                 Shortcuts::Slot /*slot*/) {
    return std::nullopt;
}

void AppState::beginRecording(Shortcuts::Slot /*slot*/) {}

void AppState::endRecording() {}

std::string AppState::talkHeadline() const {
    return "Turn on a shortcut in Settings to talk.";
}

std::string AppState::dictationTeaching() const {
    return "Turn on a dictation shortcut in Settings to start talking.";
}

} // namespace tamsel::app
