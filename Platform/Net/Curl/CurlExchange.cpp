/*
 * Performs one HTTP request on the calling thread with a libcurl easy handle driven by a private
 * multi handle. perform() builds an Exchange, whose run() configures the handle, loops in drive(),
 * and turns the final state into a result or an exception. libcurl feeds header lines and body
 * chunks back through static callbacks, which collect a head, then either record a redirect or
 * pass the response and its data to the handler. Callbacks never throw through libcurl: they
 * record the cause in a member and abort the transfer, and run() reads those members before
 * looking at libcurl's own code.
 */
#include "Platform/Net/Curl/CurlExchange.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <curl/curl.h>
#include <fmt/format.h>

#include "Platform/Net/TransportError.h"

namespace platform::curl {

namespace {

using SteadyClock = std::chrono::steady_clock;

// Large reads keep system calls few on fast links; libcurl caps the value itself.
constexpr long receiveBufferBytes = 256 * 1024;
// How long one wait for the socket may last before the idle deadline is checked again.
constexpr int longestPollMilliseconds = 1000;

// A library that cannot start is a transport failure like any other, tried again by the next request.
void initializeCurlOnce() {
    // An exception from the initializer leaves the static uninitialized, so the next call runs the
    // lambda again; after a success it never reruns. Concurrent first calls wait for one another.
    static const bool initialized = [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
            throw TransportError(TransportError::Kind::other);
        }
        return true;
    }();
    (void)initialized;
}

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

std::string_view trimmed(std::string_view text) {
    const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// A field that would end the header line early lets a value smuggle in fields of its own.
void checkHeaderText(std::string_view text) {
    // The explicit length 3 keeps the NUL in the search set; built from the bare literal, the view
    // would stop before it.
    if (text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) {
        throw std::invalid_argument("HTTP header fields must not contain line breaks or NUL");
    }
}

// Other 3xx statuses, such as 304, reach the handler as ordinary answers.
bool isFollowedRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Consulted by run() only once it has ruled out a handler error, a redirect, a cancellation and a
// deadline, since those also end the transfer with an error code.
TransportError::Kind kindOf(CURLcode code) {
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
        return TransportError::Kind::timedOut;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return TransportError::Kind::cannotFindHost;
    case CURLE_COULDNT_CONNECT:
        return TransportError::Kind::cannotConnectToHost;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
        return TransportError::Kind::networkConnectionLost;
    case CURLE_SSL_CONNECT_ERROR:
        return TransportError::Kind::secureConnectionFailed;
    default:
        return TransportError::Kind::other;
    }
}

struct URLHandleDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// A "Location" resolved against the address that sent it; absent when it is no http(s) URL.
std::optional<URL> redirectTarget(const URL& base, const std::optional<std::string>& location) {
    if (!location || location->empty()) {
        return std::nullopt;
    }
    std::unique_ptr<CURLU, URLHandleDeleter> handle(curl_url());
    char* resolved = nullptr;
    // Setting a URL on a handle that already holds one resolves the new one against it: with a
    // base path of /a/b, a location of "c" gives /a/c. The base must therefore be set first.
    if (!handle || curl_url_set(handle.get(), CURLUPART_URL, base.string().c_str(), 0) != CURLUE_OK ||
        curl_url_set(handle.get(), CURLUPART_URL, location->c_str(), 0) != CURLUE_OK ||
        curl_url_get(handle.get(), CURLUPART_URL, &resolved, 0) != CURLUE_OK) {
        return std::nullopt;
    }
    auto target = URL::fromString(resolved);
    curl_free(resolved);
    if (!target || !target->origin() ||
        (target->origin()->scheme != "http" && target->origin()->scheme != "https")) {
        return std::nullopt;
    }
    return target;
}

// Serves a single run. It keeps references to its arguments and hands its own address to libcurl,
// so the arguments must outlive it and it must stay in place during the transfer.
class Exchange {
public:
    Exchange(const HTTPSessionConfiguration& configuration, const HTTPRequest& request,
             HTTPStreamHandler& handler)
        : configuration_(configuration), request_(request), handler_(handler) {}

    CurlExchange::Result run(const std::stop_token& stop) {
        initializeCurlOnce();
        std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
        std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
        if (!easy || !multi) {
            throw TransportError(TransportError::Kind::other);
        }
        easy_ = easy.get();
        // libcurl keeps only a pointer to the header list, so this local has to live until the
        // transfer is over.
        const auto headers = configure();

        curl_multi_add_handle(multi.get(), easy_);
        const CURLcode code = drive(multi.get(), stop);
        curl_multi_remove_handle(multi.get(), easy_);

        // A handler exception, a redirect and a handler's cancel all make a callback return 0,
        // which libcurl reports as a write error. These causes are checked before `code`, or each
        // would surface as a plain transport failure.
        if (handlerError_) {
            std::rethrow_exception(handlerError_);
        }
        if (redirect_) {
            return {*response_, redirect_};
        }
        if (cancelRequested_ || handlerCancelled_) {
            throw TransportError(TransportError::Kind::cancelled);
        }
        if (timedOut_) {
            throw TransportError(TransportError::Kind::timedOut);
        }
        if (code != CURLE_OK) {
            throw TransportError(kindOf(code));
        }
        // Only finishHead() sets the response, so a transfer that succeeds without a complete
        // final head counts as a failure.
        if (!response_) {
            throw TransportError(TransportError::Kind::other);
        }
        return {*response_, std::nullopt};
    }

private:
    std::unique_ptr<curl_slist, ListDeleter> configure() {
        curl_easy_setopt(easy_, CURLOPT_URL, request_.url.string().c_str());
        curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
        // Keeps libcurl from using signals, which are process-wide and unsuited to a program with
        // several threads.
        curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
        // Redirects are not followed here: finishHead() resolves the target and run() returns it
        // to the caller.
        curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(easy_, CURLOPT_BUFFERSIZE, receiveBufferBytes);
        curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &Exchange::onHeader);
        curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &Exchange::onBody);
        curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
        // Without this, a proxy's answer to CONNECT would pass through onHeader, and its 200 would
        // be taken for the server's final head.
        curl_easy_setopt(easy_, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
        if (request_.idleTimeout.count() > 0) {
            const auto idle = std::chrono::duration_cast<std::chrono::milliseconds>(request_.idleTimeout);
            // At least 1, because libcurl reads 0 as its default connect timeout; an idle limit
            // under a millisecond truncates to 0.
            curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS,
                             std::max<long>(1, static_cast<long>(idle.count())));
        }
        configureProxy();
        configureMethod();

        std::unique_ptr<curl_slist, ListDeleter> list;
        const auto append = [&](const std::string& line) {
            // On failure the old list is untouched and still owned by `list`, so throwing frees
            // it.
            curl_slist* extended = curl_slist_append(list.get(), line.c_str());
            if (extended == nullptr) {
                throw TransportError(TransportError::Kind::other);
            }
            (void)list.release();
            // Appending to a non-empty list returns the same head pointer. Had `list` not released
            // it first, reset() would free the very list it is given.
            list.reset(extended);
        };
        for (const auto& [name, value] : request_.headers.fields()) {
            checkHeaderText(name);
            checkHeaderText(value);
            // "Name;" is libcurl's way to send a field with an empty value.
            append(value.empty() ? name + ";" : name + ": " + value);
        }
        // Without this libcurl waits for a "100 Continue" before sending a larger body.
        if (!request_.body.empty()) {
            // A name with a colon and no value tells libcurl to leave out the header it would add
            // itself.
            append("Expect:");
        }
        curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, list.get());
        return list;
    }

    // The proxy is picked by the scheme of the request, but is itself always addressed over http;
    // an https request is tunnelled through it.
    void configureProxy() {
        const auto scheme = request_.url.origin() ? request_.url.origin()->scheme : std::string();
        const auto& proxy = scheme == "https" ? configuration_.proxies.https : configuration_.proxies.http;
        // An empty proxy turns libcurl's own environment lookup off, so only the session decides.
        proxy_ = proxy ? fmt::format("http://{}:{}", proxy->host, proxy->port) : std::string();
        curl_easy_setopt(easy_, CURLOPT_PROXY, proxy_.c_str());
        // An empty list overrides the no_proxy environment variable, which could otherwise bypass
        // the chosen proxy.
        curl_easy_setopt(easy_, CURLOPT_NOPROXY, "");
    }

    void configureMethod() {
        const std::string& method = request_.method;
        checkHeaderText(method);
        // A GET with a body falls through to the general path below and is sent as a body with GET
        // as its custom method.
        if (method == "GET" && request_.body.empty()) {
            curl_easy_setopt(easy_, CURLOPT_HTTPGET, 1L);
            return;
        }
        if (method == "HEAD") {
            curl_easy_setopt(easy_, CURLOPT_NOBODY, 1L);
            return;
        }
        // The explicit size lets the body contain NUL bytes. libcurl does not copy the data, so
        // the request's body must stay unchanged until the transfer ends.
        curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request_.body.size()));
        curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, request_.body.data());
        if (method != "POST") {
            curl_easy_setopt(easy_, CURLOPT_CUSTOMREQUEST, method.c_str());
        }
    }

    // Runs the transfer to its end, waking for cancellation at once and for the idle and overall deadlines.
    CURLcode drive(CURLM* multi, const std::stop_token& stop) {
        // May run on another thread, or right here if stop was already requested, in which case
        // the loop never starts. Its destructor waits for a running callback, so `multi` is not
        // woken after drive() returns.
        std::stop_callback onStop(stop, [this, multi] {
            cancelRequested_ = true;
            curl_multi_wakeup(multi);
        });
        const bool hasIdleLimit = request_.idleTimeout.count() > 0;
        const bool hasTotalLimit = request_.totalTimeout.count() > 0;
        lastActivity_ = SteadyClock::now();
        const auto totalDeadline = lastActivity_ + request_.totalTimeout;

        int running = 1;
        while (!cancelRequested_) {
            // The header and body callbacks run inside this call, on this thread, so the members
            // they share with the loop need no lock; only cancelRequested_ is set from elsewhere.
            if (curl_multi_perform(multi, &running) != CURLM_OK) {
                return CURLE_FAILED_INIT;
            }
            if (running == 0) {
                break;
            }
            auto wait = std::chrono::milliseconds(longestPollMilliseconds);
            if (hasIdleLimit) {
                // Quiet time counts from the start or from the last header line or body chunk
                // received, whichever is later.
                const auto quiet = SteadyClock::now() - lastActivity_;
                if (quiet >= request_.idleTimeout) {
                    timedOut_ = true;
                    return CURLE_OPERATION_TIMEDOUT;
                }
                // The cast rounds down, so a millisecond is added to wake just past the deadline:
                // 0.4 ms left waits 1 ms rather than 0, which would spin. With 5 s left the wait
                // stays at the 1000 ms cap.
                const auto left =
                    std::chrono::duration_cast<std::chrono::milliseconds>(request_.idleTimeout - quiet);
                wait = std::clamp(left + std::chrono::milliseconds(1), std::chrono::milliseconds(1), wait);
            }
            if (hasTotalLimit) {
                const auto now = SteadyClock::now();
                if (now >= totalDeadline) {
                    timedOut_ = true;
                    return CURLE_OPERATION_TIMEDOUT;
                }
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(totalDeadline - now);
                // The wait found so far is the upper bound, so the nearer deadline wins: 301 ms
                // from the idle limit and 120 ms left overall gives 121 ms.
                wait = std::clamp(left + std::chrono::milliseconds(1), std::chrono::milliseconds(1), wait);
            }
            // A wakeup sent before this call is remembered and makes it return at once, so a stop
            // arriving after the loop's check is not lost.
            curl_multi_poll(multi, nullptr, 0, static_cast<int>(wait.count()), nullptr);
        }
        if (cancelRequested_) {
            return CURLE_ABORTED_BY_CALLBACK;
        }
        int queued = 0;
        // The multi handle holds one transfer, so the first completion message is this one's
        // result.
        while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
            if (message->msg == CURLMSG_DONE) {
                return message->data.result;
            }
        }
        return CURLE_FAILED_INIT;
    }

    // Returning a count other than the one offered makes libcurl abort the transfer; 0 is how
    // header() and body() stop it.
    static std::size_t onHeader(char* buffer, std::size_t size, std::size_t count, void* context) {
        auto& self = *static_cast<Exchange*>(context);
        const std::size_t length = size * count;
        return self.header(std::string_view(buffer, length)) ? length : 0;
    }

    static std::size_t onBody(char* buffer, std::size_t size, std::size_t count, void* context) {
        auto& self = *static_cast<Exchange*>(context);
        const std::size_t length = size * count;
        return self.body(std::string_view(buffer, length)) ? length : 0;
    }

    bool header(std::string_view raw) {
        lastActivity_ = SteadyClock::now();
        if (raw.starts_with("HTTP/")) {
            // A new head: an interim answer's fields are not the final one's.
            status_ = parseStatus(raw);
            fields_ = {};
            return true;
        }
        const std::string_view line = trimmed(raw);
        if (!line.empty()) {
            // The test needs the raw line, since trimming has already removed the leading blank
            // that marks a continuation.
            if ((raw.front() == ' ' || raw.front() == '\t') && !fields_.empty()) {
                // An obsolete folded continuation of the previous field.
                fields_.back().second += " " + std::string(line);
            } else if (const auto colon = line.find(':'); colon != std::string_view::npos && colon > 0) {
                fields_.emplace_back(std::string(trimmed(line.substr(0, colon))),
                                     std::string(trimmed(line.substr(colon + 1))));
            }
            return true;
        }
        // Also covers a status that could not be parsed: its head is passed over, and without a
        // later valid one run() reports a failure.
        if (!status_ || *status_ < 200) {
            return true; // the end of an interim head: the real one follows
        }
        return finishHead();
    }

    // Runs at the blank line closing a final head. Returns false to abort the transfer, after
    // setting the member that tells run() why.
    bool finishHead() {
        HTTPHeaders headers;
        for (auto& [name, value] : fields_) {
            headers.add(std::move(name), std::move(value));
        }
        response_.emplace(request_.url, *status_, std::move(headers), -1);
        // Computed from the stored response because the local headers have been moved into it.
        response_->expectedContentLength = expectedLength(response_->headers);
        if (request_.followsRedirects && isFollowedRedirect(*status_)) {
            // When no usable target results, the redirect goes on to the handler like any other
            // answer, body included.
            if (auto target = redirectTarget(request_.url, response_->headers.value("Location"))) {
                redirect_ = std::move(target);
                return false; // the redirect's own body is of no interest
            }
        }
        try {
            if (handler_.didReceiveResponse(*response_) == HTTPStreamHandler::Disposition::cancel) {
                handlerCancelled_ = true;
                return false;
            }
        } catch (...) {
            // An exception must not unwind through libcurl's C frames; it is kept here and
            // rethrown by run().
            handlerError_ = std::current_exception();
            return false;
        }
        headDelivered_ = true;
        return true;
    }

    bool body(std::string_view chunk) {
        lastActivity_ = SteadyClock::now();
        // Stops delivery promptly when a stop arrives while one perform call is still handing over
        // chunks.
        if (cancelRequested_) {
            return false;
        }
        // Bytes arriving before the handler has accepted a response are dropped without ending the
        // transfer.
        if (!headDelivered_) {
            return true;
        }
        try {
            if (!handler_.didReceiveData(chunk)) {
                handlerCancelled_ = true;
                return false;
            }
        } catch (...) {
            handlerError_ = std::current_exception();
            return false;
        }
        return true;
    }

    static std::optional<int> parseStatus(std::string_view line) {
        const auto space = line.find(' ');
        if (space == std::string_view::npos) {
            return std::nullopt;
        }
        // "HTTP/1.1 404 Not Found" gives "404". All the characters taken must be digits, so
        // "HTTP/1.1 20" followed by a line break yields no status.
        const std::string_view digits = line.substr(space + 1, 3);
        int status = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), status);
        if (error != std::errc() || end != digits.data() + digits.size()) {
            return std::nullopt;
        }
        return status;
    }

    // Gives -1 for an unknown length. A Transfer-Encoding field overrides any Content-Length, as
    // the body's framing then sets its extent.
    static std::int64_t expectedLength(const HTTPHeaders& headers) {
        if (headers.contains("Transfer-Encoding")) {
            return -1;
        }
        const auto length = headers.value("Content-Length");
        if (!length) {
            return -1;
        }
        std::int64_t value = -1;
        const auto [end, error] = std::from_chars(length->data(), length->data() + length->size(), value);
        // The whole value must be one non-negative number: "1024" gives 1024, while "12, 12", "-5"
        // and a number too large for 64 bits give -1.
        if (error != std::errc() || end != length->data() + length->size() || value < 0) {
            return -1;
        }
        return value;
    }

    const HTTPSessionConfiguration& configuration_;
    const HTTPRequest& request_;
    HTTPStreamHandler& handler_;
    // Not owned: run() holds the handle, and this pointer is of use only while run() is active.
    CURL* easy_ = nullptr;
    std::string proxy_;

    // Status and fields of the head being read; each new status line replaces both.
    std::optional<int> status_;
    std::vector<HTTPHeaders::Field> fields_;
    std::optional<HTTPResponse> response_;
    std::optional<URL> redirect_;
    bool headDelivered_ = false;
    bool handlerCancelled_ = false;
    // The idle or the overall deadline passed.
    bool timedOut_ = false;
    std::exception_ptr handlerError_;
    // Atomic because the stop callback may set it from another thread while the transfer loop
    // reads it.
    std::atomic<bool> cancelRequested_{false};
    SteadyClock::time_point lastActivity_;
};

} // namespace

// Each call creates and destroys its own handles, so no connection is kept for the next one, and
// calls share only libcurl's global setup.
CurlExchange::Result CurlExchange::perform(const HTTPSessionConfiguration& configuration,
                                           const HTTPRequest& request, HTTPStreamHandler& handler,
                                           const std::stop_token& stop) {
    Exchange exchange(configuration, request, handler);
    return exchange.run(stop);
}

} // namespace platform::curl
