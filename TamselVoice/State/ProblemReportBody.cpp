#include "TamselVoice/State/ProblemReportBody.h"

#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/PercentEncoding.h"
#include "Platform/Text/Graphemes.h"

namespace tamsel::app {
namespace {

std::string joinedReportLines(const std::vector<std::string>& lines, std::size_t from) {
    std::string joined;
    for (std::size_t index = from; index < lines.size(); ++index) {
        if (index > from) {
            joined += '\n';
        }
        joined += lines[index];
    }
    return joined;
}

} // namespace

std::string ProblemReportBody::compose(const std::vector<std::string>& header, const std::string& indicator,
                                       std::vector<std::string> log) {
    const std::string fixed = "\n\n\u2014 Describe what happened above this line. Nothing you dictated or "
                              "recorded is included. \u2014\n\n" +
                              joinedReportLines(header, 0) + "\n\n" + indicator + "\n\nRecent log:\n";
    std::size_t first = 0;
    std::string built = fixed + joinedReportLines(log, first);
    // Counted in user-perceived characters; the oldest line goes first.
    while (first < log.size() && platform::graphemeCount(built) > bodyLimit) {
        ++first;
        built = fixed + joinedReportLines(log, first);
    }
    return built;
}

bool ProblemReportBody::isOneMailbox(std::string_view address) {
    const std::size_t at = address.find('@');
    if (at == std::string_view::npos || address.find('@', at + 1) != std::string_view::npos) {
        return false;
    }
    // Dot-separated runs of allowed bytes, none empty; bytes past ASCII are UTF-8 (international names).
    const auto dottedRuns = [](std::string_view part, std::string_view allowed) {
        if (part.empty() || part.front() == '.' || part.back() == '.' ||
            part.find("..") != std::string_view::npos) {
            return false;
        }
        for (const char character : part) {
            const auto byte = static_cast<unsigned char>(character);
            if (byte < 0x80 && std::isalnum(byte) == 0 && character != '.' &&
                allowed.find(character) == std::string_view::npos) {
                return false;
            }
        }
        return true;
    };
    // The local part as a dot-atom (no quoted form); the domain as host name labels.
    return dottedRuns(address.substr(0, at), "!#$%&'*+-/=?^_`{|}~") &&
           dottedRuns(address.substr(at + 1), "-");
}

std::optional<std::string> ProblemReportBody::mailLink(const std::string& address, const std::string& body) {
    if (!isOneMailbox(address)) {
        return std::nullopt;
    }
    std::string encodedSubject;
    for (char character : subject) {
        encodedSubject += character == ' ' ? std::string("%20") : std::string(1, character);
    }
    // The address keeps the delimiters a mailto address may carry as they are and escapes the rest
    // ("?", "&", "%", "/", ...), so nothing in it can start a header of its own. Letters and digits stay
    // as they are too: the unreserved characters of URLs.
    return "mailto:" + platform::percentEncoded(address, "-._~!$'*+@") + "?subject=" + encodedSubject +
           "&body=" + platform::percentEncoded(body, "-._~");
}

} // namespace tamsel::app
