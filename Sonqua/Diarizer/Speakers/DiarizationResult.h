#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Sonqua/Diarizer/Speakers/ChunkEmbedding.h"
#include "Sonqua/Diarizer/Speakers/PipelineTimings.h"
#include "Sonqua/Diarizer/Speakers/TimedSpeakerSegment.h"

namespace sonqua {

// What one diarization run found. The optional parts are filled only by the producers that offer
// them: the speaker database and timings by the chunked diarizer in debug mode, the chunk embeddings
// by the offline pipeline when its configuration asks for them.
struct DiarizationResult {
    std::vector<TimedSpeakerSegment> segments;
    // Speaker id to that speaker's main embedding at the end of the run.
    std::optional<std::map<std::string, std::vector<float>>> speakerDatabase;
    std::optional<std::vector<ChunkEmbedding>> chunkEmbeddings;
    std::optional<PipelineTimings> timings;
};

} // namespace sonqua
