/*
 * A pronunciation lexicon is loaded from a JSON file and queried by word, and these tests cover
 * both halves. Each test writes its own small file and passes the path to contentsOf, which either
 * returns a complete lexicon or throws a KokoroAneError. Lookups then try the exact spelling
 * before the lower-cased one. The failure tests compare whole messages, so wording is part of what
 * is fixed here.
 */
#include "Sonqua/Shared/Speech/KokoroAneLexicon.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Sonqua/Shared/Speech/KokoroAneError.h"
#include "tests/Support/TemporaryDirectory.h"
#include "tests/Support/TestFiles.h"

namespace sonqua {
namespace {

class KokoroAneLexiconTest : public ::testing::Test {
protected:
    // The name is the same on each call, so a later write replaces the earlier file, and the
    // expected error messages can quote that name.
    std::filesystem::path write(const std::string& json) const {
        const std::filesystem::path file = folder_.path() / "fr_lexicon_cache.json";
        tamsel::testing::writeFile(file, json);
        return file;
    }

    tamsel::testing::TemporaryDirectory folder_;
};

TEST_F(KokoroAneLexiconTest, ALowerMapAloneLoadsWithTokensJoined) {
    // Only "lower" is required. Its tokens are joined without a separator into one string, and the
    // two absent members load as empty.
    const KokoroAneLexicon lexicon =
        KokoroAneLexicon::contentsOf(write(R"({"lower": {"bonjour": ["b", "ɔ̃", "ʒ"]}})"));
    EXPECT_EQ(lexicon.lookup("bonjour"), "bɔ̃ʒ");
    EXPECT_TRUE(lexicon.caseSensitive().empty());
    EXPECT_TRUE(lexicon.hAspireWords().empty());
}

TEST_F(KokoroAneLexiconTest, TheExactCaseSensitiveEntryWinsThenTheLowerCasedWord) {
    // The repeated "haricot" collapses because the words are kept in a set, and the unknown member
    // "other" is ignored.
    const KokoroAneLexicon lexicon = KokoroAneLexicon::contentsOf(write(
        R"({"lower": {"paris": ["p", "a"], "nice": ["n"], "vide": [], "été": ["e"]},
            "caseSensitive": {"Nice": ["N"]}, "hAspire": ["haricot", "haricot", "héros"], "other": 1})"));
    EXPECT_EQ(lexicon.lookup("Nice"), "N");
    // "NICE" has no exact case-sensitive entry, so it is lower-cased to "nice" and found in the
    // other map.
    EXPECT_EQ(lexicon.lookup("NICE"), "n");
    EXPECT_EQ(lexicon.lookup("nice"), "n");
    EXPECT_EQ(lexicon.lookup("Paris"), "pa");
    // Lower-casing has to handle accented letters, not just ASCII, for this to match "été".
    EXPECT_EQ(lexicon.lookup("ÉTÉ"), "e");
    // A word with an empty token list is known and yields an empty string, which callers must tell
    // apart from nullopt for an unknown word.
    EXPECT_EQ(lexicon.lookup("vide"), "");
    EXPECT_EQ(lexicon.lookup("Lyon"), std::nullopt);
    // Lookup does not trim, so the leading space makes this a different word.
    EXPECT_EQ(lexicon.lookup(" paris"), std::nullopt);
    EXPECT_EQ(lexicon.hAspireWords(), (std::set<std::string>{"haricot", "héros"}));
    EXPECT_EQ(KokoroAneLexicon::empty().lookup("paris"), std::nullopt);
}

TEST_F(KokoroAneLexiconTest, ABadFileFailsNamingItAndWhy) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {R"({"caseSensitive": {}})", "the member \"lower\" is missing"},
        {R"([])", "expected a JSON object"},
        {R"({"lower": {"a": "b"}})", "the entry \"a\" of \"lower\" is not an array"},
        {R"({"lower": {}, "caseSensitive": []})", "\"caseSensitive\" is not an object"},
        {R"({"lower": {}, "hAspire": [1]})", "\"hAspire\" holds a word that is not a string"},
    };
    for (const auto& [json, reason] : cases) {
        try {
            KokoroAneLexicon::contentsOf(write(json));
            // Reached only when nothing was thrown; it records the failure and lets the remaining
            // cases run.
            ADD_FAILURE() << json;
        } catch (const KokoroAneError& error) {
            EXPECT_EQ(error.errorCase(), KokoroAneError::Case::inputProcessingFailed);
            EXPECT_EQ(
                error.errorDescription(),
                "KokoroAne input processing failed: Failed to load lexicon cache fr_lexicon_cache.json: " +
                    reason);
        }
    }
    try {
        KokoroAneLexicon::contentsOf(folder_.path() / "missing.json");
        ADD_FAILURE();
    } catch (const KokoroAneError& error) {
        // rfind with position 0 is a starts-with check. The text after the prefix is left out of
        // the comparison and printed if the check fails.
        EXPECT_EQ(std::string(error.what())
                      .rfind("KokoroAne input processing failed: Failed to load lexicon cache "
                             "missing.json: ",
                             0),
                  0u)
            << error.what();
    }
}

TEST_F(KokoroAneLexiconTest, AFileLargerThanAnyLexiconIsNotRead) {
    const std::filesystem::path file = write("{}");
    // 129 << 20 is 135266304 bytes, one mebibyte over the limit of 134217728 (128 << 20). Resizing
    // extends the file without the test having to build that much content.
    std::filesystem::resize_file(file, std::uintmax_t{129} << 20);
    try {
        KokoroAneLexicon::contentsOf(file);
        ADD_FAILURE() << "read";
    } catch (const KokoroAneError& error) {
        EXPECT_EQ(error.errorDescription(),
                  "KokoroAne input processing failed: Failed to load lexicon cache fr_lexicon_cache.json: "
                  "cannot read " +
                      file.string() + ": the file is larger than 134217728 bytes");
    }
}

} // namespace
} // namespace sonqua
