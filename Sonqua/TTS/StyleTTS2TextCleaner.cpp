/*
 * Builds the symbol table and maps text to ids through it. symbols fixes the order, dictionary
 * inverts it, and encode looks up grapheme clusters in the result. An id is a position in the
 * table, so inserting or reordering symbols shifts the ids the models receive.
 */
#include "Sonqua/TTS/StyleTTS2TextCleaner.h"

#include "Platform/Text/Graphemes.h"

namespace sonqua::StyleTTS2TextCleaner {

const std::vector<std::string>& symbols() {
    static const std::vector<std::string> table = [] {
        // The pad takes 0, punctuation 1 to 16, "A" to "Z" 17 to 42, "a" to "z" 43 to 68, and the
        // IPA letters start at 69.
        std::vector<std::string> members{std::string(padSymbol)};
        for (std::string_view group : {punctuation, letters, ipaLetters}) {
            for (std::string& character : platform::graphemes(group)) {
                members.push_back(std::move(character));
            }
        }
        return members;
    }();
    return table;
}

const std::unordered_map<std::string, std::int32_t>& dictionary() {
    static const std::unordered_map<std::string, std::int32_t> table = [] {
        std::unordered_map<std::string, std::int32_t> ids;
        const std::vector<std::string>& members = symbols();
        for (std::size_t id = 0; id < members.size(); ++id) {
            ids.emplace(members[id], static_cast<std::int32_t>(id));
        }
        return ids;
    }();
    return table;
}

std::size_t vocabularySize() {
    return symbols().size();
}

std::vector<std::int32_t> encode(std::string_view text, bool prependPad) {
    const std::unordered_map<std::string, std::int32_t>& ids = dictionary();
    std::vector<std::int32_t> encoded;
    // A cluster has at least one byte, so the byte count is an upper bound.
    encoded.reserve(text.size() + (prependPad ? 1 : 0));
    if (prependPad) {
        encoded.push_back(0);
    }
    platform::visitGraphemes(text, [&](std::size_t begin, std::size_t end) {
        // Whole clusters are matched: a letter with a combining mark is dropped together with its
        // mark unless the pair is a member. With the pad, "a!" gives 0, 43, 5.
        const auto found = ids.find(std::string(text.substr(begin, end - begin)));
        if (found != ids.end()) {
            encoded.push_back(found->second);
        }
        return true;
    });
    return encoded;
}

} // namespace sonqua::StyleTTS2TextCleaner
