/*
 * Turns a French sentence into phonemes in stages: the text is normalized and tokenized, the
 * tokens become items with their phonemes, liaison is added between neighbouring words, and the
 * items are joined. Liaison needs a pass of its own because it depends on the first sound and the
 * h-aspiré flag of the following word, which are known only once that word has been pronounced.
 * The lookup callback supplies the pronunciations, so the caller decides what happens to unknown
 * words.
 */
#include "Sonqua/G2P/French/FrenchPhonology.h"

#include "Platform/Text/CaseMapping.h"
#include "Platform/Text/UnicodeNormalization.h"
#include "Sonqua/G2P/French/FrenchSentenceRules.h"
#include "Sonqua/G2P/French/FrenchTokenizer.h"
#include "Sonqua/Shared/Speech/KokoroAneLexicon.h"

#include <map>
#include <vector>

namespace sonqua::FrenchPhonology {

namespace {

// One unit of output: a word, a whole fixed phrase or a punctuation token. The word field is the
// key for liaison and can differ from the token: an elided word keeps the part after its prefix, a
// phrase its last word, and punctuation leaves it empty.
struct Item {
    bool isWord = false;
    std::string phonemes;
    std::string word;
    bool hAspire = false;
    bool spaceBefore = false;
};

std::string replacingEvery(std::string text, std::string_view from, std::string_view to) {
    std::size_t at = 0;
    while ((at = text.find(from, at)) != std::string::npos) {
        text.replace(at, from.size(), to);
        // Going on after the inserted text keeps a replacement from being searched again.
        at += to.size();
    }
    return text;
}

// Two words are always one space apart; anything else is spaced only where the input had whitespace.
std::string join(const std::vector<Item>& items) {
    std::string result;
    bool previousWasWord = false;
    bool pendingSpace = false;
    for (const auto& item : items) {
        // A space before an item without phonemes is carried over to the next item that has some,
        // so a silent word does not glue its neighbours together.
        pendingSpace = pendingSpace || item.spaceBefore;
        if (item.phonemes.empty()) {
            continue;
        }
        if (!result.empty() && ((previousWasWord && item.isWord) || pendingSpace)) {
            result += ' ';
        }
        result += item.phonemes;
        previousWasWord = item.isWord;
        pendingSpace = false;
    }
    return result;
}

Item wordItem(const std::vector<Token>& tokens, std::size_t index,
              const std::function<bool(const std::string&)>& isLexiconEntry, const Lookup& lookup) {
    const Token& token = tokens[index];
    std::string lower = platform::lowercased(token.text);
    // Noted before the apostrophes are stripped, because applyElision treats "l'" as a prefix
    // standing alone but a bare "l" as a word.
    const bool endedWithApostrophe = lower.ends_with('\'');
    while (lower.ends_with('\'')) {
        lower.pop_back();
    }
    // Tested on the token as written, since the lowercase form has lost the capitals that mark an
    // acronym.
    if (isSpelledAcronym(token.text)) {
        return {true, spell(lower), lower, false, token.spaceBefore};
    }
    const Elision elision = applyElision(lower, endedWithApostrophe, isLexiconEntry);
    // The end of the text stands in as a full stop, so a last word such as "pas" gets primary
    // stress as it would before a pause.
    const std::string next = index + 1 < tokens.size() ? tokens[index + 1].text : ".";
    const Stress stress = stressFor(elision.stressKey, next);
    WordPhonemes pronounced;
    if (elision.remainingWord.find('-') != std::string::npos && stress == Stress::primary) {
        pronounced = compoundPhonemes(elision.remainingWord, lookup);
    } else if (!elision.remainingWord.empty()) {
        pronounced = wordPhonemes(elision.remainingWord, stress, lookup);
    }
    if (!elision.prefixPhonemes.empty()) {
        // For "l'ami" only "ami" is looked up and the sound of the prefix is put in front. The
        // h-aspiré flag stays that of the looked-up word.
        pronounced.phonemes = mapToEspeak(elision.prefixPhonemes, "") + pronounced.phonemes;
    }
    return {true, pronounced.phonemes, elision.stressKey, pronounced.hAspire, token.spaceBefore};
}

} // namespace

std::optional<Pronunciation> lookup(const std::string& word, const KokoroAneLexicon& lexicon) {
    static const std::map<std::string, std::string, std::less<>> citationOverrides = {
        {"est", "ɛ"},    {"plus", "ply"}, {"tous", "tu"}, {"un", "œ̃"},    {"six", "sis"}, {"dix", "dis"},
        {"fils", "fis"}, {"y", "i"},      {"os", "ɔs"},   {"ai", "e"},    {"es", "ɛ"},    {"as", "a"},
        {"eu", "y"},     {"eus", "y"},    {"eut", "y"},   {"août", "ut"}, {"ces", "se"},  {"pays", "pɛi"}};
    // The overrides are compared with the word exactly as passed, so a capitalized form misses
    // them, while the h-aspiré test lowercases first.
    if (auto override = citationOverrides.find(word); override != citationOverrides.end()) {
        return RawPronunciation{override->second};
    }
    auto entry = lexicon.lookup(word);
    if (!entry) {
        return std::nullopt;
    }
    return LexiconEntry{*entry, lexicon.hAspireWords().contains(platform::lowercased(word))};
}

std::string phonemize(std::string_view text, const std::function<bool(const std::string&)>& isLexiconEntry,
                      const Lookup& lookup) {
    // Composition comes first, so an accent typed as a separate combining mark still matches table
    // keys such as "août". The curly apostrophe then becomes the plain one that the elision rules
    // search for.
    std::string normal = platform::normalized(text, platform::NormalizationForm::nfc);
    normal = replacingEvery(std::move(normal), "\u2019", "'");
    normal = replacingEvery(std::move(normal), "«", "\u201C");
    normal = replacingEvery(std::move(normal), "»", "\u201D");
    const std::vector<Token> tokens = tokenize(normal);

    std::vector<Item> items;
    for (std::size_t index = 0; index < tokens.size();) {
        const Token& token = tokens[index];
        if (!token.isWord) {
            items.push_back({false, token.text, "", false, token.spaceBefore});
            ++index;
            continue;
        }
        // Phrases are tried before single words, as their phonemes differ from those of their
        // parts. A match covers at least one token, so the index moves on.
        if (auto phrase = matchPhrase(tokens, index)) {
            const std::string last = platform::lowercased(tokens[index + phrase->first - 1].text);
            items.push_back({true, phrase->second, last, false, token.spaceBefore});
            index += phrase->first;
            continue;
        }
        items.push_back(wordItem(tokens, index, isLexiconEntry, lookup));
        ++index;
    }
    for (std::size_t i = 0; i + 1 < items.size(); ++i) {
        const Item& next = items[i + 1];
        // Punctuation is an item too, so a comma between two words prevents liaison. So does a
        // following word without phonemes, as it has no first vowel.
        if (items[i].isWord && next.isWord && !next.hAspire && startsWithVowel(next.phonemes)) {
            items[i].phonemes = applyLiaison(items[i].word, items[i].phonemes);
        }
    }
    return join(items);
}

} // namespace sonqua::FrenchPhonology
