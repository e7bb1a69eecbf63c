#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace platform {

// Opens a link with the user's default application for it (the browser, the mail program). Only web and
// mail links are ever handed on: a link from someone else's invitation or from cloud-written text could
// name a local file, a script or a custom scheme that starts a program, so anything else is refused and
// logged without the link itself. Main thread.
class LinkOpener {
public:
    virtual ~LinkOpener() = default;

    // Hands the link to its default application; false when it was refused or nothing could open it.
    virtual bool open(const std::string& link) = 0;

    // Whether `open` would hand the link on at all: a well-formed link of the scheme http, https or
    // mailto, the scheme's letters in any case.
    static bool opens(std::string_view link);

    // The opener the process uses, asked at the time of each call: until the app installs one, an
    // opener that refuses everything.
    static std::shared_ptr<LinkOpener> installed();
    // Replaces the process-wide one; nullptr restores the refusing one.
    static void install(std::shared_ptr<LinkOpener> opener);

protected:
    // Logs that a link was not handed on, without the link.
    static void logRefusal();
};

} // namespace platform
