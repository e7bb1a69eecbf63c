/*
 * Segments text by finding the cheapest path through a lattice of dictionary words and
 * unknown-word guesses. tokenize moves through the code points from left to right, links each
 * candidate word to its cheapest predecessor, then picks the best node at the end of the text and
 * follows the links back. Positions are byte offsets into the input throughout. The working state
 * is local to the call, so calls share nothing but the constant dictionary.
 */
#include "Sonqua/G2P/Japanese/JapaneseTokenizer.h"

#include <set>

#include "Platform/Foundation/Utf8.h"
#include "Platform/Text/CharacterClass.h"

namespace sonqua {

namespace {

// One code point of the text, with its start and length in bytes, so that a kana usually covers
// three positions of the lattice.
struct Character {
    std::size_t start = 0;
    std::size_t length = 0;
    char32_t scalar = 0;
};

// A word that could start at the current position, before a predecessor is chosen. For an unknown
// word featureOffset points into the unknown-word lexicon, for the others into the system lexicon.
struct Candidate {
    std::size_t byteLength = 0;
    std::int64_t leftID = 0;
    std::int64_t rightID = 0;
    std::int64_t cost = 0;
    std::int64_t featureOffset = 0;
    bool isUnknown = false;
};

// A word placed in the lattice. cost is the total of the cheapest path from the start of the text
// up to and including this word, and charType is the category of its first character. The default
// values describe the start node.
struct Node {
    std::size_t start = 0;
    std::size_t end = 0;
    std::int64_t cost = 0;
    std::int64_t rightID = 0;
    std::int64_t featureOffset = -1;
    bool isUnknown = false;
    std::int64_t charType = 0;
    // An index into the node list rather than a pointer, because the list reallocates as it grows;
    // -1 marks the start node.
    std::int64_t previous = -1;
};

std::vector<Character> charactersOf(std::string_view text) {
    std::vector<Character> characters;
    std::size_t offset = 0;
    while (offset < text.size()) {
        const platform::DecodedCodePoint decoded = platform::decodeUtf8(text.substr(offset));
        characters.push_back({offset, decoded.length, decoded.value});
        offset += decoded.length;
    }
    return characters;
}

// The byte lengths of the unknown words that may start at character `at`: the whole run of its
// category when it groups, and runs of 1 up to `length` characters; at least the character itself.
std::set<std::size_t> unknownWordLengths(const JapaneseMecabDictionary& dictionary,
                                         const std::vector<Character>& characters, std::size_t at,
                                         const JapaneseMecabDictionary::CharInfo& info) {
    // defaultType can be as high as 255, and a shift by 32 or more is undefined. A bit of 0
    // matches nothing, so such a character falls through to the single-character case.
    const std::uint32_t categoryBit = info.defaultType < 32 ? (std::uint32_t{1} << info.defaultType) : 0;
    const auto matches = [&](std::size_t index) {
        return (dictionary.charInfo(characters[index].scalar).type & categoryBit) != 0;
    };
    // The set drops the duplicate when the grouped run is also one of the counted spans, and its
    // ascending order fixes the order of the candidates. For a run of three kanji of 3 bytes each,
    // with group set and a length of 2, it holds 3, 6 and 9.
    std::set<std::size_t> lengths;
    if (info.group) {
        std::size_t run = 0;
        for (std::size_t index = at; index < characters.size() && matches(index); ++index) {
            run += characters[index].length;
        }
        if (run > 0) {
            lengths.insert(run);
        }
    }
    std::size_t span = 0;
    for (std::size_t k = 1; k <= info.length; ++k) {
        const std::size_t index = at + k - 1;
        if (index >= characters.size() || !matches(index)) {
            break;
        }
        span += characters[index].length;
        lengths.insert(span);
    }
    if (lengths.empty()) {
        lengths.insert(characters[at].length);
    }
    return lengths;
}

} // namespace

JapaneseTokenizer::JapaneseTokenizer(std::shared_ptr<const JapaneseMecabDictionary> dictionary)
    : dictionary_(std::move(dictionary)) {}

std::vector<JapaneseTokenizer::Word> JapaneseTokenizer::tokenize(std::string_view text) const {
    if (text.empty()) {
        return {};
    }
    const JapaneseMecabDictionary& dictionary = *dictionary_;
    const std::vector<Character> characters = charactersOf(text);
    // Node 0 is the start of the text, with cost 0 and right context 0; it ends at byte 0 so that
    // the first word finds a predecessor.
    std::vector<Node> nodes{Node{}};
    // Byte position -> the nodes ending there, in the order they were made: the order ties go by.
    std::vector<std::vector<std::int64_t>> endingAt(text.size() + 1);
    endingAt[0].push_back(0);

    // Guards against the matrix's bounds as the dictionary promises them, not just the file's.
    const auto connection = [&](std::int64_t rightID, std::int64_t leftID) -> std::int64_t {
        if (rightID < dictionary.leftSize() && leftID < dictionary.rightSize()) {
            return dictionary.connectionCost(rightID, leftID);
        }
        return 0;
    };

    std::vector<Candidate> candidates;
    for (std::size_t at = 0; at < characters.size(); ++at) {
        const Character& character = characters[at];
        // No path ends here, so a word starting here could never be reached.
        if (endingAt[character.start].empty()) {
            continue;
        }
        // Every node made below ends after this position, so the list stays as it is.
        const std::vector<std::int64_t>& predecessors = endingAt[character.start];
        // White space gets no node. The words that end before it are also listed as ending after
        // it, so its neighbours connect directly and trailing space still leaves the last word at
        // the end of the text.
        if (platform::isWhitespace(character.scalar)) {
            std::vector<std::int64_t>& after = endingAt[character.start + character.length];
            after.insert(after.end(), predecessors.begin(), predecessors.end());
            continue;
        }

        candidates.clear();
        for (const JapaneseMecabDictionary::Entry& entry :
             dictionary.system().entries(text, character.start)) {
            // An empty key, which only a malformed dictionary holds, could be on no path.
            if (entry.byteLength == 0) {
                continue;
            }
            candidates.push_back(
                {entry.byteLength, entry.leftID, entry.rightID, entry.cost, entry.featureOffset, false});
        }
        const JapaneseMecabDictionary::CharInfo info = dictionary.charInfo(character.scalar);
        // Characters with invoke set get unknown-word guesses that compete on cost with the
        // dictionary words; for others they are made only when the lexicon found nothing.
        if (candidates.empty() || info.invoke) {
            const std::vector<std::string>& names = dictionary.categoryNames();
            const std::string_view category =
                info.defaultType < names.size() ? std::string_view(names[info.defaultType]) : "DEFAULT";
            // The templates supply context IDs, cost and feature offset, while the length comes
            // from the text. Three lengths and two templates make six candidates.
            const std::vector<JapaneseMecabDictionary::Entry> templates =
                dictionary.unknown().entriesForExactKey(category);
            for (const std::size_t length : unknownWordLengths(dictionary, characters, at, info)) {
                for (const JapaneseMecabDictionary::Entry& entry : templates) {
                    candidates.push_back(
                        {length, entry.leftID, entry.rightID, entry.cost, entry.featureOffset, true});
                }
            }
        }

        // Keeping one predecessor per candidate is enough, because the cost of whatever follows
        // depends only on this word's right context. A path of cost 1000, a word of 300 and a
        // connection of -200 give 1100.
        for (const Candidate& candidate : candidates) {
            std::int64_t best = predecessors.front();
            std::int64_t bestCost = 0;
            bool first = true;
            for (const std::int64_t index : predecessors) {
                const Node& previous = nodes[static_cast<std::size_t>(index)];
                const std::int64_t total =
                    previous.cost + candidate.cost + connection(previous.rightID, candidate.leftID);
                // The strict comparison leaves a tie with the predecessor made first, so equal
                // paths resolve the same way on every run.
                if (first || total < bestCost) {
                    best = index;
                    bestCost = total;
                    first = false;
                }
            }
            const std::size_t end = character.start + candidate.byteLength;
            nodes.push_back({character.start, end, bestCost, candidate.rightID, candidate.featureOffset,
                             candidate.isUnknown, info.defaultType, best});
            endingAt[end].push_back(static_cast<std::int64_t>(nodes.size() - 1));
        }
    }

    std::int64_t winner = -1;
    std::int64_t winnerCost = 0;
    for (const std::int64_t index : endingAt[text.size()]) {
        // The start node reaches the end only through text that is all white space, and it is not
        // a word.
        if (index == 0) {
            continue;
        }
        const Node& node = nodes[static_cast<std::size_t>(index)];
        // The end of the text counts as a word with left context 0, so a last word that seldom
        // closes a sentence can lose to a dearer path that ends better.
        const std::int64_t endCost = node.rightID < dictionary.leftSize() && dictionary.rightSize() > 0
                                         ? dictionary.connectionCost(node.rightID, 0)
                                         : 0;
        const std::int64_t total = node.cost + endCost;
        if (winner < 0 || total < winnerCost) {
            winner = index;
            winnerCost = total;
        }
    }
    // Reached when the text is all white space or when no chain of candidates spans it; the caller
    // gets an empty list.
    if (winner < 0) {
        return {};
    }

    std::vector<Word> words;
    // Index 0 is the start node, so the walk stops before it.
    for (std::int64_t index = winner; index > 0; index = nodes[static_cast<std::size_t>(index)].previous) {
        const Node& node = nodes[static_cast<std::size_t>(index)];
        Word word;
        word.surface = platform::repairedUtf8(text.substr(node.start, node.end - node.start));
        // An unknown word's offset belongs to the other lexicon and would pick out an unrelated
        // string here, so its pron and kana are not filled in.
        if (!node.isUnknown) {
            JapaneseMecabDictionary::Feature feature = dictionary.system().feature(node.featureOffset);
            word.pron = std::move(feature.pron);
            word.kana = std::move(feature.kana);
        }
        word.charType = node.charType;
        word.isUnknown = node.isUnknown;
        words.push_back(std::move(word));
    }
    // The back links run from the last word to the first, so the list is reversed into text order.
    return {words.rbegin(), words.rend()};
}

} // namespace sonqua
