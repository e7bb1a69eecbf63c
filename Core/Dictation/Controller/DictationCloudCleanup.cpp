/*
 * Sends the local text to the cloud service and turns whatever happens into a Result. run takes
 * the service's answer if it has text and otherwise falls back to the local text, with outcomeOf
 * sorting the exceptions into outcomes.
 */
#include "Core/Dictation/Controller/DictationCloudCleanup.h"

#include <utility>

#include "Core/Cloud/Client/TamselAPI.h"
#include "Core/Cloud/Client/TamselAPIError.h"
#include "Core/Dictation/Controller/DictationCleanup.h"

namespace tamsel {
namespace {

constexpr const char* notCleanedUp = "Not cleaned up";

// Zero is kept as a real figure; a negative one becomes none.
std::optional<std::int64_t> storableMs(std::optional<std::int64_t> ms) {
    return ms && *ms >= 0 ? ms : std::nullopt;
}

} // namespace

DictationCloudCleanup::Result DictationCloudCleanup::run(const TamselAPI& cloud, std::string text,
                                                         const Destination& destination,
                                                         const std::vector<VocabularyEntry>& entries,
                                                         platform::Clock::TimePoint localReady,
                                                         std::stop_token stop) {
    Result result;
    const platform::Clock::TimePoint deadline = DictationCleanup::deadline(localReady, text);
    try {
        // text is not moved into the call, because both fallbacks below still need it.
        const TamselAPI::CleanResult cleaned =
            cloud.clean(text, destination.bundleID, destination.domain, DictationCleanup::vocabulary(entries),
                        destination.windowText, deadline, std::move(stop));
        // An answer without text counts as failed, so an empty string never replaces what the user
        // said. The service's figures are still recorded in that case.
        if (!cleaned.text.empty()) {
            result.text = cleaned.text;
            result.outcome = CleanupOutcome::used;
        } else {
            result.text = std::move(text);
            result.outcome = CleanupOutcome::failed;
            result.caption = notCleanedUp;
        }
        result.serverMs = storableMs(cleaned.serverMs);
        result.upstreamMs = storableMs(cleaned.upstreamMs);
    } catch (...) {
        result.text = std::move(text);
        result.outcome = outcomeOf(std::current_exception());
        // The caption is left out when nothing was attempted, so such a user sees the plain pasted
        // state.
        if (result.outcome != CleanupOutcome::notAttempted) {
            result.caption = notCleanedUp;
        }
    }
    return result;
}

// Rethrows the stored exception to sort it by type. A server error with status 504 gives missed,
// one with 503 gives failed, and an exception of any other type is failed too.
CleanupOutcome DictationCloudCleanup::outcomeOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const TamselAPIError& failure) {
        if (failure.errorCase() == TamselAPIError::Case::noCredential) {
            return CleanupOutcome::notAttempted;
        }
        if (failure.errorCase() == TamselAPIError::Case::timedOut ||
            (failure.errorCase() == TamselAPIError::Case::serverError && failure.status() == 504)) {
            return CleanupOutcome::missed;
        }
        return CleanupOutcome::failed;
    } catch (...) {
        return CleanupOutcome::failed;
    }
}

} // namespace tamsel
