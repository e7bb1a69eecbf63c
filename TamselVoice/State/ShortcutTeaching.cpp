/*
 * Builds the sentences that teach the shortcuts, splicing each shortcut's own text into fixed
 * English. Nothing is stored, so callers must ask again after a shortcut changes. When both
 * shortcuts are set, the headline names only the hold one, while the longer text teaches both.
 */
#include "TamselVoice/State/ShortcutTeaching.h"

namespace tamsel::app {

namespace {

std::string holdSentence(const Shortcut& hold) {
    return "Click into any text field, hold " + hold.text() +
           " and talk. Let go and the words appear at your cursor.";
}

// Starts with a space because it is appended directly to the hold sentence.
std::string toggleSentence(const Shortcut& toggle) {
    return " Press " + toggle.text() +
           " to talk with your hands free. Press it again to finish, or Escape to cancel.";
}

} // namespace

std::string ShortcutTeaching::headline(const std::optional<Shortcut>& hold,
                                       const std::optional<Shortcut>& toggle) {
    if (hold) {
        return "Hold " + hold->text() + " and talk.";
    }
    if (toggle) {
        return "Press " + toggle->text() + " and talk.";
    }
    return "Turn on a shortcut in Settings to talk.";
}

std::string ShortcutTeaching::dictation(const std::optional<Shortcut>& hold,
                                        const std::optional<Shortcut>& toggle) {
    if (hold && toggle) {
        return holdSentence(*hold) + toggleSentence(*toggle);
    }
    if (hold) {
        return holdSentence(*hold);
    }
    // With toggle alone the text must itself mention the text field and the cursor, which the hold
    // sentence otherwise covers.
    if (toggle) {
        return "Click into any text field, press " + toggle->text() +
               " and talk. Press it again to finish, or Escape to cancel. The words appear at your cursor.";
    }
    return "Turn on a dictation shortcut in Settings to start talking.";
}

} // namespace tamsel::app
