#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Finds the web links a reader would click in free text: "http://" and "https://" URLs (the scheme in
// any case), and host names written without a scheme ("meet.google.com/abc-defg-hij"), which read as
// http links. A host without a scheme needs a dot and a top-level label of at least two letters, and is
// no link inside an e-mail address or a longer word. Punctuation that closes a sentence or an unopened
// bracket after a link is not part of it.
class LinkDetector {
public:
    struct Link {
        // The link as it stands in the text.
        std::string text;
        // Its URL: the text with "http://" put before a host written without a scheme, and every byte
        // a URL cannot hold (non-ASCII, blanks, quotes, a "%" that starts no escape) percent-encoded.
        std::string url;

        friend bool operator==(const Link&, const Link&) = default;
    };

    // The links in reading order. Ill-formed UTF-8 reads as U+FFFD, which ends a link.
    static std::vector<Link> links(std::string_view text);
};

} // namespace platform
