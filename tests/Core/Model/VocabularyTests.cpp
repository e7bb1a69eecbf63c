/*
 * Exercises the rewriting of heard text into the user's vocabulary. Text is split into tokens,
 * windows of neighbouring tokens are reduced to a match key, and a key that equals a term or its
 * spoken form, or lies one edit away, is replaced by the term. Near matches also depend on a spell
 * checker, so that ordinary words survive. The one-shot apply and a reusable pass must give the
 * same results, and the later tests check the token, key and distance helpers on their own.
 */
#include "Core/Model/Vocabulary.h"

#include <gtest/gtest.h>

#include "Platform/Testing/WordListSpellChecker.h"

namespace tamsel {
namespace {

using platform::testing::WordListSpellChecker;

// Turns pairs of term and optional spoken form into entries, keeping their order, which matters
// because earlier entries win.
std::vector<VocabularyEntry>
entries(std::initializer_list<std::pair<std::string, std::optional<std::string>>> list) {
    std::vector<VocabularyEntry> result;
    for (const auto& [term, spoken] : list) {
        result.push_back(VocabularyEntry{platform::UUID::random(), term, spoken});
    }
    return result;
}

// Ordinary English words as far as these tests are concerned.
const WordListSpellChecker& checker() {
    // Static, because the function returns a reference that passes may keep using. The list holds
    // "zentrafolds", a word one letter away from a term, and leaves out "sentra"; the near-match
    // tests depend on both.
    static const WordListSpellChecker instance({"fold", "works", "we", "use", "daily", "link", "point", "is",
                                                "great", "zentrafolds", "open", "now", "more"});
    return instance;
}

struct ReplacementCase {
    const char* text;
    const char* expected;
};

// Runs each text on its own with the shared checker, and names the text when a case fails.
void expectRewrites(const std::vector<VocabularyEntry>& vocabulary,
                    std::initializer_list<ReplacementCase> cases) {
    for (const ReplacementCase& c : cases) {
        EXPECT_EQ(Vocabulary::apply(c.text, vocabulary, checker()), c.expected) << c.text;
    }
}

TEST(VocabularyTests, ATermIsMatchedIgnoringCaseSpacingAndPunctuation) {
    expectRewrites(entries({{"Zentrafold", std::nullopt}}),
                   {
                       {"zentrafold", "Zentrafold"},
                       {"we use zentrafold, daily", "we use Zentrafold, daily"},
                       {"(zentrafold,)", "(Zentrafold,)"},
                       {"zentra fold works", "Zentrafold works"},
                       {"Zentra-fold works", "Zentrafold works"},
                   });
}

TEST(VocabularyTests, ANearMatchIsReplacedOnlyWhenAHeardWordIsNoOrdinaryWord) {
    // "sentra fold" has the key "sentrafold", one letter off, and is replaced because "sentra" is
    // not in the word list, although "fold" is. "zentrafolds" is just as close but is listed, so
    // it stays.
    expectRewrites(entries({{"Zentrafold", std::nullopt}}), {
                                                                {"sentra fold works", "Zentrafold works"},
                                                                {"zentrafolds works", "zentrafolds works"},
                                                            });
}

TEST(VocabularyTests, ANearMatchIsOneLetterChangedAddedOrDroppedAnywhere) {
    // The limit is one edit over the joined key, so "zentr afxld" counts as a single changed
    // letter. Swapped neighbours as in "zentarfold" cost two edits and are left alone. Accents
    // count as well: "kalomi" is one change from the term, while "kaloomi" needs a change and an
    // extra letter.
    expectRewrites(entries({{"Zentrafold", std::nullopt}, {"Kal\u00F6mi", std::nullopt}}),
                   {
                       {"xentrafold works", "Zentrafold works"},
                       {"zentrafolx works", "Zentrafold works"},
                       {"zentrafoldx works", "Zentrafold works"},
                       {"xzentrafold works", "Zentrafold works"},
                       {"entrafold works", "Zentrafold works"},
                       {"zentrafol works", "Zentrafold works"},
                       {"zentr afxld works", "Zentrafold works"},
                       {"zentarfold works", "zentarfold works"},
                       {"zentrafoldxy works", "zentrafoldxy works"},
                       {"zntrafld works", "zntrafld works"},
                       {"xentrafolx works", "xentrafolx works"},
                       {"kalomi kaloomi kalmi kal\u00F6m", "Kal\u00F6mi kaloomi Kal\u00F6mi Kal\u00F6mi"},
                   });
}

TEST(VocabularyTests, TheSpellCheckerIsOnlyFetchedForANearMatch) {
    EXPECT_FALSE(Vocabulary::mayAskSpellChecker(entries({})));
    // Length is measured on the key: "gpt4", "kalo" and "kl" are too short for near matching, so
    // no checker could be needed. A long enough spoken form makes the answer true even when the
    // term itself is short.
    EXPECT_FALSE(Vocabulary::mayAskSpellChecker(entries({{"GPT-4", std::nullopt}, {"Ka-Lo", "k l"}})));
    EXPECT_TRUE(Vocabulary::mayAskSpellChecker(entries({{"GPT", "kalomi"}})));
    EXPECT_TRUE(Vocabulary::mayAskSpellChecker(entries({{"Zentrafold", std::nullopt}})));

    int fetches = 0;
    // The checker comes from a callback so that it is obtained on demand. Exact matches leave the
    // count at 0; the later text has two near matches but fetches once, as the pass holds on to
    // the reference.
    Vocabulary::Pass pass(entries({{"Zentrafold", std::nullopt}, {"GPT-4o", std::nullopt}}),
                          [&]() -> const platform::SpellChecker& {
                              ++fetches;
                              return checker();
                          });
    EXPECT_EQ(pass.apply("we use zentrafold and gpt 4o daily"), "we use Zentrafold and GPT-4o daily");
    EXPECT_EQ(pass.apply("nothing like it"), "nothing like it");
    EXPECT_EQ(fetches, 0);
    EXPECT_EQ(pass.apply("sentra fold works and zentrafolt"), "Zentrafold works and Zentrafold");
    EXPECT_EQ(fetches, 1);
}

TEST(VocabularyTests, TheTermKeepsItsOwnSpellingAndOnlyGainsACapital) {
    expectRewrites(entries({{"LinkPoint", std::nullopt}}), {
                                                               {"open Link Point now", "open LinkPoint now"},
                                                               {"link point is great", "LinkPoint is great"},
                                                           });
    // A capital on the heard word is carried over to the first letter of the term, hence "IPhone".
    // The rest of the term keeps its own case.
    expectRewrites(entries({{"iPhone", std::nullopt}}), {{"Iphone is great", "IPhone is great"}});
}

TEST(VocabularyTests, SpokenFormsShortTermsAndCanonicalEquivalence) {
    expectRewrites(entries({{"Tamsel", "tam sell"}}), {{"open tam sell now", "open Tamsel now"}});
    // Four characters: exact matches only, however unusual the heard word.
    expectRewrites(entries({{"Tamz", std::nullopt}}), {{"tamz tamx", "Tamz tamx"}});
    // The text spells the accent as a letter plus a combining mark, and the entry uses one
    // composed character. They match as equals, and the entry's form is written out.
    expectRewrites(entries({{"Caf\u00E9", std::nullopt}}), {{"cafe\u0301 now", "Caf\u00E9 now"}});
}

TEST(VocabularyTests, TextWithoutAMatchOrWithoutUsableEntriesIsReturnedUnchanged) {
    // Both the term and the spoken form consist of punctuation, so their keys are empty. Such an
    // entry must match nothing, not even its own literal text.
    expectRewrites(entries({{"!!!", "--"}}), {{"zentrafold !!!", "zentrafold !!!"}});
    expectRewrites(entries({{"Zentrafold", std::nullopt}}),
                   {
                       {"  \n\t ", "  \n\t "},
                       {"nothing to see here", "nothing to see here"},
                       {"", ""},
                   });
    EXPECT_EQ(Vocabulary::apply("zentrafold", {}, checker()), "zentrafold");
}

TEST(VocabularyTests, EarlierEntriesWinAndLongerWindowsComeFirst) {
    // Both terms share the key "zentrafold", so the order of the entries settles which spelling is
    // written.
    expectRewrites(entries({{"Zentrafold", std::nullopt}, {"ZENTRAFOLD", std::nullopt}}),
                   {{"zentrafold", "Zentrafold"}});
    // The two-word near match is replaced before the exact one-word match inside it is tried.
    expectRewrites(entries({{"Fold", std::nullopt}, {"Zentrafold", std::nullopt}}),
                   {{"sentra fold", "Zentrafold"}, {"we fold", "we Fold"}});
}

// A one-letter word beside the term as written is a word of its own, not the one letter a near match may
// differ by: it stays, and the term is left as written.
TEST(VocabularyTests, AOneLetterWordBesideTheTermIsKept) {
    // "5 Nextcloud" joins to "5nextcloud", one letter from the term, and would lose the 5 if taken
    // as a near match. A misheard word still gets corrected beside such a word: "zentrafald" is
    // one edit away by itself, but two with the "a" in front.
    expectRewrites(entries({{"Nextcloud", std::nullopt}, {"Zentrafold", "sentra fold"}}),
                   {
                       {"until 5 Nextcloud", "until 5 Nextcloud"},
                       {"until 5 nextcloud.", "until 5 Nextcloud."},
                       {"a Zentrafold works", "a Zentrafold works"},
                       {"Zentrafold a works", "Zentrafold a works"},
                       {"we use Zentrafold 2 daily", "we use Zentrafold 2 daily"},
                       {"sentra fold a works", "Zentrafold a works"},
                       {"a zentrafald works", "a Zentrafold works"},
                   });
}

TEST(VocabularyTests, APunctuationTokenAtAWindowsEdgeIsKept) {
    // A lone "&" adds nothing to the key, so the window "zentrafold &" would match exactly and
    // swallow it. Punctuation tokens are dropped just when they stand between matched words, as in
    // "zentra - fold".
    expectRewrites(entries({{"Zentrafold", std::nullopt}}), {
                                                                {"zentrafold & more", "Zentrafold & more"},
                                                                {"( zentrafold", "( Zentrafold"},
                                                                {"zentra - fold", "Zentrafold"},
                                                            });
}

TEST(VocabularyTests, TheSpellCheckerIsAskedOncePerDistinctWord) {
    // A separate checker, because the test reads the list of words it was asked about.
    WordListSpellChecker counting({"zentrafolds"});
    EXPECT_EQ(Vocabulary::apply("zentrafolds zentrafolds", entries({{"Zentrafold", std::nullopt}}), counting),
              "zentrafolds zentrafolds");
    EXPECT_EQ(counting.checkedTexts(), std::vector<std::string>{"zentrafolds"});
}

TEST(VocabularyTests, APassRewritesEachTextAsApplyDoesAndAsksAboutAWordOnceForAllTexts) {
    WordListSpellChecker counting({"zentrafolds"});
    const std::vector<VocabularyEntry> vocabulary = entries({{"Zentrafold", std::nullopt}});
    Vocabulary::Pass pass(vocabulary, counting);
    // The last text repeats the word with a capital and a comma. Neither makes it a new word for
    // the checker, so a single question covers the whole pass.
    for (const char* text : {"zentrafolds", "we use zentra fold", "", "Zentrafolds, zentrafolds"}) {
        EXPECT_EQ(pass.apply(text), Vocabulary::apply(text, vocabulary, checker())) << text;
        // In place, only the part from the given offset on is rewritten: the "zentra fold" before it stays.
        std::string document = std::string("zentra fold: ") + text;
        // The offset 13 is the length of "zentra fold: ", including the colon and the space, and
        // must change with that prefix.
        pass.applyInPlace(document, 13);
        EXPECT_EQ(document, "zentra fold: " + Vocabulary::apply(text, vocabulary, checker())) << text;
    }
    EXPECT_EQ(counting.checkedTexts(), std::vector<std::string>{"zentrafolds"});
    EXPECT_EQ(Vocabulary::Pass({}, counting).apply("zentrafold"), "zentrafold");
}

TEST(VocabularyTests, AnAutomaticCorrectionMakesAWordUnusual) {
    // Both words are in the list, which would normally protect the phrase. The correction of
    // "sentra" to "sentry" makes it count as unusual, so the near match goes ahead.
    WordListSpellChecker correcting({"sentra", "fold"}, {{"sentra", "sentry"}});
    EXPECT_EQ(Vocabulary::apply("sentra fold", entries({{"Zentrafold", std::nullopt}}), correcting),
              "Zentrafold");
}

TEST(VocabularyTests, TokensSplitAroundTheirWordAndDistancesCountCharacters) {
    EXPECT_EQ(Vocabulary::splitToken("(Zentrafold,)"), (Vocabulary::TokenParts{"(", "Zentrafold", ",)"}));
    EXPECT_EQ(Vocabulary::splitToken("don't"), (Vocabulary::TokenParts{"", "don't", ""}));
    EXPECT_EQ(Vocabulary::splitToken("--"), (Vocabulary::TokenParts{"--", "", ""}));
    // Two changed letters and one added make 3. Case counts as a difference here, so callers that
    // want to ignore it must compare match keys; the two spellings of an accented letter are at
    // distance 0.
    EXPECT_EQ(Vocabulary::editDistance("kitten", "sitting"), 3);
    EXPECT_EQ(Vocabulary::editDistance("Kitten", "kitten"), 1);
    EXPECT_EQ(Vocabulary::editDistance("cafe\u0301", "caf\u00E9"), 0);
    EXPECT_EQ(Vocabulary::matchKey("Zentra-Fold's!"), "zentrafold's");
}

// Plain ASCII text takes a byte-by-byte path and any other text the Unicode one; both rewrite alike,
// whatever separates the words, whichever script the term and the heard words are in, and around a
// stray byte of no character.
TEST(VocabularyTests, RewritesHoldAcrossSeparatorsScriptsAndStrayBytes) {
    const std::vector<VocabularyEntry> vocabulary = entries({{"Zentrafold", std::nullopt},
                                                             {"kalomi", "ka lo mi"},
                                                             {"Cr\u00E8me br\u00FBl\u00E9e", std::nullopt},
                                                             {"GPT-4o", std::nullopt},
                                                             {"O'Reilly", std::nullopt}});
    // A hex escape takes in every hex digit that follows, so literals are broken after \xFF or
    // \xA9 where the next letter is an "f", "a", "b" or "e". Apostrophes belong to the word, so
    // "zentrafold's" is two letters away from the term and stays, while "o reilly" lacks one
    // character and matches. "gpt-4" gives "gpt4", one short of "gpt4o", which is just long enough
    // for near matching.
    const std::vector<ReplacementCase> cases{
        {"we use zentra\r\nfold daily", "we use Zentrafold daily"},
        {"zentra\tfold\vworks\fnow", "Zentrafold\vworks\fnow"},
        {"\r\n  zentrafold\r\n", "\r\n  Zentrafold\r\n"},
        {"'zentrafold' and \"zentra fold\"", "'zentrafold' and \"Zentrafold\""},
        {"zentrafold's fold", "zentrafold's fold"},
        {"Ka lo mi and Kalomi and KALOMI", "Kalomi and Kalomi and Kalomi"},
        {"kalomy, kaloni. kelomi!", "kalomi, kalomi. kalomi!"},
        {"ka lo my and ka lo", "kalomi and ka lo"},
        {"ask o'reilly, o reilly and o'reily", "ask O'Reilly, O'Reilly and O'Reilly"},
        {"\u00ABo'reilly\u00BB o reilly", "\u00ABO'Reilly\u00BB O'Reilly"},
        {"creme brulee and cr\u00E8me brulee and Cr\u00E8me Br\u00FBl\u00E9e",
         "creme brulee and cr\xC3\xA8me brulee and Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9"
         "e"},
        {"cr\u00E8me brul\u00E9e, Creme brul\u00E9e", "Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9"
                                                      "e, Creme brul\xC3\xA9"
                                                      "e"},
        {"ze\u0301ntrafold z\u00E9ntrafold", "Zentrafold Zentrafold"},
        {"zentra\u00A0fold zentra\u2003fold", "Zentrafold Zentrafold"},
        {"zentra\u2014fold \u2014 zentrafold", "Zentrafold \xE2\x80\x94 Zentrafold"},
        {"gpt 4o and gpt4o and gpt-4", "GPT-4o and GPT-4o and GPT-4o"},
        {"zentra\xFF"
         "fold \xFFzentrafold",
         "Zentrafold \xFFZentrafold"},
        {"\u00BFzentrafold? \u00ABkalomi\u00BB", "\xC2\xBFZentrafold? \xC2\xABkalomi\xC2\xBB"},
        {"  ", "  "},
    };
    for (const ReplacementCase& c : cases) {
        EXPECT_EQ(Vocabulary::apply(c.text, vocabulary, checker()), c.expected) << c.text;
    }
    // Joining the three parts gives back the token. Line breaks and stray bytes at the edges go to
    // the outer parts, but those inside the word stay in it, and a token of nothing but
    // apostrophes is all word.
    const std::vector<std::pair<std::string, Vocabulary::TokenParts>> splits{
        {"\r\n(zentrafold)\r\n", {"\r\n(", "zentrafold", ")\r\n"}},
        {"''", {"", "''", ""}},
        {"\xFF"
         "ab\xFF",
         {"\xFF", "ab", "\xFF"}},
        {"\u00ABcaf\u00E9\u00BB", {"\u00AB", "caf\u00E9", "\u00BB"}},
        {"a\r\nb", {"", "a\r\nb", ""}},
    };
    for (const auto& [token, parts] : splits) {
        EXPECT_EQ(Vocabulary::splitToken(token), parts) << token;
    }
    // Keys are lower case with accents kept and composed. Hyphens, outer punctuation and stray
    // bytes vanish, while an apostrophe inside the word remains.
    const std::vector<std::pair<std::string, std::string>> keys{
        {"Zentra-Fold's!", "zentrafold's"},
        {"GPT-4o", "gpt4o"},
        {"Cr\u00C8ME", "cr\u00E8me"},
        {"ZE\u0301N", "z\u00E9n"},
        {"a\xFF"
         "b",
         "ab"},
    };
    for (const auto& [text, key] : keys) {
        EXPECT_EQ(Vocabulary::matchKey(text), key) << text;
    }
}

} // namespace
} // namespace tamsel
