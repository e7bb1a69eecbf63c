#pragma once

#include <optional>
#include <string>

#include "Core/Dictation/Shortcuts/Shortcut.h"

namespace tamsel::app {

// The sentences that teach talking with the dictation shortcuts that are set (nullopt: turned off).
class ShortcutTeaching {
public:
    // The one sentence that tells how to talk.
    static std::string headline(const std::optional<Shortcut>& hold, const std::optional<Shortcut>& toggle);
    // How to dictate, for the home and dictations pages.
    static std::string dictation(const std::optional<Shortcut>& hold, const std::optional<Shortcut>& toggle);
};

} // namespace tamsel::app
