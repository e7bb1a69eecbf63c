/*
 * Transcribes a single word by rule. The word is lowercased and composed, letters outside the
 * Spanish alphabet are folded, and the rest becomes segments marked as vowel, glide or consonant.
 * Syllabification then settles which glides are really vowels, changing the segments in place, and
 * groups them into syllables that hold only indices. Those indices are valid just for that same
 * segment vector, so segmenting, syllabifying, finding the stress and rendering must run in this
 * order on one vector.
 */
#include "Sonqua/G2P/Spanish/SpanishWordTranscription.h"

#include "Platform/Foundation/Utf8.h"
#include "Platform/Text/CaseMapping.h"
#include "Platform/Text/Graphemes.h"
#include "Platform/Text/UnicodeNormalization.h"
#include "Platform/Text/UnicodeProperties.h"

#include <map>
#include <set>
#include <utility>

namespace sonqua::SpanishG2P {

namespace {

using LetterSet = std::set<std::string, std::less<>>;

const LetterSet& spanishLetters() {
    static const LetterSet letters = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k",
                                      "l", "m", "n", "o", "p", "q", "r", "s", "t", "u", "v",
                                      "w", "x", "y", "z", "á", "é", "í", "ó", "ú", "ü", "ñ"};
    return letters;
}

bool isVowelLetter(std::string_view letter) {
    static const LetterSet vowels = {"a", "e", "i", "o", "u", "á", "é", "í", "ó", "ú", "ü"};
    return vowels.contains(letter);
}

// Decides the soft readings of c and g. "ü" and "u" are not front vowels, so "cu" keeps its k.
bool isFrontVowelLetter(std::string_view letter) {
    return letter == "e" || letter == "i" || letter == "é" || letter == "í";
}

// Compares phones rather than letters, hence ɾ and ɡ in the entries. A listed pair opens the next
// syllable together: "atlas" divides as a-tlas.
bool isOnsetCluster(const std::string& phones) {
    static const LetterSet clusters = {"pɾ", "bɾ", "tɾ", "dɾ", "kɾ", "ɡɾ", "fɾ",
                                       "pl", "bl", "kl", "ɡl", "fl", "tl"};
    return clusters.contains(phones);
}

// The key is a vowel phone followed by a glide phone, before the glide is rendered as j or w. An
// unlisted pair such as "iu" gives nothing, and nucleusParts then writes its phones one by one.
std::optional<std::string> fallingDiphthong(const std::string& pair) {
    static const std::map<std::string, std::string, std::less<>> diphthongs = {
        {"ai", "I"}, {"au", "W"}, {"ei", "A"}, {"oi", "oɪ"}, {"eu", "eʊ"}, {"ui", "uj"}, {"ou", "oʊ"}};
    auto found = diphthongs.find(pair);
    if (found == diphthongs.end()) {
        return std::nullopt;
    }
    return found->second;
}

std::vector<std::string> charactersOf(std::string_view text) {
    return platform::graphemes(text);
}

bool isConsonantAt(const std::vector<Segment>& segments, std::size_t at) {
    return segments[at].kind == SegmentKind::consonant;
}

std::string phonesOf(const std::vector<Segment>& segments, const std::vector<std::size_t>& indices) {
    std::string phones;
    for (std::size_t index : indices) {
        phones += segments[index].phone;
    }
    return phones;
}

std::string rendered(const Segment& segment) {
    if (segment.kind == SegmentKind::glide) {
        return segment.phone == "i" ? "j" : "w";
    }
    return segment.phone;
}

// The on-glides of a nucleus and its vowel part (a falling diphthong written as its symbol).
std::pair<std::string, std::string> nucleusParts(const Syllable& syllable,
                                                 const std::vector<Segment>& segments) {
    const auto& nucleus = syllable.nucleus;
    const std::size_t count = nucleus.size();
    // Only a vowel followed by a closing glide can merge into a symbol; what stands before them is
    // on-glides. "buey" has the nucleus u, e, i and yields "w" and "A".
    if (count >= 2 && segments[nucleus[count - 1]].kind == SegmentKind::glide &&
        segments[nucleus[count - 2]].kind == SegmentKind::vowel) {
        if (auto diphthong =
                fallingDiphthong(segments[nucleus[count - 2]].phone + segments[nucleus[count - 1]].phone)) {
            std::string glides;
            for (std::size_t i = 0; i + 2 < count; ++i) {
                glides += rendered(segments[nucleus[i]]);
            }
            return {glides, *diphthong};
        }
    }
    // Otherwise the first vowel divides the nucleus, and a glide after it stays in the vowel part
    // as j or w. If there is no vowel, the last glide takes that role.
    std::size_t vowel = count - 1;
    for (std::size_t i = 0; i < count; ++i) {
        if (segments[nucleus[i]].kind == SegmentKind::vowel) {
            vowel = i;
            break;
        }
    }
    std::pair<std::string, std::string> parts;
    for (std::size_t i = 0; i < count; ++i) {
        (i < vowel ? parts.first : parts.second) += rendered(segments[nucleus[i]]);
    }
    return parts;
}

} // namespace

// Expects lowercase, composed text. Spanish letters, including accented vowels and ñ, are kept
// before any decomposition, so they do not lose their marks. Another letter is reduced to its
// base, as "ê" to "e", and is dropped if no Spanish letter remains.
std::string foldForeign(std::string_view word) {
    std::string folded;
    for (const auto& character : charactersOf(word)) {
        if (spanishLetters().contains(character)) {
            folded += character;
            continue;
        }
        std::string base;
        for (char32_t scalar :
             platform::codePoints(platform::normalized(character, platform::NormalizationForm::nfd))) {
            if (!platform::isDiacritic(scalar)) {
                platform::appendUtf8(base, scalar);
            }
        }
        bool allSpanish = !base.empty();
        for (const auto& rest : charactersOf(base)) {
            allSpanish = allSpanish && spanishLetters().contains(rest);
        }
        if (allSpanish) {
            folded += base;
        }
    }
    return folded;
}

// Makes a first guess from the letters alone: unaccented i, u and ü start as glides, and syllabify
// later promotes some to vowels. Digraphs consume their second letter by advancing the index.
std::vector<Segment> segment(const std::vector<std::string>& letters) {
    std::vector<Segment> segments;
    const auto consonant = [&](std::string phone) {
        segments.push_back({std::move(phone), SegmentKind::consonant, false});
    };
    for (std::size_t i = 0; i < letters.size(); ++i) {
        const std::string& letter = letters[i];
        const bool last = i + 1 == letters.size();
        const std::string next = last ? "" : letters[i + 1];
        // Points into the vector, so it must be read before a push, which may reallocate the
        // storage.
        const Segment* previous = segments.empty() ? nullptr : &segments.back();
        if (letter == "a" || letter == "e" || letter == "o") {
            segments.push_back({letter, SegmentKind::vowel, false});
        } else if (letter == "á" || letter == "é" || letter == "ó") {
            segments.push_back({letter == "á" ? "a" : letter == "é" ? "e" : "o", SegmentKind::vowel, true});
        } else if (letter == "í" || letter == "ú") {
            // An accented í or ú is a full vowel from the start, which keeps "día" in two
            // syllables.
            segments.push_back({letter == "í" ? "i" : "u", SegmentKind::vowel, true});
        } else if (letter == "i" || letter == "u" || letter == "ü") {
            segments.push_back({letter == "i" ? "i" : "u", SegmentKind::glide, false});
        } else if (letter == "y") {
            // Three readings: a consonant before a vowel ("yo"), a consonantal j after a final u,
            // which makes that u the vowel ("muy" gives "mˈuj"), and otherwise a glide ("buey").
            if (!last && isVowelLetter(next)) {
                consonant("ʝ");
            } else if (last && previous != nullptr && previous->phone == "u") {
                segments.back().kind = SegmentKind::vowel;
                consonant("j");
            } else {
                segments.push_back({"i", SegmentKind::glide, false});
            }
        } else if (letter == "c") {
            if (last) {
                consonant("k");
            } else if (next == "h") {
                consonant("ʧ");
                ++i;
            } else {
                consonant(isFrontVowelLetter(next) ? "θ" : "k");
            }
        } else if (letter == "q") {
            consonant("k");
            if (next == "u") {
                ++i;
            }
        } else if (letter == "g") {
            // A final "ng" is one sound, so the n already stored is rewritten and no segment is
            // added.
            if (last && previous != nullptr && previous->phone == "n") {
                segments.back().phone = "ŋ";
            } else if (last) {
                consonant("ɡ");
            } else if (isFrontVowelLetter(next)) {
                consonant("x");
            } else if (next == "u" && i + 2 < letters.size() && isFrontVowelLetter(letters[i + 2])) {
                // The u is silent in "gue" and "gui" and is skipped. "ü" does not match here, so
                // the u sound of "pingüino" survives as a glide, as does the u of "gua".
                consonant("ɡ");
                ++i;
            } else {
                consonant("ɡ");
            }
        } else if (letter == "j") {
            consonant("x");
        } else if (letter == "h") {
            // An inner h becomes a consonant without sound. It still separates syllables: in
            // "prohibir" it keeps o and i from merging into a diphthong. At either end of the word
            // h leaves no segment.
            if (i != 0 && !last) {
                consonant("");
            }
        } else if (letter == "l") {
            if (next == "l") {
                consonant("ʎ");
                ++i;
            } else {
                consonant("l");
            }
        } else if (letter == "r") {
            if (next == "r") {
                consonant("r");
                // A single r is rolled only at the start of the word or after n, l or s, as in
                // "honra"; elsewhere it is a tap.
                ++i;
            } else if (i == 0 || (previous != nullptr && (previous->phone == "n" || previous->phone == "l" ||
                                                          previous->phone == "s"))) {
                consonant("r");
            } else {
                consonant("ɾ");
            }
        } else if (letter == "ñ") {
            consonant("ɲ");
        } else if (letter == "v") {
            consonant("b");
        } else if (letter == "z") {
            consonant("θ");
        } else if (letter == "x") {
            // Two segments, so a syllable boundary can fall between them: "taxi" divides as
            // tak-si.
            consonant("k");
            consonant("s");
        } else {
            consonant(letter);
        }
    }
    return segments;
}

// Changes segment kinds in place, and later steps rely on those changes. Returns nothing when
// there are no segments or when they are all consonants. The promotion passes run in sequence,
// each seeing the kinds the earlier ones left.
std::optional<std::vector<Syllable>> syllabify(std::vector<Segment>& segments) {
    const std::size_t n = segments.size();
    if (n == 0) {
        return std::nullopt;
    }
    const auto isGlide = [&](std::size_t at) { return segments[at].kind == SegmentKind::glide; };
    if (isGlide(0) && (n == 1 || isConsonantAt(segments, 1))) {
        segments[0].kind = SegmentKind::vowel;
    }
    for (std::size_t i = 1; i < n; ++i) {
        if (!isGlide(i)) {
            continue;
        }
        // A glide with no vowel beside it has to carry the syllable itself, like the i in "fin" or
        // at the end of "taxi".
        const bool betweenConsonants =
            i + 1 < n && isConsonantAt(segments, i - 1) && isConsonantAt(segments, i + 1);
        const bool finalAfterConsonant = i + 1 == n && isConsonantAt(segments, i - 1);
        if (betweenConsonants || finalAfterConsonant) {
            segments[i].kind = SegmentKind::vowel;
        }
    }
    for (std::size_t i = 1; n >= 2 && i + 1 < n; ++i) {
        const std::string& before = segments[i - 1].phone;
        // After l or a tap that follows a consonant or starts the word, and after any rolled r,
        // the glide becomes a vowel of its own: "cliente" has cli-en-te, while "familia" keeps its
        // glide because a vowel precedes the l. Testing i == 1 first keeps i - 2 from running
        // below zero.
        if (isGlide(i) && segments[i + 1].kind == SegmentKind::vowel &&
            (before == "l" || before == "r" || before == "ɾ") &&
            (i == 1 || isConsonantAt(segments, i - 2) || before == "r")) {
            segments[i].kind = SegmentKind::vowel;
        }
    }
    for (std::size_t i = 1; i < n; ++i) {
        // Of two adjacent glides the second becomes the vowel, so "cuidar" gives "kwidˈaɾ". Going
        // from left to right, a third glide would then find a vowel before it and stay a glide.
        if (isGlide(i - 1) && isGlide(i)) {
            segments[i].kind = SegmentKind::vowel;
        }
    }

    std::vector<std::vector<std::size_t>> nuclei;
    for (std::size_t i = 0; i < n;) {
        if (isConsonantAt(segments, i)) {
            ++i;
            continue;
        }
        std::vector<std::size_t> current;
        bool hasVowel = false;
        for (; i < n && !isConsonantAt(segments, i); ++i) {
            const bool vowel = segments[i].kind == SegmentKind::vowel;
            // One vowel per nucleus: glides after a vowel stay with it.
            if (vowel && hasVowel) {
                nuclei.push_back(std::move(current));
                current.clear();
                hasVowel = false;
            }
            current.push_back(i);
            hasVowel = hasVowel || vowel;
        }
        nuclei.push_back(std::move(current));
    }
    if (nuclei.empty()) {
        return std::nullopt;
    }

    std::vector<Syllable> syllables(nuclei.size());
    for (std::size_t k = 0; k < nuclei.size(); ++k) {
        syllables[k].nucleus = nuclei[k];
    }
    for (std::size_t i = 0; i < nuclei.front().front(); ++i) {
        syllables.front().onset.push_back(i);
    }
    for (std::size_t i = nuclei.back().back() + 1; i < n; ++i) {
        syllables.back().coda.push_back(i);
    }
    for (std::size_t k = 0; k + 1 < nuclei.size(); ++k) {
        std::vector<std::size_t> between;
        for (std::size_t i = nuclei[k].back() + 1; i < nuclei[k + 1].front(); ++i) {
            between.push_back(i);
        }
        // A lone consonant opens the next syllable. Of two or more, the last two do so if they
        // form an onset cluster, otherwise just the last: "hombre" divides as om-bre, "instante"
        // as ins-tan-te.
        std::size_t onsetCount = between.size();
        if (between.size() >= 2) {
            const std::size_t m = between.size();
            onsetCount =
                isOnsetCluster(segments[between[m - 2]].phone + segments[between[m - 1]].phone) ? 2 : 1;
        }
        const std::size_t split = between.size() - onsetCount;
        for (std::size_t j = 0; j < between.size(); ++j) {
            (j < split ? syllables[k].coda : syllables[k + 1].onset).push_back(between[j]);
        }
    }
    return syllables;
}

// A written accent wins. Without one, a final vowel, n or s puts the stress on the last syllable
// but one ("casa"), and other endings put it on the last ("reloj"). The ending is read from the
// unfolded word, so a final "à" is not in the list and draws the stress to the last syllable.
// There must be at least one syllable.
std::size_t stressedSyllable(std::string_view word, const std::vector<Segment>& segments,
                             const std::vector<Syllable>& syllables) {
    for (std::size_t k = 0; k < syllables.size(); ++k) {
        for (std::size_t index : syllables[k].nucleus) {
            if (segments[index].accented) {
                return k;
            }
        }
    }
    // Besides being the only answer, this keeps size() - 2 from wrapping around.
    if (syllables.size() == 1) {
        return 0;
    }
    const auto characters = charactersOf(word);
    static const LetterSet penultimateEndings = {"a", "e", "i", "o", "u", "n", "s"};
    const bool penultimate = !characters.empty() && penultimateEndings.contains(characters.back());
    return penultimate ? syllables.size() - 2 : syllables.size() - 1;
}

std::string phonemizeWord(std::string_view word, Stress stress) {
    const std::string w = platform::lowercased(platform::normalized(word, platform::NormalizationForm::nfc));
    const auto characters = charactersOf(w);
    // The stem keeps its own main stress: "claramente" gives "klˈaɾa" plus "mˈente". The suffix is
    // five ASCII bytes, so cutting by bytes cannot split a character, and seven characters leave a
    // stem of at least two.
    if (stress == Stress::primary && characters.size() >= 7 && w.ends_with("mente")) {
        return phonemizeWord(w.substr(0, w.size() - 5), Stress::primary) + "mˈente";
    }
    std::vector<Segment> segments = segment(charactersOf(foldForeign(w)));
    const auto syllables = syllabify(segments);
    // Without a vowel there is nowhere to put a stress mark, so "pst" comes back as its bare
    // consonants.
    if (!syllables) {
        std::string phones;
        for (const auto& item : segments) {
            phones += item.phone;
        }
        return phones;
    }
    const std::size_t stressed = stressedSyllable(w, segments, *syllables);
    std::string result;
    for (std::size_t k = 0; k < syllables->size(); ++k) {
        const Syllable& syllable = (*syllables)[k];
        auto [glides, vowel] = nucleusParts(syllable, segments);
        std::string mark;
        if (k == stressed) {
            mark = stress == Stress::primary ? "ˈ" : stress == Stress::secondary ? "ˌ" : "";
            const bool nFirstInCoda = !syllable.coda.empty() && segments[syllable.coda.front()].phone == "n";
            // A main-stressed plain e opens to ɛ when n and a further consonant follow, in the
            // same syllable or the next: "cuento" gives "kwˈɛnto", but "bien" gives "bjˈen".
            if (stress == Stress::primary && vowel == "e" && nFirstInCoda) {
                const bool nextHasOnset = k + 1 < syllables->size() && !(*syllables)[k + 1].onset.empty();
                if (syllable.coda.size() >= 2 || nextHasOnset) {
                    vowel = "ɛ";
                }
            }
        } else if (stress == Stress::primary && k % 2 == 0 && k + 1 < stressed) {
            // Secondary marks fall on alternate syllables from the first, leaving at least one
            // unmarked before the main stress. "universidad" is stressed on index 4, so indices 0
            // and 2 are marked: "ˌunibˌeɾsidˈad".
            mark = "ˌ";
        }
        // The mark stands directly before the vowel, after the onset and on-glides, not at the
        // start of the syllable.
        result +=
            phonesOf(segments, syllable.onset) + glides + mark + vowel + phonesOf(segments, syllable.coda);
    }
    return result;
}

} // namespace sonqua::SpanishG2P
