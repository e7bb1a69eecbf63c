#include "Sonqua/Shared/Encoding/Base64Decoder.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace sonqua {
namespace {

TEST(Base64DecoderTest, DecodesWholeGroupsSkippingCharactersOutsideTheAlphabet) {
    const struct {
        std::string text;
        std::optional<std::string> bytes;
    } cases[] = {
        {"", std::string()},
        {"TWFu", std::string("Man")},
        {"TWE=", std::string("Ma")},
        {"TQ==", std::string("M")},
        {"TW\nFu\r\n TQ==", std::string("ManM")},
        {"+/+/", std::string("\xfb\xff\xbf", 3)},
        {"TWF", std::nullopt},
        {"TQ=", std::nullopt},
        {"T===", std::nullopt},
        {"TQ==TWFu", std::nullopt},
        {"T=Fu", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto decoded = decodeBase64(c.text);
        ASSERT_EQ(decoded.has_value(), c.bytes.has_value()) << c.text;
        if (decoded) {
            EXPECT_EQ(std::string(decoded->begin(), decoded->end()), *c.bytes) << c.text;
        }
    }
}

} // namespace
} // namespace sonqua
