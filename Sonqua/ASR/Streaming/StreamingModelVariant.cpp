/*
 * Describes each model variant in one table and builds the matching recognizer from it. The plain
 * getters read the row at the enum value's position, and lookup by name scans the same rows. The
 * three configuration getters split the variants among the engines, and createManager() asks them
 * in turn to decide which manager to make. The tables are constant and hold literals, so the
 * returned views stay valid for the life of the program.
 */
#include "Sonqua/ASR/Streaming/StreamingModelVariant.h"

#include <array>

#include "Sonqua/ASR/Streaming/Eou/StreamingEouAsrManager.h"
#include "Sonqua/ASR/Streaming/Nemotron/NemotronChunkSize.h"
#include "Sonqua/ASR/Streaming/Nemotron/StreamingNemotronAsrManager.h"
#include "Sonqua/ASR/Streaming/Unified/StreamingUnifiedAsrManager.h"
#include "Sonqua/ASR/Streaming/Unified/UnifiedAsrManager.h"
#include "Sonqua/ASR/Streaming/Unified/UnifiedConfig.h"

namespace sonqua {

namespace {

using Case = StreamingModelVariant::Case;
using Family = StreamingModelVariant::EngineFamily;

struct Row {
    Case value;
    std::string_view rawValue;
    std::string_view displayName;
    Repo::Case repo;
    Family family;
    // Chunk and look-ahead frames of a streaming Unified preset; 0 otherwise.
    std::int64_t unifiedChunkFrames;
    std::int64_t unifiedRightFrames;
};

// Rows must stand in the order of Case, because rowOf() indexes by position; a swapped pair would
// give one variant the other's name and repository. The milliseconds in the streaming Unified
// names are chunk plus look-ahead frames at 80 ms each: 13 + 13 gives 2080, 7 + 1 gives 640. The
// offline row belongs to the same family but has zeros, which is how unifiedConfig() tells it
// apart.
constexpr std::array<Row, 11> rows{{
    {Case::parakeetEou160ms, "parakeet-eou-160ms", "Parakeet EOU 120M (160ms)", Repo::Case::parakeetEou160,
     Family::parakeetEou, 0, 0},
    {Case::parakeetEou320ms, "parakeet-eou-320ms", "Parakeet EOU 120M (320ms)", Repo::Case::parakeetEou320,
     Family::parakeetEou, 0, 0},
    {Case::parakeetEou1280ms, "parakeet-eou-1280ms", "Parakeet EOU 120M (1280ms)",
     Repo::Case::parakeetEou1280, Family::parakeetEou, 0, 0},
    {Case::nemotron2240ms, "nemotron-2240ms", "Nemotron 0.6B (2240ms)", Repo::Case::nemotronStreaming2240,
     Family::nemotron, 0, 0},
    {Case::nemotron1120ms, "nemotron-1120ms", "Nemotron 0.6B (1120ms)", Repo::Case::nemotronStreaming1120,
     Family::nemotron, 0, 0},
    {Case::nemotron560ms, "nemotron-560ms", "Nemotron 0.6B (560ms)", Repo::Case::nemotronStreaming560,
     Family::nemotron, 0, 0},
    {Case::parakeetUnified2080ms, "parakeet-unified-2080ms", "Parakeet Unified 0.6B (2080ms)",
     Repo::Case::parakeetUnified, Family::parakeetUnified, 13, 13},
    {Case::parakeetUnified1120ms, "parakeet-unified-1120ms", "Parakeet Unified 0.6B (1120ms)",
     Repo::Case::parakeetUnified, Family::parakeetUnified, 7, 7},
    {Case::parakeetUnified320ms, "parakeet-unified-320ms", "Parakeet Unified 0.6B (320ms)",
     Repo::Case::parakeetUnified, Family::parakeetUnified, 2, 2},
    {Case::parakeetUnified640ms, "parakeet-unified-640ms", "Parakeet Unified 0.6B (640ms)",
     Repo::Case::parakeetUnified, Family::parakeetUnified, 7, 1},
    {Case::parakeetUnifiedOffline15s, "parakeet-unified-offline-15s",
     "Parakeet Unified 0.6B (offline 15s batch)", Repo::Case::parakeetUnified, Family::parakeetUnified, 0, 0},
}};

// A second list beside `rows`, handed out as it stands by allCases(), so a new Case has to be
// added to both.
constexpr std::array<StreamingModelVariant, 11> all{
    Case::parakeetEou160ms,
    Case::parakeetEou320ms,
    Case::parakeetEou1280ms,
    Case::nemotron2240ms,
    Case::nemotron1120ms,
    Case::nemotron560ms,
    Case::parakeetUnified2080ms,
    Case::parakeetUnified1120ms,
    Case::parakeetUnified320ms,
    Case::parakeetUnified640ms,
    Case::parakeetUnifiedOffline15s,
};

// Indexed by EngineFamily in both directions, so the order must match that enum.
constexpr std::array<std::string_view, 3> familyRawValues{"parakeet-eou", "nemotron", "parakeet-unified"};

const Row& rowOf(Case value) {
    return rows[static_cast<std::size_t>(value)];
}

// Left context is the same for all Unified configurations made here; only chunk and look-ahead
// vary by row.
constexpr std::int64_t unifiedLeftFrames = 70;

} // namespace

std::span<const StreamingModelVariant> StreamingModelVariant::allCases() {
    return all;
}

// Matches the whole identifier, case included: "nemotron-560ms" is found, while a display name or
// an empty string gives nullopt.
std::optional<StreamingModelVariant> StreamingModelVariant::fromRawValue(std::string_view rawValue) {
    for (const auto& row : rows) {
        if (row.rawValue == rawValue) {
            return StreamingModelVariant(row.value);
        }
    }
    return std::nullopt;
}

std::string_view StreamingModelVariant::rawValue(EngineFamily family) {
    return familyRawValues[static_cast<std::size_t>(family)];
}

std::optional<StreamingModelVariant::EngineFamily>
StreamingModelVariant::engineFamilyFromRawValue(std::string_view rawValue) {
    // The position found is itself the enum value, the reverse of rawValue(EngineFamily).
    for (std::size_t i = 0; i < familyRawValues.size(); ++i) {
        if (familyRawValues[i] == rawValue) {
            return static_cast<EngineFamily>(i);
        }
    }
    return std::nullopt;
}

std::string_view StreamingModelVariant::rawValue() const {
    return rowOf(value_).rawValue;
}

std::string_view StreamingModelVariant::displayName() const {
    return rowOf(value_).displayName;
}

// The five Unified variants share one repository; their managers pick the encoder file inside it.
Repo StreamingModelVariant::repo() const {
    return Repo(rowOf(value_).repo);
}

StreamingModelVariant::EngineFamily StreamingModelVariant::engineFamily() const {
    return rowOf(value_).family;
}

// nullopt means that another engine runs this variant, and createManager() relies on that to move
// on to the next family.
std::optional<StreamingChunkSize> StreamingModelVariant::eouChunkSize() const {
    switch (value_) {
    case Case::parakeetEou160ms:
        return StreamingChunkSize::ms160;
    case Case::parakeetEou320ms:
        return StreamingChunkSize::ms320;
    case Case::parakeetEou1280ms:
        return StreamingChunkSize::ms1280;
    default:
        return std::nullopt;
    }
}

std::optional<NemotronChunkSize> StreamingModelVariant::nemotronChunkSize() const {
    switch (value_) {
    case Case::nemotron2240ms:
        return NemotronChunkSize::ms2240;
    case Case::nemotron1120ms:
        return NemotronChunkSize::ms1120;
    case Case::nemotron560ms:
        return NemotronChunkSize::ms560;
    default:
        return std::nullopt;
    }
}

std::optional<UnifiedConfig> StreamingModelVariant::unifiedConfig() const {
    const Row& row = rowOf(value_);
    // Zero chunk frames cover both the other engines and the offline Unified variant, so the
    // family alone does not tell whether a configuration exists.
    if (row.unifiedChunkFrames == 0) {
        return std::nullopt;
    }
    return UnifiedConfig(unifiedLeftFrames, row.unifiedChunkFrames, row.unifiedRightFrames);
}

std::unique_ptr<StreamingAsrManager>
StreamingModelVariant::createManager(std::optional<platform::ModelConfiguration> configuration) const {
    // The default is filled in here, so the managers receive a configuration in every case. The
    // CPU and Neural Engine default in the Unified managers' constructors therefore applies only
    // when they are constructed directly without one.
    const platform::ModelConfiguration chosen = configuration.value_or(platform::ModelConfiguration{});
    // At most one of the three getters returns a value for a given variant, so the order of these
    // checks does not affect the outcome. Only parakeetUnifiedOffline15s passes all three and
    // reaches the last return; a new Case without a branch would end up there too.
    if (const auto chunkSize = eouChunkSize()) {
        return std::make_unique<StreamingEouAsrManager>(chosen, *chunkSize, 1280, false);
    }
    if (const auto chunkSize = nemotronChunkSize()) {
        return std::make_unique<StreamingNemotronAsrManager>(chosen, *chunkSize);
    }
    if (const auto config = unifiedConfig()) {
        return std::make_unique<StreamingUnifiedAsrManager>(chosen, *config, UnifiedEncoderPrecision::int8);
    }
    // The offline manager windows by its own layout; its config only carries the model's shape.
    return std::make_unique<UnifiedAsrManager>(chosen, UnifiedConfig(unifiedLeftFrames, 13, 13),
                                               UnifiedEncoderPrecision::int8);
}

} // namespace sonqua
