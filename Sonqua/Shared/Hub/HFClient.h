#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Net/HTTPRequest.h"
#include "Platform/Net/HTTPResponse.h"
#include "Platform/Net/HTTPSession.h"
#include "Platform/Net/URL.h"

namespace sonqua {

// The hub routines the whole download stack shares: the one HTTP session, the offline switch, the
// access token, the paging and Retry-After headers, and the detection of HTML error pages served
// where JSON or model bytes were expected.
class HFClient {
public:
    HFClient() = delete;

    // Made on first use with the registry's proxies (read once, then never again).
    static const platform::HTTPSession& session();

    // The process-wide offline switch; while it is on no request of the package leaves the process.
    static bool offlineMode();
    static void setOfflineMode(bool offline);

    // HF_TOKEN, else HUGGING_FACE_HUB_TOKEN, else HUGGINGFACEHUB_API_TOKEN, read on every call; a set
    // variable wins even when empty.
    static std::optional<std::string> huggingFaceToken();

    // The idle time-out of a model file or small-file fetch, in seconds.
    static constexpr double fetchTimeoutSeconds = 1800;

    // A GET of `url` with this idle time-out, carrying "Authorization: Bearer <token>" when there is a
    // token and the request goes to the registry's own origin over https (plain http only to a loopback
    // host), so the token never reaches another server.
    static platform::HTTPRequest request(const platform::URL& url, double timeoutSeconds);
    static bool mayCarryToken(const platform::URL& url);

    // The target of the "Link" entry whose relation includes "next".
    static std::optional<platform::URL> nextPageURL(const platform::HTTPResponse& response);
    // "Retry-After" in seconds: a number (negative or not-a-number as 0) or an HTTP date (past as 0).
    static std::optional<double> retryAfter(const platform::HTTPResponse& response);
    // What the hub announces of a stored (LFS) file, on the redirect to its bytes or on the answer itself:
    // its size ("X-Linked-Size") and its SHA-256 ("X-Linked-Etag", 64 hexadecimal digits, quoted or not,
    // given in lower case); absent when the field is missing or is not one.
    static std::optional<std::int64_t> linkedSize(const platform::HTTPResponse& response);
    static std::optional<std::string> linkedSha256(const platform::HTTPResponse& response);
    // How much of a body looksLikeHTML reads.
    static constexpr std::size_t sniffedBytes = 512;
    // Whether the first sniffedBytes bytes begin, after white space, with "<!doctype html", "<html"
    // or "<?xml", in any case.
    static bool looksLikeHTML(std::string_view bytes);
    // Throws DownloadError::HtmlErrorResponse when a JSON answer is an HTML or XML page instead.
    static void validateJSONResponse(std::string_view bytes, std::string_view path);
};

} // namespace sonqua
