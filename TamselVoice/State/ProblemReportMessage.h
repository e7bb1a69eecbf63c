#pragma once

#include <optional>
#include <string>

namespace tamsel::app {

// A problem report ready to send: what goes on the clipboard and the mail draft that carries it.
struct ProblemReportMessage {
    // The clipboard's text: "Send to " + the address, a line feed, the body.
    std::string text;
    // "mailto:" + the address with the encoded subject and body; none when the address is not one mailbox.
    std::optional<std::string> url;
};

} // namespace tamsel::app
