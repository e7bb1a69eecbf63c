/*
 * Decides after each failed download attempt whether to wait and try again or to let the error
 * out. withRetry calls checkArguments once and then hands each caught exception to waitOrRethrow:
 * a normal return from it means another attempt, a throw ends the loop. That step first unwraps a
 * RetryAfterHint, then asks isRetryable, then sleeps on the given clock. Errors are classified by
 * rethrowing them and catching by type, never by their text.
 */
#include "Sonqua/Shared/Download/RetryPolicy.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <stdexcept>
#include <variant>

#include <fmt/format.h>

#include "Platform/Foundation/CancellationError.h"
#include "Platform/Net/TransportError.h"
#include "Sonqua/Shared/Download/DownloadError.h"
#include "Sonqua/Shared/Download/ErrorDescription.h"
#include "Sonqua/Shared/Download/HTTPStatusError.h"

namespace sonqua {

using platform::TransportError;

namespace {

constexpr double maximumServerDelay = 30.0;

// Only an HTTPStatusError from 500 to 599 counts: 502 is retried, 404 is not, and a null or other
// underlying error is not either.
bool isServerError(const std::exception_ptr& underlying) {
    if (!underlying) {
        return false;
    }
    try {
        std::rethrow_exception(underlying);
    } catch (const HTTPStatusError& error) {
        return error.statusCode() >= 500 && error.statusCode() <= 599;
    } catch (...) {
        return false;
    }
}

bool isRetryableKind(TransportError::Kind kind) {
    // With no default label, a compiler can warn when a new kind is not sorted into either group.
    // The return after the switch covers values outside the enumerators.
    switch (kind) {
    case TransportError::Kind::timedOut:
    case TransportError::Kind::cannotFindHost:
    case TransportError::Kind::cannotConnectToHost:
    case TransportError::Kind::networkConnectionLost:
    case TransportError::Kind::dnsLookupFailed:
    case TransportError::Kind::resourceUnavailable:
    case TransportError::Kind::notConnectedToInternet:
    case TransportError::Kind::secureConnectionFailed:
        return true;
    case TransportError::Kind::cancelled:
    case TransportError::Kind::tooManyRedirects:
    case TransportError::Kind::other:
        return false;
    }
    return false;
}

// DownloadFailed is judged by its underlying status; the other cases by their type alone.
bool isRetryableCase(const DownloadError::Case& value) {
    if (const auto* failed = std::get_if<DownloadError::DownloadFailed>(&value)) {
        return isServerError(failed->underlying);
    }
    return std::holds_alternative<DownloadError::RateLimited>(value) ||
           std::holds_alternative<DownloadError::Stalled>(value) ||
           std::holds_alternative<DownloadError::InvalidArtifact>(value);
}

// Saturates instead of overflowing for absurd back-offs.
platform::Clock::Duration nanoseconds(double seconds) {
    const double count = seconds * 1e9;
    // The negated comparison also catches a value that is not a number, since comparing it gives
    // false; converting it or a too large value to an integer would be undefined. 1.5 seconds
    // gives a count of 1,500,000,000.
    if (!(count < static_cast<double>(platform::Clock::Duration::max().count()))) {
        return platform::Clock::Duration::max();
    }
    return platform::Clock::Duration(static_cast<platform::Clock::Duration::rep>(count));
}

} // namespace

// The text is taken from the error before the pointer is moved into underlying.
RetryPolicy::RetryAfterHint::RetryAfterHint(std::exception_ptr error, double seconds)
    : platform::Error(localizedDescription(error)), underlying(std::move(error)), retryAfter(seconds) {}

// A RetryAfterHint is not retryable by itself, so it must be unwrapped before this test. Errors
// nested inside others are not looked at, unlike in isCancellation.
bool RetryPolicy::isRetryable(const std::exception_ptr& error) {
    if (!error) {
        return false;
    }
    try {
        std::rethrow_exception(error);
    } catch (const TransportError& transport) {
        return isRetryableKind(transport.kind());
    } catch (const DownloadError& download) {
        return isRetryableCase(download.value());
    } catch (...) {
        return false;
    }
}

bool RetryPolicy::isCancellation(const std::exception_ptr& error) {
    // A nested chain is built from finished exception objects, so it cannot loop.
    std::exception_ptr current = error;
    while (current) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& exception) {
            if (dynamic_cast<const platform::CancellationError*>(&exception) != nullptr) {
                return true;
            }
            const auto* transport = dynamic_cast<const TransportError*>(&exception);
            if (transport != nullptr && transport->kind() == TransportError::Kind::cancelled) {
                return true;
            }
            // std::throw_with_nested throws a type derived from both the outer error and
            // std::nested_exception, which this cast detects. No nested error leaves current null
            // and ends the loop.
            const auto* nested = dynamic_cast<const std::nested_exception*>(&exception);
            current = nested != nullptr ? nested->nested_ptr() : nullptr;
        } catch (...) {
            return false;
        }
    }
    return false;
}

void RetryPolicy::checkArguments(int maxAttempts, double minBackoff) {
    if (maxAttempts < 1) {
        throw std::invalid_argument("RetryPolicy needs at least one attempt");
    }
    // Zero is allowed and means no back-off of its own, so only a server hint then causes a delay.
    if (!std::isfinite(minBackoff) || minBackoff < 0) {
        throw std::invalid_argument("RetryPolicy needs a finite, non-negative minimum back-off");
    }
}

void RetryPolicy::waitOrRethrow(std::exception_ptr error, std::string_view label, int attempt,
                                int maxAttempts, double minBackoff, const AppLogger& logger,
                                platform::Clock& clock, const std::stop_token& stop) {
    double hint = 0;
    try {
        std::rethrow_exception(error);
    } catch (const RetryAfterHint& retryAfter) {
        // A hint without an error is a caller's bug; it then fails as itself below.
        if (retryAfter.underlying) {
            // From here on the loop deals with the real error, so the hint type does not reach the
            // caller. A hint of 90 seconds is cut to 30.
            error = retryAfter.underlying;
            hint = std::min(retryAfter.retryAfter, maximumServerDelay);
        }
    } catch (...) {
    }
    // The last attempt fails without a wait: with maxAttempts 3, failures 1 and 2 can lead to a
    // delay, failure 3 is rethrown.
    if (attempt >= maxAttempts || !isRetryable(error)) {
        std::rethrow_exception(error);
    }

    // A minimum of 2 seconds gives 2, 4 and 8 seconds after attempts 1, 2 and 3.
    const double backoff = minBackoff * std::pow(2.0, attempt - 1);
    // A hint that is not a number never wins.
    const bool serverDelayWins = backoff < hint;
    // With a back-off of 4, a hint of 10 gives 10 and a hint of 3 gives 4. On a tie the delay is
    // the same, and the log does not credit the server.
    const double delay = backoff <= hint ? hint : backoff;
    // A description that ends as a sentence does is not given a second full stop.
    std::string description = localizedDescription(error);
    if (description.ends_with('.')) {
        description.pop_back();
    }
    logger.warning(fmt::format("Download attempt {} for {} failed: {}. Retrying in {:.1f}s{}.", attempt,
                               label, description, delay, serverDelayWins ? " (server Retry-After)" : ""));
    // A false result is treated as cancellation. The exception is thrown inside withRetry's
    // handler, so that loop cannot catch it again and it ends the download.
    if (!clock.sleepFor(nanoseconds(delay), stop)) {
        throw platform::CancellationError();
    }
}

} // namespace sonqua
