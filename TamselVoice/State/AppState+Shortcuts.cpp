// The dictation shortcuts as the settings show and change them, and the sentences that teach them.
#include <exception>
#include <memory>
#include <utility>

#include "Core/Dictation/Shortcuts/ShortcutRecorder.h"
#include "Core/Dictation/Shortcuts/Shortcuts.h"
#include "Platform/Input/AccessibilityTrust.h"
#include "TamselVoice/State/AppState.h"

namespace tamsel::app {

namespace {

std::string holdSentence(const Shortcut& hold) {
    return "Click into any text field, hold " + hold.text() +
           " and talk. Let go and the words appear at your cursor.";
}

std::string toggleSentence(const Shortcut& toggle) {
    return " Press " + toggle.text() +
           " to talk with your hands free. Press it again to finish, or Escape to cancel.";
}

} // namespace

std::optional<Shortcut> AppState::shortcut(Shortcuts::Slot slot) const {
    return slot == Shortcuts::Slot::hold ? holdShortcut.get() : toggleShortcut.get();
}

std::optional<std::string> AppState::setShortcut(const std::optional<Shortcut>& newShortcut,
                                                 Shortcuts::Slot slot) {
    std::optional<std::string> refusal;
    try {
        refusal = Shortcuts::set(newShortcut, slot, defaults_);
    } catch (const std::exception& error) {
        // Settings that cannot be written keep the old shortcut; say why, as for a refused combination.
        refusal = error.what();
    }
    if (refusal) {
        applyRefusal(ShortcutRefusal{slot, *refusal});
        return refusal;
    }
    if (recordingSlot.get() == slot) {
        endRecording();
    }
    if (shortcutRefusal.get()) {
        shortcutRefusal.set(std::nullopt);
    }
    reloadShortcuts();
    return std::nullopt;
}

void AppState::applyRefusal(const std::optional<ShortcutRefusal>& refusal) {
    shortcutRefusal.set(refusal);
}

void AppState::reloadShortcuts() {
    holdShortcut.set(Shortcuts::shortcut(Shortcuts::Slot::hold, defaults_));
    toggleShortcut.set(Shortcuts::shortcut(Shortcuts::Slot::toggle, defaults_));
}

void AppState::beginRecording(Shortcuts::Slot slot) {
    const auto trust = platform::AccessibilityTrust::installed();
    if (!trust->isTrusted()) {
        applyRefusal(ShortcutRefusal{slot, "Allow " + trust->permissionName() +
                                               " in Settings to change the shortcut."});
        return;
    }
    // The recorder calls back on the key tap's thread. Its calls come to the main queue, where one that
    // a later begin or end has made stale is dropped: a cancel posted by the recorder this begin replaces
    // must not end the new recording.
    const std::uint64_t generation = ++recordingGeneration_;
    // The recorder may outlive this state: its callbacks reach the queue, never the state itself.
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
            onMain([this, recorded, slot] { setShortcut(recorded, slot); });
        },
        [this, onMain] { onMain([this] { endRecording(); }); });
    if (shortcutRefusal.get()) {
        shortcutRefusal.set(std::nullopt);
    }
    recordingSlot.set(slot);
}

void AppState::endRecording() {
    ShortcutRecorder::end();
    ++recordingGeneration_;
    if (recordingSlot.get()) {
        recordingSlot.set(std::nullopt);
    }
    if (shortcutRefusal.get()) {
        shortcutRefusal.set(std::nullopt);
    }
}

std::string AppState::talkHeadline() const {
    if (const auto& hold = holdShortcut.get()) {
        return "Hold " + hold->text() + " and talk.";
    }
    if (const auto& toggle = toggleShortcut.get()) {
        return "Press " + toggle->text() + " and talk.";
    }
    return "Turn on a shortcut in Settings to talk.";
}

std::string AppState::dictationTeaching() const {
    const auto& hold = holdShortcut.get();
    const auto& toggle = toggleShortcut.get();
    if (hold && toggle) {
        return holdSentence(*hold) + toggleSentence(*toggle);
    }
    if (hold) {
        return holdSentence(*hold);
    }
    if (toggle) {
        return "Click into any text field, press " + toggle->text() +
               " and talk. Press it again to finish, or Escape to cancel. The words appear at your cursor.";
    }
    return "Turn on a dictation shortcut in Settings to start talking.";
}

} // namespace tamsel::app
