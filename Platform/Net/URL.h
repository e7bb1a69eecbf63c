#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// A URL text that passed the generic syntax check (RFC 3986 URI reference): only allowed characters,
// well-formed escapes, a valid scheme, brackets only around an IP literal, a numeric port up to 65535.
// Nothing is percent-encoded or normalised; the text is kept as given.
class URL {
public:
    // Absent when the text is empty or breaks the syntax (a space, a stray "%", "http://h:x").
    static std::optional<URL> fromString(std::string_view text);

    // Where an absolute URL points; two URLs of one origin reach the same server.
    struct Origin {
        std::string scheme; // lower-cased
        std::string host;   // lower-cased; an IP literal keeps its brackets
        int port = -1;      // the scheme's default when not written; -1 for a scheme without one

        friend bool operator==(const Origin&, const Origin&) = default;
    };

    const std::string& string() const { return text_; }
    // Absent for a relative reference.
    std::optional<std::string_view> scheme() const;
    // The path as written (escapes kept), without query or fragment; empty when there is none.
    std::string_view path() const;
    // Scheme, host and effective port; absent without a scheme or a host.
    std::optional<Origin> origin() const;
    // "localhost", an address in 127.0.0.0/8 or [::1].
    bool hasLoopbackHost() const;
    // The host of an authority; absent without one or when it is empty. An IP literal keeps its brackets.
    std::optional<std::string_view> host() const;
    // Absent when the authority has none or an empty one ("http://h:").
    std::optional<int> port() const { return port_; }

    // This URL with `path` joined to the end of its path by one "/" ("https://h/api" and "/v1/x" give
    // "https://h/api/v1/x"); a query or fragment stays after it. Absent when the result breaks the syntax.
    std::optional<URL> appendingPath(std::string_view path) const;

    friend bool operator==(const URL& left, const URL& right) { return left.text_ == right.text_; }

private:
    struct Span {
        std::size_t start = 0;
        std::size_t length = 0;
    };

    explicit URL(std::string text) : text_(std::move(text)) {}

    std::string text_;
    std::optional<Span> scheme_;
    std::optional<Span> host_;
    Span path_;
    std::optional<int> port_;
};

// Removes what looks like a user name and password from a text that may not even parse, so that a
// rejected proxy address can be logged without its secret: everything between the scheme's "://" (or
// the start) and the last "@" goes.
std::string removingCredentials(std::string_view text);

} // namespace platform
