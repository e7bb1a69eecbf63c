#include "Sonqua/G2P/Mandarin/MandarinNumberNormalizer.h"

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace sonqua {
namespace {

struct TextCase {
    std::string_view input;
    std::string_view expected;
};

TEST(MandarinNumberNormalizerTests, ReadsDatesTimesAndAmounts) {
    const std::vector<TextCase> cases{
        {"2024年3月5日", "二零二四年三月五日"},
        {"2024年3月5号", "二零二四年三月五日"},
        {"2024-03-05", "二零二四年三月五日"}, // leading zeros vanish
        {"2024/3/5", "二零二四年三月五日"},
        {"2024年3月", "二零二四年三月"},
        {"2024年", "二零二四年"},
        {"12345年", "一二三四五年"}, // the year takes the last four digits; the 1 is an integer
        {"12:30", "十二点三十分"},
        {"12:05", "十二点五分"},
        {"12:00", "十二点零分"},
        {"8:30:15", "八点三十分十五秒"},
        {"¥12.50", "十二点五元"},
        {"￥8", "八元"},
        {"$3", "三美元"},
        {"€2.05", "二点零五欧元"},
        {"£100", "一百英镑"},
        {"50%", "百分之五十"},
        {"12.5%", "百分之十二点五"},
        {"3/4", "四分之三"}, // denominator first
        {"3.0", "三"},
        {"0.5", "零点五"},
        {"3.", "三."}, // no digits after the point: an integer and the point
        {"今天是2024年3月5日，气温12.5度", "今天是二零二四年三月五日，气温十二点五度"},
        {"没有数字", "没有数字"},
        {"", ""},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(MandarinNumberNormalizer::normalize(c.input), c.expected) << c.input;
    }
}

TEST(MandarinNumberNormalizerTests, ReadsIntegersWithGroupUnits) {
    const std::vector<TextCase> cases{
        {"0", "零"},
        {"2", "二"},
        {"10", "十"},
        {"15", "十五"},
        {"20", "二十"},
        {"105", "一百零五"},
        {"110", "一百一十"},
        {"1005", "一千零五"},
        {"1050", "一千零五十"},
        {"2000", "二千"},
        {"10001", "一万零一"},
        {"10010", "一万零一十"}, // 十 alone only in the highest group
        {"100000", "十万"},
        {"1000000", "一百万"},
        {"100000001", "一亿零一"},
        {"100001000", "一亿一千"}, // no 零 for a skipped group before a group of 1000 or more
        {"9999999999999999", "九千九百九十九兆九千九百九十九亿九千九百九十九万九千九百九十九"},
        {"10000000000000000", "一零零零零零零零零零零零零零零零零"}, // 17 digits
        {"12345678901234567890", "12345678901234567890"},            // beyond 64 bits
        {"１２", "１２"},    // full-width digits are matched but not read as an integer
        {"１.５", "一点五"}, // in a decimal they are read digit by digit
        {"12345678901234567890.5", "一二三四五六七八九零一二三四五六七八九零点五"},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(MandarinNumberNormalizer::normalize(c.input), c.expected) << c.input;
    }
}

TEST(MandarinNumberNormalizerTests, ReadsSignedValuesDecimalsAndDigitStrings) {
    EXPECT_EQ(MandarinNumberNormalizer::cardinal(-15), "负十五");
    EXPECT_EQ(MandarinNumberNormalizer::cardinal(std::numeric_limits<std::int64_t>::max()),
              "九二二三三七二零三六八五四七七五八零七");
    // Its magnitude does not fit a signed 64-bit integer; the reading is that of the unsigned one.
    EXPECT_EQ(MandarinNumberNormalizer::cardinal(std::numeric_limits<std::int64_t>::min()),
              "负九二二三三七二零三六八五四七七五八零八");

    const std::vector<TextCase> decimals{
        {"12.500", "十二点五"}, {"3.00", "三"}, {".5", "点五"},       {"7.", "七"},
        {"-2.5", "负二点五"},   {"+4", "四"},   {"0.05", "零点零五"},
    };
    for (const TextCase& c : decimals) {
        EXPECT_EQ(MandarinNumberNormalizer::decimal(c.input), c.expected) << c.input;
    }

    const std::vector<TextCase> digitStrings{
        {"2024", "二零二四"}, {"٣٤", "三四"}, // Arabic-Indic digits
        {"五〇", "五零"},                     // CJK numerals have whole-number values too
        {"-3.5", "负三点五"}, {"a½1", "一"},  // letters and non-whole values are dropped
        {"1\u0301", ""}, // a digit with a combining mark is one character without a value
        {"⑩9", "九"},    // ten is no digit
    };
    for (const TextCase& c : digitStrings) {
        EXPECT_EQ(MandarinNumberNormalizer::digitString(c.input), c.expected) << c.input;
    }
}

} // namespace
} // namespace sonqua
