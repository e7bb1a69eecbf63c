#include "Platform/Notifications/UserNotificationCenter.h"

namespace platform {

std::string_view NotificationAuthorization::description() const {
    switch (value_) {
    case notDetermined:
        return "notDetermined";
    case denied:
        return "denied";
    case authorized:
        return "authorized";
    case provisional:
        return "provisional";
    }
    return "notDetermined";
}

} // namespace platform
