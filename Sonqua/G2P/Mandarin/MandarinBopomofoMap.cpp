/*
 * Turns one pinyin syllable into a string of bopomofo tokens through constant tables. A syllable
 * written with y or w is first respelled as a bare final; then the initial is split off, the rest
 * is normalised to a key of the final table, and erhua and tone are appended. The spelling steps
 * depend on their order, since each one works on what the one before it left.
 */
#include "Sonqua/G2P/Mandarin/MandarinBopomofoMap.h"

#include <array>

namespace sonqua {

namespace {

// Two-letter initials first, so that "zh" is not read as "z".
constexpr std::array<std::string_view, 21> initialsInPrefixOrder{"zh", "ch", "sh", "b", "p", "m", "f",
                                                                 "d",  "t",  "n",  "l", "g", "k", "h",
                                                                 "j",  "q",  "x",  "r", "z", "c", "s"};

// Syllables written without an initial spell their medial as y or w.
const std::unordered_map<std::string_view, std::string_view>& wholeSyllableRewrites() {
    // The values are keys of finalMap. The views point at string literals, so they stay valid for
    // the whole run.
    static const std::unordered_map<std::string_view, std::string_view> table{
        {"yi", "i"},    {"ya", "ia"},     {"ye", "ie"},     {"yao", "iao"},   {"you", "iou"},  {"yan", "ian"},
        {"yin", "in"},  {"yang", "iang"}, {"ying", "ing"},  {"yong", "iong"}, {"yue", "ve"},   {"yun", "vn"},
        {"wu", "u"},    {"wa", "ua"},     {"wo", "uo"},     {"wai", "uai"},   {"wei", "uei"},  {"wan", "uan"},
        {"wen", "uen"}, {"wang", "uang"}, {"weng", "ueng"}, {"yu", "v"},      {"yuan", "van"},
    };
    return table;
}

} // namespace

const std::unordered_map<std::string, std::string>& MandarinBopomofoMap::initialMap() {
    // Needs an entry for each initial in initialsInPrefixOrder, because encode looks them up with
    // at(), which throws for a missing key.
    static const std::unordered_map<std::string, std::string> table{
        {"b", "ㄅ"},  {"p", "ㄆ"},  {"m", "ㄇ"},  {"f", "ㄈ"}, {"d", "ㄉ"}, {"t", "ㄊ"}, {"n", "ㄋ"},
        {"l", "ㄌ"},  {"g", "ㄍ"},  {"k", "ㄎ"},  {"h", "ㄏ"}, {"j", "ㄐ"}, {"q", "ㄑ"}, {"x", "ㄒ"},
        {"zh", "ㄓ"}, {"ch", "ㄔ"}, {"sh", "ㄕ"}, {"r", "ㄖ"}, {"z", "ㄗ"}, {"c", "ㄘ"}, {"s", "ㄙ"},
    };
    return table;
}

const std::unordered_map<std::string, std::string>& MandarinBopomofoMap::finalMap() {
    // "ii" is the apical vowel after z, c, s and "iii" the retroflex one after zh, ch, sh, r.
    static const std::unordered_map<std::string, std::string> table{
        {"a", "ㄚ"},   {"o", "ㄛ"},    {"e", "ㄜ"},   {"ie", "ㄝ"},   {"ai", "ㄞ"},   {"ei", "ㄟ"},
        {"ao", "ㄠ"},  {"ou", "ㄡ"},   {"an", "ㄢ"},  {"en", "ㄣ"},   {"ang", "ㄤ"},  {"eng", "ㄥ"},
        {"er", "ㄦ"},  {"i", "ㄧ"},    {"u", "ㄨ"},   {"v", "ㄩ"},    {"ii", "ㄭ"},   {"iii", "十"},
        {"ve", "月"},  {"ia", "压"},   {"ian", "言"}, {"iang", "阳"}, {"iao", "要"},  {"in", "阴"},
        {"ing", "应"}, {"iong", "用"}, {"iou", "又"}, {"ong", "中"},  {"ua", "穵"},   {"uai", "外"},
        {"uan", "万"}, {"uang", "王"}, {"uei", "为"}, {"uen", "文"},  {"ueng", "瓮"}, {"uo", "我"},
        {"van", "元"}, {"vn", "云"},
    };
    return table;
}

const std::unordered_set<std::string>& MandarinBopomofoMap::allowedPunctuation() {
    static const std::unordered_set<std::string> set{
        ";", ":", ",", ".", "!", "?", "/", "\u2014", "\u2026", "\"", "(", ")", "\u201C", "\u201D", " ",
    };
    return set;
}

std::optional<std::string> MandarinBopomofoMap::encode(std::string_view base, int tone, bool erhua) {
    if (base.empty()) {
        return std::nullopt;
    }
    // Matches the whole syllable only. The result starts with a vowel or v, so no initial is found
    // below: "yue" becomes "ve" and ends as 月 alone.
    if (const auto rewrite = wholeSyllableRewrites().find(base); rewrite != wholeSyllableRewrites().end()) {
        base = rewrite->second;
    }
    std::string_view initial;
    for (const std::string_view candidate : initialsInPrefixOrder) {
        if (base.starts_with(candidate)) {
            initial = candidate;
            break;
        }
    }
    std::string final(base.substr(initial.size()));
    // The letter i stands for three different sounds, told apart by the initial: "zi" takes "ii",
    // "shi" takes "iii", and "ji" keeps "i".
    if (final == "i") {
        if (initial == "z" || initial == "c" || initial == "s") {
            final = "ii";
        } else if (initial == "zh" || initial == "ch" || initial == "sh" || initial == "r") {
            final = "iii";
        }
    }
    // Before the spelled-out finals below: "jun" is ㄐ云, not ㄐ文.
    if ((initial == "j" || initial == "q" || initial == "x") && final.starts_with('u')) {
        // After j, q and x a written u means ü, which the table spells v: "xue" becomes x + "ve",
        // "juan" becomes j + "van".
        final[0] = 'v';
    }
    std::string result;
    if (!initial.empty()) {
        // Pinyin shortens these three finals after an initial, while the table has only the full
        // forms: "gui" is looked up as "uei" (ㄍ为), "lun" as "uen" and "liu" as "iou".
        if (final == "ui") {
            final = "uei";
        } else if (final == "un") {
            final = "uen";
        } else if (final == "iu") {
            final = "iou";
        }
        result = initialMap().at(std::string(initial));
    }
    if (!final.empty()) {
        // A base that fits no rewrite and no initial arrives here whole, so unknown spellings are
        // rejected at this lookup.
        const auto token = finalMap().find(final);
        if (token == finalMap().end()) {
            return std::nullopt;
        }
        result += token->second;
    }
    // The erhua mark goes between the final and the tone digit: "hua" with tone 1 and erhua gives
    // ㄏ穵ㄦ1.
    if (erhua) {
        result += "ㄦ";
    }
    if (tone >= 1 && tone <= 5) {
        result.push_back(static_cast<char>('0' + tone));
    }
    if (result.empty()) {
        return std::nullopt;
    }
    return result;
}

} // namespace sonqua
