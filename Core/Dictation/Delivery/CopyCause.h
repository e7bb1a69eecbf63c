#pragma once

#include <string_view>

namespace tamsel {

// Why a delivery left the words on the clipboard only, as the delivery reports it.
enum class CopyCause {
    // Not copied: the words went into the window.
    none,
    // The focus was on no text field: the words were pasted and left on the clipboard too.
    noTextField,
    // The window the shortcut went down in is gone.
    keyDownWindowGone,
    // An application other than the one the shortcut went down in is in front.
    otherApplicationInFront,
    // No keystroke can be sent.
    noEventSource,
    // The clipboard the window pastes from did not read back the words.
    clipboardUnconfirmed,
    // The keyboard that must type the words cannot type them all, or its keys stopped going out.
    untypable,
    // The application did not take the paste from the clipboard.
    pasteNotTaken,
    // The field the words went into shows nothing of them.
    fieldUnchanged,
    // The field shows only part of them.
    fieldPartlyChanged,
};

// The cause's name as the code spells it ("fieldUnchanged"), for machine-readable reports.
std::string_view copyCauseName(CopyCause cause);

} // namespace tamsel
