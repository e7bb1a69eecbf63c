#include "Platform/Text/LinkDetector.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace platform {
namespace {

std::vector<std::string> detectedURLs(std::string_view text) {
    std::vector<std::string> urls;
    for (const LinkDetector::Link& link : LinkDetector::links(text)) {
        urls.push_back(link.url);
    }
    return urls;
}

struct LinkCase {
    std::string_view text;
    std::vector<std::string> urls;
};

TEST(LinkDetectorTests, FindsWebLinksInReadingOrder) {
    const LinkCase cases[] = {
        {"", {}},
        {"no links here, just words.", {}},
        {"Join https://zoom.us/j/123?pwd=abc now", {"https://zoom.us/j/123?pwd=abc"}},
        {"HTTPS://Meet.Google.com/abc and http://example.org",
         {"HTTPS://Meet.Google.com/abc", "http://example.org"}},
        // A host without a scheme reads as an http link.
        {"Dial in: meet.google.com/abc-defg-hij", {"http://meet.google.com/abc-defg-hij"}},
        {"see www.example.com:8080/x?y=1#top", {"http://www.example.com:8080/x?y=1#top"}},
        {"first example.org then https://teams.microsoft.com/l/meetup-join/1",
         {"http://example.org", "https://teams.microsoft.com/l/meetup-join/1"}},
        // Sentence punctuation and brackets the link did not open end it.
        {"Call (https://zoom.us/j/1).", {"https://zoom.us/j/1"}},
        {"Is it zoom.us/j/2? Yes, https://webex.com/meet/x, and more!",
         {"http://zoom.us/j/2", "https://webex.com/meet/x"}},
        {"https://en.example.org/wiki/Term_(topic)", {"https://en.example.org/wiki/Term_(topic)"}},
        {"<https://zoom.us/j/3>", {"https://zoom.us/j/3"}},
        {"\"https://zoom.us/j/4\"", {"https://zoom.us/j/4"}},
        // No link: an address, numbers, abbreviations, a scheme alone, other schemes.
        {"mail ann@zoom.us or mailto:bob@meet.google.com", {}},
        {"version 1.2.3, e.g. or i.e., https:// or https://.", {}},
        {"ftp://zoom.us/a or file://meet.google.com/b", {}},
    };
    for (const LinkCase& item : cases) {
        EXPECT_EQ(detectedURLs(item.text), item.urls) << "text: «" << item.text << "»";
    }
}

TEST(LinkDetectorTests, KeepsTheTextAsWrittenAndEncodesWhatAURLCannotHold) {
    const std::vector<LinkDetector::Link> links =
        LinkDetector::links("Notes: bücher.example/ä|b and https://zoom.us/j/5?x=%zz&y=%41 [room]");
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[0].text, "bücher.example/ä|b");
    EXPECT_EQ(links[0].url, "http://b%C3%BCcher.example/%C3%A4%7Cb");
    EXPECT_EQ(links[1].text, "https://zoom.us/j/5?x=%zz&y=%41");
    EXPECT_EQ(links[1].url, "https://zoom.us/j/5?x=%25zz&y=%41");
    EXPECT_EQ(detectedURLs("https://example.org/a[1]"),
              std::vector<std::string>{"https://example.org/a%5B1%5D"});
}

} // namespace
} // namespace platform
