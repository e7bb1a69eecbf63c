/*
 * Checks random identifiers, their 36-character text and the conversions from text and bytes. Text
 * is written in upper case and read in either, and malformed input gives an empty result.
 */
#include "Platform/Foundation/UUID.h"

#include <set>

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(UUIDTests, RandomIdentifiersAreVersionFourWithUpperCaseText) {
    std::set<UUID> seen;
    for (int i = 0; i < 200; ++i) {
        UUID uuid = UUID::random();
        // The high half of byte 6 is the version; the top two bits of byte 8 are the variant,
        // binary 10.
        EXPECT_EQ(uuid.bytes()[6] >> 4, 4);
        EXPECT_EQ(uuid.bytes()[8] & 0xC0, 0x80);
        std::string text = uuid.uuidString();
        ASSERT_EQ(text.size(), 36u);
        EXPECT_EQ(text.find_first_of("abcdef"), std::string::npos) << text;
        EXPECT_EQ(UUID::fromString(text), uuid);
        seen.insert(uuid);
    }
    EXPECT_EQ(seen.size(), 200u);
}

TEST(UUIDTests, ParsesEitherCaseAndRejectsMalformedText) {
    auto parsed = UUID::fromString("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->uuidString(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    EXPECT_EQ(parsed->bytes()[0], 0xE6);
    EXPECT_EQ(parsed->bytes()[15], 0x5F);

    // The braced text is two digits short, so it has 36 characters too and a check of the length
    // alone would let it through.
    for (const char* bad : {"", "E621E1F8C36C495A93FC0C247A3E6E5F", "E621E1F8-C36C-495A-93FC-0C247A3E6E5",
                            "E621E1F8-C36C-495A-93FC-0C247A3E6E5G", "E621E1F8+C36C-495A-93FC-0C247A3E6E5F",
                            "{E621E1F8-C36C-495A-93FC-0C247A3E6E}"}) {
        EXPECT_FALSE(UUID::fromString(bad)) << bad;
    }
}

TEST(UUIDTests, BytesRoundTripOnlyWithSixteenBytes) {
    UUID uuid = UUID::random();
    EXPECT_EQ(UUID::fromBytes(uuid.bytes()), uuid);
    std::uint8_t shortBytes[15] = {};
    EXPECT_FALSE(UUID::fromBytes(shortBytes));
}

} // namespace
} // namespace platform
