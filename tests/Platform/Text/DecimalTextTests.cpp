#include "Platform/Text/DecimalText.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(DecimalTextTest, WritesNumbersAsTheLogsDo) {
    EXPECT_EQ(platform::decimalText(44100.0), "44100.0");
    EXPECT_EQ(platform::decimalText(22050.5), "22050.5");
    EXPECT_EQ(platform::decimalText(1.0 / 3.0), "0.3333333333333333");
    EXPECT_EQ(platform::decimalText(0.8f), "0.8");
    EXPECT_EQ(platform::decimalText(1.0f), "1.0");
    EXPECT_EQ(platform::decimalText(-std::numeric_limits<float>::infinity()), "-inf");
}

} // namespace
