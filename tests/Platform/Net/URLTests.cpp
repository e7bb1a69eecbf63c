#include "Platform/Net/URL.h"

#include <optional>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace {

using platform::URL;

TEST(URLTest, SyntaxHostAndPort) {
    struct Case {
        std::string_view text;
        bool valid;
        std::optional<std::string_view> host;
        std::optional<int> port;
    };
    const std::vector<Case> cases{
        {"https://huggingface.co/Ravensk/a/resolve/main/config.json", true, "huggingface.co", std::nullopt},
        {"http://10.0.0.1:8080", true, "10.0.0.1", 8080},
        {"http://user:pass@proxy.example:3128/", true, "proxy.example", 3128},
        {"http://[::1]:8080", true, "[::1]", 8080},
        {"http://proxy.example:", true, "proxy.example", std::nullopt},
        {"http://:8080", true, std::nullopt, 8080},
        {"https://h.example/a%20b?x=1&y=[2]", false, std::nullopt, std::nullopt},
        {"https://h.example/a%20b?x=1#frag", true, "h.example", std::nullopt},
        {"/Ravensk/a/resolve/main/x", true, std::nullopt, std::nullopt},
        {"proxy.example:3128", true, std::nullopt, std::nullopt}, // a scheme and a path
        {"", false, std::nullopt, std::nullopt},
        {"https://bad host/x", false, std::nullopt, std::nullopt},
        {"https://h.example/100%", false, std::nullopt, std::nullopt},
        {"https://h.example/%zz", false, std::nullopt, std::nullopt},
        {"https://h.example:80x/", false, std::nullopt, std::nullopt},
        {"https://h.example:65536/", false, std::nullopt, std::nullopt},
        {"https://h.example/a#b#c", false, std::nullopt, std::nullopt},
        {"https://h.example/caf\xC3\xA9", false, std::nullopt, std::nullopt},
        {"1http://h.example/", false, std::nullopt, std::nullopt},
        {"http://[::1/", false, std::nullopt, std::nullopt},
        {"http://h.example/a\\b", false, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto url = URL::fromString(c.text);
        ASSERT_EQ(url.has_value(), c.valid);
        if (!url)
            continue;
        EXPECT_EQ(url->string(), c.text);
        EXPECT_EQ(url->host(), c.host);
        EXPECT_EQ(url->port(), c.port);
    }
}

TEST(URLTest, CredentialsAreRemovedFromAnyText) {
    struct Case {
        std::string_view text;
        std::string_view expected;
    };
    const std::vector<Case> cases{
        {"http://user:secret@proxy.example:80", "http://proxy.example:80"},
        {"http://proxy.example:80", "http://proxy.example:80"},
        {"user:secret@proxy.example:80", "proxy.example:80"},
        {"http://us er:p@ss@proxy.example", "http://proxy.example"},
        {"socks5://u:a//b@host", "socks5://host"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::removingCredentials(c.text), c.expected) << c.text;
}

TEST(URLTest, OriginsComparePointsOfContact) {
    const auto origin = [](std::string_view text) { return URL::fromString(text)->origin(); };
    EXPECT_EQ(origin("https://Hub.Example/a?b"), origin("HTTPS://hub.example:443/c"));
    EXPECT_NE(origin("https://hub.example/"), origin("http://hub.example/"));
    EXPECT_NE(origin("http://hub.example/"), origin("http://hub.example:8080/"));
    EXPECT_EQ(origin("http://hub.example/")->port, 80);
    EXPECT_EQ(origin("/relative/path"), std::nullopt);
    EXPECT_EQ(URL::fromString("https://hub.example/api/x?cursor=2#f")->path(), "/api/x");
    EXPECT_EQ(URL::fromString("https://hub.example")->path(), "");
}

TEST(URLTest, LoopbackHosts) {
    for (const char* text :
         {"http://127.0.0.1:80/", "http://127.1.2.3/", "http://localhost:8080", "http://[::1]:9/"})
        EXPECT_TRUE(URL::fromString(text)->hasLoopbackHost()) << text;
    for (const char* text : {"http://128.0.0.1/", "http://127.0.0/", "http://127.0.0.1.evil.example/",
                             "http://localhost.example/", "http://127.0.0.256/", "file:///tmp/x"})
        EXPECT_FALSE(URL::fromString(text)->hasLoopbackHost()) << text;
}

TEST(URLTest, APathIsJoinedWithOneSlashBeforeTheQuery) {
    const struct {
        const char* base;
        const char* path;
        const char* joined;
    } cases[] = {
        {"https://api.example", "/v1/clean", "https://api.example/v1/clean"},
        {"https://api.example/", "/v1/clean", "https://api.example/v1/clean"},
        {"https://api.example/base", "v1/clean", "https://api.example/base/v1/clean"},
        {"https://api.example/base/", "v1", "https://api.example/base/v1"},
        {"http://127.0.0.1:8080/a?x=1#f", "/b", "http://127.0.0.1:8080/a/b?x=1#f"},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(URL::fromString(row.base)->appendingPath(row.path)->string(), row.joined) << row.base;
    }
    EXPECT_FALSE(URL::fromString("https://api.example")->appendingPath("/a b").has_value());
}

} // namespace
