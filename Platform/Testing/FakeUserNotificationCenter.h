#pragma once

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Notifications/UserNotificationCenter.h"

namespace platform {

// A notification center that keeps what it is told: the categories, every request added, every
// removal, and what the user answers when the test says so. Its status starts not determined; an
// authorization request turns it into the answer the test set (authorized unless told otherwise).
class FakeUserNotificationCenter final : public UserNotificationCenter {
public:
    NotificationAuthorization authorizationStatus() override;
    bool requestAuthorization() override;
    void setCategories(std::vector<NotificationCategory> categories) override;
    void add(const NotificationRequest& request) override;
    void removeDelivered(const std::vector<std::string>& identifiers) override;
    void removePending(const std::vector<std::string>& identifiers) override;
    void setResponseHandler(ResponseHandler handler) override;

    void setStatus(NotificationAuthorization status);
    // What an authorization request turns the status into.
    void setAnswer(NotificationAuthorization answer);
    // Later adds throw platform::Error.
    void refuseAdds(bool refuse);
    // Answers as the user would, on the calling thread; false when no handler is set.
    bool respond(const NotificationResponse& response);

    std::vector<NotificationCategory> categories() const;
    std::vector<NotificationRequest> added() const;
    std::size_t authorizationRequests() const;
    // "delivered:<id>" and "pending:<id>" in the order asked.
    std::vector<std::string> removals() const;

private:
    mutable std::mutex mutex_;
    NotificationAuthorization status_ = NotificationAuthorization::notDetermined;
    NotificationAuthorization answer_ = NotificationAuthorization::authorized;
    bool refuseAdds_ = false;
    std::vector<NotificationCategory> categories_;
    std::vector<NotificationRequest> added_;
    std::vector<std::string> removals_;
    std::size_t authorizationRequests_ = 0;
    ResponseHandler handler_;
};

} // namespace platform
