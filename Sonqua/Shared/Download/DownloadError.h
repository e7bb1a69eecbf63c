#pragma once

#include <exception>
#include <string>
#include <variant>
#include <vector>

#include "Platform/Foundation/Error.h"

namespace sonqua {

// The one error of the model download stack. Each case has one fixed description, which reaches
// the readiness display and the logs verbatim; code decides by the case, never by the text.
class DownloadError : public platform::Error {
public:
    // HTTP 429 or 503.
    struct RateLimited {
        int statusCode;
        std::string message;
    };
    // Any other status outside 200-299; the underlying error is then an HTTPStatusError.
    struct DownloadFailed {
        std::string path;
        std::exception_ptr underlying;
    };
    struct ModelNotFound {
        std::string path;
    };
    // A JSON answer that turned out to be an HTML page.
    struct HtmlErrorResponse {
        std::string path;
        std::string snippet;
    };
    struct InvalidArtifact {
        std::string path;
        std::string reason;
    };
    struct Stalled {
        std::string path;
        double window; // seconds
    };
    // Offline mode refused a network operation.
    struct NetworkDisabled {
        std::string operation;
    };
    // Offline mode found required files absent.
    struct ModelMissing {
        std::string repo;
        std::vector<std::string> missing;
    };
    struct InvalidResponse {};

    using Case = std::variant<RateLimited, DownloadFailed, ModelNotFound, HtmlErrorResponse, InvalidArtifact,
                              Stalled, NetworkDisabled, ModelMissing, InvalidResponse>;

    explicit DownloadError(Case value);

    static DownloadError rateLimited(int statusCode, std::string message);
    static DownloadError downloadFailed(std::string path, std::exception_ptr underlying);
    static DownloadError modelNotFound(std::string path);
    static DownloadError htmlErrorResponse(std::string path, std::string snippet);
    static DownloadError invalidArtifact(std::string path, std::string reason);
    static DownloadError stalled(std::string path, double window);
    static DownloadError networkDisabled(std::string operation);
    static DownloadError modelMissing(std::string repo, std::vector<std::string> missing);
    static DownloadError invalidResponse();

    const Case& value() const { return value_; }
    template <class T> const T* get() const { return std::get_if<T>(&value_); }
    template <class T> bool is() const { return std::holds_alternative<T>(value_); }

    std::string errorDescription() const { return what(); }

private:
    static std::string description(const Case& value);

    Case value_;
};

} // namespace sonqua
