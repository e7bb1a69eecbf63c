#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "Platform/Input/KeyEvent.h"

namespace platform {

// A key event can reach the X11 tap twice: as a raw event of the keyboard, which the server sends to
// every client but the one that holds a grab of the keyboard, and as the grabbed event itself. Only the
// event that starts one of the tap's passive grabs comes both ways, its raw event first and the grabbed
// one next; every later event of the grab comes grabbed only. So a grabbed event is the twin of the
// raw event just before it when both have the same key, direction and time stamp, and takes over its
// decision instead of being handled again. Not thread-safe.
class KeyEventTwins {
public:
    struct Key {
        bool press = false;
        unsigned int keycode = 0;
        std::uint64_t time = 0;

        friend bool operator==(const Key&, const Key&) = default;
    };

    // A raw event and what was decided for it.
    void rawDecided(Key key, KeyDisposition disposition);
    // The decision of the grabbed event's raw twin; nullopt when it has none and must be decided. The
    // raw event before it has no twin to come either way.
    std::optional<KeyDisposition> twinOfGrabbed(Key key);

private:
    std::optional<std::pair<Key, KeyDisposition>> lastRaw_;
};

} // namespace platform
