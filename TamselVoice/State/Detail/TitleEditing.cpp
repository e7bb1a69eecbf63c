/*
 * Keeps a title draft and lets one commit per edit produce a new title.
 */
#include "TamselVoice/State/Detail/TitleEditing.h"

#include "Platform/Text/Trimming.h"

namespace tamsel::app {

void TitleEditing::begin(const std::string& title) {
    draft_ = title;
    editing_ = true;
}

std::optional<std::string> TitleEditing::commit(const std::string& title) {
    if (!editing_) {
        return std::nullopt;
    }
    std::string trimmed(platform::trimmingWhitespace(draft_));
    // Cleared even for a blank or unchanged draft, so a second commit returns none.
    editing_ = false;
    if (trimmed.empty() || trimmed == title) {
        return std::nullopt;
    }
    return trimmed;
}

} // namespace tamsel::app
