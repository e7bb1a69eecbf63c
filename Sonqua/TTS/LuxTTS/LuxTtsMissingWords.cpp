/*
 * Makes up a pronunciation for a word from lexicon rows and letter names. oovPron() tries a known
 * stem with a plural or possessive ending, then spells words in capitals, then splits at case
 * changes and works out each piece, calling itself for pieces the lexicon lacks. Spelling is the
 * last resort and also what ends the recursion, since a word that does not split is spelled.
 */
#include "Sonqua/TTS/LuxTTS/LuxTtsMissingWords.h"

#include "Sonqua/TTS/LuxTTS/LuxTtsCharacters.h"
#include "Sonqua/TTS/LuxTTS/LuxTtsPhonemes.h"

namespace sonqua {

std::string LuxTtsMissingWords::oovPron(std::string_view word) const {
    const std::string lower = LuxTtsCharacters::lowercased(LuxTtsCharacters::withTypewriterApostrophes(word));
    // A plural or possessive of a known stem.
    for (const std::string_view ending : {"'s", "s'", "s"}) {
        // The longest ending that fits comes first: "cat's" is looked up as "cat" under "'s",
        // before the plain "s" would leave "cat'". A stem that is not found lets the loop go on to
        // the next ending.
        if (lower.ends_with(ending)) {
            if (const LuxTtsLexicon::Row* stem =
                    lexicon_.lookup(std::string_view(lower).substr(0, lower.size() - ending.size()))) {
                return suffixS(stem->mid);
            }
        }
    }
    const std::vector<std::string_view> characters = LuxTtsCharacters::of(word);
    // A word in capitals with an apostrophe is left to camelParts: "O'NEIL" becomes "O'" and
    // "NEIL".
    if (characters.size() >= 2 && LuxTtsCharacters::uppercased(word) == word &&
        word.find('\'') == std::string_view::npos) {
        return spellLetters(word);
    }
    const std::vector<std::string> pieces = camelParts(word);
    if (pieces.size() < 2) {
        return spellLetters(word);
    }
    std::string pronunciation;
    for (const std::string& piece : pieces) {
        std::string piecePronunciation;
        const std::vector<std::string_view> pieceCharacters = LuxTtsCharacters::of(piece);
        // A one-letter piece is read as its letter name even if the lexicon has a row for it, so
        // the "i" of "iPhone" sounds as the letter.
        if (pieceCharacters.size() == 1 && LuxTtsCharacters::isLetter(piece)) {
            const auto name = lexicon_.letters().find(LuxTtsCharacters::lowercased(piece));
            piecePronunciation =
                letterNameWithStress(name != lexicon_.letters().end() ? name->second : std::string(),
                                     LuxTtsPhonemes::primaryStress);
        } else if (const LuxTtsLexicon::Row* row = lexicon_.lookup(piece)) {
            piecePronunciation = row->mid;
        } else {
            // Each piece is shorter than the word, so this ends.
            piecePronunciation = oovPron(piece);
        }
        pronunciation += pronunciation.empty() ? piecePronunciation : " " + piecePronunciation;
    }
    return pronunciation;
}

std::string LuxTtsMissingWords::spellLetters(std::string_view word) const {
    // The letter table has lower-case keys. The views collected below point into this string, so
    // it has to stay alive and unchanged until the loop ends.
    const std::string lower = LuxTtsCharacters::lowercased(word);
    std::vector<std::string_view> letters;
    for (const std::string_view character : LuxTtsCharacters::of(lower)) {
        if (LuxTtsCharacters::isLetter(character)) {
            letters.push_back(character);
        }
    }
    std::string spelled;
    for (std::size_t index = 0; index < letters.size(); ++index) {
        const auto name = lexicon_.letters().find(letters[index]);
        // Names are joined without spaces, so the spelling is one word with its main stress at the
        // end: in "TV" the "t" gets the secondary mark and the "v" the primary.
        spelled += letterNameWithStress(
            name != lexicon_.letters().end() ? std::string_view(name->second) : std::string_view(),
            index + 1 == letters.size() ? LuxTtsPhonemes::primaryStress : LuxTtsPhonemes::secondaryStress);
    }
    return spelled;
}

std::string LuxTtsMissingWords::letterNameWithStress(std::string_view pronunciation, std::string_view mark) {
    std::string unstressed;
    std::optional<std::size_t> firstVowel;
    for (const std::string_view character : LuxTtsCharacters::of(pronunciation)) {
        if (LuxTtsPhonemes::isStressMark(character)) {
            continue;
        }
        if (!firstVowel && LuxTtsPhonemes::isVowel(character)) {
            // A byte offset into the stripped text, taken before the vowel is appended, so the
            // mark lands right in front of it: "tˈi" with "ˌ" is stripped to "ti", the offset is 1
            // and the result "tˌi".
            firstVowel = unstressed.size();
        }
        unstressed += character;
    }
    unstressed.insert(firstVowel.value_or(0), mark);
    return unstressed;
}

// Walks the word once, taking either a run of capitals or one other character with the lower-case
// letters and apostrophes after it. "HTMLParser" gives the run "HTMLP"; as "a" follows, "HTML" is
// stored, "P" waits in `pending`, and the next round makes "Parser".
std::vector<std::string> LuxTtsMissingWords::camelParts(std::string_view word) {
    const std::vector<std::string_view> characters = LuxTtsCharacters::of(word);
    const auto continuesPiece = [&](std::size_t index) {
        return characters[index] == "'" || LuxTtsCharacters::isLowercaseLetter(characters[index]);
    };
    std::vector<std::string> pieces;
    // The capital that begins the next piece, taken off the run of capitals before it.
    std::string pending;
    for (std::size_t index = 0; index < characters.size();) {
        if (!LuxTtsCharacters::isUppercaseLetter(characters[index])) {
            std::string piece = pending + std::string(characters[index]);
            pending.clear();
            // The first character is taken whatever it is, so a digit opens a piece of its own:
            // "12" gives "1" and "2".
            for (++index; index < characters.size() && continuesPiece(index); ++index) {
                piece += characters[index];
            }
            pieces.push_back(std::move(piece));
            continue;
        }
        const std::size_t runStart = index;
        while (index < characters.size() && LuxTtsCharacters::isUppercaseLetter(characters[index])) {
            ++index;
        }
        std::string run;
        for (std::size_t capital = runStart; capital < index; ++capital) {
            run += characters[capital];
        }
        if (index < characters.size() && continuesPiece(index)) {
            const std::string_view last = characters[index - 1];
            if (index - runStart >= 2) {
                // Cut by the size of the last capital in bytes, which may be more than one in
                // UTF-8. A run of a single capital stores nothing here and goes whole into
                // `pending`.
                pieces.push_back(run.substr(0, run.size() - last.size()));
            }
            // Set only when a lower-case letter or apostrophe comes next, so the following round
            // always uses it up and no capital is lost at the end of the word.
            pending = last;
        } else {
            pieces.push_back(std::move(run));
        }
    }
    std::erase_if(pieces, [](const std::string& piece) { return piece.empty(); });
    return pieces;
}

std::string LuxTtsMissingWords::suffixS(std::string_view pronunciation) {
    if (pronunciation.empty()) {
        return std::string(pronunciation);
    }
    const std::string_view last = LuxTtsCharacters::last(pronunciation);
    // The sibilants first: a final "s" or "ʃ" takes "ɪz".
    if (LuxTtsPhonemes::isSibilant(last)) {
        return std::string(pronunciation) + "ɪz";
    }
    // So "kˈæt" ends in "s", while any other last sound, vowels included, falls through to "z".
    if (LuxTtsPhonemes::isVoiceless(last)) {
        return std::string(pronunciation) + "s";
    }
    return std::string(pronunciation) + "z";
}

} // namespace sonqua
