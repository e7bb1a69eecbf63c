/*
 * Ties each synthesis stage to its text name and to the name of its model bundle through one
 * constant table. Lookups that start from a stage use its number as the row index, while the
 * lookup from text searches the rows. The table's order must therefore follow the stages' numeric
 * values.
 */
#include "Sonqua/TTS/Kokoro/KokoroAneStage.h"

#include <array>

#include "Sonqua/Shared/Catalogue/ModelNames/SpeechSynthesis.h"

namespace sonqua {

namespace {

struct StageEntry {
    KokoroAneStage stage;
    std::string_view rawValue;
    std::string_view bundleName;
};

constexpr std::array<StageEntry, 7> stageEntries{{
    {KokoroAneStage::albert, "albert", ModelNames::KokoroAne::albert},
    {KokoroAneStage::postAlbert, "postAlbert", ModelNames::KokoroAne::postAlbert},
    {KokoroAneStage::alignment, "alignment", ModelNames::KokoroAne::alignment},
    {KokoroAneStage::prosody, "prosody", ModelNames::KokoroAne::prosody},
    {KokoroAneStage::noise, "noise", ModelNames::KokoroAne::noise},
    {KokoroAneStage::vocoder, "vocoder", ModelNames::KokoroAne::vocoder},
    {KokoroAneStage::tail, "tail", ModelNames::KokoroAne::tail},
}};

constexpr std::array<KokoroAneStage, 7> allStages{
    KokoroAneStage::albert, KokoroAneStage::postAlbert, KokoroAneStage::alignment, KokoroAneStage::prosody,
    KokoroAneStage::noise,  KokoroAneStage::vocoder,    KokoroAneStage::tail,
};

// The value must lie in 0 to 6: value 1 returns the second row, "postAlbert". Moving a row without
// changing the values would give a stage another one's names.
const StageEntry& entryOf(KokoroAneStage stage) {
    return stageEntries[static_cast<std::size_t>(stage.value())];
}

} // namespace

std::optional<KokoroAneStage> KokoroAneStage::fromRawValue(std::string_view rawValue) {
    // The match is exact, including case: "postAlbert" is found, "postalbert" gives nothing.
    for (const StageEntry& entry : stageEntries) {
        if (entry.rawValue == rawValue) {
            return entry.stage;
        }
    }
    return std::nullopt;
}

std::span<const KokoroAneStage> KokoroAneStage::allCases() {
    return allStages;
}

std::string_view KokoroAneStage::rawValue() const {
    return entryOf(*this).rawValue;
}

std::string_view KokoroAneStage::bundleName() const {
    return entryOf(*this).bundleName;
}

} // namespace sonqua
