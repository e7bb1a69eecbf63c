#pragma once

#include <exception>
#include <stop_token>
#include <string_view>
#include <type_traits>

#include "Platform/Concurrency/Clock.h"
#include "Platform/Foundation/Error.h"
#include "Sonqua/Shared/AppLogger.h"

namespace sonqua {

// The retry loop with exponential back-off around every network fetch of a file, and the rules that
// tell errors worth another attempt and cancellations apart. Nothing is shared between loops.
class RetryPolicy {
public:
    RetryPolicy() = delete;

    // Thrown by an attempt to carry the server's requested delay into the loop, which unwraps it:
    // it never leaves withRetry.
    struct RetryAfterHint : platform::Error {
        RetryAfterHint(std::exception_ptr error, double seconds);

        // The error of the failed attempt, in practice DownloadError::RateLimited.
        std::exception_ptr underlying;
        // Seconds.
        double retryAfter;
    };

    // Calls `operation(attempt)` (attempt 1 first) until it returns, at most `maxAttempts` times
    // (at least 1). After a retryable failure it waits minBackoff × 2^(attempt-1) seconds, or the
    // server's hint capped at 30 seconds when that is longer, on `clock`. Throws the last failure,
    // or the first one that is not retryable, unwrapped from its hint; throws platform::CancellationError at
    // once when `stop` is requested during a wait.
    template <class Operation>
    static auto withRetry(std::string_view label, int maxAttempts, double minBackoff, const AppLogger& logger,
                          platform::Clock& clock, std::stop_token stop, Operation&& operation)
        -> std::invoke_result_t<Operation&, int> {
        checkArguments(maxAttempts, minBackoff);
        for (int attempt = 1;; ++attempt) {
            try {
                return operation(attempt);
            } catch (...) {
                waitOrRethrow(std::current_exception(), label, attempt, maxAttempts, minBackoff, logger,
                              clock, stop);
            }
        }
    }

    // Transport failures of a passing kind, rate limits, stalls, invalid artifacts (deleted before
    // they are thrown, so a retry starts clean) and HTTP 5xx failures; nothing else.
    static bool isRetryable(const std::exception_ptr& error);
    // A platform::CancellationError or a cancelled request, also when nested (std::throw_with_nested) inside
    // other errors.
    static bool isCancellation(const std::exception_ptr& error);

private:
    static void checkArguments(int maxAttempts, double minBackoff);
    // Rethrows the failure of `attempt` when no attempt follows; else logs it and waits.
    static void waitOrRethrow(std::exception_ptr error, std::string_view label, int attempt, int maxAttempts,
                              double minBackoff, const AppLogger& logger, platform::Clock& clock,
                              const std::stop_token& stop);
};

} // namespace sonqua
