/*
 * Builds hub requests and interprets what comes back: paging, delay and stored-file headers, and
 * bodies that turn out to be markup. request() joins the environment's token with the origin test
 * in mayCarryToken(), so callers need not decide on credentials themselves. The header readers
 * return an empty optional for a missing or malformed field instead of throwing. The body checks
 * look at a bounded prefix, and validateJSONResponse() falls back on looksLikeHTML() when that
 * prefix is not valid UTF-8. The HTTP session is one shared object, made on first use.
 */
#include "Sonqua/Shared/Hub/HFClient.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <vector>

#include "Platform/Foundation/Ascii.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/Environment.h"
#include "Platform/Foundation/Utf8.h"
#include "Platform/Net/HTTPDate.h"
#include "Platform/Net/NetworkAccess.h"
#include "Platform/Text/CaseMapping.h"
#include "Platform/Text/Graphemes.h"
#include "Platform/Text/Trimming.h"
#include "Sonqua/Shared/Download/DownloadError.h"
#include "Sonqua/Shared/Download/ModelRegistry.h"

namespace sonqua {

namespace {

// Counted in graphemes, so the excerpt in an error never ends inside a visible character.
constexpr std::size_t snippetCharacters = 100;

// The cut is made by bytes and can split a multi-byte character, which the callers have to allow
// for.
std::string_view firstBytes(std::string_view bytes) {
    return bytes.substr(0, std::min(bytes.size(), HFClient::sniffedBytes));
}

std::string_view trimmedSpaces(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

// Whether the "rel=" parameter of one Link entry's parameters names the relation "next".
bool namesNext(std::string_view parameters) {
    const std::string lowered = platform::lowercasedASCII(parameters);
    const auto rel = lowered.find("rel=");
    if (rel == std::string::npos) {
        return false;
    }
    std::string_view value(lowered);
    value = value.substr(rel + 4);
    // Cuts the value off at the next parameter; without a semicolon the search gives npos and the
    // rest of the text is taken.
    value = trimmedSpaces(value.substr(0, value.find(';')));
    while (!value.empty() && value.front() == '"') {
        value.remove_prefix(1);
    }
    while (!value.empty() && value.back() == '"') {
        value.remove_suffix(1);
    }
    // A relation may list several names separated by spaces, so each is compared whole: "prev
    // next" matches at its second word, while "nextpage" does not match.
    while (!value.empty()) {
        const auto space = value.find(' ');
        if (value.substr(0, space) == "next") {
            return true;
        }
        if (space == std::string_view::npos) {
            break;
        }
        value.remove_prefix(space + 1);
    }
    return false;
}

// A decimal number as the whole text: digits, a fraction, an exponent, "inf" or "nan".
std::optional<double> decimalNumber(std::string_view text) {
    // std::from_chars does not accept a leading plus sign.
    if (text.starts_with('+')) {
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must use up the whole text. "120" passes, while "120 s" or an HTTP date does not,
    // and neither does a value out of range for a double.
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

} // namespace

const platform::HTTPSession& HFClient::session() {
    static const platform::HTTPSession shared([] {
        platform::HTTPSessionConfiguration configuration;
        if (auto proxies = ModelRegistry::configureProxySettings()) {
            configuration.proxies = *proxies;
        }
        return configuration;
    }());
    return shared;
}

bool HFClient::offlineMode() {
    return platform::NetworkAccess::isOffline();
}

void HFClient::setOfflineMode(bool offline) {
    platform::NetworkAccess::setOffline(offline);
}

std::optional<std::string> HFClient::huggingFaceToken() {
    for (const char* name : {"HF_TOKEN", "HUGGING_FACE_HUB_TOKEN", "HUGGINGFACEHUB_API_TOKEN"}) {
        if (auto token = platform::Environment::get(name)) {
            return token;
        }
    }
    return std::nullopt;
}

bool HFClient::mayCarryToken(const platform::URL& url) {
    const auto base = platform::URL::fromString(ModelRegistry::baseURL());
    const auto origin = url.origin();
    // Origins cover scheme, host and port, so a registry on one loopback port does not let the
    // token go to another port of the same host. An address without an origin is refused.
    if (!base || !origin || base->origin() != origin) {
        return false;
    }
    return origin->scheme == "https" || (origin->scheme == "http" && url.hasLoopbackHost());
}

platform::HTTPRequest HFClient::request(const platform::URL& url, double timeoutSeconds) {
    platform::HTTPRequest request(url);
    request.idleTimeout = std::chrono::duration<double>(timeoutSeconds);
    // The token is looked up anew for each request, so a changed environment variable applies to
    // the next one built.
    if (auto token = huggingFaceToken(); token && mayCarryToken(url)) {
        request.headers.set("Authorization", "Bearer " + *token);
    }
    return request;
}

std::optional<platform::URL> HFClient::nextPageURL(const platform::HTTPResponse& response) {
    const auto header = response.value("Link");
    if (!header) {
        return std::nullopt;
    }
    std::string_view remaining = *header;
    // Takes one entry per turn: the target between the angle brackets, then its parameters up to
    // the next comma. With a "prev" entry followed by a "next" entry, the first turn moves past
    // the comma and the second returns its target.
    while (!remaining.empty()) {
        const auto open = remaining.find('<');
        if (open == std::string_view::npos) {
            return std::nullopt;
        }
        const auto close = remaining.find('>', open + 1);
        if (close == std::string_view::npos) {
            return std::nullopt;
        }
        const std::string_view target = remaining.substr(open + 1, close - open - 1);
        const std::string_view afterTarget = remaining.substr(close + 1);
        // The search starts after the closing bracket, so a comma inside the target address does
        // not split the entry.
        const auto comma = afterTarget.find(',');
        if (namesNext(afterTarget.substr(0, comma))) {
            return platform::URL::fromString(target);
        }
        if (comma == std::string_view::npos) {
            return std::nullopt;
        }
        remaining = afterTarget.substr(comma + 1);
    }
    return std::nullopt;
}

std::optional<double> HFClient::retryAfter(const platform::HTTPResponse& response) {
    const auto header = response.value("Retry-After");
    if (!header) {
        return std::nullopt;
    }
    // The number form is tried first; a date fails it at once and goes on to the date parser.
    if (const auto seconds = decimalNumber(*header)) {
        // NaN needs its own test, because comparing it with 0 is false.
        if (std::isnan(*seconds) || *seconds < 0) {
            return 0.0;
        }
        return *seconds;
    }
    if (const auto date = platform::parseHTTPDate(*header)) {
        // A date 30 seconds ahead gives about 30, by the local clock, and one already past gives
        // 0.
        return std::max(0.0, date->secondsSince(platform::Date::now()));
    }
    return std::nullopt;
}

std::optional<std::int64_t> HFClient::linkedSize(const platform::HTTPResponse& response) {
    const auto header = response.value("X-Linked-Size");
    if (!header) {
        return std::nullopt;
    }
    const std::string_view digits = platform::trimmingWhitespace(*header);
    std::int64_t size = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), size);
    // Trailing text, overflow and negative values all count as no announcement: "1048576" is
    // taken, "1048576 bytes" is not.
    if (error != std::errc() || end != digits.data() + digits.size() || size < 0) {
        return std::nullopt;
    }
    return size;
}

std::optional<std::string> HFClient::linkedSha256(const platform::HTTPResponse& response) {
    const auto header = response.value("X-Linked-Etag");
    if (!header) {
        return std::nullopt;
    }
    std::string_view tag = platform::trimmingWhitespace(*header);
    if (tag.starts_with("W/")) {
        tag.remove_prefix(2);
    }
    // The length test keeps a lone quote from being read as both the opening and the closing one.
    if (tag.size() >= 2 && tag.front() == '"' && tag.back() == '"') {
        tag = tag.substr(1, tag.size() - 2);
    }
    // An entity tag need not be a digest, so anything but 64 hexadecimal digits is ignored; a
    // 40-digit hash is one such case. The cast matters because isxdigit is undefined for negative
    // char values.
    if (tag.size() != 64 ||
        !std::ranges::all_of(tag, [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; })) {
        return std::nullopt;
    }
    return platform::lowercased(std::string(tag));
}

bool HFClient::looksLikeHTML(std::string_view bytes) {
    // The prefix may end in the middle of a character or hold arbitrary binary data, so it is
    // repaired before the case mapping.
    const std::string text = platform::lowercased(platform::repairedUtf8(firstBytes(bytes)));
    const std::string_view start = platform::trimmingWhitespace(text);
    return start.starts_with("<!doctype html") || start.starts_with("<html") || start.starts_with("<?xml");
}

void HFClient::validateJSONResponse(std::string_view bytes, std::string_view path) {
    const std::string_view head = firstBytes(bytes);
    // Invalid UTF-8 is not an error in itself, since a sound JSON answer can have a character
    // split at byte 512. Such a body is refused if it looks like HTML, with no excerpt, and
    // otherwise passes.
    if (!platform::isValidUtf8(head)) {
        if (looksLikeHTML(bytes)) {
            throw DownloadError::htmlErrorResponse(std::string(path), "");
        }
        return;
    }
    const std::string_view text = platform::trimmingWhitespace(head);
    // No JSON value begins with "<", so this catches any markup, not just the openings
    // looksLikeHTML() knows.
    if (!text.starts_with('<')) {
        return;
    }
    std::string snippet;
    std::size_t count = 0;
    for (const auto& character : platform::graphemes(text)) {
        // The count is compared before it is raised, so graphemes 0 to 99 are kept and the loop
        // ends at the 101st.
        if (count++ == snippetCharacters) {
            break;
        }
        snippet += character;
    }
    throw DownloadError::htmlErrorResponse(std::string(path), std::move(snippet));
}

} // namespace sonqua
