/*
 * Holds the decision on the latest raw event for a single lookup: a query empties the slot,
 * whether or not the keys match.
 */
#include "Platform/Desktop/X11/KeyEventTwins.h"

namespace platform {

void KeyEventTwins::rawDecided(Key key, KeyDisposition disposition) {
    lastRaw_.emplace(key, disposition);
}

std::optional<KeyDisposition> KeyEventTwins::twinOfGrabbed(Key key) {
    const std::optional<std::pair<Key, KeyDisposition>> raw = std::exchange(lastRaw_, std::nullopt);
    if (raw && raw->first == key) {
        return raw->second;
    }
    return std::nullopt;
}

} // namespace platform
