#include "Sonqua/Shared/Download/RetryPolicy.h"

#include <chrono>
#include <exception>
#include <future>
#include <limits>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Foundation/CancellationError.h"
#include "Platform/Net/TransportError.h"
#include "Platform/Testing/LogCapture.h"
#include "Platform/Testing/ManualClock.h"
#include "Sonqua/Shared/Download/DownloadError.h"
#include "Sonqua/Shared/Download/HTTPStatusError.h"

namespace {

using namespace std::chrono_literals;
using platform::CancellationError;
using platform::TransportError;
using sonqua::AppLogger;
using sonqua::DownloadError;
using sonqua::HTTPStatusError;
using sonqua::RetryPolicy;
using Kind = TransportError::Kind;

template <class E> std::exception_ptr error(E value) {
    return std::make_exception_ptr(std::move(value));
}

std::exception_ptr httpFailure(int status) {
    return error(DownloadError::downloadFailed("Ravensk/a/x.bin", error(HTTPStatusError(status))));
}

// `outer` with `inner` nested inside it, as std::throw_with_nested builds it.
std::exception_ptr nested(std::exception_ptr inner, const std::string& outer) {
    try {
        std::rethrow_exception(inner);
    } catch (...) {
        try {
            std::throw_with_nested(platform::Error(outer));
        } catch (...) {
            return std::current_exception();
        }
    }
}

TEST(RetryPolicyTest, WhatIsRetryable) {
    struct Case {
        const char* name;
        std::exception_ptr error;
        bool retryable;
    };
    const std::vector<Case> cases{
        {"timed out", error(TransportError(Kind::timedOut)), true},
        {"cannot find host", error(TransportError(Kind::cannotFindHost)), true},
        {"cannot connect", error(TransportError(Kind::cannotConnectToHost)), true},
        {"connection lost", error(TransportError(Kind::networkConnectionLost)), true},
        {"DNS", error(TransportError(Kind::dnsLookupFailed)), true},
        {"resource unavailable", error(TransportError(Kind::resourceUnavailable)), true},
        {"offline", error(TransportError(Kind::notConnectedToInternet)), true},
        {"TLS", error(TransportError(Kind::secureConnectionFailed)), true},
        {"cancelled request", error(TransportError(Kind::cancelled)), false},
        {"other transport failure", error(TransportError(Kind::other)), false},
        {"rate limited", error(DownloadError::rateLimited(429, "x")), true},
        {"stalled", error(DownloadError::stalled("x", 120)), true},
        {"invalid artifact", error(DownloadError::invalidArtifact("x", "empty")), true},
        {"HTTP 500", httpFailure(500), true},
        {"HTTP 503", httpFailure(503), true},
        {"HTTP 599", httpFailure(599), true},
        {"HTTP 404", httpFailure(404), false},
        {"HTTP 401", httpFailure(401), false},
        {"HTTP 600", httpFailure(600), false},
        {"503 in another domain",
         error(DownloadError::downloadFailed("x", error(std::system_error(503, std::generic_category())))),
         false},
        {"no underlying error", error(DownloadError::downloadFailed("x", nullptr)), false},
        {"model not found", error(DownloadError::modelNotFound("x")), false},
        {"HTML answer", error(DownloadError::htmlErrorResponse("x", "<html>")), false},
        {"network disabled", error(DownloadError::networkDisabled("download")), false},
        {"model missing", error(DownloadError::modelMissing("x", {"a"})), false},
        {"invalid response", error(DownloadError::invalidResponse()), false},
        {"retryable error nested in another", nested(error(TransportError(Kind::timedOut)), "wrapped"),
         false},
        {"cancellation", error(platform::CancellationError()), false},
        {"anything else", error(std::runtime_error("timed out")), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RetryPolicy::isRetryable(c.error), c.retryable) << c.name;
}

TEST(RetryPolicyTest, WhatIsACancellation) {
    struct Case {
        const char* name;
        std::exception_ptr error;
        bool cancellation;
    };
    const std::vector<Case> cases{
        {"cancellation", error(platform::CancellationError()), true},
        {"cancelled request", error(TransportError(Kind::cancelled)), true},
        {"timed out", error(TransportError(Kind::timedOut)), false},
        {"cancelled request nested", nested(error(TransportError(Kind::cancelled)), "outer"), true},
        {"nested twice", nested(nested(error(platform::CancellationError()), "middle"), "outer"), true},
        {"other error nested", nested(error(TransportError(Kind::timedOut)), "outer"), false},
        {"download error", error(DownloadError::stalled("x", 1)), false},
        {"not a std::exception", std::make_exception_ptr(42), false},
        {"nothing", nullptr, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RetryPolicy::isCancellation(c.error), c.cancellation) << c.name;
}

// Runs withRetry on a thread of its own against a manual clock, with the operation's attempts scripted.
class WithRetryTest : public ::testing::Test {
protected:
    WithRetryTest() { AppLogger::setMirrorsToConsole(false); }
    ~WithRetryTest() override { AppLogger::setMirrorsToConsole(savedMirrors_); }

    // Each attempt throws the next failure; once they run out it returns the attempt number.
    std::future<int> start(std::vector<std::exception_ptr> failures, int maxAttempts = 4) {
        failures_ = std::move(failures);
        return std::async(std::launch::async, [this, maxAttempts] {
            return RetryPolicy::withRetry("Ravensk/a/x.bin", maxAttempts, 1.0, logger_, clock_,
                                          stop_.get_token(), [this](int attempt) {
                                              attempts_.push_back(attempt);
                                              if (static_cast<std::size_t>(attempt) <= failures_.size())
                                                  std::rethrow_exception(failures_[attempt - 1]);
                                              return attempt;
                                          });
        });
    }

    // Waits until the loop sleeps, then lets `duration` pass.
    void advanceParked(std::chrono::nanoseconds duration) {
        ASSERT_TRUE(clock_.waitForSleepers(1));
        clock_.advance(duration);
    }

    std::vector<std::string> logLines() const {
        std::vector<std::string> lines;
        for (const auto& entry : capture_.entries()) {
            if (entry.category == "RetryPolicyTest")
                lines.push_back(entry.message);
        }
        return lines;
    }

    platform::LogCapture capture_;
    platform::ManualClock clock_;
    std::stop_source stop_;
    AppLogger logger_{"RetryPolicyTest"};
    std::vector<std::exception_ptr> failures_;
    std::vector<int> attempts_;
    bool savedMirrors_ = AppLogger::mirrorsToConsole();
};

TEST_F(WithRetryTest, OneAttemptThrowsTheFirstErrorWithoutLoggingOrSleeping) {
    auto result = start({error(TransportError(Kind::timedOut))}, 1);
    EXPECT_THROW(result.get(), TransportError);
    EXPECT_EQ(attempts_, std::vector<int>{1});
    EXPECT_TRUE(logLines().empty());
    EXPECT_EQ(clock_.sleeperCount(), 0u);
}

TEST_F(WithRetryTest, BacksOffExponentiallyAndThrowsTheLastFailure) {
    auto result =
        start({error(TransportError(Kind::timedOut)), error(TransportError(Kind::timedOut)),
               error(TransportError(Kind::timedOut)), error(DownloadError::rateLimited(429, "last"))});
    advanceParked(1s);
    advanceParked(2s);
    ASSERT_TRUE(clock_.waitForSleepers(1));
    clock_.advance(4s - 1ns);
    EXPECT_EQ(attempts_.size(), 3u); // still waiting
    clock_.advance(1ns);
    try {
        result.get();
        FAIL() << "no error";
    } catch (const DownloadError& error) {
        EXPECT_TRUE(error.is<DownloadError::RateLimited>());
    }
    EXPECT_EQ(attempts_, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(logLines(),
              (std::vector<std::string>{
                  "Download attempt 1 for Ravensk/a/x.bin failed: The request timed out. Retrying in 1.0s.",
                  "Download attempt 2 for Ravensk/a/x.bin failed: The request timed out. Retrying in 2.0s.",
                  "Download attempt 3 for Ravensk/a/x.bin failed: The request timed out. Retrying in 4.0s.",
              }));
}

TEST_F(WithRetryTest, AServerDelayAboveTheCapWaitsThirtySeconds) {
    auto result =
        start({error(RetryPolicy::RetryAfterHint(error(DownloadError::rateLimited(429, "slow down")), 120))});
    ASSERT_TRUE(clock_.waitForSleepers(1));
    clock_.advance(30s - 1ms);
    EXPECT_EQ(attempts_.size(), 1u);
    clock_.advance(1ms);
    EXPECT_EQ(result.get(), 2);
    EXPECT_EQ(logLines(), std::vector<std::string>{
                              "Download attempt 1 for Ravensk/a/x.bin failed: Hugging Face rate "
                              "limit encountered: slow down. Retrying in 30.0s (server Retry-After)."});
}

TEST_F(WithRetryTest, TheLongerOfBackOffAndServerDelayWins) {
    const auto hinted = [](double seconds) {
        return error(RetryPolicy::RetryAfterHint(error(DownloadError::rateLimited(503, "busy")), seconds));
    };
    auto result = start({hinted(0), hinted(2.0), hinted(0.5), hinted(5.5)}, 5);
    advanceParked(1s);
    advanceParked(2s);
    advanceParked(4s);
    advanceParked(8s);
    EXPECT_EQ(result.get(), 5);
    EXPECT_EQ(logLines(), (std::vector<std::string>{
                              "Download attempt 1 for Ravensk/a/x.bin failed: Hugging Face rate limit "
                              "encountered: busy. Retrying in 1.0s.",
                              "Download attempt 2 for Ravensk/a/x.bin failed: Hugging Face rate limit "
                              "encountered: busy. Retrying in 2.0s.",
                              "Download attempt 3 for Ravensk/a/x.bin failed: Hugging Face rate limit "
                              "encountered: busy. Retrying in 4.0s.",
                              "Download attempt 4 for Ravensk/a/x.bin failed: Hugging Face rate limit "
                              "encountered: busy. Retrying in 8.0s.",
                          }));
}

TEST_F(WithRetryTest, AHintAboveTheBackOffIsTakenBelowTheCap) {
    auto result =
        start({error(RetryPolicy::RetryAfterHint(error(DownloadError::rateLimited(429, "x")), 2.5))});
    advanceParked(2500ms);
    EXPECT_EQ(result.get(), 2);
    EXPECT_EQ(logLines(),
              std::vector<std::string>{"Download attempt 1 for Ravensk/a/x.bin failed: Hugging Face rate "
                                       "limit encountered: x. Retrying in 2.5s (server Retry-After)."});
}

TEST_F(WithRetryTest, A503IsRetriedAndA404IsNot) {
    auto retried = start({httpFailure(503)});
    advanceParked(1s);
    EXPECT_EQ(retried.get(), 2);
    EXPECT_EQ(logLines().size(), 1u);

    attempts_.clear();
    auto refused = start({httpFailure(404)});
    try {
        refused.get();
        FAIL() << "no error";
    } catch (const DownloadError& error) {
        EXPECT_EQ(error.errorDescription(),
                  "Failed to download Ravensk/a/x.bin: The server answered with HTTP status 404.");
    }
    EXPECT_EQ(attempts_, std::vector<int>{1});
    EXPECT_EQ(logLines().size(), 1u);
}

TEST_F(WithRetryTest, AHintAroundAnErrorThatIsNotRetryableThrowsThatError) {
    auto result = start({error(RetryPolicy::RetryAfterHint(error(DownloadError::modelNotFound("x")), 5))});
    try {
        result.get();
        FAIL() << "no error";
    } catch (const RetryPolicy::RetryAfterHint&) {
        FAIL() << "the hint escaped";
    } catch (const DownloadError& error) {
        EXPECT_TRUE(error.is<DownloadError::ModelNotFound>());
    }
    EXPECT_TRUE(logLines().empty());
}

TEST_F(WithRetryTest, CancellingTheWaitEndsTheLoop) {
    auto result = start({error(TransportError(Kind::timedOut))});
    ASSERT_TRUE(clock_.waitForSleepers(1));
    stop_.request_stop();
    EXPECT_THROW(result.get(), platform::CancellationError);
    EXPECT_EQ(attempts_, std::vector<int>{1});
}

TEST_F(WithRetryTest, ArgumentsOutsideTheContractAreRefused) {
    const auto run = [this](int maxAttempts, double minBackoff) {
        RetryPolicy::withRetry("x", maxAttempts, minBackoff, logger_, clock_, {}, [](int) { return 0; });
    };
    EXPECT_THROW(run(0, 1.0), std::invalid_argument);
    EXPECT_THROW(run(4, -1.0), std::invalid_argument);
    EXPECT_THROW(run(4, std::numeric_limits<double>::infinity()), std::invalid_argument);
}

} // namespace
