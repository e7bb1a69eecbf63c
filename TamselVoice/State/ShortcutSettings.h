#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Core/Dictation/Shortcuts/Shortcut.h"
#include "Core/Dictation/Shortcuts/ShortcutSlot.h"
#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Foundation/UserDefaults.h"
#include "TamselVoice/State/ShortcutAccess.h"
#include "TamselVoice/State/ShortcutRefusal.h"
#include "TamselVoice/State/Tracked.h"

namespace tamsel::app {

// The dictation shortcuts as the settings show and change them: stored in the user defaults, recorded
// from the keyboard, and the refusal when one cannot be set. It writes the fields it is given, which its
// owner keeps for the views; it belongs to the main queue, as they do.
class ShortcutSettings {
public:
    // The fields it keeps up to date, all owned by the caller and outliving it.
    struct Fields {
        Tracked<std::optional<Shortcut>>& holdShortcut;
        Tracked<std::optional<Shortcut>>& toggleShortcut;
        Tracked<std::optional<Shortcuts::Slot>>& recordingSlot;
        Tracked<std::optional<ShortcutRefusal>>& shortcutRefusal;
        const Tracked<ShortcutAccess>& shortcutAccess;
    };

    ShortcutSettings(Fields fields, platform::UserDefaults& defaults, platform::MainQueue& queue);
    ShortcutSettings(const ShortcutSettings&) = delete;
    ShortcutSettings& operator=(const ShortcutSettings&) = delete;

    std::optional<Shortcut> shortcut(Shortcuts::Slot slot) const;
    // Stores the slot's shortcut (nullopt turns it off); the refusal message when it cannot be set.
    std::optional<std::string> set(const std::optional<Shortcut>& newShortcut, Shortcuts::Slot slot);
    // Records the slot's next combination from the keyboard; refused without accessibility trust, and where
    // the desktop gives apps no shortcut.
    void beginRecording(Shortcuts::Slot slot);
    void endRecording();

private:
    void reload();

    Fields fields_;
    platform::UserDefaults& defaults_;
    platform::MainQueue& queue_;
    // Counts recordings begun and ended, so a recorder callback that arrives late finds itself stale.
    std::uint64_t recordingGeneration_ = 0;
    // Expires with this object, so recorder callbacks that come back later find it gone.
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

} // namespace tamsel::app
