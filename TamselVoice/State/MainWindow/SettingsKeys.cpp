/*
 * Decides what becomes of each key event while the settings card may be showing. Escape comes
 * first because its hold, kept by the caller in `escapeHeld`, outlives the card; then events that
 * don't concern the card pass, background commands are swallowed, and Tab is turned into focus
 * traversal.
 */
#include "TamselVoice/State/MainWindow/SettingsKeys.h"

namespace tamsel::app {

SettingsKeys::Decision SettingsKeys::decide(const Event& event, const Situation& situation,
                                            bool& escapeHeld) {
    const bool press = event.phase == Phase::press;
    if (event.key == Key::escape) {
        if (escapeHeld) {
            // X11 sends an auto-repeat as a release and a press, both flagged as repeats: only the key's
            // real release or a fresh press ends the hold.
            if (!event.autoRepeat) {
                escapeHeld = false;
            }
            // A fresh press gets past this point with the hold already ended, and is judged below
            // like a first press.
            if (!press || event.autoRepeat) {
                return {Action::swallow};
            }
        }
        // Escape with a modifier isn't used here; it goes on through the general rules.
        if (press && situation.overlayAttached && !situation.sheetAttached && !event.modifiers.any()) {
            escapeHeld = true;
            return {situation.recordingShortcut ? Action::endRecording : Action::dismiss};
        }
    }
    if (!situation.overlayAttached || situation.sheetAttached || !press) {
        return {Action::pass};
    }
    if (blocksBackgroundCommand(event)) {
        return {Action::swallow};
    }
    // Even a passed key asks for focus to move onto the card first; the keys swallowed above
    // don't.
    Decision decision{Action::pass, !situation.focusInsideOverlay};
    const Modifiers& modifiers = event.modifiers;
    if (event.key == Key::tab && !modifiers.ctrl && !modifiers.alt && !modifiers.meta) {
        // A held Tab moves focus by one step only.
        if (event.autoRepeat) {
            decision.action = Action::swallow;
        } else {
            decision.action = modifiers.shift ? Action::traverseBackward : Action::traverseForward;
        }
    }
    return decision;
}

bool SettingsKeys::blocksBackgroundCommand(const Event& event) {
    if (!event.modifiers.ctrl) {
        return false;
    }
    const std::string& characters = event.characters;
    if (characters == "f" || characters == "n" || characters == "[" || characters == "]") {
        return true;
    }
    return event.modifiers.alt && (event.key == Key::leftArrow || event.key == Key::rightArrow);
}

} // namespace tamsel::app
