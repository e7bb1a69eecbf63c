/*
 * Stores what callers tell it and plays the user's part on demand. One mutex guards all the state,
 * and the readers return copies, so a test can inspect a snapshot while other threads keep
 * calling. A test scripts the outcome first, with setAnswer, setStatus or refuseAdds, and the next
 * request or add follows it.
 */
#include "Platform/Testing/FakeUserNotificationCenter.h"

#include <utility>

#include "Platform/Foundation/Error.h"

namespace platform {

NotificationAuthorization FakeUserNotificationCenter::authorizationStatus() {
    std::lock_guard lock(mutex_);
    return status_;
}

bool FakeUserNotificationCenter::requestAuthorization() {
    std::lock_guard lock(mutex_);
    ++authorizationRequests_;
    // The answer overwrites the current status, even one placed by setStatus, so
    // authorizationStatus() reports it from here on.
    status_ = answer_;
    return status_.allowsPosting();
}

void FakeUserNotificationCenter::setCategories(std::vector<NotificationCategory> categories) {
    std::lock_guard lock(mutex_);
    categories_ = std::move(categories);
}

void FakeUserNotificationCenter::add(const NotificationRequest& request) {
    std::lock_guard lock(mutex_);
    // Refusal comes before the request is stored, so added() holds accepted requests only.
    if (refuseAdds_) {
        throw Error("The notification was refused.");
    }
    added_.push_back(request);
}

void FakeUserNotificationCenter::removeDelivered(const std::vector<std::string>& identifiers) {
    std::lock_guard lock(mutex_);
    // Only the wish to remove is logged: added_ keeps its entries, and unknown identifiers are
    // logged too. Removing "a" and "b" appends "delivered:a" and "delivered:b"; an empty list
    // appends nothing.
    for (const std::string& identifier : identifiers) {
        removals_.push_back("delivered:" + identifier);
    }
}

void FakeUserNotificationCenter::removePending(const std::vector<std::string>& identifiers) {
    std::lock_guard lock(mutex_);
    for (const std::string& identifier : identifiers) {
        removals_.push_back("pending:" + identifier);
    }
}

void FakeUserNotificationCenter::setResponseHandler(ResponseHandler handler) {
    std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
}

void FakeUserNotificationCenter::setStatus(NotificationAuthorization status) {
    std::lock_guard lock(mutex_);
    status_ = status;
}

void FakeUserNotificationCenter::setAnswer(NotificationAuthorization answer) {
    std::lock_guard lock(mutex_);
    answer_ = answer;
}

void FakeUserNotificationCenter::refuseAdds(bool refuse) {
    std::lock_guard lock(mutex_);
    refuseAdds_ = refuse;
}

bool FakeUserNotificationCenter::respond(const NotificationResponse& response) {
    // The handler is copied under the lock and called after its release. The mutex is not
    // recursive, so a handler that called back into this object, say to removeDelivered, would
    // deadlock if the lock were still held.
    ResponseHandler handler;
    {
        std::lock_guard lock(mutex_);
        handler = handler_;
    }
    if (!handler) {
        return false;
    }
    handler(response);
    return true;
}

std::vector<NotificationCategory> FakeUserNotificationCenter::categories() const {
    std::lock_guard lock(mutex_);
    return categories_;
}

std::vector<NotificationRequest> FakeUserNotificationCenter::added() const {
    std::lock_guard lock(mutex_);
    return added_;
}

std::size_t FakeUserNotificationCenter::authorizationRequests() const {
    std::lock_guard lock(mutex_);
    return authorizationRequests_;
}

std::vector<std::string> FakeUserNotificationCenter::removals() const {
    std::lock_guard lock(mutex_);
    return removals_;
}

} // namespace platform
