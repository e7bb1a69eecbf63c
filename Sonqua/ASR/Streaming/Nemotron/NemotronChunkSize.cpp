/*
 * Maps each chunk length to its millisecond value, repository and folder name through one constant
 * table, so the lookups in both directions read the same rows.
 */
#include "Sonqua/ASR/Streaming/Nemotron/NemotronChunkSize.h"

#include <array>

#include <fmt/format.h>

namespace sonqua {

namespace {

struct ChunkEntry {
    NemotronChunkSize::Case value;
    std::int64_t rawValue;
    Repo::Case repo;
};

// Rows must stand in the order of the Case enumerators, because entry() uses the enumerator as an
// index: ms1120 has value 1, so it reads row 1 and yields 1120 and the folder
// "nemotron_coreml_1120ms". A row out of place would silently pair a case with another length and
// repository.
constexpr std::array<ChunkEntry, 3> chunkEntries{{
    {NemotronChunkSize::Case::ms2240, 2240, Repo::Case::nemotronStreaming2240},
    {NemotronChunkSize::Case::ms1120, 1120, Repo::Case::nemotronStreaming1120},
    {NemotronChunkSize::Case::ms560, 560, Repo::Case::nemotronStreaming560},
}};

constexpr std::array<NemotronChunkSize, 3> chunkCases{NemotronChunkSize::ms2240, NemotronChunkSize::ms1120,
                                                      NemotronChunkSize::ms560};

const ChunkEntry& entry(NemotronChunkSize::Case value) {
    return chunkEntries[static_cast<std::size_t>(value)];
}

} // namespace

std::optional<NemotronChunkSize> NemotronChunkSize::fromRawValue(std::int64_t rawValue) {
    for (const ChunkEntry& candidate : chunkEntries) {
        if (candidate.rawValue == rawValue) {
            return NemotronChunkSize(candidate.value);
        }
    }
    return std::nullopt;
}

std::span<const NemotronChunkSize> NemotronChunkSize::allCases() {
    return chunkCases;
}

std::int64_t NemotronChunkSize::rawValue() const {
    return entry(value_).rawValue;
}

Repo NemotronChunkSize::repo() const {
    return Repo(entry(value_).repo);
}

std::string NemotronChunkSize::subdirectory() const {
    return fmt::format("nemotron_coreml_{}ms", rawValue());
}

} // namespace sonqua
