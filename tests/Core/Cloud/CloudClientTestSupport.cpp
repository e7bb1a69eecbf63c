/*
 * Connects a real client to the fake service and reduces the way a call ends to a short string, so
 * that tests can compare outcomes in tables. The credential and clock are handed in, and the
 * deadline helper suits the client's default clock.
 */
#include "tests/Core/Cloud/CloudClientTestSupport.h"

#include <chrono>

#include <fmt/format.h>

#include "Core/Model/DecodingError.h"
#include "Platform/Net/HTTPSession.h"
#include "Platform/Net/TransportError.h"
#include "Platform/Net/URL.h"

namespace tamsel::testing {

TamselAPI cloudClientOf(const FakeCloudService& service, std::optional<std::string> credential,
                        std::shared_ptr<platform::Clock> clock) {
    // The provider holds its own copy of the credential, so it gives the same answer whenever it
    // is asked; nullopt makes a client without one.
    return TamselAPI(
        *platform::URL::fromString(service.baseURL()), [credential] { return credential; },
        platform::HTTPSession(), std::move(clock));
}

std::string cloudOutcomeOf(const std::function<void()>& call) {
    // Exceptions of types not listed below pass through to the test.
    try {
        call();
        return "ok";
    } catch (const TamselAPIError& error) {
        switch (error.errorCase()) {
        case TamselAPIError::Case::serverError:
            // A missing status prints as 0.
            return fmt::format("serverError({})", error.status().value_or(0));
        case TamselAPIError::Case::unexpected:
            return fmt::format("unexpected({})", error.status().value_or(0));
        case TamselAPIError::Case::unauthorized:
            return "unauthorized";
        case TamselAPIError::Case::rateLimited:
            return "rateLimited";
        case TamselAPIError::Case::requestTooLarge:
            return "requestTooLarge";
        case TamselAPIError::Case::timedOut:
            return "timedOut";
        case TamselAPIError::Case::noCredential:
            return "noCredential";
        }
        // The switch has no default, so a value outside its cases ends up here.
        return "unknown case";
    } catch (const DecodingError&) {
        return "decoding";
    } catch (const platform::ResponseTooLargeError&) {
        return "tooLarge";
    } catch (const platform::TransportError& error) {
        using Kind = platform::TransportError::Kind;
        switch (error.kind()) {
        case Kind::cancelled:
            return "transport cancelled";
        case Kind::secureConnectionFailed:
            return "transport secureConnectionFailed";
        default:
            return fmt::format("transport kind {}", static_cast<int>(error.kind()));
        }
    }
}

platform::Clock::TimePoint distantCloudDeadline() {
    // Taken from the shared continuous clock, so it means five minutes to a client on that clock;
    // a client given another clock may count from a different point.
    return platform::ContinuousClock::shared()->now() + std::chrono::minutes(5);
}

} // namespace tamsel::testing
