#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Sonqua/Diarizer/Offline/OfflineDiarizerConfig.h"
#include "Sonqua/Diarizer/Offline/OfflineDiarizerModels.h"
#include "Sonqua/Diarizer/Offline/PreparedDiarization.h"
#include "Sonqua/Diarizer/Speakers/DiarizationResult.h"
#include "Sonqua/Shared/AppLogger.h"

namespace sonqua {

// The offline diarizer's second stage: clusters a preparation's embeddings (agglomerative warm start, VBx on
// the PLDA features, speaker-count constraints), finds one centroid per speaker, assigns every embedding,
// rebuilds the timed segments and fills the result's database, per-window embeddings, export and timings.
class OfflineClusteringStage {
public:
    OfflineClusteringStage(OfflineDiarizerConfig config, OfflineDiarizerModels models, AppLogger logger);

    // No embeddings is OfflineDiarizationError::noSpeechDetected; the export's file error passes through
    // and no result is returned.
    DiarizationResult cluster(const PreparedDiarization& prepared) const;

    // The embeddings whose raw values are all finite, or every one when none is.
    static std::vector<std::size_t>
    selectTrainingEmbeddings(const std::vector<TimedEmbedding>& timedEmbeddings);
    // Every embedding's cluster: one-to-one within each window when `constrained` and the speaker count was
    // not enforced and there are two centroids or more, else the centroid of highest cosine.
    static std::vector<int> assignEmbeddings(const std::vector<std::vector<double>>& embeddingFeatures,
                                             const std::vector<std::vector<double>>& centroids,
                                             const std::vector<std::int64_t>& chunkIndices, bool constrained,
                                             bool wasAdjusted);
    // Per window, per local speaker, the cluster of its embedding (the last one of a slot wins); −2 where
    // none was assigned to a cluster below `clusterCount`.
    static std::vector<std::vector<int>>
    buildChunkAssignments(const SegmentationOutput& segmentation,
                          const std::vector<TimedEmbedding>& timedEmbeddings,
                          const std::vector<int>& assignments, std::size_t clusterCount);
    // One ChunkEmbedding per timed embedding, cluster c named "S" + (c + 1); empty, with a warning, when the
    // lists differ in length.
    static std::vector<ChunkEmbedding>
    buildPublicChunkEmbeddings(const std::vector<TimedEmbedding>& timedEmbeddings,
                               const std::vector<int>& assignments, const AppLogger& logger);

private:
    OfflineDiarizerConfig config_;
    OfflineDiarizerModels models_;
    AppLogger logger_;
};

} // namespace sonqua
