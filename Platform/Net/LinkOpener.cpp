#include "Platform/Net/LinkOpener.h"

#include <mutex>

#include "Platform/Foundation/Ascii.h"
#include "Platform/Log/Logger.h"
#include "Platform/Net/URL.h"

namespace platform {
namespace {

// What a process without a desktop has: nothing to open links with.
class RefusingLinkOpener final : public LinkOpener {
public:
    bool open(const std::string&) override { return false; }
};

std::mutex linkOpenerMutex;

std::shared_ptr<LinkOpener>& currentLinkOpener() {
    static std::shared_ptr<LinkOpener> opener = std::make_shared<RefusingLinkOpener>();
    return opener;
}

// Forwards to whichever opener is installed at the time of each call, so that a view made before the
// app installs its opener still uses it.
class InstalledLinkOpener final : public LinkOpener {
public:
    bool open(const std::string& link) override {
        std::shared_ptr<LinkOpener> opener;
        {
            std::lock_guard lock(linkOpenerMutex);
            opener = currentLinkOpener();
        }
        return opener->open(link);
    }
};

} // namespace

bool LinkOpener::opens(std::string_view link) {
    std::optional<URL> url = URL::fromString(link);
    if (!url || !url->scheme()) {
        return false;
    }
    std::string scheme = lowercasedASCII(*url->scheme());
    if (scheme == "mailto") {
        return !url->path().empty();
    }
    // A web link names a server: "https:x" or "https:///x" reaches no one.
    return (scheme == "http" || scheme == "https") && url->host().has_value();
}

std::shared_ptr<LinkOpener> LinkOpener::installed() {
    static const std::shared_ptr<LinkOpener> forwarder = std::make_shared<InstalledLinkOpener>();
    return forwarder;
}

void LinkOpener::install(std::shared_ptr<LinkOpener> opener) {
    std::lock_guard lock(linkOpenerMutex);
    currentLinkOpener() = opener ? std::move(opener) : std::make_shared<RefusingLinkOpener>();
}

void LinkOpener::logRefusal() {
    static const Logger logger("com.tamselvoice", "workspace");
    logger.notice("link not opened: only http, https and mailto links are handed on");
}

} // namespace platform
