/*
 * Parses a text list of characters and their bopomofo readings and checks the numbering that
 * results. Lines are read in order: a character gets its index at its first appearance, while the
 * distinct readings are sorted into labels. Candidates are therefore label numbers in file order,
 * and bopomofo turns such a number back into a reading. Malformed text raises a LoadError whose
 * message is compared through catalogError; unreadable files raise platform::FileError.
 */
#include "Sonqua/G2P/Mandarin/MandarinPolyphoneCatalog.h"

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "tests/Support/TemporaryDirectory.h"
#include "tests/Support/TestFiles.h"

namespace sonqua {
namespace {

// The description of the LoadError the text throws, or "parsed".
std::string catalogError(std::string_view text) {
    try {
        // Braces make this a temporary. With parentheses the statement would declare a variable
        // named text and parse nothing.
        MandarinPolyphoneCatalog{text};
    } catch (const MandarinPolyphoneCatalog::LoadError& error) {
        return error.what();
    }
    return "parsed";
}

TEST(MandarinPolyphoneCatalogTests, ReadingsOfACharacterBecomeItsCandidatesInFileOrder) {
    // Comments, blank lines, CR LF, two spaces and a repeated reading.
    const MandarinPolyphoneCatalog catalog("# comment\r\n\r\n行 ㄒㄧㄥˊ\r\n行\tㄏㄤˊ\n\n长  ㄔㄤˊ\n长 ㄓㄤˇ\n"
                                           "长 ㄔㄤˊ\n  了 ㄌㄜ˙  \n");
    EXPECT_EQ(catalog.chars(), (std::vector<std::string>{"行", "长", "了"}));
    // Sorted by code point: ㄌ U+310C < ㄏ U+310F < ㄒ U+3112 < ㄓ U+3113 < ㄔ U+3114.
    EXPECT_EQ(catalog.labels(), (std::vector<std::string>{"ㄌㄜ˙", "ㄏㄤˊ", "ㄒㄧㄥˊ", "ㄓㄤˇ", "ㄔㄤˊ"}));
    ASSERT_NE(catalog.candidates("行"), nullptr);
    // 行 lists ㄒㄧㄥˊ (label 2) before ㄏㄤˊ (label 1), and this order is kept although the labels are
    // sorted. The repeated ㄔㄤˊ of 长 adds no second candidate.
    EXPECT_EQ(*catalog.candidates("行"), (std::vector<int>{2, 1}));
    EXPECT_EQ(*catalog.candidates("长"), (std::vector<int>{4, 3}));
    EXPECT_EQ(catalog.candidates("好"), nullptr);
    EXPECT_EQ(catalog.charIndex().at("了"), 2);
}

// The line is split at its first run of blanks, so a later blank belongs to the reading.
TEST(MandarinPolyphoneCatalogTests, AThirdColumnStaysPartOfTheReading) {
    const MandarinPolyphoneCatalog catalog("行 ㄅ ㄆ");
    EXPECT_EQ(catalog.labels(), (std::vector<std::string>{"ㄅ ㄆ"}));
    EXPECT_TRUE(MandarinPolyphoneCatalog("").labels().empty());
}

TEST(MandarinPolyphoneCatalogTests, TheFirstMalformedLineEndsTheLoad) {
    EXPECT_EQ(catalogError("行 ㄒㄧㄥˊ\n行"),
              "POLYPHONIC_CHARS.txt parse error: expected '<hanzi><sep><bopomofo>', got '行'");
    EXPECT_EQ(catalogError("行行 ㄒㄧㄥˊ"),
              "POLYPHONIC_CHARS.txt parse error: expected single hanzi in column 1, got '行行'");
    // A line break other than CR and LF ends no line, but is no reading.
    EXPECT_EQ(catalogError("行 \u0085"), "POLYPHONIC_CHARS.txt parse error: empty bopomofo for '行'");
    // One character is one grapheme cluster, however many scalars it has.
    EXPECT_EQ(catalogError("e\u0301 ㄜˊ"), "parsed");
}

TEST(MandarinPolyphoneCatalogTests, LabelsOutsideTheListHaveNoReading) {
    // ㄏㄤ sorts before ㄒㄧㄥˊ, so the labels are 0 and 1 in the reverse of file order, and 2 is the
    // first number past the end.
    const MandarinPolyphoneCatalog catalog("行 ㄒㄧㄥˊ\n行 ㄏㄤ");
    EXPECT_EQ(catalog.bopomofo(-1), std::nullopt);
    EXPECT_EQ(catalog.bopomofo(2), std::nullopt);
    EXPECT_EQ(catalog.bopomofo(1), "ㄒㄧㄥˊ");
    EXPECT_EQ(catalog.bopomofoDigitForm(0), "ㄏㄤ1");
    EXPECT_EQ(catalog.bopomofoDigitForm(1), "ㄒㄧㄥ2");
}

TEST(MandarinPolyphoneCatalogTests, AFinalToneMarkBecomesItsDigit) {
    // A reading without a final mark gets 1, the first tone. A mark in front is left in place and
    // does not count, and an empty reading gets no digit.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"ㄒㄧㄥˊ", "ㄒㄧㄥ2"}, {"ㄏㄠˇ", "ㄏㄠ3"}, {"ㄎㄢˋ", "ㄎㄢ4"}, {"ㄌㄜ˙", "ㄌㄜ5"},
        {"ㄏㄤ", "ㄏㄤ1"},      {"", ""},           {"ˊㄚ", "ˊㄚ1"}};
    for (const auto& [reading, expected] : cases) {
        EXPECT_EQ(MandarinPolyphoneCatalog::toneDigitForm(reading), expected) << reading;
    }
}

TEST(MandarinPolyphoneCatalogTests, LoadsAFileAndRefusesOneThatIsNotUtf8) {
    const tamsel::testing::TemporaryDirectory directory;
    const auto good = directory.path() / "POLYPHONIC_CHARS.txt";
    tamsel::testing::writeFile(good, "行 ㄒㄧㄥˊ\n");
    EXPECT_EQ(MandarinPolyphoneCatalog::load(good).chars(), (std::vector<std::string>{"行"}));
    const auto bad = directory.path() / "bad.txt";
    // The byte FF cannot occur in UTF-8, so reading the file fails before any line is parsed.
    tamsel::testing::writeFile(bad, "行 \xff\n");
    EXPECT_THROW(MandarinPolyphoneCatalog::load(bad), platform::FileError);
    EXPECT_THROW(MandarinPolyphoneCatalog::load(directory.path() / "missing.txt"), platform::FileError);
}

} // namespace
} // namespace sonqua
