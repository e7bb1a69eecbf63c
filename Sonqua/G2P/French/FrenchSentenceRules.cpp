/*
 * Holds the French rules that depend on a word's form or its neighbours: stress, fixed phrases,
 * spelled acronyms, elision, hyphenated compounds and liaison. The sentence pass tries matchPhrase
 * first, then isSpelledAcronym, then applyElision, whose stress key feeds stressFor; applyLiaison
 * follows when the next word's phonemes exist. compoundPhonemes goes through stress and liaison
 * again among the parts of one word. The word tables have lowercase keys and are built on first
 * use, so callers pass lowercase words except to the acronym test.
 */
#include "Sonqua/G2P/French/FrenchSentenceRules.h"

#include "Platform/Text/CaseMapping.h"
#include "Platform/Text/Graphemes.h"
#include "Platform/Text/RegularExpression.h"

#include <map>
#include <set>

namespace sonqua::FrenchPhonology {

namespace {

using WordSet = std::set<std::string, std::less<>>;
using WordMap = std::map<std::string, std::string, std::less<>>;

// Words that carry no stress inside a phrase. Elided forms such as "qu" and "l" are listed without
// their apostrophe, the way applyElision separates them. compoundPhonemes also reads this table
// for the first part of a compound.
const WordSet& unstressedWords() {
    static const WordSet words = {
        "de",     "les",   "la",    "et",    "le",    "des",    "à",     "un",     "est",    "du",
        "en",     "une",   "que",   "qui",   "a",     "il",     "pour",  "dans",   "plus",   "sur",
        "au",     "ce",    "ou",    "se",    "qu",    "leur",   "aux",   "par",    "comme",  "mais",
        "autres", "vous",  "ne",    "tout",  "y",     "ils",    "on",    "leurs",  "peu",    "tous",
        "son",    "elle",  "cette", "car",   "ces",   "sa",     "autre", "elles",  "toute",  "ses",
        "chaque", "sans",  "sous",  "nous",  "entre", "très",   "nos",   "dont",   "où",     "vos",
        "tel",    "quand", "lors",  "vers",  "eu",    "toutes", "tels",  "près",   "non",    "celles",
        "furent", "me",    "ceux",  "notre", "quel",  "cet",    "telle", "quelle", "je",     "ni",
        "mes",    "chez",  "ça",    "quant", "dès",   "votre",  "faut",  "sommes", "l",      "d",
        "j",      "m",     "n",     "s",     "t",     "c",      "jusqu", "lorsqu", "puisqu", "te",
        "tu",     "mon",   "ma",    "ton",   "ta",    "pas",    "contre"};
    return words;
}

// Consulted after unstressedWords, so a word entered in both tables would count as unstressed.
const WordSet& secondaryWords() {
    static const WordSet words = {"avec",    "aussi",     "plusieurs", "cela",    "ainsi",  "beaucoup",
                                  "après",   "plupart",   "quelques",  "encore",  "soit",   "assez",
                                  "parmi",   "toujours",  "afin",      "presque", "alors",  "avant",
                                  "mieux",   "durant",    "tandis",    "rien",    "depuis", "comment",
                                  "quelque", "néanmoins", "jamais",    "loin",    "autour", "toutefois",
                                  "lorsque", "puisque",   "lui"};
    return words;
}

// Compared with the whole next token, so a mark counts only when it forms a token by itself.
const WordSet& pauseMarks() {
    static const WordSet marks = {",", ".", "!", "?", ";",  ":",      "\u2014", "\u2026",
                                  "(", ")", "«", "»", "\"", "\u201C", "\u201D"};
    return marks;
}

// Only the 26 plain letters have names. An accented capital alone is therefore not treated as an
// acronym.
const WordMap& letterNames() {
    static const WordMap names = {
        {"a", "a"},  {"b", "be"},      {"c", "se"},  {"d", "de"},    {"e", "ə"},  {"f", "ɛf"}, {"g", "ʒe"},
        {"h", "aʃ"}, {"i", "i"},       {"j", "ʒi"},  {"k", "ka"},    {"l", "ɛl"}, {"m", "ɛm"}, {"n", "ɛn"},
        {"o", "o"},  {"p", "pe"},      {"q", "ky"},  {"r", "ɛʁ"},    {"s", "ɛs"}, {"t", "te"}, {"u", "y"},
        {"v", "ve"}, {"w", "dubləve"}, {"x", "iks"}, {"y", "iɡʁɛk"}, {"z", "zɛd"}};
    return names;
}

// The keys are compared with everything before the first apostrophe. In "aujourd'hui" that is
// "aujourd", which is no key, so the word stays whole.
const WordMap& elisionPrefixes() {
    static const WordMap prefixes = {
        {"jusqu", "ʒysk"}, {"lorsqu", "lɔʁsk"}, {"puisqu", "pɥisk"}, {"quoiqu", "kwak"}, {"qu", "k"},
        {"l", "l"},        {"d", "d"},          {"j", "ʒ"},          {"m", "m"},         {"n", "n"},
        {"s", "s"},        {"t", "t"},          {"c", "s"}};
    return prefixes;
}

// Used for parts after the first hyphen, where these pronouns lose their vowel: "suis-je" ends in
// ʒ alone.
const WordMap& reducedClitics() {
    static const WordMap clitics = {{"je", "ʒ"}, {"ce", "s"}};
    return clitics;
}

// Pronouns that take no stress after a hyphen, as "vous" in "allez-vous". "moi" and "toi" are
// absent because compoundPhonemes gives them secondary stress.
const WordSet& unstressedClitics() {
    static const WordSet clitics = {"il", "ils", "on", "vous", "nous", "tu",  "le",
                                    "la", "les", "en", "y",    "lui",  "leur"};
    return clitics;
}

// Words that take a z before a vowel whatever their ending. Without an entry here, "puis" or
// "nous" would be held back by the pattern for silent endings in liaisonAfterSibilant.
const WordSet& sLiaisonWords() {
    static const WordSet words = {"plus",     "nous",   "vous",  "sous",  "dans", "pas",    "mais",
                                  "très",     "jamais", "trois", "moins", "puis", "depuis", "alors",
                                  "toujours", "après",  "dès",   "chez",  "assez"};
    return words;
}

const WordSet& tLiaisonWords() {
    static const WordSet words = {"tout", "sont",  "ont",    "fait",  "peut",  "doit",    "vont",   "font",
                                  "dont", "quand", "grand",  "petit", "avant", "pendant", "devant", "était",
                                  "est",  "soit",  "furent", "sept",  "huit",  "vingt",   "fort",   "trop"};
    return words;
}

const WordSet& nasalLiaisonWords() {
    static const WordSet words = {"en",    "on",   "un",  "bien",    "son",   "mon", "ton",
                                  "aucun", "rien", "bon", "certain", "plein", "lun"};
    return words;
}

// The primary and secondary stress marks of the phonetic alphabet. They are no sounds, so the
// search for a first or last sound skips them.
bool isStressMark(char32_t scalar) {
    return scalar == U'\u02C8' || scalar == U'\u02CC';
}

// Cuts by grapheme, so a base letter goes together with its combining marks. Empty text stays
// empty.
std::string withoutLastCharacter(std::string_view text) {
    auto characters = platform::graphemes(text);
    std::string kept;
    for (std::size_t i = 0; i + 1 < characters.size(); ++i) {
        kept += characters[i];
    }
    return kept;
}

std::string liaisonAfterSibilant(const std::string& word, char32_t lastSound, std::string_view phonemes) {
    static const platform::RegularExpression silentFinalS("(is|us|és)$");
    const std::string text(phonemes);
    if (lastSound == U'z' || lastSound == U's') {
        if (word == "six" || word == "dix") {
            // The final s is voiced rather than followed by a second sound: "sis" becomes "siz".
            return withoutLastCharacter(phonemes) + "z";
        }
        // The last sound is already s or z here, so a word like "fils" (fis) is left as it is;
        // only spellings in "es" still gain a z.
        return word.ends_with("es") ? text + "z" : text;
    }
    // Must come before the pattern below, which would refuse "depuis" because of its "is".
    if (sLiaisonWords().contains(word)) {
        return text + "z";
    }
    // Other words in is, us or és stay without liaison, such as "souris". The rest gain a z, as
    // "les" does before "amis".
    return silentFinalS.matches(word).empty() ? text + "z" : text;
}

std::string liaisonAfterDental(const std::string& word, char32_t lastSound, std::string_view phonemes) {
    static const platform::RegularExpression verbEnding("(ait|aient|eut|ont)$");
    const std::string text(phonemes);
    // Meant for endings like that of "parlent", where the spelling goes on after the last
    // consonant heard. It is tested ahead of the check for a t or d that already sounds.
    if (word.ends_with("ent") && isConsonant(lastSound)) {
        return text + "t";
    }
    // A sounded t or d already links to the next vowel, so nothing is added.
    if (lastSound == U't' || lastSound == U'd') {
        return text;
    }
    if (tLiaisonWords().contains(word) || !verbEnding.matches(word).empty()) {
        return text + "t";
    }
    return text;
}

} // namespace

// A word in neither table gets primary stress. A pause mark right after the word lifts the weaker
// levels: "il" is unstressed before "arrive" but has primary stress before a comma.
Stress stressFor(const std::string& stressKey, std::string_view nextToken) {
    Stress stress = Stress::primary;
    if (unstressedWords().contains(stressKey)) {
        stress = Stress::none;
    } else if (secondaryWords().contains(stressKey)) {
        stress = Stress::secondary;
    }
    if (stress != Stress::primary && pauseMarks().contains(nextToken)) {
        stress = Stress::primary;
    }
    return stress;
}

// Returns how many tokens the phrase covers along with its finished phonemes, stress marks
// included. The caller must skip that many tokens. Phrases are tried in table order and the first
// full match wins.
std::optional<std::pair<std::size_t, std::string>> matchPhrase(const std::vector<Token>& tokens,
                                                               std::size_t start) {
    struct Phrase {
        std::vector<std::string> words;
        std::string phonemes;
    };
    static const std::vector<Phrase> phrases = {{{"tout", "le", "monde"}, "tulmˈɔ̃d"},
                                                {{"parce", "que"}, "paʁskˌə"},
                                                {{"est-ce", "que"}, "ɛs kə"},
                                                {{"c'est-à-dire"}, "sɛtadˈiʁ"},
                                                {{"etc"}, "ɛtseteʁˈa"}};
    for (const auto& phrase : phrases) {
        const std::size_t count = phrase.words.size();
        // The first test protects the unsigned subtraction: a start beyond the end would wrap to a
        // huge remainder and let the loop read past the tokens.
        if (start > tokens.size() || tokens.size() - start < count) {
            continue;
        }
        bool matched = true;
        for (std::size_t i = 0; i < count && matched; ++i) {
            const Token& token = tokens[start + i];
            // One phrase word stands for one whole token, with its hyphens and apostrophes, so
            // "est-ce" must arrive unsplit to match.
            matched = token.isWord && platform::lowercased(token.text) == phrase.words[i];
        }
        if (matched) {
            return std::make_pair(count, phrase.phonemes);
        }
    }
    return std::nullopt;
}

// Expects the word in its written case. Capitals without a vowel, two to five of them, are spelled
// out: "SNCF" is spelled, while "OTAN" is read as a word.
bool isSpelledAcronym(std::string_view word) {
    const std::string upper = platform::uppercased(word);
    const std::string lower = platform::lowercased(word);
    // The word must be unchanged by uppercasing yet changed by lowercasing, which rules out tokens
    // without letters, such as numbers.
    if (upper != word || lower == word) {
        return false;
    }
    const auto characters = platform::graphemes(word);
    if (characters.size() == 1) {
        // "A" and "Y" are excluded because they are also ordinary words, capitalized at the start
        // of a sentence.
        return letterNames().contains(lower) && word != "A" && word != "Y";
    }
    if (characters.size() >= 2 && characters.size() <= 5) {
        static const WordSet vowelCapitals = {"A", "E", "I", "O", "U", "Y", "À", "Â", "É",
                                              "È", "Ê", "Ë", "Î", "Ï", "Ô", "Û", "Ù", "Ü"};
        for (const auto& character : characters) {
            if (vowelCapitals.contains(character)) {
                return false;
            }
        }
        return true;
    }
    return false;
}

// Each letter name gets secondary stress except the last, which gets primary: "tgv" becomes te, ʒe
// and ve with the main stress on ve. Characters without a name are passed over.
std::string spell(std::string_view lowerWord) {
    std::vector<std::string> names;
    for (const auto& character : platform::graphemes(lowerWord)) {
        auto name = letterNames().find(character);
        if (name != letterNames().end()) {
            names.push_back(name->second);
        }
    }
    // Also protects names.back() below, which needs at least one name.
    if (names.empty()) {
        return "";
    }
    std::string spelled;
    for (std::size_t i = 0; i + 1 < names.size(); ++i) {
        spelled += addStress(names[i], Stress::secondary);
    }
    return spelled + addStress(names.back(), Stress::primary);
}

// Splits off an elided prefix. "l'ami" gives the prefix sound l with "ami" as both remaining word
// and stress key. "l'" alone arrives as "l" with endedWithApostrophe set and leaves an empty
// remaining word. A word that has its own lexicon entry is kept whole.
Elision applyElision(const std::string& lower, bool endedWithApostrophe,
                     const std::function<bool(const std::string&)>& isLexiconEntry) {
    Elision elision{"", lower, ""};
    auto standalone = elisionPrefixes().find(lower);
    if (endedWithApostrophe && standalone != elisionPrefixes().end()) {
        elision.prefixPhonemes = standalone->second;
        elision.remainingWord.clear();
    } else if (const auto apostrophe = lower.find('\'');
               apostrophe != std::string::npos && !isLexiconEntry(lower)) {
        auto prefix = elisionPrefixes().find(lower.substr(0, apostrophe));
        if (prefix != elisionPrefixes().end()) {
            elision.prefixPhonemes = prefix->second;
            elision.remainingWord = lower.substr(apostrophe + 1);
        }
    }
    elision.stressKey = elision.remainingWord;
    // The remaining word can still hold a prefix. If "c'est" is a lexicon entry it stays whole for
    // pronunciation, but its stress key becomes "est", so stress and liaison follow the last part.
    if (const auto apostrophe = elision.remainingWord.find('\''); apostrophe != std::string::npos) {
        if (elisionPrefixes().contains(elision.remainingWord.substr(0, apostrophe))) {
            elision.stressKey = elision.remainingWord.substr(apostrophe + 1);
        }
    }
    return elision;
}

// Pronounces a hyphenated word part by part: "donne-t-il" is split into "donne", "t" and "il".
// Leading, trailing and doubled hyphens yield no parts, and a word of hyphens alone gives an empty
// result.
WordPhonemes compoundPhonemes(const std::string& word, const Lookup& lookup) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= word.size()) {
        std::size_t end = word.find('-', start);
        if (end == std::string::npos) {
            end = word.size();
        }
        if (end > start) {
            parts.push_back(word.substr(start, end - start));
        }
        // At the last part end equals the size, so start passes it and the loop stops.
        start = end + 1;
    }
    if (parts.empty()) {
        return {};
    }
    std::vector<WordPhonemes> pronounced;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        if (i == 0) {
            pronounced.push_back(wordPhonemes(
                part, unstressedWords().contains(part) ? Stress::none : Stress::primary, lookup));
        } else if (part == "t") {
            // The linking t is a plain sound and bypasses the lookup. Since it is a consonant, the
            // part before it gets no liaison, and as its own last sound is t, applyLiaison does
            // not double it.
            pronounced.push_back({"t", false});
        } else if (auto reduced = reducedClitics().find(part); reduced != reducedClitics().end()) {
            pronounced.push_back({reduced->second, false});
        } else if (unstressedClitics().contains(part)) {
            pronounced.push_back(wordPhonemes(part, Stress::none, lookup));
        } else {
            const bool weak = part == "moi" || part == "toi";
            pronounced.push_back(wordPhonemes(part, weak ? Stress::secondary : Stress::primary, lookup));
        }
    }
    std::string joined;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        std::string phonemes = pronounced[i].phonemes;
        // Liaison also works across a hyphen: "vont" gains a t before "ils". The two vectors have
        // one entry for each part, so the same index fits both.
        if (i + 1 < parts.size() && !pronounced[i + 1].hAspire &&
            startsWithVowel(pronounced[i + 1].phonemes)) {
            phonemes = applyLiaison(parts[i], phonemes);
        }
        joined += phonemes;
    }
    // Only the first part meets the preceding word, so its h-aspiré flag stands for the whole
    // compound.
    return {joined, pronounced.front().hAspire};
}

bool startsWithVowel(std::string_view phonemes) {
    for (char32_t scalar : scalarsOf(phonemes)) {
        if (isStressMark(scalar)) {
            continue;
        }
        // The glides w and j count as vowels for liaison, so "les yeux" links although its second
        // word starts with j.
        return isVowel(scalar) || scalar == U'w' || scalar == U'j';
    }
    return false;
}

// The caller must have checked that the next word starts with a vowel sound and has no h-aspiré
// flag. The last written letter selects the rule and the last sound heard decides whether a
// consonant is added, replaced or left out.
std::string applyLiaison(std::string_view word, std::string_view phonemes) {
    std::string bare;
    // Working on bytes is enough, because in UTF-8 the apostrophe's byte does not occur inside a
    // longer character.
    for (char byte : word) {
        if (byte != '\'') {
            bare += byte;
        }
    }
    if (bare.empty()) {
        return std::string(phonemes);
    }
    const std::u32string sounds = scalarsOf(phonemes);
    char32_t lastSound = 0;
    for (auto it = sounds.rbegin(); it != sounds.rend(); ++it) {
        if (!isStressMark(*it)) {
            lastSound = *it;
            break;
        }
    }
    // Phonemes that are empty or hold only stress marks offer no sound to link from.
    if (lastSound == 0) {
        return std::string(phonemes);
    }
    const char32_t lastLetter = scalarsOf(bare).back();
    const std::string text(phonemes);
    switch (lastLetter) {
    case U's':
    case U'x':
    case U'z':
        return liaisonAfterSibilant(bare, lastSound, phonemes);
    case U'n':
        // A nasal vowel ends in the combining tilde U+0303. It keeps its nasality and gains an n:
        // "un" goes from œ̃ to œ̃n.
        return nasalLiaisonWords().contains(bare) && lastSound == U'\u0303' ? text + "n" : text;
    case U't':
    case U'd':
        return liaisonAfterDental(bare, lastSound, phonemes);
    case U'f':
        // Like "six", "neuf" changes its final sound instead of adding one: f becomes v.
        return bare == "neuf" && lastSound == U'f' ? withoutLastCharacter(phonemes) + "v" : text;
    case U'p':
        // Only these two words link with p, and only while their p is still silent.
        return (bare == "trop" || bare == "beaucoup") && lastSound != U'p' ? text + "p" : text;
    default:
        return text;
    }
}

} // namespace sonqua::FrenchPhonology
