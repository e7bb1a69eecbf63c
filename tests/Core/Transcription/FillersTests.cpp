#include "Core/Transcription/Fillers.h"

#include <gtest/gtest.h>

namespace tamsel {
namespace {

TEST(FillersTests, StripsFillersAndRepeatsAndRepairsTheText) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"Um, so we start.", "So we start."},
        {"Okay. Uh, let's go", "Okay. Let's go"},
        {"okay, uh, let's go", "okay let's go"},
        {"We start now, um.", "We start now"},
        {"I had had enough", "I had had enough"},
        {"that that works", "that that works"},
        {"THAT that works, Had had", "THAT that works, Had had"},
        {"I I I think", "I think"},
        {"The the", "The"},
        {"the, the dog.", "the dog."},
        {"to to.", "to."},
        {"I um I think", "I think"},
        {"I, um, think", "I think"},
        {"a - - b", "a - b"},
        {"1 1", "1"},
        {"'um' and (uh)", "'um' and (uh)"},
        {"um uh hmm", ""},
        {"", ""},
        {" \t\n ", ""},
        {"  one\t\ttwo \n three  ", "one two three"},
        {"UM Mm-hmm, fine", "Fine"},
        {"Done! um ok", "Done! Ok"},
        {"um \u00DFo", "SSo"},
        {"uh \u00E9t\u00E9", "\u00C9t\u00E9"},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(Fillers::strip(text), expected) << text;
    }
}

// ASCII words take a byte-by-byte path and others the Unicode one; both strip alike, and a stray
// byte of no character reads as U+FFFD as before.
TEST(FillersTests, StripsAlikeAcrossScriptsSeparatorsAndStrayBytes) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"\xFF um \xFF", "\xEF\xBF\xBD"},
        {"um\u00A0uh so", "So"},
        {"um's fine, uh-huh", "um's fine, uh-huh"},
        {"Um\u2026 so. uh, \u00E9lan \u00C9lan \u00E9lan", "So. \xC3\x89lan"},
        {"o'clock o'clock, DON'T don't", "o'clock, DON'T"},
        {"'tis 'tis (so) so", "'tis (so)"},
        {"um \u0301a", "\xCC\x81"
                       "a"},
        {"na\u00EFve NA\u00CFVE um, stra\u00DFe STRASSE", "na\xC3\xAFve stra\xC3\x9F"
                                                          "e STRASSE"},
        {"hmm. \u00FCber", "\xC3\x9C"
                           "ber"},
        {"one\r\ntwo\u2028three\u3000four", "one two three four"},
        // ASCII runs that meet other characters or bad bytes inside one word.
        {"caf\u00E9s caf\u00E9s, um ok", "caf\u00E9s ok"},
        {"ab\xC3 um ab\xC3", "ab\uFFFD\uFFFD"},
        {"x\xE2\x80y uh x\xE2\x80y.", "x\uFFFDy."},
        {"\xC0\xAF um \xED\xA0\x80", "\uFFFD\uFFFD"},
        {"Done.\u0085uh so", "Done. So"},
        {"um\x7F um \x1F"
         "ok",
         "\x1F"
         "Ok"},
        {"so\u00A0so um \U0001F600 \U0001F600", "so \U0001F600"},
        // A word of other characters lower-cased to the same letters as an ASCII one beside it.
        {"so \u201Cso\u201D", "so\u201D"},
        {"k \u212A, \u212A K.", "k."},
        {"um ok OK", "Ok"},
        {"um \u00DFo SSO", "SSo"},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(Fillers::strip(text), expected) << text;
    }
}

// The stripped text is written after what the buffer holds, with the last kept word still open to the
// edits that follow it: a repeat's punctuation, a dropped comma, a capital after its full stop.
TEST(FillersTests, AppendsAfterTheTextAlreadyThereAsStripGivesIt) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"Done done. um so", "Done. So"},
        {"well, well, uh fine", "well fine"},
        {"stop stop! uh \u00E9t\u00E9", "stop! \u00C9t\u00E9"},
        {"a , um b", "a b"},
        {"We start now , um.", "We start now"},
        {"a , um , uh b", "a b"},
        {", um ok", "ok"},
        {"um", ""},
        {"", ""},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(Fillers::strip(text), expected) << text;
        for (const std::string& before : {std::string(), std::string("so far,"), std::string(40, 'x')}) {
            std::string to = before;
            Fillers::appendStripped(text, to);
            EXPECT_EQ(to, before + expected) << text << " after " << before;
        }
    }
}

} // namespace
} // namespace tamsel
