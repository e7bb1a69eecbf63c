#pragma once

#include <string>
#include <vector>

#include "Sonqua/Diarizer/Offline/TimedEmbedding.h"
#include "Sonqua/Shared/AppLogger.h"

namespace sonqua {

// The timed embeddings with their clusters as one compact JSON array, for tools outside the app. The
// file holds voice prints, so it is written atomically and readable by its owner only.
struct OfflineEmbeddingsExport {
    OfflineEmbeddingsExport() = delete;

    // The array: per embedding "chunkIndex", "speakerIndex", "startFrame", "endFrame", "startTime",
    // "endTime", "embedding256", "rho128" and "cluster" (−1 past the assignments), in that order; values
    // that are not finite are null.
    static std::string encode(const std::vector<TimedEmbedding>& embeddings,
                              const std::vector<int>& assignments);

    // Replaces the file at `path` with the encoding; a write error (platform::FileError) is thrown.
    static void write(const std::vector<TimedEmbedding>& embeddings, const std::vector<int>& assignments,
                      const std::string& path, const AppLogger& logger);
};

} // namespace sonqua
