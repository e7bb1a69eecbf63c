#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

#include "Core/Dictation/Shortcuts/Shortcut.h"
#include "Platform/Input/KeyEvent.h"

namespace tamsel {

// Records a new shortcut from the keyboard for the settings: while a recorder is active the global
// shortcut tap hands it every key event instead of acting on it. A modifier-only shortcut is recorded
// when one modifier key goes down and up with no other key or modifier meanwhile; a key shortcut on its
// key's press, with the modifiers held then. Every candidate is reported; the recorder validates
// nothing and never stops itself. Escape alone cancels.
class ShortcutRecorder {
public:
    using OnKeys = std::function<void(const Shortcut&)>;
    using OnCancel = std::function<void()>;

    // Posted on the default notification centre when a recording begins or ends, so that the tap can
    // claim the whole keyboard while it lasts.
    static constexpr std::string_view activeChanged = "com.tamselvoice.shortcutRecorderChanged";

    // Starts recording; an active recording is cancelled first, through its onCancel. The callbacks run
    // on the thread that delivers key events (the tap's), and may end the recording.
    static void begin(OnKeys onKeys, OnCancel onCancel);
    // Stops recording; no callback runs.
    static void end();
    // The recording in progress, if any.
    static std::shared_ptr<ShortcutRecorder> active();

    // Takes one key event; true when it is consumed (the tap then holds it back).
    bool handle(platform::KeyEventType type, const platform::KeyEvent& event);

    ShortcutRecorder(OnKeys onKeys, OnCancel onCancel);

private:
    const OnKeys onKeys_;
    const OnCancel onCancel_;
    std::mutex mutex_;
    int modifiersDown_ = 0;
    std::optional<std::int64_t> loneModifier_;
};

} // namespace tamsel
