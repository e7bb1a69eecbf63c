/*
 * Chooses the paste keystroke from an application's identifier, going from the narrowest match to
 * the plain Ctrl+V that is left for everything else.
 */
#include "Core/Dictation/Delivery/PasteChord.h"

#include "Core/Dictation/Destination/ApplicationIdentifiers.h"
#include "Core/Dictation/Destination/Destination.h"
#include "Platform/Input/EventFlags.h"

namespace tamsel {
namespace {

// Their window classes and instance names: XTerm, UXTerm, URxvt.
const ApplicationIdentifiers& primarySelectionTerminals() {
    static const ApplicationIdentifiers identifiers({}, {"xterm", "uxterm", "urxvt", "rxvt-unicode", "rxvt"});
    return identifiers;
}

} // namespace

PasteChord PasteChord::forApplication(const std::optional<std::string>& applicationID) {
    namespace flags = platform::EventFlags;
    if (!applicationID) {
        return {Key::v, flags::control, false};
    }
    // Asked before the terminal category, so a listed name such as "urxvt" gets Shift+Insert with
    // the primary selection, whatever its category is.
    if (primarySelectionTerminals().contains(*applicationID)) {
        return {Key::insert, flags::shift, true};
    }
    // The category is worked out from the identifier alone; the destination's other fields keep
    // their defaults.
    Destination destination;
    destination.bundleID = applicationID;
    if (destination.category() == DestinationCategory::terminal) {
        return {Key::v, flags::control | flags::shift, false};
    }
    return {Key::v, flags::control, false};
}

} // namespace tamsel
