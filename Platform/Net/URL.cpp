#include "Platform/Net/URL.h"

#include <algorithm>

#include "Platform/Foundation/Ascii.h"
#include "Platform/Foundation/HexDigits.h"

namespace platform {

namespace {

bool isHexDigit(char c) {
    return hex::digitValue(c) >= 0;
}

bool isUnreserved(char c) {
    return isASCIIAlphanumeric(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

bool isSubDelimiter(char c) {
    return std::string_view("!$&'()*+,;=").find(c) != std::string_view::npos;
}

// Every character is unreserved, a sub-delimiter, one of `extra`, or starts a "%" escape.
bool consistsOf(std::string_view part, std::string_view extra) {
    for (std::size_t index = 0; index < part.size(); ++index) {
        const char c = part[index];
        if (c == '%') {
            if (index + 2 >= part.size() || !isHexDigit(part[index + 1]) || !isHexDigit(part[index + 2])) {
                return false;
            }
            index += 2;
        } else if (!isUnreserved(c) && !isSubDelimiter(c) && extra.find(c) == std::string_view::npos) {
            return false;
        }
    }
    return true;
}

bool isScheme(std::string_view part) {
    if (part.empty() || !isASCIILetter(part.front())) {
        return false;
    }
    return std::ranges::all_of(
        part, [](char c) { return isASCIIAlphanumeric(c) || c == '+' || c == '-' || c == '.'; });
}

// The bracketed form of an IPv6 or future address; its contents are checked loosely, as hex digits,
// dots, colons and the characters of a future form.
bool isIPLiteral(std::string_view host) {
    return host.size() >= 2 && host.front() == '[' && host.back() == ']' &&
           consistsOf(host.substr(1, host.size() - 2), ":");
}

std::optional<int> parsePort(std::string_view digits) {
    if (!std::ranges::all_of(digits, isASCIIDigit)) {
        return std::nullopt;
    }
    long value = 0;
    for (char c : digits) {
        value = value * 10 + (c - '0');
        if (value > 65535) {
            return std::nullopt;
        }
    }
    return static_cast<int>(value);
}

} // namespace

std::optional<URL> URL::fromString(std::string_view text) {
    if (text.empty()) {
        return std::nullopt;
    }
    URL url{std::string(text)};

    std::string_view rest = text;
    if (const auto hash = rest.find('#'); hash != std::string_view::npos) {
        if (!consistsOf(rest.substr(hash + 1), ":@/?")) {
            return std::nullopt;
        }
        rest = rest.substr(0, hash);
    }
    if (const auto question = rest.find('?'); question != std::string_view::npos) {
        if (!consistsOf(rest.substr(question + 1), ":@/?")) {
            return std::nullopt;
        }
        rest = rest.substr(0, question);
    }

    std::size_t offset = 0;
    if (const auto colon = rest.find(':'); colon != std::string_view::npos && colon < rest.find('/')) {
        // Only a scheme may end in a colon before the first slash.
        if (!isScheme(rest.substr(0, colon))) {
            return std::nullopt;
        }
        url.scheme_ = Span{0, colon};
        offset = colon + 1;
    }

    if (rest.substr(offset).starts_with("//")) {
        const std::size_t authorityStart = offset + 2;
        const std::size_t authorityEnd = std::min(rest.find('/', authorityStart), rest.size());
        std::string_view authority = rest.substr(authorityStart, authorityEnd - authorityStart);
        std::size_t hostStart = authorityStart;
        if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
            if (!consistsOf(authority.substr(0, at), ":")) {
                return std::nullopt;
            }
            hostStart += at + 1;
            authority = authority.substr(at + 1);
        }
        std::string_view host = authority;
        std::optional<std::string_view> port;
        if (authority.starts_with('[')) {
            const auto close = authority.find(']');
            if (close == std::string_view::npos) {
                return std::nullopt;
            }
            host = authority.substr(0, close + 1);
            const std::string_view after = authority.substr(close + 1);
            if (!after.empty()) {
                if (after.front() != ':') {
                    return std::nullopt;
                }
                port = after.substr(1);
            }
            if (!isIPLiteral(host)) {
                return std::nullopt;
            }
        } else {
            if (const auto colon = authority.find(':'); colon != std::string_view::npos) {
                host = authority.substr(0, colon);
                port = authority.substr(colon + 1);
            }
            if (!consistsOf(host, "")) {
                return std::nullopt;
            }
        }
        if (port && !port->empty()) {
            url.port_ = parsePort(*port);
            if (!url.port_) {
                return std::nullopt;
            }
        }
        if (!host.empty()) {
            url.host_ = Span{hostStart, host.size()};
        }
        offset = authorityEnd;
    }

    if (!consistsOf(rest.substr(offset), ":@/")) {
        return std::nullopt;
    }
    url.path_ = Span{offset, rest.size() - offset};
    return url;
}

std::optional<std::string_view> URL::scheme() const {
    if (!scheme_) {
        return std::nullopt;
    }
    return std::string_view(text_).substr(scheme_->start, scheme_->length);
}

std::string_view URL::path() const {
    return std::string_view(text_).substr(path_.start, path_.length);
}

std::optional<URL::Origin> URL::origin() const {
    const auto schemeText = scheme();
    const auto hostText = host();
    if (!schemeText || !hostText) {
        return std::nullopt;
    }
    Origin result{lowercasedASCII(*schemeText), lowercasedASCII(*hostText), port_.value_or(-1)};
    if (!port_) {
        if (result.scheme == "https") {
            result.port = 443;
        } else if (result.scheme == "http") {
            result.port = 80;
        }
    }
    return result;
}

bool URL::hasLoopbackHost() const {
    const auto hostText = host();
    if (!hostText) {
        return false;
    }
    const std::string name = lowercasedASCII(*hostText);
    if (name == "localhost" || name == "[::1]") {
        return true;
    }
    // 127.0.0.0/8, written as a dotted quad.
    int parts = 0;
    std::size_t begin = 0;
    while (begin <= name.size()) {
        const std::size_t end = std::min(name.find('.', begin), name.size());
        const std::string_view part = std::string_view(name).substr(begin, end - begin);
        if (part.empty() || part.size() > 3 || !std::ranges::all_of(part, isASCIIDigit) ||
            std::stoi(std::string(part)) > 255) {
            return false;
        }
        if (parts == 0 && part != "127") {
            return false;
        }
        ++parts;
        begin = end + 1;
    }
    return parts == 4;
}

std::optional<std::string_view> URL::host() const {
    if (!host_) {
        return std::nullopt;
    }
    return std::string_view(text_).substr(host_->start, host_->length);
}

std::optional<URL> URL::appendingPath(std::string_view path) const {
    const std::size_t end = path_.start + path_.length;
    std::string joined = text_.substr(0, end);
    if (joined.ends_with('/') && path.starts_with('/')) {
        path.remove_prefix(1);
    } else if (!joined.ends_with('/') && !path.starts_with('/')) {
        joined += '/';
    }
    joined += path;
    joined += std::string_view(text_).substr(end);
    return fromString(joined);
}

std::string removingCredentials(std::string_view text) {
    const auto scheme = text.find("://");
    const std::size_t start = scheme == std::string_view::npos ? 0 : scheme + 3;
    const auto at = text.rfind('@');
    if (at == std::string_view::npos || at < start) {
        return std::string(text);
    }
    std::string result(text.substr(0, start));
    result += text.substr(at + 1);
    return result;
}

} // namespace platform
