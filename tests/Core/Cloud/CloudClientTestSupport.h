#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Core/Cloud/Client/TamselAPI.h"
#include "Core/Cloud/Client/TamselAPIError.h"
#include "Platform/Concurrency/Clock.h"
#include "tests/Support/FakeCloudService.h"

namespace tamsel::testing {

inline constexpr const char* cloudTestCredential = "cloud-test-credential";

// A client of `service` whose provider gives `credential`.
TamselAPI cloudClientOf(const FakeCloudService& service,
                        std::optional<std::string> credential = std::string(cloudTestCredential),
                        std::shared_ptr<platform::Clock> clock = platform::ContinuousClock::shared());

// The TamselAPIError `call` throws, as "unexpected(302)", "timedOut" and so on; "decoding" for a
// DecodingError, "tooLarge" for a ResponseTooLargeError, "transport cancelled" and the like for a
// TransportError, "ok" when it returns.
std::string cloudOutcomeOf(const std::function<void()>& call);

// A deadline far enough away never to matter.
platform::Clock::TimePoint distantCloudDeadline();

} // namespace tamsel::testing
