/*
 * Turns English text into a string of phonemes and punctuation. The text is normalised, cut into
 * tokens, joined into words and hyphenated words, and gathered into clauses that punctuation
 * closes. Each clause is divided into units, the longest usable lexicon phrase first; a pass from
 * left to right marks pauses and homographs, and a pass from right to left picks the
 * pronunciations, because a form depends on the sound, break and stress after it. The lexicon
 * supplies the forms, and words without a row go to LuxTtsMissingWords.
 */
#include "Sonqua/TTS/LuxTTS/LuxTtsG2p.h"

#include <algorithm>
#include <array>

#include "Platform/Foundation/Ascii.h"
#include "Platform/Foundation/Utf8.h"
#include "Platform/Text/CharacterClass.h"
#include "Platform/Text/Trimming.h"
#include "Sonqua/TTS/LuxTTS/LuxTtsCharacters.h"
#include "Sonqua/TTS/LuxTTS/LuxTtsEnglishNormalizer.h"
#include "Sonqua/TTS/LuxTTS/LuxTtsMissingWords.h"
#include "Sonqua/TTS/LuxTTS/LuxTtsPhonemes.h"

namespace sonqua {

// One word, hyphenated word or spoken punctuation mark of a clause.
struct LuxTtsG2p::ClauseItem {
    // A hyph item fills parts and leaves text empty, and a literal fills text. Only words set
    // lower, so lookups by lower must pass over the other kinds.
    enum class Kind { word, hyph, literal };
    Kind kind = Kind::word;
    // The word as written, or the literal's phonemes.
    std::string text;
    // A word's lower case.
    std::string lower;
    // A hyphenated word's parts, without the hyphens.
    std::vector<std::string> parts;
    // A quoting mark came before it: phrases do not reach across it, and the word before it pauses.
    bool breakBefore = false;
};

// Items [start, start + length) of a clause that take one pronunciation.
struct LuxTtsG2p::Unit {
    // A phrase covers two or more items; each of the other kinds covers one.
    enum class Kind { phrase, word, hyph, literal };
    Kind kind = Kind::word;
    std::size_t start = 0;
    std::size_t length = 1;
    // Points into the lexicon's phrase table and is set for phrases only, so a unit must not
    // outlive the lexicon.
    const LuxTtsLexicon::PhraseEntry* phrase = nullptr;
    // Names the wanted reading of a word with several ("verb", "past" or "noun"); empty when
    // nothing before the word suggests one.
    std::optional<std::string> homographKey;
    // Set on a word that a pause precedes; it is the unit to its left that then takes its pause
    // form.
    bool pauseMark = false;
};

// How many more words the expectation that a verb, a verb in "s", a noun or a past form comes holds for.
struct LuxTtsG2p::Counters {
    int verbCount = 0;
    int verbSCount = 0;
    int nounCount = 0;
    int pastCount = 0;

    // The returned strings are the keys of the lexicon's homograph forms. A running verb count
    // outranks past, and past outranks noun. verbSCount speaks only for words in "s"; any other
    // word falls through to past and noun.
    std::optional<std::string> homographKey(std::string_view lowerToken) const {
        if (verbCount > 0 || (verbSCount > 0 && lowerToken.ends_with('s'))) {
            return "verb";
        }
        if (pastCount > 0) {
            return "past";
        }
        if (nounCount > 0) {
            return "noun";
        }
        return std::nullopt;
    }

    // Stops at 0, so a count that has run out stays out until a flag word sets it again.
    void countDown() {
        for (int* count : {&verbCount, &verbSCount, &nounCount, &pastCount}) {
            if (*count > 0) {
                --*count;
            }
        }
    }
};

namespace {

constexpr std::string_view dotReadAloud = "dˈɑːt";
constexpr std::string_view exclamationReadAloud = "ˈɛkskləmˌeɪʃən";
constexpr std::string_view ellipsis = "\u2026";
constexpr std::array<std::string_view, 6> clausePunctuation{",", ".", "!", "?", ";", ":"};
constexpr std::array<std::string_view, 8> quotingMarks{"\"", "'", "(", ")", "[", "]", "«", "»"};
// Looked up before the "n't" rule of flagWord, which would cut these words to "wo", "ca" and
// "sha".
constexpr std::array<std::pair<std::string_view, std::string_view>, 3> contractionBase{{
    {"won't", "will"},
    {"can't", "can"},
    {"shan't", "shall"},
}};

// A token of the normalised text; offsets count Unicode scalars, the end exclusive.
struct RawToken {
    // A view into the tokenised text, which has to outlive the token.
    std::string_view text;
    std::size_t start = 0;
    std::size_t end = 0;
    char32_t firstScalar = 0;
};

// Cuts the text into runs of ASCII letters and apostrophes, runs of digits, and single scalars for
// everything else, non-ASCII letters included. Skipped whitespace still counts in the offsets, so
// two tokens touch exactly when the end of one equals the start of the next. "it's ok" gives
// "it's" from 0 to 4 and "ok" from 5 to 7.
std::vector<RawToken> rawTokens(std::string_view text) {
    std::vector<RawToken> tokens;
    std::size_t byte = 0;
    std::size_t scalar = 0;
    while (byte < text.size()) {
        const platform::DecodedCodePoint decoded = platform::decodeUtf8(text.substr(byte));
        if (platform::isWhitespace(decoded.value)) {
            byte += decoded.length;
            ++scalar;
            continue;
        }
        RawToken token{{}, scalar, scalar + 1, decoded.value};
        const std::size_t begin = byte;
        byte += decoded.length;
        // The range test has to come first because the cast drops the high bits: U+0141 would turn
        // into 0x41, which is "A".
        if (decoded.value < 0x80 && platform::isASCIILetter(static_cast<char>(decoded.value))) {
            // An apostrophe joins a word only after its first letter: "don't" is one token, while
            // the mark in "'tis" stands alone. These characters are one byte each, so byte and
            // scalar offsets advance together.
            while (byte < text.size() && (platform::isASCIILetter(text[byte]) || text[byte] == '\'')) {
                ++byte;
                ++token.end;
            }
        } else if (platform::isDigit(decoded.value)) {
            while (byte < text.size()) {
                const platform::DecodedCodePoint next = platform::decodeUtf8(text.substr(byte));
                if (!platform::isDigit(next.value)) {
                    break;
                }
                byte += next.length;
                ++token.end;
            }
        }
        token.text = text.substr(begin, byte - begin);
        scalar = token.end;
        tokens.push_back(token);
    }
    return tokens;
}

// A word, hyphenated word or punctuation mark of the text, with its scalar offsets.
struct TextEntry {
    // A hyph entry fills parts and leaves text empty; the other two kinds do the reverse.
    enum class Kind { word, hyph, punct };
    Kind kind = Kind::word;
    std::string_view text;
    std::vector<std::string> parts;
    std::size_t start = 0;
    std::size_t end = 0;
};

bool startsWithLetter(const RawToken& token) {
    return platform::isLetter(token.firstScalar);
}

std::vector<TextEntry> textEntries(const std::vector<RawToken>& tokens) {
    std::vector<TextEntry> entries;
    for (std::size_t index = 0; index < tokens.size(); ++index) {
        const RawToken& token = tokens[index];
        // A letter word, "-" and a letter word with nothing between them, as often as it goes on.
        std::size_t last = index;
        // In "up-to-date" last moves from token 0 to 2 and then to 4. With a space beside the
        // hyphen the offsets no longer meet, so the words stay apart and the hyphen becomes a
        // punct entry, which is not read.
        while (startsWithLetter(tokens[last]) && last + 2 < tokens.size() && tokens[last + 1].text == "-" &&
               tokens[last + 1].start == tokens[last].end && tokens[last + 2].start == tokens[last + 1].end &&
               startsWithLetter(tokens[last + 2])) {
            last += 2;
        }
        if (last > index) {
            TextEntry hyphenated{TextEntry::Kind::hyph, {}, {}, token.start, tokens[last].end};
            for (std::size_t part = index; part <= last; part += 2) {
                hyphenated.parts.emplace_back(tokens[part].text);
            }
            entries.push_back(std::move(hyphenated));
            // The loop's own increment then steps past the last part, so no part is entered a
            // second time as a word.
            index = last;
        } else if (startsWithLetter(token) || platform::isDigit(token.firstScalar)) {
            entries.push_back({TextEntry::Kind::word, token.text, {}, token.start, token.end});
        } else {
            entries.push_back({TextEntry::Kind::punct, token.text, {}, token.start, token.end});
        }
    }
    return entries;
}

bool isOneOf(const auto& list, std::string_view text) {
    return std::ranges::find(list, text) != list.end();
}

// Runs of spaces become one, and spaces and tabs go from both ends.
std::string tidiedSpaces(const std::string& output) {
    std::string tidied;
    tidied.reserve(output.size());
    for (const char c : output) {
        if (c != ' ' || tidied.empty() || tidied.back() != ' ') {
            tidied.push_back(c);
        }
    }
    return std::string(platform::trimmingSpacesAndTabs(tidied));
}

// Lets selectPhrase line up its candidates without copying them; null marks a form the entry
// lacks.
const std::string* presentForm(const std::optional<std::string>& form) {
    return form ? &*form : nullptr;
}

// Steps of the word rule once a row is found: the form for the word's place and its right context.
std::string rowForm(const LuxTtsLexicon::Row& row, bool atEnd, bool atStart,
                    const std::optional<std::string>& nextFirstPhone, bool nextIsBreak, bool stressedAfter,
                    bool mayTakeStart) {
    // The end of the clause outranks every other condition, the unstressed form included.
    if (atEnd) {
        return row.final.value_or(row.mid);
    }
    const bool nextIsVowel = nextFirstPhone && LuxTtsPhonemes::isVowel(*nextFirstPhone);
    // The full forms serve a row without an unstressed one, a word before a break, and a word with
    // a primary stress somewhere after it in the clause. The unstressed form is left for words
    // that no such stress follows.
    if (!row.unstr || nextIsBreak || stressedAfter) {
        if (nextIsBreak) {
            return row.pause.value_or(row.mid);
        }
        // The variant for a following "ɹ" is tried first, then the one for a vowel, then the
        // clause-start form, and mid catches the rest.
        if (nextFirstPhone == "ɹ" && row.rvar) {
            return *row.rvar;
        }
        if (nextIsVowel && row.vowel) {
            return *row.vowel;
        }
        if (mayTakeStart && atStart && row.start) {
            return *row.start;
        }
        return row.mid;
    }
    // Unstressed; before a vowel it links the way the stressed form does, with "ɹ" or a flap "ɾ".
    const std::string& unstressed = *row.unstr;
    // The row has no linked unstressed form, so one is derived from how vowel differs from mid.
    // With mid "ˈæt", vowel "ˈæɾ" and unstr "ət", both end in "t" and the result is "əɾ". If the
    // endings differ, the change seen in the stressed form would not fit, and the unstressed form
    // stays as it is.
    if (row.vowel && nextIsVowel && !row.mid.empty()) {
        const std::string_view last = LuxTtsCharacters::last(row.mid);
        const bool endsAlike = LuxTtsCharacters::last(unstressed) == last;
        if (*row.vowel == row.mid + "ɹ" && endsAlike) {
            return unstressed + "ɹ";
        }
        if (*row.vowel == std::string(LuxTtsCharacters::withoutLast(row.mid)) + "ɾ" && endsAlike) {
            return std::string(LuxTtsCharacters::withoutLast(unstressed)) + "ɾ";
        }
    }
    return unstressed;
}

} // namespace

LuxTtsG2p::LuxTtsG2p() = default;

LuxTtsG2p::LuxTtsG2p(const std::filesystem::path& lexiconURL, const std::filesystem::path& auxURL)
    : lexicon_(lexiconURL, auxURL) {}

// Reduces a word to the form under which the lexicon's flag sets are asked: "don't" gives "do",
// "they'll" gives "will" and "it's" gives "is". A word without such an ending gives its whole
// lower case.
std::optional<std::string> LuxTtsG2p::flagWord(std::string_view token) {
    const std::string word = LuxTtsCharacters::lowercased(LuxTtsCharacters::withTypewriterApostrophes(token));
    // A lone small "i" gets no flag, unlike the pronoun "I"; the caller then only counts its
    // expectations down.
    if (word == "i" && token != "I") {
        return std::nullopt;
    }
    for (const auto& [contraction, base] : contractionBase) {
        if (word == contraction) {
            return std::string(base);
        }
    }
    if (word.ends_with("n't")) {
        return word.substr(0, word.size() - 3);
    }
    if (word.ends_with("'ll")) {
        return "will";
    }
    if (word.ends_with("'ve")) {
        return "have";
    }
    if (word.ends_with("'s")) {
        return "is";
    }
    return word;
}

// Finds the sound that the preceding word has to link to: "ˈɛk" gives "ɛ". Empty text, or stress
// marks alone, give none.
std::optional<std::string> LuxTtsG2p::firstPhone(std::string_view pronunciation) {
    while (!pronunciation.empty()) {
        const std::string_view character = LuxTtsCharacters::first(pronunciation);
        if (!LuxTtsPhonemes::isStressMark(character)) {
            return std::string(character);
        }
        pronunciation.remove_prefix(character.size());
    }
    return std::nullopt;
}

std::string LuxTtsG2p::phonemize(std::string_view text) const {
    return phonemizeNormalized(LuxTtsEnglishNormalizer::normalize(text));
}

// Words collect in clause until punctuation flushes it. pendingBreak holds a quoting mark until
// the next word arrives, and spaceBeforeNextPiece holds a separator until a later clause really
// gives phonemes. "Hi, you" thus becomes the phonemes of "Hi", then ", ", then those of "you".
std::string LuxTtsG2p::phonemizeNormalized(std::string_view text) const {
    const std::vector<TextEntry> entries = textEntries(rawTokens(text));
    std::vector<ClauseItem> clause;
    bool pendingBreak = false;
    std::string output;
    // After a clause that ends at "…" or at a "?" inside a word, a space keeps its phonemes apart from
    // the next clause's, as the marks that are emitted do.
    bool spaceBeforeNextPiece = false;

    const auto appendItem = [&](ClauseItem item) {
        item.breakBefore = pendingBreak;
        pendingBreak = false;
        clause.push_back(std::move(item));
    };
    // A literal does not take up pendingBreak, so a break that is waiting at this point goes to
    // the next word instead.
    const auto appendLiteral = [&](std::string_view phonemes) {
        ClauseItem item;
        item.kind = ClauseItem::Kind::literal;
        item.text = phonemes;
        clause.push_back(std::move(item));
    };
    // True when the clause gave phonemes.
    const auto flush = [&] {
        if (clause.empty()) {
            return false;
        }
        std::string piece;
        // Each flush begins a clause of its own, hence the true for clauseInitial. Empty
        // pronunciations are left out so that they do not add a space.
        for (const std::string& pronunciation : phonemizeClause(clause, true)) {
            if (!pronunciation.empty()) {
                piece += piece.empty() ? pronunciation : " " + pronunciation;
            }
        }
        clause.clear();
        if (!piece.empty()) {
            if (spaceBeforeNextPiece) {
                output += ' ';
            }
            output += piece;
            spaceBeforeNextPiece = false;
        }
        return !piece.empty();
    };
    const auto emit = [&](std::string_view mark) {
        output += mark;
        spaceBeforeNextPiece = false;
    };

    for (std::size_t index = 0; index < entries.size(); ++index) {
        const TextEntry& entry = entries[index];
        if (entry.kind == TextEntry::Kind::word) {
            ClauseItem item;
            item.text = entry.text;
            item.lower = LuxTtsCharacters::lowercased(entry.text);
            appendItem(std::move(item));
            continue;
        }
        if (entry.kind == TextEntry::Kind::hyph) {
            ClauseItem item;
            item.kind = ClauseItem::Kind::hyph;
            item.parts = entry.parts;
            appendItem(std::move(item));
            continue;
        }
        std::string_view mark = entry.text;
        // A dash counts as a semicolon. It therefore closes the clause even when words touch it,
        // since none of the attached cases below names ";".
        if (mark == "—" || mark == "–") {
            mark = ";";
        }
        // Touching the entries on both sides, as in "e.g" or "a?b".
        const bool attached = index > 0 && entries[index - 1].end == entry.start &&
                              index + 1 < entries.size() && entries[index + 1].start == entry.end;
        if (isOneOf(clausePunctuation, mark) || mark == ellipsis) {
            // In "e.g" the period is spoken as a word between its neighbours, and the clause goes
            // on; a period followed by a space or the end of the text closes the clause instead.
            if (attached && mark == ".") {
                appendLiteral(dotReadAloud);
            } else if (attached && mark == "!") {
                appendLiteral(exclamationReadAloud);
            } else if (attached && mark == ",") {
                // The clause goes on.
            } else if (attached && mark == "?") {
                // flush() has to stand on the left, because || would skip it when the flag is
                // already set. If the clause gave nothing, the flag keeps its value and an earlier
                // separator is not lost.
                spaceBeforeNextPiece = flush() || spaceBeforeNextPiece;
                pendingBreak = false;
            } else if (mark == ellipsis) {
                spaceBeforeNextPiece = flush() || spaceBeforeNextPiece;
                pendingBreak = false;
            } else {
                // The mark is written even when the clause gave no phonemes. Only ",", ";" and ":"
                // bring a space along.
                flush();
                emit(mark);
                if (mark == "," || mark == ";" || mark == ":") {
                    emit(" ");
                }
                pendingBreak = false;
            }
        } else if (isOneOf(quotingMarks, mark)) {
            // At the start of a clause there is no word before the mark that could pause, so an
            // opening quote there has no effect.
            if (!clause.empty()) {
                pendingBreak = true;
            }
        }
        // Any other punctuation or symbol is not read.
    }
    // Text need not end in punctuation; its last clause is written here.
    flush();
    return tidiedSpaces(output);
}

std::vector<std::string> LuxTtsG2p::phonemizeClause(const std::vector<ClauseItem>& items,
                                                    bool clauseInitial) const {
    std::vector<Unit> units = clauseUnits(items, clauseInitial);
    // Has to be done before the loop below, which reads the homograph keys and pause marks but
    // runs the other way.
    markPausesAndHomographs(items, units);

    std::vector<std::string> pronunciations(units.size());
    std::optional<std::string> nextFirstPhone;
    bool nextIsBreak = false;
    bool stressedAfter = false;
    // Runs from the last unit to the first: nextFirstPhone, nextIsBreak and stressedAfter describe
    // what stands to the right, and that is known only once those units have their pronunciation.
    // For the last unit all three are still at their empty values.
    for (std::size_t index = units.size(); index-- > 0;) {
        const Unit& unit = units[index];
        const ClauseItem& first = items[unit.start];
        const bool atEnd = unit.start + unit.length == items.size();
        const bool atStart = unit.start == 0 && clauseInitial;
        std::string pronunciation;
        switch (unit.kind) {
        case Unit::Kind::literal:
            pronunciation = first.text;
            break;
        case Unit::Kind::phrase: {
            std::vector<std::string_view> tokens;
            for (std::size_t item = unit.start; item < unit.start + unit.length; ++item) {
                tokens.push_back(items[item].text);
            }
            pronunciation = selectPhrase(*unit.phrase, tokens, atEnd, atStart, nextFirstPhone, nextIsBreak);
            break;
        }
        case Unit::Kind::hyph:
            // A hyphenated word carries no homograph key, as markPausesAndHomographs gives keys to
            // plain words only.
            pronunciation = selectHyph(first.parts, std::nullopt, atEnd, atStart, nextFirstPhone, nextIsBreak,
                                       stressedAfter);
            break;
        case Unit::Kind::word:
            pronunciation = wordPronunciation(first.text, unit.homographKey, atEnd, atStart, nextFirstPhone,
                                              nextIsBreak, stressedAfter);
            break;
        }
        // Once a primary stress has been met it holds for all units further left, not just for the
        // neighbour.
        stressedAfter =
            stressedAfter || pronunciation.find(LuxTtsPhonemes::primaryStress) != std::string::npos;
        // An empty pronunciation has no first phone, so the unit before it gets no sound to link
        // to.
        nextFirstPhone = firstPhone(pronunciation);
        // Meant for the next turn of the loop, thus for the unit to the left: a pause or quoting
        // mark before this unit makes that one take its pause form.
        nextIsBreak = unit.pauseMark || first.breakBefore;
        pronunciations[index] = std::move(pronunciation);
    }
    return pronunciations;
}

std::vector<LuxTtsG2p::Unit> LuxTtsG2p::clauseUnits(const std::vector<ClauseItem>& items,
                                                    bool clauseInitial) const {
    std::vector<Unit> units;
    for (std::size_t start = 0; start < items.size();) {
        const ClauseItem& item = items[start];
        if (item.kind != ClauseItem::Kind::word) {
            units.push_back(
                {item.kind == ClauseItem::Kind::hyph ? Unit::Kind::hyph : Unit::Kind::literal, start});
            ++start;
            continue;
        }
        Unit unit{Unit::Kind::word, start};
        // Longer phrases are tried before shorter ones, and the first usable one ends the search.
        // With a maximum of 4 and three items left, lengths 3 and 2 are tried; with one item left
        // the loop does not run and the word stands alone.
        const std::size_t longest = std::min(lexicon_.maxPhraseLength(), items.size() - start);
        for (std::size_t length = longest; length >= 2 && unit.kind == Unit::Kind::word; --length) {
            std::string key = item.lower;
            bool qualifies = true;
            for (std::size_t next = start + 1; next < start + length && qualifies; ++next) {
                // Only the words after the first are checked for a break, because a mark before
                // the whole phrase does not divide it.
                qualifies = items[next].kind == ClauseItem::Kind::word && !items[next].breakBefore;
                key += " " + items[next].lower;
            }
            const auto found = qualifies ? lexicon_.phrases().find(key) : lexicon_.phrases().end();
            if (found == lexicon_.phrases().end()) {
                continue;
            }
            const LuxTtsLexicon::PhraseEntry& entry = found->second;
            const bool atEnd = start + length == items.size();
            const bool atStart = start == 0 && clauseInitial;
            // A phrase with any of the middle forms fits in every place. One with only final or
            // start forms fits just at that edge of the clause, and atEndOnly limits its start
            // forms to phrases that fill the clause. An entry that does not fit gives way to the
            // next shorter length.
            const bool middle = entry.mid || entry.midcap || entry.vowel || entry.rvar;
            const bool usable = middle || (atEnd && entry.final) ||
                                (atStart && (entry.start || entry.startcap) && (!entry.atEndOnly || atEnd));
            if (usable) {
                unit = {Unit::Kind::phrase, start, length, &entry};
            }
        }
        units.push_back(unit);
        start += unit.length;
    }
    return units;
}

void LuxTtsG2p::markPausesAndHomographs(const std::vector<ClauseItem>& items,
                                        std::vector<Unit>& units) const {
    // Words since the clause's start or the last break or pause.
    std::size_t count = 0;
    Counters counters;
    for (Unit& unit : units) {
        const ClauseItem& first = items[unit.start];
        const std::size_t sinceBreak = first.breakBefore ? 0 : count;
        if (unit.kind == Unit::Kind::word) {
            // Read before the word's own flags are entered below, so the key depends on earlier
            // words only.
            unit.homographKey = counters.homographKey(first.lower);
            const bool endsClause = unit.start + 1 == items.size();
            // A pause word needs two words before it since the last break and something after it.
            // If "and" is such a word, "cats run and dogs bark" reaches it with a count of 2, so
            // "run" is read in its pause form; in "cats and dogs" the count is 1 and nothing
            // happens.
            if (lexicon_.pauseWords().contains(first.lower) && sinceBreak >= 2 && !endsClause) {
                unit.pauseMark = true;
                count = 0;
            } else {
                count = sinceBreak;
            }
        } else {
            count = sinceBreak;
        }
        if (unit.kind == Unit::Kind::word || unit.kind == Unit::Kind::phrase) {
            for (std::size_t item = unit.start; item < unit.start + unit.length; ++item) {
                // The words inside a phrase raise expectations as well, although a phrase takes no
                // homograph key itself. Hyphenated words and literals neither set nor use up a
                // count.
                const std::optional<std::string> flag = flagWord(items[item].text);
                if (flag) {
                    // The first set that holds the word decides, so the order of these tests
                    // matters for a word found in several.
                    if (lexicon_.pastf().contains(*flag)) {
                        counters.verbCount = 0;
                        counters.nounCount = 0;
                        // The count includes the word that sets it, since countDown usually
                        // follows at once: 3 covers the two words after it, and the 2 of the other
                        // cases covers one.
                        counters.pastCount = 3;
                    } else if (lexicon_.verbf().contains(*flag)) {
                        counters.verbSCount = 0;
                        counters.nounCount = 0;
                        counters.verbCount = 2;
                    } else if (lexicon_.verbsf().contains(*flag)) {
                        counters.pastCount = 0;
                        counters.verbCount = 0;
                        counters.nounCount = 0;
                        counters.verbSCount = 2;
                    } else if (lexicon_.nounf().contains(*flag)) {
                        counters.pastCount = 0;
                        counters.verbSCount = 0;
                        counters.verbCount = 0;
                        counters.nounCount = 2;
                    }
                }
                // A verbextend word uses up no count, so an expectation reaches across it to the
                // word behind.
                if (!flag || !lexicon_.verbextend().contains(*flag)) {
                    counters.countDown();
                }
            }
        }
        // A word with a pause mark is not counted itself: the count was set to 0 and the next word
        // starts from there.
        if (!unit.pauseMark) {
            count += unit.length;
        }
    }
}

std::string LuxTtsG2p::selectPhrase(const LuxTtsLexicon::PhraseEntry& entry,
                                    const std::vector<std::string_view>& tokens, bool atEnd, bool atStart,
                                    const std::optional<std::string>& nextFirstPhone,
                                    bool nextIsBreak) const {
    const bool capitalised = LuxTtsCharacters::isUppercaseLetter(LuxTtsCharacters::first(tokens.front()));
    std::vector<const std::string*> choices;
    // Candidates go in by preference, the clause start first and the capitalised form ahead of the
    // plain one. A phrase that fills the whole clause can thus take its start form before its
    // final one.
    if (atStart) {
        choices.push_back(capitalised ? presentForm(entry.startcap) : nullptr);
        choices.push_back(presentForm(entry.start));
    }
    if (atEnd) {
        choices.push_back(presentForm(entry.final));
    } else {
        // The linking forms need a following sound with no break in between; "ɹ" and vowels each
        // have their own.
        if (!nextIsBreak && nextFirstPhone) {
            choices.push_back(*nextFirstPhone == "ɹ" ? presentForm(entry.rvar) : nullptr);
            choices.push_back(LuxTtsPhonemes::isVowel(*nextFirstPhone) ? presentForm(entry.vowel) : nullptr);
        }
        choices.push_back(capitalised ? presentForm(entry.midcap) : nullptr);
        choices.push_back(presentForm(entry.mid));
    }
    // At the clause end mid is not among the candidates, so a phrase that has middle forms but no
    // final one can come through without a choice and is read word by word below.
    for (const std::string* choice : choices) {
        if (choice != nullptr) {
            return *choice;
        }
    }
    // Word by word, the last word in its clause-final form at the end.
    std::string joined;
    for (std::size_t index = 0; index < tokens.size(); ++index) {
        const LuxTtsLexicon::Row* row = lexicon_.lookup(tokens[index]);
        std::string pronunciation;
        if (row == nullptr) {
            pronunciation = LuxTtsMissingWords(lexicon_).oovPron(tokens[index]);
        } else if (atEnd && index + 1 == tokens.size()) {
            // Only the last word sees the clause end; the words before it take mid, without
            // linking to one another.
            pronunciation = row->final.value_or(row->mid);
        } else {
            pronunciation = row->mid;
        }
        joined += index == 0 ? pronunciation : " " + pronunciation;
    }
    return joined;
}

std::string LuxTtsG2p::selectHyph(const std::vector<std::string>& parts,
                                  const std::optional<std::string>& key, bool atEnd, bool atStart,
                                  const std::optional<std::string>& nextFirstPhone, bool nextIsBreak,
                                  bool stressedAfter) const {
    std::string word;
    for (const std::string& part : parts) {
        word += word.empty() ? part : "-" + part;
    }
    // A hyphenated word with a row of its own is treated like any plain word. Only without one is
    // it put together from its parts.
    if (lexicon_.lookup(word) != nullptr) {
        return wordPronunciation(word, key, atEnd, atStart, nextFirstPhone, nextIsBreak, stressedAfter);
    }
    std::string pronunciation;
    // The parts before the last are joined without a space in their mid form, as the clause
    // context reaches only the last one. parts must not be empty, since back() is read below.
    for (std::size_t index = 0; index + 1 < parts.size(); ++index) {
        const LuxTtsLexicon::Row* row = lexicon_.lookup(parts[index]);
        pronunciation += row != nullptr ? row->mid : LuxTtsMissingWords(lexicon_).oovPron(parts[index]);
    }
    const std::string& last = parts.back();
    if (isSpelledWhole(last)) {
        return pronunciation + LuxTtsMissingWords(lexicon_).spellLetters(last);
    }
    const LuxTtsLexicon::Row* row = lexicon_.lookup(last);
    if (row == nullptr) {
        return pronunciation + LuxTtsMissingWords(lexicon_).oovPron(last);
    }
    // The false keeps the last part from taking a clause-start form: other parts stand before it
    // even when the whole word opens the clause.
    return pronunciation + rowForm(*row, atEnd, atStart, nextFirstPhone, nextIsBreak, stressedAfter, false);
}

std::string LuxTtsG2p::wordPronunciation(std::string_view word, const std::optional<std::string>& key,
                                         bool atEnd, bool atStart,
                                         const std::optional<std::string>& nextFirstPhone, bool nextIsBreak,
                                         bool stressedAfter) const {
    // Spelling comes before any lookup, so capitals such as "USB" are read letter by letter even
    // if the lexicon has a row for the word. Its allcapsWords are the exception.
    if (isSpelledWhole(word)) {
        return LuxTtsMissingWords(lexicon_).spellLetters(word);
    }
    if (key) {
        const auto forms = lexicon_.homographs().find(LuxTtsCharacters::lowercased(word));
        if (forms != lexicon_.homographs().end()) {
            // A homograph form is returned as it stands, without regard to the clause end or the
            // next sound. A word that has no form for this key goes on to the ordinary row.
            if (const auto form = forms->second.find(*key); form != forms->second.end()) {
                return form->second;
            }
        }
    }
    const LuxTtsLexicon::Row* row = lexicon_.lookup(word);
    if (row == nullptr) {
        return LuxTtsMissingWords(lexicon_).oovPron(word);
    }
    return rowForm(*row, atEnd, atStart, nextFirstPhone, nextIsBreak, stressedAfter, true);
}

bool LuxTtsG2p::isSpelledWhole(std::string_view word) const {
    const std::vector<std::string_view> characters = LuxTtsCharacters::of(word);
    // A single letter is not spelled here, and an apostrophe or digit anywhere rules the word out,
    // so "I" and "DON'T" go to the lookup.
    if (characters.size() < 2 || !std::ranges::all_of(characters, LuxTtsCharacters::isLetter)) {
        return false;
    }
    // True when the upper-case mapping changes nothing and the word is not listed as one that is
    // read whole although written in capitals. "USb" fails the first test because its last letter
    // would change.
    return LuxTtsCharacters::uppercased(word) == word &&
           !lexicon_.allcapsWords().contains(LuxTtsCharacters::lowercased(word));
}

} // namespace sonqua
