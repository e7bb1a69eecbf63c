#include "Sonqua/Shared/Download/URL.h"

#include <optional>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace {

using sonqua::URL;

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
        EXPECT_EQ(sonqua::removingCredentials(c.text), c.expected) << c.text;
}

} // namespace
