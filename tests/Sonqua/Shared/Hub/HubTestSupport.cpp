#include "tests/Sonqua/Shared/Hub/HubTestSupport.h"

#include "Sonqua/Shared/Catalogue/LinuxModelSet.h"
#include "Sonqua/Shared/Hub/HFClient.h"

namespace tamsel::testing {

HubTest::HubTest() {
    sonqua::AppLogger::setMirrorsToConsole(false);
    environment_.set("REGISTRY_URL", hub_.baseURL());
    // The hub serves the catalogue's own repositories; the Linux model set's tests select it again.
    environment_.set(sonqua::LinuxModelSet::selectionVariable, "catalogue");
    for (const char* name : {"MODEL_REGISTRY_URL", "HF_TOKEN", "HUGGING_FACE_HUB_TOKEN",
                             "HUGGINGFACEHUB_API_TOKEN", "https_proxy", "http_proxy"})
        environment_.unset(name);
    sonqua::HFClient::setOfflineMode(false);
}

HubTest::~HubTest() {
    // Nothing may stay held when the server goes away.
    stop_.request_stop();
    hub_.releaseStalls();
    sonqua::HFClient::setOfflineMode(false);
    sonqua::AppLogger::setMirrorsToConsole(savedMirrors_);
}

void HubTest::advanceWhenParked(std::chrono::nanoseconds duration, std::size_t count) {
    if (!clock_.waitForSleepers(count)) {
        // Let the work end (cancelled) instead of waiting for a time that never comes.
        stop_.request_stop();
        FAIL() << "nothing waits on the clock";
    }
    clock_.advance(duration);
}

std::vector<std::string> HubTest::logLines(const std::string& category) const {
    std::vector<std::string> lines;
    for (const auto& entry : capture_.entries()) {
        if (entry.category == category)
            lines.push_back(entry.message);
    }
    return lines;
}

std::vector<std::string> HubTest::warnings(const std::string& category) const {
    std::vector<std::string> lines;
    for (const auto& entry : capture_.entries()) {
        if (entry.category == category && entry.type >= platform::LogType::error)
            lines.push_back(entry.message);
    }
    return lines;
}

} // namespace tamsel::testing
