#include "TamselVoice/State/ShortcutSettings.h"

#include <exception>
#include <functional>
#include <utility>

#include "Core/Dictation/Shortcuts/ShortcutRecorder.h"
#include "Core/Dictation/Shortcuts/Shortcuts.h"
#include "Platform/Input/AccessibilityTrust.h"

namespace tamsel::app {

ShortcutSettings::ShortcutSettings(Fields fields, platform::UserDefaults& defaults,
                                   platform::MainQueue& queue)
    : fields_(fields), defaults_(defaults), queue_(queue) {}

std::optional<Shortcut> ShortcutSettings::shortcut(Shortcuts::Slot slot) const {
    return slot == Shortcuts::Slot::hold ? fields_.holdShortcut.get() : fields_.toggleShortcut.get();
}

std::optional<std::string> ShortcutSettings::set(const std::optional<Shortcut>& newShortcut,
                                                 Shortcuts::Slot slot) {
    std::optional<std::string> refusal;
    try {
        refusal = Shortcuts::set(newShortcut, slot, defaults_);
    } catch (const std::exception& error) {
        // Settings that cannot be written keep the old shortcut; say why, as for a refused combination.
        refusal = error.what();
    }
    if (refusal) {
        fields_.shortcutRefusal.set(ShortcutRefusal{slot, *refusal});
        return refusal;
    }
    if (fields_.recordingSlot.get() == slot) {
        endRecording();
    }
    if (fields_.shortcutRefusal.get()) {
        fields_.shortcutRefusal.set(std::nullopt);
    }
    reload();
    return std::nullopt;
}

void ShortcutSettings::reload() {
    fields_.holdShortcut.set(Shortcuts::shortcut(Shortcuts::Slot::hold, defaults_));
    fields_.toggleShortcut.set(Shortcuts::shortcut(Shortcuts::Slot::toggle, defaults_));
}

void ShortcutSettings::beginRecording(Shortcuts::Slot slot) {
    // No setting grants a shortcut there: the desktop's own settings bind the command.
    if (const ShortcutAccess& access = fields_.shortcutAccess.get();
        access.road == platform::ShortcutRoad::command) {
        fields_.shortcutRefusal.set(ShortcutRefusal{slot, *access.pillMessage()});
        return;
    }
    const auto trust = platform::AccessibilityTrust::installed();
    if (!trust->isTrusted()) {
        fields_.shortcutRefusal.set(ShortcutRefusal{slot, "Allow " + trust->permissionName() +
                                                              " in Settings to change the shortcut."});
        return;
    }
    // The recorder calls back on the key tap's thread. Its calls come to the main queue, where one that
    // a later begin or end has made stale is dropped: a cancel posted by the recorder this begin replaces
    // must not end the new recording.
    const std::uint64_t generation = ++recordingGeneration_;
    // The recorder may outlive this object: its callbacks reach the queue, never the object itself.
    const auto onMain = [this, &queue = queue_, alive = std::weak_ptr<int>(lifetime_),
                         generation](std::function<void()> step) {
        queue.async([this, alive, generation, step = std::move(step)] {
            if (!alive.expired() && recordingGeneration_ == generation) {
                step();
            }
        });
    };
    ShortcutRecorder::begin(
        [this, onMain, slot](const Shortcut& recorded) {
            onMain([this, recorded, slot] { set(recorded, slot); });
        },
        [this, onMain] { onMain([this] { endRecording(); }); });
    if (fields_.shortcutRefusal.get()) {
        fields_.shortcutRefusal.set(std::nullopt);
    }
    fields_.recordingSlot.set(slot);
}

void ShortcutSettings::endRecording() {
    ShortcutRecorder::end();
    ++recordingGeneration_;
    if (fields_.recordingSlot.get()) {
        fields_.recordingSlot.set(std::nullopt);
    }
    if (fields_.shortcutRefusal.get()) {
        fields_.shortcutRefusal.set(std::nullopt);
    }
}

} // namespace tamsel::app
