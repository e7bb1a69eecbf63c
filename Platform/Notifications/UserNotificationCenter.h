#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Whether the app may show notifications to the user.
class NotificationAuthorization {
public:
    enum class Case { notDetermined, denied, authorized, provisional };
    using enum Case;

    constexpr NotificationAuthorization(Case value) : value_(value) {}

    constexpr Case value() const { return value_; }
    // The case name, as the log shows it.
    std::string_view description() const;
    // Authorized or provisional: a request is shown.
    bool allowsPosting() const { return value_ == authorized || value_ == provisional; }

    friend constexpr bool operator==(NotificationAuthorization, NotificationAuthorization) = default;

private:
    Case value_;
};

// A button of a notification.
struct NotificationAction {
    std::string identifier;
    std::string title;

    friend bool operator==(const NotificationAction&, const NotificationAction&) = default;
};

// The actions every notification of one category offers.
struct NotificationCategory {
    std::string identifier;
    std::vector<NotificationAction> actions;

    friend bool operator==(const NotificationCategory&, const NotificationCategory&) = default;
};

// A notification to show at once. A request with the identifier of one still shown replaces it.
struct NotificationRequest {
    std::string identifier;
    std::string title;
    // Plain text, shown as typed.
    std::string body;
    std::string categoryIdentifier;

    friend bool operator==(const NotificationRequest&, const NotificationRequest&) = default;
};

// The user's answer to a notification: the request's identifier and the action taken,
// defaultActionIdentifier when the notification itself was clicked.
struct NotificationResponse {
    std::string requestIdentifier;
    std::string actionIdentifier;

    friend bool operator==(const NotificationResponse&, const NotificationResponse&) = default;
};

// The desktop's notifications for the user, not to be confused with the in-process NotificationCenter.
// Every operation blocks until the notification server has answered and may be called from any thread;
// the response handler runs on a thread of the back end's choosing and must only hand work on.
class UserNotificationCenter {
public:
    using ResponseHandler = std::function<void(const NotificationResponse&)>;

    static constexpr std::string_view defaultActionIdentifier = "default";

    virtual ~UserNotificationCenter() = default;

    virtual NotificationAuthorization authorizationStatus() = 0;
    // Asks the user to allow alerts and sounds where the desktop asks at all; whether they are allowed.
    // Throws when the request cannot be made.
    virtual bool requestAuthorization() = 0;
    // Replaces every category registered before.
    virtual void setCategories(std::vector<NotificationCategory> categories) = 0;
    // Shows the request. Throws platform::Error when the server refuses it.
    virtual void add(const NotificationRequest& request) = 0;
    // Withdraws the shown notifications of these requests.
    virtual void removeDelivered(const std::vector<std::string>& identifiers) = 0;
    // Withdraws requests not shown yet; requests here are shown at once, so there are none on desktops
    // that deliver immediately.
    virtual void removePending(const std::vector<std::string>& identifiers) = 0;
    // Who hears the user's answers; an empty handler stops them.
    virtual void setResponseHandler(ResponseHandler handler) = 0;
};

} // namespace platform
