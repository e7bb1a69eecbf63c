/*
 * Records each link asked for, then hands it on only if it is accepted and an application exists.
 */
#include "Platform/Testing/FakeLinkOpener.h"

namespace platform {

bool FakeLinkOpener::open(const std::string& link) {
    asked_.push_back(link);
    if (!opens(link)) {
        logRefusal();
        return false;
    }
    if (noApplication_) {
        return false;
    }
    opened_.push_back(link);
    return true;
}

} // namespace platform
