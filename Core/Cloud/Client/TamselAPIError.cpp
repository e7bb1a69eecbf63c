/*
 * Builds the errors the cloud client throws, pairing each case with its fixed description. The
 * factories are the way in, as the constructor is private, and they keep the rule that only
 * serverError and unexpected carry a status.
 */
#include "Core/Cloud/Client/TamselAPIError.h"

#include <string>

namespace tamsel {

namespace {

std::string cloudErrorDescription(TamselAPIError::Case errorCase) {
    // Without a default label, compilers can warn when a new case has no text here. The return
    // after the switch covers a value outside the enumerators.
    switch (errorCase) {
    case TamselAPIError::Case::serverError:
        return "The cloud service failed.";
    case TamselAPIError::Case::unexpected:
        return "The cloud service gave an unexpected answer.";
    case TamselAPIError::Case::unauthorized:
        return "The cloud service did not accept the credential.";
    case TamselAPIError::Case::rateLimited:
        return "The cloud service is rate limiting requests.";
    case TamselAPIError::Case::requestTooLarge:
        return "The request is too large for the cloud service.";
    case TamselAPIError::Case::timedOut:
        return "The cloud service did not answer in time.";
    case TamselAPIError::Case::noCredential:
        return "There is no cloud credential.";
    }
    return "The cloud service failed.";
}

} // namespace

TamselAPIError::TamselAPIError(Case errorCase, std::optional<int> status)
    : Error(cloudErrorDescription(errorCase)), case_(errorCase), status_(status) {}

TamselAPIError TamselAPIError::serverError(int status) {
    return TamselAPIError(Case::serverError, status);
}

// The status is stored unchecked, which lets callers pass -1 when no HTTP status describes the
// failure.
TamselAPIError TamselAPIError::unexpected(int status) {
    return TamselAPIError(Case::unexpected, status);
}

TamselAPIError TamselAPIError::unauthorized() {
    return TamselAPIError(Case::unauthorized, std::nullopt);
}

TamselAPIError TamselAPIError::rateLimited() {
    return TamselAPIError(Case::rateLimited, std::nullopt);
}

TamselAPIError TamselAPIError::requestTooLarge() {
    return TamselAPIError(Case::requestTooLarge, std::nullopt);
}

TamselAPIError TamselAPIError::timedOut() {
    return TamselAPIError(Case::timedOut, std::nullopt);
}

TamselAPIError TamselAPIError::noCredential() {
    return TamselAPIError(Case::noCredential, std::nullopt);
}

} // namespace tamsel
