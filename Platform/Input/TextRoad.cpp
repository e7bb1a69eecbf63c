/*
 * Turns a road into its fixed name; the views point at string literals and stay valid for the life
 * of the process.
 */
#include "Platform/Input/TextRoad.h"

namespace platform {

std::string_view textRoadName(TextRoad road) {
    switch (road) {
    case TextRoad::x11Paste:
        return "x11Paste";
    case TextRoad::xwaylandPaste:
        return "xwaylandPaste";
    case TextRoad::inputMethodCommit:
        return "inputMethodCommit";
    case TextRoad::virtualKeyboardTyping:
        return "virtualKeyboardTyping";
    case TextRoad::portalTyping:
        return "portalTyping";
    case TextRoad::portalClipboardPaste:
        return "portalClipboardPaste";
    case TextRoad::xwaylandClipboardPaste:
        return "xwaylandClipboardPaste";
    case TextRoad::waylandClipboardPaste:
        return "waylandClipboardPaste";
    case TextRoad::copiedOnly:
        return "copiedOnly";
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // can warn when a new road is given no case.
    return "copiedOnly";
}

} // namespace platform
