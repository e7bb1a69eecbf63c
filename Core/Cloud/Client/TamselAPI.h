#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Cloud/AskReply.h"
#include "Core/Cloud/AskRoundWire.h"
#include "Core/Cloud/ChatRequestWire.h"
#include "Core/Transcription/Transcript.h"
#include "Platform/Concurrency/Clock.h"
#include "Platform/Net/HTTPSession.h"
#include "Platform/Net/URL.h"

namespace tamsel {

// The one client of the maker's cloud service: cleanup of a dictation's text, the warm-up before it,
// meeting notes, and the steps of ask and chat exchanges. Each is a POST of a JSON body with the
// bearer credential, answered by a typed result. The client keeps no state beyond what it is made
// with, never retries, never follows a redirect (the credential goes to the base URL's origin only)
// and writes nothing to the log, so no address, header or body of a request is ever logged.
//
// Every operation runs on the calling thread until its answer, and several may run at once from
// different threads. Requesting `stop` cancels the request. Transport failures reach the caller as the
// HTTP layer's own errors (TransportError, NetworkOfflineError while the offline switch is on), except
// a time-out, which is TamselAPIError::timedOut. A base URL that is neither https nor http to this
// computer is refused before anything is sent, as TransportError secureConnectionFailed; certificates
// are always verified. A reply body past 4 MiB throws ResponseTooLargeError and is not kept. A success
// whose Content-Type names another type than JSON, or whose body does not have the reply's form, throws
// DecodingError.
// Statuses that are no success throw TamselAPIError: 401 unauthorized, 413 requestTooLarge,
// 429 rateLimited, 500 to 599 serverError, any other (a redirect included) unexpected with the status.
class TamselAPI {
public:
    // The bearer credential, or nothing when the user has none. Asked afresh by every request, from
    // whichever thread makes it.
    using CredentialProvider = std::function<std::optional<std::string>()>;

    struct CleanResult {
        std::string text;
        // The service's own timing of the request and of its upstream model, in milliseconds, when
        // its Server-Timing header gives them.
        std::optional<std::int64_t> serverMs;
        std::optional<std::int64_t> upstreamMs;

        friend bool operator==(const CleanResult&, const CleanResult&) = default;
    };

    struct EnhanceResult {
        std::string markdown;
        // A title the service suggests for the meeting.
        std::optional<std::string> title;

        friend bool operator==(const EnhanceResult&, const EnhanceResult&) = default;
    };

    // The app's credential is the Secret Service item with "service" = the bundle identifier and
    // "account" = this.
    static constexpr std::string_view credentialAccount = "cloud";

    // The longest each request may take, all of it; a cleanup gets the time left until its deadline.
    static constexpr std::chrono::seconds warmTimeout{5};
    static constexpr std::chrono::seconds enhanceTimeout{190};
    static constexpr std::chrono::seconds askTimeout{70};
    static constexpr std::chrono::seconds chatTimeout{70};

    // Nothing is sent. `clock` is the one a cleanup's deadline is an instant of: the continuous clock,
    // which keeps counting while the computer sleeps.
    TamselAPI(platform::URL baseURL, CredentialProvider credential, platform::HTTPSession session,
              std::shared_ptr<platform::Clock> clock = platform::ContinuousClock::shared());

    // The dictated text cleaned up for its destination: the application's bundle identifier, the web
    // domain, the user's vocabulary and text around the cursor, each left out when absent. At or after
    // `deadline` it throws timedOut without asking for the credential or sending anything; before it,
    // the request may take exactly the time that is left. Without a credential: noCredential. A cleanup
    // over 2,000 characters and over four times as long as `text` is none: unexpected(-1).
    CleanResult clean(const std::string& text, const std::optional<std::string>& bundleID,
                      const std::optional<std::string>& domain,
                      const std::optional<std::vector<std::string>>& vocabulary,
                      const std::optional<std::string>& context, platform::Clock::TimePoint deadline,
                      std::stop_token stop = {}) const;

    // Whether the user has a credential now, so that a feature that runs by itself is not attempted
    // without one. Asks the provider, as a request would.
    bool hasCredential() const;

    // Wakes the service before a cleanup. Returns when the request has ended, however it ended; sends
    // nothing without a credential. Never throws.
    void warm(std::stop_token stop = {}) const noexcept;

    // Notes written by the service from a meeting's transcript, the user's notes and the attendees'
    // names. Without a credential: noCredential.
    EnhanceResult enhance(const std::vector<TranscriptTurn>& speech, const std::string& notes,
                          const std::vector<std::string>& attendees, std::stop_token stop = {}) const;

    // One step of a question over all meetings: `now` is today as "yyyy-MM-dd", `round` counts from 1
    // and `searches` holds the rounds answered so far. A reply with searches (even none) asks for
    // another round and wins over an answer; one with neither throws unexpected(-1). Without a
    // credential: noCredential.
    AskReply ask(const std::string& question, const std::string& now, std::int64_t round,
                 const std::vector<AskRoundWire>& searches, std::stop_token stop = {}) const;

    // One step of a chat exchange about one meeting; the reply reads as ask's does.
    AskReply chat(const ChatRequestWire& request, std::stop_token stop = {}) const;

    // The duration in whole milliseconds of `metric` in a Server-Timing header value: the first entry
    // named exactly `metric` decides, through its first "dur=" parameter, which must be a whole
    // number. Nothing when the header is absent, the entry is missing or has no such duration.
    static std::optional<std::int64_t> duration(const std::optional<std::string>& header,
                                                std::string_view metric);

private:
    // The address of `path` under the base URL; throws secureConnectionFailed when the base would
    // carry the credential in the clear.
    platform::URL endpoint(std::string_view path) const;
    // A POST of `body` to `address` with the credential and an overall limit of `timeout`.
    static platform::HTTPRequest post(platform::URL address, const std::string& credential, std::string body,
                                      std::chrono::milliseconds timeout);
    // The credential, or noCredential when there is none.
    std::string requireCredential() const;
    // Sends the request and returns a success; maps a time-out and every other status to TamselAPIError.
    platform::HTTPSession::DataResult exchange(const platform::HTTPRequest& request,
                                               std::stop_token stop) const;
    AskReply askReply(const platform::HTTPRequest& request, std::stop_token stop) const;

    platform::URL baseURL_;
    CredentialProvider credential_;
    platform::HTTPSession session_;
    std::shared_ptr<platform::Clock> clock_;
};

} // namespace tamsel
