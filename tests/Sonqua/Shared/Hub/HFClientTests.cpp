/*
 * Checks HFClient's static helpers on fixed inputs, without a server: which bearer token a request
 * carries, and what is read from a response's Link and Retry-After headers or from its body. The
 * token tests work through the process environment, so their fixture first clears the three token
 * variables and sets REGISTRY_URL before it builds a request. The header tests wrap one header in
 * a response and compare the parsed result, where an empty optional means no usable value. The
 * body tests feed raw bytes, some of them ill-formed UTF-8, to the page detection.
 */
#include "Sonqua/Shared/Hub/HFClient.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Foundation/Date.h"
#include "Sonqua/Shared/Download/DownloadError.h"
#include "tests/Support/ScopedEnvironment.h"

namespace {

using platform::HTTPHeaders;
using platform::HTTPResponse;
using platform::URL;
using sonqua::DownloadError;
using sonqua::HFClient;

HTTPResponse responseWith(const std::string& name, const std::string& value) {
    HTTPHeaders headers;
    headers.add(name, value);
    return HTTPResponse(*URL::fromString("https://hub.example/x"), 200, headers, -1);
}

class HFClientTokenTest : public ::testing::Test {
protected:
    HFClientTokenTest() {
        for (const char* name : {"HF_TOKEN", "HUGGING_FACE_HUB_TOKEN", "HUGGINGFACEHUB_API_TOKEN"})
            environment_.unset(name);
    }

    // The base has to be in the environment before the request is built, because the token
    // decision compares the two. An empty optional means the request has no Authorization header
    // at all, which differs from a header with an empty token.
    std::optional<std::string> authorization(const std::string& base, const std::string& url) {
        environment_.set("REGISTRY_URL", base);
        return HFClient::request(*URL::fromString(url), 60).headers.value("Authorization");
    }

    tamsel::testing::ScopedEnvironment environment_;
};

// Variables are added from the weakest to the strongest and none is removed, so each step proves
// that the new one outranks those already set. An empty HF_TOKEN still counts as set: it hides
// "second" and yields the header "Bearer " with nothing after the space.
TEST_F(HFClientTokenTest, TheFirstSetVariableWinsEvenWhenEmpty) {
    EXPECT_EQ(HFClient::huggingFaceToken(), std::nullopt);
    environment_.set("HUGGINGFACEHUB_API_TOKEN", "third");
    EXPECT_EQ(HFClient::huggingFaceToken(), "third");
    environment_.set("HUGGING_FACE_HUB_TOKEN", "second");
    EXPECT_EQ(HFClient::huggingFaceToken(), "second");
    environment_.set("HF_TOKEN", "");
    EXPECT_EQ(HFClient::huggingFaceToken(), "");
    EXPECT_EQ(authorization("https://hub.example", "https://hub.example/a"), "Bearer ");
}

TEST_F(HFClientTokenTest, TheTokenGoesOnlyToTheRegistrysOwnOriginOverHttps) {
    environment_.set("HF_TOKEN", "secret");
    EXPECT_EQ(authorization("https://hub.example", "https://hub.example/Ravensk/a/resolve/main/x"),
              "Bearer secret");
    // Origins are compared after normalising: host case is ignored and 443 equals the port left
    // out under https. A different port, as in the 8443 case below, is a different origin.
    EXPECT_EQ(authorization("https://hub.example", "https://HUB.example:443/x"), "Bearer secret");
    EXPECT_EQ(authorization("https://hub.example", "https://cdn.example/x"), std::nullopt);
    EXPECT_EQ(authorization("https://hub.example", "https://hub.example:8443/x"), std::nullopt);
    EXPECT_EQ(authorization("https://hub.example", "http://hub.example/x"), std::nullopt);
    // Plain http only on this machine.
    EXPECT_EQ(authorization("http://mirror.example", "http://mirror.example/x"), std::nullopt);
    EXPECT_EQ(authorization("http://127.0.0.1:8080", "http://127.0.0.1:8080/x"), "Bearer secret");
    EXPECT_EQ(authorization("http://localhost:8080", "http://localhost:8080/x"), "Bearer secret");
    // A registry value that does not parse has no origin to match, so the token is withheld even
    // from an https URL.
    EXPECT_EQ(authorization("not a url", "https://hub.example/x"), std::nullopt);
}

TEST(HFClientTest, NextPageLinks) {
    struct Case {
        std::string header;
        std::optional<std::string> expected;
    };
    // The relation name is matched without regard to case, quoted or bare, and may be one word of
    // several, as in "prefetch next". A link with another relation or none is passed over. The
    // first link marked next decides alone: when its target is no URL the answer is empty,
    // although a good next link follows. A target without its angle brackets, or with the closing
    // one absent, gives nothing.
    const std::vector<Case> cases{
        {R"(<https://hub.example/p2>; rel="next")", "https://hub.example/p2"},
        {R"(<https://hub.example/p2>; REL=next)", "https://hub.example/p2"},
        {R"(<https://hub.example/p2>; rel="prefetch next")", "https://hub.example/p2"},
        {R"(<https://hub.example/p1>; rel="prev", <https://hub.example/p3>; rel="next")",
         "https://hub.example/p3"},
        {R"(<https://hub.example/a>; title="x", <https://hub.example/b>; rel=next)", "https://hub.example/b"},
        {R"(<https://hub.example/p2>; rel="last")", std::nullopt},
        {R"(<not a url>; rel="next", <https://hub.example/b>; rel=next)", std::nullopt},
        {"https://hub.example/p2; rel=next", std::nullopt},
        {"<https://hub.example/p2", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto next = HFClient::nextPageURL(responseWith("Link", c.header));
        EXPECT_EQ(next ? std::optional(next->string()) : std::nullopt, c.expected) << c.header;
    }
    EXPECT_EQ(HFClient::nextPageURL(responseWith("X-Other", "1")), std::nullopt);
}

TEST(HFClientTest, RetryAfterAsSecondsOrDate) {
    EXPECT_EQ(HFClient::retryAfter(responseWith("Retry-After", "7")), 7.0);
    EXPECT_EQ(HFClient::retryAfter(responseWith("Retry-After", "2.5")), 2.5);
    // Numbers that cannot be waited for, negative or NaN, become a wait of zero, while text that
    // is neither number nor date gives no value. A leading space is enough to make " 7"
    // unreadable.
    EXPECT_EQ(HFClient::retryAfter(responseWith("Retry-After", "-3")), 0.0);
    EXPECT_EQ(HFClient::retryAfter(responseWith("Retry-After", "nan")), 0.0);
    EXPECT_EQ(HFClient::retryAfter(responseWith("Retry-After", "soon")), std::nullopt);
    EXPECT_EQ(HFClient::retryAfter(responseWith("Retry-After", " 7")), std::nullopt);
    EXPECT_EQ(HFClient::retryAfter(responseWith("X-Other", "7")), std::nullopt);
    // Dates centuries away: long past waits nothing, a year no date holds is no hint.
    EXPECT_EQ(HFClient::retryAfter(responseWith("Retry-After", "Mon, 01 Jan 1680 00:00:00 GMT")), 0.0);
    EXPECT_EQ(HFClient::retryAfter(responseWith("Retry-After", "Fri, 31 Dec 9999 23:59:59 GMT")),
              std::nullopt);

    // "Sun, 06 Nov 1994 08:49:37 GMT" for a minute from now.
    const auto inAMinute = platform::Date::now().addingSeconds(60).timePoint();
    // Flooring to whole days gives the calendar date in UTC, and the remainder since that midnight
    // gives the time of day, so both parts come from the same instant.
    const auto days = std::chrono::floor<std::chrono::days>(inAMinute);
    const std::chrono::year_month_day date(days);
    const std::chrono::hh_mm_ss time(std::chrono::floor<std::chrono::seconds>(inAMinute - days));
    // Indexed by c_encoding(), which counts from Sunday as 0, so the table must start with Sunday.
    // Fixed English names keep the text independent of the process locale.
    static constexpr const char* weekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char text[64];
    // Months count from 1 in chrono and from 0 in the table, hence the subtraction: November is 11
    // and reads index 10. The finished text has 29 characters, well inside the buffer.
    std::snprintf(text, sizeof text, "%s, %02u %s %d %02ld:%02ld:%02ld GMT",
                  weekdays[std::chrono::weekday(days).c_encoding()], static_cast<unsigned>(date.day()),
                  months[static_cast<unsigned>(date.month()) - 1], static_cast<int>(date.year()),
                  static_cast<long>(time.hours().count()), static_cast<long>(time.minutes().count()),
                  static_cast<long>(time.seconds().count()));
    const auto delay = HFClient::retryAfter(responseWith("Retry-After", text));
    ASSERT_TRUE(delay.has_value()) << text;
    // The header holds whole seconds, so up to one second is lost in formatting, and a little more
    // passes before the call reads the clock. The tolerance covers both.
    EXPECT_NEAR(*delay, 60, 2);
    EXPECT_EQ(HFClient::retryAfter(responseWith("Retry-After", "Wed, 21 Oct 2015 07:28:00 GMT")), 0.0);
}

TEST(HFClientTest, HTMLPagesAreRecognised) {
    EXPECT_TRUE(HFClient::looksLikeHTML(" \n\t<!DOCTYPE HTML><html>"));
    EXPECT_TRUE(HFClient::looksLikeHTML("<HTML><body>"));
    EXPECT_TRUE(HFClient::looksLikeHTML("<?xml version=\"1.0\"?><Error/>"));
    EXPECT_TRUE(HFClient::looksLikeHTML("\xE2\x80\xA8<html>")); // a line separator first
    EXPECT_FALSE(HFClient::looksLikeHTML("{\"a\": 1}"));
    // A tag alone is not enough here: the start has to be one of the recognised page openings. The
    // JSON check further down is broader and takes other tags too.
    EXPECT_FALSE(HFClient::looksLikeHTML("<head>"));
    EXPECT_FALSE(HFClient::looksLikeHTML(""));
    // Only the first 512 bytes are looked at.
    EXPECT_FALSE(HFClient::looksLikeHTML(std::string(512, ' ') + "<html>"));
    // Ill-formed bytes after a recognised opening do not undo the match.
    EXPECT_TRUE(HFClient::looksLikeHTML("<html>\xFF\xFE"));
}

TEST(HFClientTest, AJSONAnswerThatIsAPageIsRefusedWithASnippet) {
    EXPECT_NO_THROW(HFClient::validateJSONResponse("[{\"path\": \"a\"}]", "a"));
    EXPECT_NO_THROW(HFClient::validateJSONResponse("", ""));
    try {
        // Leading white space is dropped before the snippet is cut to 100 characters: the 15 of
        // the doctype and 85 of the 200 x's.
        HFClient::validateJSONResponse("\n  <!DOCTYPE html>" + std::string(200, 'x'), "folder/a");
        FAIL() << "no error";
    } catch (const DownloadError& error) {
        const auto* page = error.get<DownloadError::HtmlErrorResponse>();
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->path, "folder/a");
        EXPECT_EQ(page->snippet, "<!DOCTYPE html>" + std::string(85, 'x'));
    }
    // Any tag counts when the bytes are text; ill-formed text counts only as a recognised page.
    EXPECT_THROW(HFClient::validateJSONResponse("<Error>denied</Error>", ""), DownloadError);
    // The byte FF makes this ill-formed UTF-8 and "<b>" is no recognised page opening, so the body
    // passes here.
    EXPECT_NO_THROW(HFClient::validateJSONResponse("<b>\xFF", ""));
    try {
        // The same bad byte after "<html>" is still refused, but the text cannot be quoted, so the
        // snippet stays empty.
        HFClient::validateJSONResponse("<html>\xFF", "");
        FAIL() << "no error";
    } catch (const DownloadError& error) {
        EXPECT_EQ(error.get<DownloadError::HtmlErrorResponse>()->snippet, "");
    }
    // A character cut at byte 512 makes the head ill-formed.
    EXPECT_NO_THROW(HFClient::validateJSONResponse("<x>" + std::string(508, 'a') + "\xC3\xA9", ""));
}

} // namespace
