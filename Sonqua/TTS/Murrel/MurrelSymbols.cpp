/*
 * Encodes phoneme text as model input: scalars become their positions in a fixed symbol table,
 * then zeros are woven between them. Both tables are built once, on first use.
 */
#include "Sonqua/TTS/Murrel/MurrelSymbols.h"

#include <unordered_map>

#include "Platform/Foundation/Utf8.h"

namespace sonqua::MurrelSymbols {

namespace {

const std::unordered_map<char32_t, std::int32_t>& scalarToID() {
    static const std::unordered_map<char32_t, std::int32_t> table = [] {
        std::unordered_map<char32_t, std::int32_t> ids;
        const std::vector<char32_t>& all = symbols();
        for (std::size_t id = 0; id < all.size(); ++id) {
            // A later duplicate overwrites an earlier one, so the apostrophe, listed twice, gets
            // its second position.
            ids[all[id]] = static_cast<std::int32_t>(id);
        }
        return ids;
    }();
    return table;
}

} // namespace

const std::vector<char32_t>& symbols() {
    static const std::vector<char32_t> table = [] {
        // Order defines the ids: "_" is 0, ";" is 1, "A" is 17 and "a" is 43. Removing a duplicate
        // or inserting a symbol would shift all that follow.
        std::vector<char32_t> scalars{U'_'};
        for (std::string_view group :
             {std::string_view(";:,.!?\u00A1\u00BF\u2014\u2026\"\u00AB\u00BB\u201C\u201D "),
              std::string_view("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"),
              std::string_view("ɑɐɒæɓʙβɔɕçɗɖðʤəɘɚɛɜɝɞɟʄɡɠɢʛɦɧħɥʜɨɪʝɭɬɫɮʟɱɯɰŋɳɲɴøɵɸθœɶʘɹɺɾɻʀʁɽʂʃʈʧʉʊʋⱱʌɣɤʍχʎʏʑ"
                               "ʐʒʔʡʕʢǀǁǂǃˈˌːˑʼʴʰʱʲʷˠˤ˞↓↑→↗↘'"
                               "\u0329'ᵻ")}) {
            for (char32_t scalar : platform::codePoints(group)) {
                scalars.push_back(scalar);
            }
        }
        return scalars;
    }();
    return table;
}

// Scalars outside the table are dropped silently: "a." gives 43, 4.
std::vector<std::int32_t> sequence(std::string_view phonemes) {
    const std::unordered_map<char32_t, std::int32_t>& ids = scalarToID();
    std::vector<std::int32_t> sequence;
    for (char32_t scalar : platform::codePoints(phonemes)) {
        if (const auto found = ids.find(scalar); found != ids.end()) {
            sequence.push_back(found->second);
        }
    }
    return sequence;
}

// Ids land on odd positions: 43, 4 becomes 0, 43, 0, 4, 0, and no ids give a single 0.
std::vector<std::int32_t> intersperse(std::span<const std::int32_t> ids) {
    std::vector<std::int32_t> interspersed(2 * ids.size() + 1, 0);
    for (std::size_t index = 0; index < ids.size(); ++index) {
        interspersed[2 * index + 1] = ids[index];
    }
    return interspersed;
}

} // namespace sonqua::MurrelSymbols
