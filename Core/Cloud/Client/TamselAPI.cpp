/*
 * Sends the cloud service's POST requests and turns the answers into typed results or errors. An
 * operation first has endpoint check the base URL, then reads the credential, encodes its body and
 * lets post build the request; in that order a refused base URL throws before the credential
 * provider is called. Except for the warm-up, requests go through exchange, which settles the
 * status and content type before a body is decoded. The methods share only the members set at
 * construction and change none of them.
 */
#include "Core/Cloud/Client/TamselAPI.h"

#include <algorithm>
#include <charconv>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "Core/Cloud/Client/Internal/CloudWireBodies.h"
#include "Core/Cloud/Client/TamselAPIError.h"
#include "Core/Model/DecodingError.h"
#include "Core/Model/JSONFields.h"
#include "Platform/Foundation/Ascii.h"
#include "Platform/Net/TransportError.h"
#include "Platform/Text/Graphemes.h"
#include "Platform/Text/Trimming.h"

namespace tamsel {

namespace {

using platform::TransportError;

constexpr std::string_view cloudCleanPath = "/v1/clean";
constexpr std::string_view cloudWarmPath = "/v1/warm";
constexpr std::string_view cloudEnhancePath = "/v1/enhance";
constexpr std::string_view cloudAskPath = "/v1/ask";
constexpr std::string_view cloudChatPath = "/v1/chat";

// The conversion to ordered_json is spelled out because the bodies' to_json overloads take that
// type, and because plain nlohmann::json would sort the keys by name instead of keeping the order
// of the fields.
template <class Body> std::string encodedCloudBody(const Body& body) {
    return json_fields::compactText(nlohmann::ordered_json(body));
}

// The pieces of `text` between the separators; empty ones are dropped.
std::vector<std::string_view> serverTimingParts(std::string_view text, char separator) {
    // The parts are views into `text`, so they are valid only as long as the caller's string is.
    std::vector<std::string_view> parts;
    while (!text.empty()) {
        // Without a separator find gives npos, and the clamp makes the rest of the text the last
        // part. Splitting "a;;b" at ';' takes "a", then meets an empty part at position 0 and
        // skips it, then takes "b".
        const std::size_t end = std::min(text.find(separator), text.size());
        if (end > 0) {
            parts.push_back(text.substr(0, end));
        }
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return parts;
}

// An optional sign, then one or more digits, within the 64-bit range.
std::optional<std::int64_t> serverTimingInteger(std::string_view text) {
    std::string_view digits = text;
    if (digits.starts_with('+') || digits.starts_with('-')) {
        digits.remove_prefix(1);
    }
    // Checking the digits after a single sign refuses "-" alone and also "+-5", which would
    // otherwise lose its plus below and be read as -5.
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    // from_chars takes a "-" but no "+".
    if (text.starts_with('+')) {
        text.remove_prefix(1);
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars reports a value outside the 64-bit range as an error, so 9223372036854775808
    // gives nothing instead of a wrapped number.
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// The most of a reply the client reads: far beyond any reply of the service, far below what would
// strain memory.
constexpr std::int64_t replyBodyLimit = 4 * 1024 * 1024;

// A cleanup this much longer than the dictation, in characters (grapheme clusters), is no cleanup of it.
constexpr std::size_t cleanupGrowthFactor = 4;
constexpr std::size_t cleanupGrowthAllowance = 2000;

// Both limits must be passed. A dictation of 100 characters may come back with 2,000, though that
// is twenty times as long; one of 1,000 may come back with 4,000 but not with 4,001. The dictated
// text is counted only when the cleanup is over the fixed allowance.
bool isFarLongerThan(const std::string& cleaned, const std::string& dictated) {
    const std::size_t cleanedLength = platform::graphemeCount(cleaned);
    return cleanedLength > cleanupGrowthAllowance &&
           cleanedLength > cleanupGrowthFactor * platform::graphemeCount(dictated);
}

// "application/json" or a "+json" type, parameters aside; a reply that names no type is read as JSON.
bool namesJSON(const std::optional<std::string>& contentType) {
    if (!contentType) {
        return true;
    }
    // Without a ';' find gives npos and substr keeps the whole value. "Application/Problem+JSON;
    // charset=utf-8" is cut and lowercased to "application/problem+json", which passes;
    // "text/html" does not.
    const std::string type = platform::lowercasedASCII(
        platform::trimmingSpacesAndTabs(std::string_view(*contentType).substr(0, contentType->find(';'))));
    return type == "application/json" || (type.starts_with("application/") && type.ends_with("+json"));
}

SegmentWire segmentWireOf(const TranscriptTurn& turn) {
    return SegmentWire{std::string(turn.channel.rawValue()), turn.startMs, turn.endMs, turn.text,
                       turn.speaker};
}

} // namespace

// The base URL is not checked here. One that endpoint refuses still makes a client, and the
// refusal shows at each request.
TamselAPI::TamselAPI(platform::URL baseURL, CredentialProvider credential, platform::HTTPSession session,
                     std::shared_ptr<platform::Clock> clock)
    : baseURL_(std::move(baseURL)), credential_(std::move(credential)), session_(std::move(session)),
      clock_(std::move(clock)) {}

TamselAPI::CleanResult TamselAPI::clean(const std::string& text, const std::optional<std::string>& bundleID,
                                        const std::optional<std::string>& domain,
                                        const std::optional<std::vector<std::string>>& vocabulary,
                                        const std::optional<std::string>& context,
                                        platform::Clock::TimePoint deadline, std::stop_token stop) const {
    // Called twice, against the same fixed deadline: once as a gate and once for the request's
    // limit. With 1,500.2 ms left it gives 1,501 ms; exactly at the deadline it throws.
    const auto timeLeft = [&] {
        const auto left = deadline - clock_->now();
        if (left <= platform::Clock::Duration::zero()) {
            throw TamselAPIError::timedOut();
        }
        // Rounded up, so that a sliver of time left is still a limit and never none.
        return std::chrono::ceil<std::chrono::milliseconds>(left);
    };
    // At or past the deadline nothing else happens: the credential is not even read.
    (void)timeLeft();
    platform::URL address = endpoint(cloudCleanPath);
    const std::string credential = requireCredential();
    std::string body = encodedCloudBody(CleanRequestBody{text, bundleID, domain, vocabulary, context});
    // Measured again once the request is ready: reading the credential may have taken a while, and the
    // cleanup must not outlive its deadline.
    const auto request = post(std::move(address), credential, std::move(body), timeLeft());
    const auto result = exchange(request, std::move(stop));
    const auto reply = json_fields::decode<CleanResponse>(result.body, "the cleanup reply");
    if (isFarLongerThan(reply.text, text)) {
        throw TamselAPIError::unexpected(-1);
    }
    // Timing is a by-product: a missing or unreadable header leaves the two durations empty and
    // the cleanup still succeeds.
    const auto timing = result.response.value("Server-Timing");
    return CleanResult{reply.text, duration(timing, "total"), duration(timing, "upstream")};
}

void TamselAPI::warm(std::stop_token stop) const noexcept {
    // The base URL check and the provider call belong inside the try as well, since an exception
    // leaving a noexcept function ends the program.
    try {
        platform::URL address = endpoint(cloudWarmPath);
        // Asks the provider directly, not through requireCredential, because having no credential
        // is an ordinary quiet return here and no error.
        const auto credential = credential_();
        if (!credential) {
            return;
        }
        (void)session_.data(post(std::move(address), *credential, {}, warmTimeout), std::move(stop));
    } catch (...) {
        // Only a cleanup that follows cares how the service is; a failed warm-up changes nothing.
    }
}

TamselAPI::EnhanceResult TamselAPI::enhance(const std::vector<TranscriptTurn>& speech,
                                            const std::string& notes,
                                            const std::vector<std::string>& attendees,
                                            std::stop_token stop) const {
    platform::URL address = endpoint(cloudEnhancePath);
    const std::string credential = requireCredential();
    EnhanceRequestBody body{{}, notes, attendees};
    body.segments.reserve(speech.size());
    // Segments keep the order of `speech`, and nothing is merged or dropped on the way.
    for (const auto& turn : speech) {
        body.segments.push_back(segmentWireOf(turn));
    }
    const auto result = exchange(post(std::move(address), credential, encodedCloudBody(body), enhanceTimeout),
                                 std::move(stop));
    auto reply = json_fields::decode<EnhanceResponse>(result.body, "the notes reply");
    return EnhanceResult{std::move(reply.markdown), std::move(reply.title)};
}

AskReply TamselAPI::ask(const std::string& question, const std::string& now, std::int64_t round,
                        const std::vector<AskRoundWire>& searches, std::stop_token stop) const {
    platform::URL address = endpoint(cloudAskPath);
    const std::string credential = requireCredential();
    // `round` and `searches` are sent as given and not compared with each other. The client
    // remembers no earlier step, so the caller has to advance the round and pass the answered
    // searches again.
    const AskRequestBody body{question, now, round, searches};
    return askReply(post(std::move(address), credential, encodedCloudBody(body), askTimeout),
                    std::move(stop));
}

AskReply TamselAPI::chat(const ChatRequestWire& request, std::stop_token stop) const {
    platform::URL address = endpoint(cloudChatPath);
    const std::string credential = requireCredential();
    // Nothing is shortened here: a body the service finds too big comes back as status 413 and
    // leaves as requestTooLarge.
    return askReply(post(std::move(address), credential, encodedCloudBody(request), chatTimeout),
                    std::move(stop));
}

std::optional<std::int64_t> TamselAPI::duration(const std::optional<std::string>& header,
                                                std::string_view metric) {
    if (!header) {
        return std::nullopt;
    }
    // For "cache;dur=5, total;dur=120" and the metric "total", the first entry is passed over and
    // the second gives 120. "total;dur=12.5" gives nothing, since the point is no digit.
    for (const std::string_view entry : serverTimingParts(*header, ',')) {
        std::vector<std::string_view> pieces = serverTimingParts(entry, ';');
        for (auto& piece : pieces) {
            piece = platform::trimmingSpacesAndTabs(piece);
        }
        // An entry made only of semicolons has no pieces, so the empty test must come before
        // front().
        if (pieces.empty() || pieces.front() != metric) {
            continue;
        }
        // The first matching entry decides, even when it has no duration.
        for (const std::string_view piece : pieces) {
            if (piece.starts_with("dur=")) {
                return serverTimingInteger(piece.substr(4));
            }
        }
        return std::nullopt;
    }
    return std::nullopt;
}

platform::URL TamselAPI::endpoint(std::string_view path) const {
    const auto origin = baseURL_.origin();
    // https passes for any host, http only for a loopback one, and a base URL without an origin
    // counts as not secure.
    const bool secure =
        origin && (origin->scheme == "https" || (origin->scheme == "http" && baseURL_.hasLoopbackHost()));
    if (!secure) {
        throw TransportError(TransportError::Kind::secureConnectionFailed);
    }
    auto address = baseURL_.appendingPath(path);
    if (!address) {
        throw TransportError(TransportError::Kind::other);
    }
    return std::move(*address);
}

platform::HTTPRequest TamselAPI::post(platform::URL address, const std::string& credential, std::string body,
                                      std::chrono::milliseconds timeout) {
    platform::HTTPRequest request(std::move(address));
    request.method = "POST";
    request.headers.set("Content-Type", "application/json");
    request.headers.set("Authorization", "Bearer " + credential);
    request.body = std::move(body);
    // The overall limit is the one that counts; a slow service may stay silent until it answers.
    request.idleTimeout = std::chrono::duration<double>::zero();
    request.totalTimeout = timeout;
    // A redirect therefore arrives as a plain response, and exchange turns a 302, say, into
    // unexpected(302).
    request.followsRedirects = false;
    request.maximumBodyBytes = replyBodyLimit;
    return request;
}

std::string TamselAPI::requireCredential() const {
    // The credential is fetched per call and not stored, so a changed one takes effect with the
    // next request.
    auto credential = credential_();
    if (!credential) {
        throw TamselAPIError::noCredential();
    }
    return std::move(*credential);
}

bool TamselAPI::hasCredential() const {
    // This is a snapshot: the credential may be gone when a request asks again, so callers still
    // have to handle noCredential.
    return credential_().has_value();
}

platform::HTTPSession::DataResult TamselAPI::exchange(const platform::HTTPRequest& request,
                                                      std::stop_token stop) const {
    std::optional<platform::HTTPSession::DataResult> result;
    try {
        result.emplace(session_.data(request, std::move(stop)));
    } catch (const TransportError& error) {
        // Translated so that a time-out during the request looks the same to callers as a deadline
        // that passed before it. The bare rethrow below keeps the type of the other transport
        // errors.
        if (error.kind() == TransportError::Kind::timedOut) {
            throw TamselAPIError::timedOut();
        }
        throw;
    }
    const int status = result->response.statusCode;
    if (status >= 200 && status <= 299) {
        // The content type matters only for a success; an HTML error page with status 503 still
        // ends as serverError(503).
        if (!namesJSON(result->response.value("Content-Type"))) {
            throw DecodingError("the reply is not JSON");
        }
        return std::move(*result);
    }
    if (status == 429) {
        throw TamselAPIError::rateLimited();
    }
    if (status == 413) {
        throw TamselAPIError::requestTooLarge();
    }
    if (status == 401) {
        throw TamselAPIError::unauthorized();
    }
    if (status >= 500 && status <= 599) {
        throw TamselAPIError::serverError(status);
    }
    throw TamselAPIError::unexpected(status);
}

AskReply TamselAPI::askReply(const platform::HTTPRequest& request, std::stop_token stop) const {
    const auto result = exchange(request, std::move(stop));
    auto reply = json_fields::decode<AskReplyWire>(result.body, "the ask reply");
    // Tests whether the list is present, not whether it has entries: {"searches": [], "answer":
    // "x"} returns empty Searches and drops the answer.
    if (reply.searches) {
        return AskReply::Searches{std::move(*reply.searches)};
    }
    if (reply.answer) {
        return AskReply::Answer{std::move(*reply.answer)};
    }
    // A reply such as {} decodes without error, both keys being optional, and is refused only
    // here. -1 cannot be mistaken for an HTTP status.
    throw TamselAPIError::unexpected(-1);
}

} // namespace tamsel
