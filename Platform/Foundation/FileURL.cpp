/*
 * Converts between absolute paths and file URLs: one direction percent-encodes the path but keeps
 * its slashes, the other checks scheme and host, then decodes byte by byte up to a query or
 * fragment.
 */
#include "Platform/Foundation/FileURL.h"

#include "Platform/Foundation/HexDigits.h"
#include "Platform/Foundation/PercentEncoding.h"

namespace platform {

std::string fileURLString(const std::filesystem::path& absolutePath, bool isDirectory) {
    std::string url = "file://" + percentEncoded(absolutePath.string(), "-._~/");
    if (isDirectory && url.back() != '/') {
        url.push_back('/');
    }
    return url;
}

std::optional<std::filesystem::path> pathFromFileURL(std::string_view url) {
    constexpr std::string_view scheme = "file://";
    if (url.substr(0, scheme.size()) != scheme) {
        return std::nullopt;
    }
    std::string_view rest = url.substr(scheme.size());
    constexpr std::string_view localhost = "localhost";
    // Only a prefix is compared, so the slash check below also has to turn away longer host names:
    // "localhostx/a" leaves "x/a".
    if (rest.substr(0, localhost.size()) == localhost) {
        rest.remove_prefix(localhost.size());
    }
    if (rest.empty() || rest.front() != '/') {
        return std::nullopt;
    }
    std::string path;
    path.reserve(rest.size());
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == '?' || rest[i] == '#') {
            break;
        }
        if (rest[i] != '%') {
            path.push_back(rest[i]);
            continue;
        }
        // Both digits must be there: in "/a%4" the percent sign is at 2 and the size is 4, so the
        // URL is refused.
        if (i + 2 >= rest.size()) {
            return std::nullopt;
        }
        int high = hex::digitValue(rest[i + 1]);
        int low = hex::digitValue(rest[i + 2]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        path.push_back(static_cast<char>(high << 4 | low));
        i += 2;
    }
    return std::filesystem::path(path);
}

} // namespace platform
