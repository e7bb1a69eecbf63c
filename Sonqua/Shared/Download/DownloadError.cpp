/*
 * Turns each failure of a model download into one exception that holds both a typed case and its
 * finished text. A factory wraps its arguments in a case struct; the constructor renders that case
 * once through description, gives the text to the base class and then keeps the case for callers
 * to inspect. An underlying error is rendered by localizedDescription, so its text becomes the
 * tail of the outer one.
 */
#include "Sonqua/Shared/Download/DownloadError.h"

#include <cmath>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "Sonqua/Shared/Download/ErrorDescription.h"

namespace sonqua {

namespace {

// Merges the lambdas into one callable with an overload per case. std::visit needs a match for
// every alternative of Case, so a case added without its lambda does not compile.
template <class... Visitors> struct Overloaded : Visitors... { using Visitors::operator()...; };
template <class... Visitors> Overloaded(Visitors...) -> Overloaded<Visitors...>;

// Whole seconds truncated toward zero; "-0" never shows and a non-finite window prints as such
// instead of overflowing an integer.
std::string wholeSeconds(double seconds) {
    // Without the truncation the format would round: 119.9 shows as 119, not 120. Adding 0.0 turns
    // the negative zero that -0.4 truncates to into plain zero.
    return fmt::format("{:.0f}", std::trunc(seconds) + 0.0);
}

} // namespace

// The base class is initialized before value_, so the text is built while value is still intact,
// and only then is value moved from.
DownloadError::DownloadError(Case value) : platform::Error(description(value)), value_(std::move(value)) {}

DownloadError DownloadError::rateLimited(int statusCode, std::string message) {
    return DownloadError(RateLimited{statusCode, std::move(message)});
}

// A null underlying error is accepted; the text then ends in "No error."
DownloadError DownloadError::downloadFailed(std::string path, std::exception_ptr underlying) {
    return DownloadError(DownloadFailed{std::move(path), std::move(underlying)});
}

DownloadError DownloadError::modelNotFound(std::string path) {
    return DownloadError(ModelNotFound{std::move(path)});
}

DownloadError DownloadError::htmlErrorResponse(std::string path, std::string snippet) {
    return DownloadError(HtmlErrorResponse{std::move(path), std::move(snippet)});
}

DownloadError DownloadError::invalidArtifact(std::string path, std::string reason) {
    return DownloadError(InvalidArtifact{std::move(path), std::move(reason)});
}

// The window is kept unrounded in the case; only the text cuts it to whole seconds.
DownloadError DownloadError::stalled(std::string path, double window) {
    return DownloadError(Stalled{std::move(path), window});
}

DownloadError DownloadError::networkDisabled(std::string operation) {
    return DownloadError(NetworkDisabled{std::move(operation)});
}

DownloadError DownloadError::modelMissing(std::string repo, std::vector<std::string> missing) {
    return DownloadError(ModelMissing{std::move(repo), std::move(missing)});
}

DownloadError DownloadError::invalidResponse() {
    return DownloadError(InvalidResponse{});
}

// Static because it runs while the base class is being constructed, before value_ exists.
std::string DownloadError::description(const Case& value) {
    return std::visit(
        Overloaded{
            [](const RateLimited& error) {
                return fmt::format("Hugging Face rate limit encountered: {}", error.message);
            },
            [](const DownloadFailed& error) {
                // An HTTPStatusError for 404 on a.json gives "Failed to download a.json: The
                // server answered with HTTP status 404."
                return fmt::format("Failed to download {}: {}", error.path,
                                   localizedDescription(error.underlying));
            },
            [](const ModelNotFound& error) { return fmt::format("Model file not found: {}", error.path); },
            [](const HtmlErrorResponse& error) {
                return fmt::format(
                    "HuggingFace returned HTML instead of JSON for {} (rate limit or server issue): {}",
                    error.path, error.snippet);
            },
            [](const InvalidArtifact& error) {
                return fmt::format("Downloaded artifact for {} is invalid ({}); refusing to cache it.",
                                   error.path, error.reason);
            },
            [](const Stalled& error) {
                return fmt::format(
                    "Download of {} stalled (no meaningful progress for {}s); cancelled for retry.",
                    error.path, wholeSeconds(error.window));
            },
            [](const NetworkDisabled& error) {
                return fmt::format("Sonqua offline mode: {} blocked", error.operation);
            },
            [](const ModelMissing& error) {
                // The names keep the order of the list: "a" and "b" show as "a, b".
                return fmt::format("Sonqua offline mode: required models missing for {}: {}", error.repo,
                                   fmt::join(error.missing, ", "));
            },
            [](const InvalidResponse&) {
                return std::string("Received an invalid response from Hugging Face.");
            },
        },
        value);
}

} // namespace sonqua
