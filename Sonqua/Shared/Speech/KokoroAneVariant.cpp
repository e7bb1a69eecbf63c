/*
 * Holds the fixed data behind each variant: its raw name, repository, default voice, folder rule
 * and voice list. The accessors use the numeric value of the case as an index into variantTable
 * and voiceLists(), so both must keep the order of the Case enumeration. Parsing a raw name
 * searches the same table instead. The data has static storage, so the views, spans and references
 * handed out stay valid while the program runs.
 */
#include "Sonqua/Shared/Speech/KokoroAneVariant.h"

#include <array>
#include <cstdio>

#include "Platform/Foundation/RawValues.h"

namespace sonqua {

namespace {

// One row of the table. The string views point at literals, which lets rawValue() and
// defaultVoice() return them without copying.
struct VariantEntry {
    KokoroAneVariant::Case value;
    std::string_view rawValue;
    Repo::Case repo;
    std::string_view defaultVoice;
    bool useVoicesSubdir;
};

// Indexed by case.
constexpr std::array<VariantEntry, 5> variantTable{{
    {KokoroAneVariant::english, "english", Repo::kokoroAne, "af_heart", false},
    {KokoroAneVariant::mandarin, "mandarin", Repo::kokoroAneZh, "zf_001", true},
    {KokoroAneVariant::japanese, "japanese", Repo::kokoroAneJa, "jf_alpha", true},
    {KokoroAneVariant::spanish, "spanish", Repo::kokoroAne, "ef_dora", false},
    {KokoroAneVariant::french, "french", Repo::kokoroAne, "ff_siwis", false},
}};

// A list separate from variantTable, because allCases() hands out a span of variants and not of
// rows; a new case has to be added to both, and to voiceLists().
constexpr std::array<KokoroAneVariant, 5> allVariants{
    KokoroAneVariant::english, KokoroAneVariant::mandarin, KokoroAneVariant::japanese,
    KokoroAneVariant::spanish, KokoroAneVariant::french,
};

// `prefix` followed by each three-digit number of the inclusive ranges, ascending.
void appendNumberedVoices(std::vector<std::string>& voices, std::string_view prefix,
                          std::initializer_list<std::pair<int, int>> ranges) {
    for (const auto& [first, last] : ranges) {
        for (int number = first; number <= last; ++number) {
            // Three digits and the terminator need four bytes. The padding is a minimum width, so
            // 8 becomes "008" and 100 stays "100".
            char digits[8];
            std::snprintf(digits, sizeof digits, "%03d", number);
            voices.push_back(std::string(prefix) + digits);
        }
    }
}

// Three named voices come first, then the numbered ones. The "zf_" and "zm_" ranges do not overlap
// and together cover 1 to 100 once each, 55 and 45 voices, which makes 103 in all. A number moved
// from one prefix to the other has to leave its old range.
std::vector<std::string> mandarinVoices() {
    std::vector<std::string> voices{"af_maple", "af_sol", "bf_vale"};
    appendNumberedVoices(voices, "zf_",
                         {{1, 8},
                          {17, 19},
                          {21, 24},
                          {26, 28},
                          {32, 32},
                          {36, 36},
                          {38, 40},
                          {42, 44},
                          {46, 49},
                          {51, 51},
                          {59, 60},
                          {67, 67},
                          {70, 79},
                          {83, 88},
                          {90, 90},
                          {92, 94},
                          {99, 99}});
    // These ranges fill the gaps left by the ones above: 9 to 16 lies between 1 to 8 and 17 to 19.
    appendNumberedVoices(voices, "zm_",
                         {{9, 16},
                          {20, 20},
                          {25, 25},
                          {29, 31},
                          {33, 35},
                          {37, 37},
                          {41, 41},
                          {45, 45},
                          {50, 50},
                          {52, 58},
                          {61, 66},
                          {68, 69},
                          {80, 82},
                          {89, 89},
                          {91, 91},
                          {95, 98},
                          {100, 100}});
    return voices;
}

// One list per case, in enumeration order: the first is English, the second Mandarin. Each default
// voice in variantTable also appears in the list of its variant, and an edit to either should keep
// that. The Japanese, Spanish and French names are repeated in the English list, so a voice name
// alone does not identify a variant.
const std::array<std::vector<std::string>, 5>& voiceLists() {
    static const std::array<std::vector<std::string>, 5> lists{
        std::vector<std::string>{
            "af_alloy",    "af_aoede",  "af_bella",   "af_heart",      "af_jessica",  "af_kore",
            "af_nicole",   "af_nova",   "af_river",   "af_sarah",      "af_sky",      "am_adam",
            "am_echo",     "am_eric",   "am_fenrir",  "am_liam",       "am_michael",  "am_onyx",
            "am_puck",     "am_santa",  "bf_alice",   "bf_emma",       "bf_isabella", "bf_lily",
            "bm_daniel",   "bm_fable",  "bm_george",  "bm_lewis",      "ef_dora",     "em_alex",
            "em_santa",    "ff_siwis",  "hf_alpha",   "hf_beta",       "hm_omega",    "hm_psi",
            "if_sara",     "im_nicola", "jf_alpha",   "jf_gongitsune", "jf_nezumi",   "jf_tebukuro",
            "jm_kumo",     "pf_dora",   "pm_alex",    "pm_santa",      "zf_xiaobei",  "zf_xiaoni",
            "zf_xiaoxiao", "zf_xiaoyi", "zm_yunjian", "zm_yunxi",      "zm_yunxia",   "zm_yunyang",
        },
        mandarinVoices(),
        std::vector<std::string>{"jf_alpha", "jf_gongitsune", "jf_nezumi", "jf_tebukuro", "jm_kumo"},
        std::vector<std::string>{"ef_dora", "em_alex", "em_santa"},
        std::vector<std::string>{"ff_siwis"},
    };
    return lists;
}

// The cast is the index, so japanese, the third enumerator, reads row 2. There is no range check:
// the value must be one of the declared enumerators.
const VariantEntry& entryOf(KokoroAneVariant::Case value) {
    return variantTable[static_cast<std::size_t>(value)];
}

} // namespace

// Searches the table by raw name and so needs no list of names of its own; a name added to a row
// can be parsed at once.
std::optional<KokoroAneVariant> KokoroAneVariant::fromRawValue(std::string_view rawValue) {
    return platform::raw_values::lookUp<KokoroAneVariant>(variantTable, rawValue);
}

std::span<const KokoroAneVariant> KokoroAneVariant::allCases() {
    return allVariants;
}

std::string_view KokoroAneVariant::rawValue() const {
    return entryOf(value_).rawValue;
}

Repo KokoroAneVariant::repo() const {
    return entryOf(value_).repo;
}

std::string_view KokoroAneVariant::defaultVoice() const {
    return entryOf(value_).defaultVoice;
}

bool KokoroAneVariant::useVoicesSubdir() const {
    return entryOf(value_).useVoicesSubdir;
}

// Returns a reference to the shared list, which is built on the first call for any variant and not
// copied afterwards.
const std::vector<std::string>& KokoroAneVariant::knownVoices() const {
    return voiceLists()[static_cast<std::size_t>(value_)];
}

} // namespace sonqua
