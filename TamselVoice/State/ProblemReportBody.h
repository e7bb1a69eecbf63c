#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tamsel::app {

// The report's text: the body kept within its size limit, and the mail link that carries it.
class ProblemReportBody {
public:
    static constexpr std::string_view subject = "Tamsel Voice problem report";
    // User-perceived characters the body keeps to, dropping its oldest log lines.
    static constexpr std::size_t bodyLimit = 3000;

    // The header lines, the indicator text and as many of the newest log lines as keep the body within
    // bodyLimit user-perceived characters.
    static std::string compose(const std::vector<std::string>& header, const std::string& indicator,
                               std::vector<std::string> log);
    // The mailto link with the report's subject and `body`; none when `address` is not one mailbox.
    static std::optional<std::string> mailLink(const std::string& address, const std::string& body);
    // One address of the form local@domain: a dot-atom local part and a host name, nothing around them.
    static bool isOneMailbox(std::string_view address);
};

} // namespace tamsel::app
