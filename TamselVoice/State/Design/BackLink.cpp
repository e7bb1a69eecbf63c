/*
 * Makes the back link's title from the origin's section, raising only the first character of its
 * raw value, with a fixed word for an origin that has no section.
 */
#include "TamselVoice/State/Design/BackLink.h"

#include "Platform/Foundation/Ascii.h"

namespace tamsel::app {

std::string backLinkTitle(const WindowOrigin& origin) {
    const WindowOrigin::Section* section = origin.sectionCase();
    if (section == nullptr) {
        return "Search";
    }
    // Section names are single lower-case ASCII words.
    std::string title(section->section.rawValue());
    if (!title.empty()) {
        title.front() = platform::uppercasedASCII(title.front());
    }
    return title;
}

} // namespace tamsel::app
