#pragma once

#include <optional>

#include "Platform/Foundation/Error.h"

namespace tamsel {

// How a request to the cloud service failed, when the service answered it or the client refused to
// send it. Transport failures (cancellation included) reach callers as the HTTP layer's own errors.
// Callers word the failure for the user; the description is fixed per case.
class TamselAPIError : public platform::Error {
public:
    enum class Case {
        serverError,
        unexpected,
        unauthorized,
        rateLimited,
        requestTooLarge,
        timedOut,
        noCredential
    };

    // A status from 500 to 599.
    static TamselAPIError serverError(int status);
    // Any other status that is no success, or -1 for a reply that holds nothing usable.
    static TamselAPIError unexpected(int status);
    // Status 401: the service refused the credential.
    static TamselAPIError unauthorized();
    static TamselAPIError rateLimited();
    static TamselAPIError requestTooLarge();
    // The request ran out of time, or a cleanup was asked for after its deadline.
    static TamselAPIError timedOut();
    // The user has no credential, so nothing was sent: the feature was not set up, which is no failure
    // of the service's.
    static TamselAPIError noCredential();

    Case errorCase() const { return case_; }
    // The payload of serverError and unexpected; absent for the other cases.
    std::optional<int> status() const { return status_; }

    friend bool operator==(const TamselAPIError& left, const TamselAPIError& right) {
        return left.case_ == right.case_ && left.status_ == right.status_;
    }

private:
    TamselAPIError(Case errorCase, std::optional<int> status);

    Case case_;
    std::optional<int> status_;
};

} // namespace tamsel
