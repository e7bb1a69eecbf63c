/*
 * Gives each cause a fixed name from a string literal, so the returned view stays valid for the
 * whole run.
 */
#include "Core/Dictation/Delivery/CopyCause.h"

namespace tamsel {

std::string_view copyCauseName(CopyCause cause) {
    // Without a default case, a compiler that warns about switches can point out a new cause that
    // has no name.
    switch (cause) {
    case CopyCause::none:
        return "none";
    case CopyCause::noTextField:
        return "noTextField";
    case CopyCause::keyDownWindowGone:
        return "keyDownWindowGone";
    case CopyCause::otherApplicationInFront:
        return "otherApplicationInFront";
    case CopyCause::noEventSource:
        return "noEventSource";
    case CopyCause::clipboardUnconfirmed:
        return "clipboardUnconfirmed";
    case CopyCause::untypable:
        return "untypable";
    case CopyCause::pasteNotTaken:
        return "pasteNotTaken";
    case CopyCause::fieldUnchanged:
        return "fieldUnchanged";
    case CopyCause::fieldPartlyChanged:
        return "fieldPartlyChanged";
    }
    return "none";
}

} // namespace tamsel
