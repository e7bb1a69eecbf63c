/*
 * Looks an identifier up in the exact list first, then, lower-cased, among the Linux ids and
 * prefixes.
 */
#include "Core/Dictation/Destination/ApplicationIdentifiers.h"

#include <algorithm>

#include "Platform/Foundation/Ascii.h"

namespace tamsel {

// Copies the views, not their characters: the strings must outlive the object, as literals do.
ApplicationIdentifiers::ApplicationIdentifiers(std::initializer_list<std::string_view> bundleIDs,
                                               std::initializer_list<std::string_view> linuxIDs,
                                               std::initializer_list<std::string_view> linuxPrefixes)
    : bundleIDs_(bundleIDs), linuxIDs_(linuxIDs), linuxPrefixes_(linuxPrefixes) {}

bool ApplicationIdentifiers::contains(std::string_view identifier) const {
    if (std::ranges::find(bundleIDs_, identifier) != bundleIDs_.end()) {
        return true;
    }
    // Only the identifier is folded, so a Linux id or prefix holding a capital letter never
    // matches.
    const std::string folded = platform::lowercasedASCII(identifier);
    const std::string_view view(folded);
    return std::ranges::any_of(linuxIDs_, [view](std::string_view id) { return view == id; }) ||
           std::ranges::any_of(linuxPrefixes_,
                               [view](std::string_view prefix) { return view.starts_with(prefix); });
}

} // namespace tamsel
