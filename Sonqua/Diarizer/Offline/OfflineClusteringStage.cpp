/*
 * Turns a preparation's timed embeddings into a finished DiarizationResult, with cluster() driving
 * the run and the static methods serving as its steps. Two sets of rows run through it: the
 * training rows, from which centroids are found, and all timed embeddings, which are then assigned
 * to those centroids. Lists are tied together by position, so index i means the same embedding in
 * the features, the chunk indices and the assignments. The assignments are laid out per window and
 * local speaker for reconstruction, then used again for the export and the public embeddings.
 * cluster() is const and keeps its working state in locals.
 */
#include "Sonqua/Diarizer/Offline/OfflineClusteringStage.h"

#include <chrono>
#include <cmath>
#include <map>
#include <optional>
#include <string>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "Platform/Text/DecimalText.h"
#include "Sonqua/Diarizer/Offline/AHCClustering.h"
#include "Sonqua/Diarizer/Offline/ConstrainedClusterAssignment.h"
#include "Sonqua/Diarizer/Offline/OfflineCentroids.h"
#include "Sonqua/Diarizer/Offline/OfflineDiarizationError.h"
#include "Sonqua/Diarizer/Offline/OfflineEmbeddingExtractor.h"
#include "Sonqua/Diarizer/Offline/OfflineEmbeddingsExport.h"
#include "Sonqua/Diarizer/Offline/OfflineReconstruction.h"
#include "Sonqua/Diarizer/Offline/PLDATransform.h"
#include "Sonqua/Diarizer/Offline/VBxClustering.h"

namespace sonqua {

namespace {

using Clock = std::chrono::steady_clock;

// The clock is steady, so a change of the system time during a run cannot distort or negate a
// duration.
double clusteringSecondsBetween(Clock::time_point start, Clock::time_point end) {
    return std::chrono::duration<double>(end - start).count();
}

// Copies rows in the order of the positions: {0, 2} from rows a, b, c gives a, c. Positions are
// not range-checked, so each must be below rows.size(). Calling it twice with the same positions
// keeps raw and PLDA rows aligned.
template <class Row>
std::vector<Row> rowsAt(const std::vector<Row>& rows, const std::vector<std::size_t>& positions) {
    std::vector<Row> selected;
    selected.reserve(positions.size());
    for (const std::size_t position : positions) {
        selected.push_back(rows[position]);
    }
    return selected;
}

} // namespace

// Neither this constructor nor cluster() calls config.validate(); that check is a separate step.
OfflineClusteringStage::OfflineClusteringStage(OfflineDiarizerConfig config, OfflineDiarizerModels models,
                                               AppLogger logger)
    : config_(std::move(config)), models_(std::move(models)), logger_(std::move(logger)) {}

// The order is fixed by what each step feeds the next: training rows, initial labels, VBx,
// centroids, assignments, window table, segments. The total time starts before the PLDA transform
// is built, while the clustering time starts only once the feature rows are copied.
DiarizationResult OfflineClusteringStage::cluster(const PreparedDiarization& prepared) const {
    const auto started = Clock::now();
    const PLDATransform plda(models_.pldaRhoModel, models_.pldaPsi);
    const auto& timed = prepared.timedEmbeddings;
    if (timed.empty()) {
        throw OfflineDiarizationError::noSpeechDetected();
    }
    std::vector<std::vector<double>> embeddingFeatures;
    std::vector<std::vector<double>> rhoFeatures;
    std::vector<std::int64_t> chunkIndices;
    for (const auto& embedding : timed) {
        embeddingFeatures.emplace_back(embedding.embedding256.begin(), embedding.embedding256.end());
        rhoFeatures.push_back(embedding.rho128);
        chunkIndices.push_back(embedding.chunkIndex);
    }

    const auto clusteringStarted = Clock::now();
    // Never empty here, since an empty input has already thrown and the selection falls back to
    // all positions. Rows left out of training still get a cluster below, because assignment runs
    // over embeddingFeatures.
    const std::vector<std::size_t> training = selectTrainingEmbeddings(timed);
    const auto trainingEmbeddings = rowsAt(embeddingFeatures, training);
    const auto trainingRho = rowsAt(rhoFeatures, training);
    logger_.debug(
        fmt::format("Clustering will use {}/{} embeddings (NaN filtered)", training.size(), timed.size()));
    // Agglomerative clustering needs at least two rows to compare; a lone training row is given
    // label 0 directly, so there is still one label per row for VBx.
    const std::vector<int> initialClusters =
        trainingEmbeddings.size() >= 2
            ? AHCClustering().cluster(trainingEmbeddings, config_.clustering.threshold)
            : std::vector<int>{0};
    const auto& counts = config_.clustering;
    // Stays empty when no count is configured. When resolved, the counts are measured against the
    // number of training rows, not of all embeddings, because only those rows are clustered: with
    // 10 embeddings of which 8 are finite, resolve receives 8.
    std::optional<SpeakerCountConstraints> constraints;
    if (counts.numSpeakers || counts.minSpeakers || counts.maxSpeakers) {
        constraints = SpeakerCountConstraints::resolve(static_cast<int>(training.size()), counts.numSpeakers,
                                                       counts.minSpeakers, counts.maxSpeakers);
    }
    // VBx refines the labels on the PLDA features, while the constraints are applied with the raw
    // embeddings of the same rows. Both lists must therefore come from the same training
    // positions.
    const VBxOutput vbxOutput = VBxClustering::applyConstraints(
        VBxClustering(config_, plda.phiParameters()).refine(trainingRho, initialClusters), trainingEmbeddings,
        constraints);
    std::vector<std::vector<double>> centroids =
        OfflineCentroids::compute(trainingEmbeddings, vbxOutput, initialClusters);
    // The single mean keeps the later steps working. Without it assign would still answer 0 for
    // each embedding, but buildChunkAssignments would reject 0 against a cluster count of 0 and
    // leave every slot unassigned.
    if (centroids.empty()) {
        centroids = OfflineCentroids::fallback(embeddingFeatures);
    }
    const std::vector<int> assignments =
        assignEmbeddings(embeddingFeatures, centroids, chunkIndices, config_.clustering.constrainedAssignment,
                         vbxOutput.wasAdjusted);
    const auto hardClusters =
        buildChunkAssignments(prepared.segmentation, timed, assignments, centroids.size());
    const double clusteringSeconds = clusteringSecondsBetween(clusteringStarted, Clock::now());

    if (assignments.empty()) {
        logger_.debug(fmt::format("Clustering completed in {}s with no assignments",
                                  platform::decimalText(clusteringSeconds)));
    } else {
        // The map sorts by cluster, so the log line is stable: assignments 1, 0, 1 print as "0: 1,
        // 1: 2".
        std::map<int, std::size_t> histogram;
        for (const int assignment : assignments) {
            ++histogram[assignment];
        }
        std::vector<std::string> entries;
        for (const auto& [cluster, count] : histogram) {
            entries.push_back(fmt::format("{}: {}", cluster, count));
        }
        logger_.debug(fmt::format(
            "Clustering completed in {}s with {} centroids (assignment histogram: [{}])",
            platform::decimalText(clusteringSeconds), centroids.size(), fmt::join(entries, ", ")));
    }

    // An empty function tells reconstruction that no span can be embedded again. The extractor is
    // declared outside the block because the lambda holds a reference to it and is called later,
    // inside buildSegments.
    OfflineReconstruction::SpanEmbedder spanEmbedder;
    std::optional<OfflineEmbeddingExtractor> extractor;
    // The lambda dereferences audioSource, so it is created only when there is one.
    if (config_.zeroVoteReembed.enabled && !centroids.empty() && prepared.audioSource) {
        try {
            // A throwing emplace leaves the optional empty, and the check below then leaves
            // spanEmbedder empty. Exceptions of other types end the whole call.
            extractor.emplace(models_.fbankModel, models_.embeddingModel, plda, config_);
        } catch (const OfflineDiarizationError&) {
            // Already logged by the extractor; reconstruction keeps the tie-break clusters.
        }
        if (extractor) {
            spanEmbedder = [&extractor, &prepared](double start,
                                                   double end) -> std::optional<std::vector<float>> {
                try {
                    return extractor->embedSpan(*prepared.audioSource, start, end);
                } catch (const std::exception&) {
                    // A failed span counts as having no embedding, so one bad span does not abort
                    // the diarization.
                    return std::nullopt;
                }
            };
        }
    }
    const OfflineReconstruction reconstruction(config_);
    DiarizationResult result;
    result.segments =
        reconstruction.buildSegments(prepared.segmentation, hardClusters, centroids, spanEmbedder);
    result.speakerDatabase = OfflineReconstruction::buildSpeakerDatabase(result.segments);
    if (const auto& path = config_.exportSettings.embeddingsPath) {
        OfflineEmbeddingsExport::write(timed, assignments, *path, logger_);
    }
    if (config_.exposeChunkEmbeddings) {
        result.chunkEmbeddings = buildPublicChunkEmbeddings(timed, assignments, logger_);
    }
    // Taken after the export and the public embeddings, so their cost lands in the post-processing
    // time.
    const double total = clusteringSecondsBetween(started, Clock::now());

    PipelineTimings timings;
    timings.modelCompilationSeconds = models_.compilationDuration;
    timings.audioLoadingSeconds = prepared.audioLoadingSeconds;
    timings.segmentationSeconds = prepared.segmentationSeconds;
    timings.embeddingExtractionSeconds = prepared.embeddingExtractionSeconds;
    timings.speakerClusteringSeconds = clusteringSeconds;
    // What remains of both stages' wall time once the named stages are taken out. With 10 s of
    // preparation, 3 s here, 4 s segmentation, 5 s extraction and 2 s clustering, 2 s remain.
    // Stage times that add up to more than the wall time would give a negative rest, which becomes
    // 0, as does NaN.
    const double post = prepared.prepareWallSeconds + total - prepared.segmentationSeconds -
                        prepared.embeddingExtractionSeconds - clusteringSeconds;
    timings.postProcessingSeconds = std::isnan(post) ? 0.0 : std::max(0.0, post);
    timings.totalInferenceSeconds =
        clusteringSeconds + (prepared.segmentationSeconds + prepared.embeddingExtractionSeconds);
    timings.totalProcessingSeconds = timings.audioLoadingSeconds + timings.modelCompilationSeconds +
                                     timings.segmentationSeconds + timings.embeddingExtractionSeconds +
                                     clusteringSeconds + timings.postProcessingSeconds;
    result.timings = timings;
    return result;
}

// Returns positions rather than rows so that the caller can pick matching raw and PLDA rows.
// Values finite, NaN, finite give {0, 2}; a single infinite or NaN value excludes its whole
// embedding. Falling back to all positions keeps the result non-empty for any non-empty input.
std::vector<std::size_t>
OfflineClusteringStage::selectTrainingEmbeddings(const std::vector<TimedEmbedding>& timedEmbeddings) {
    std::vector<std::size_t> positions;
    for (std::size_t i = 0; i < timedEmbeddings.size(); ++i) {
        const auto& values = timedEmbeddings[i].embedding256;
        if (std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); })) {
            positions.push_back(i);
        }
    }
    if (positions.empty()) {
        for (std::size_t i = 0; i < timedEmbeddings.size(); ++i) {
            positions.push_back(i);
        }
    }
    return positions;
}

// The chunk indices matter only on the constrained path, where they group the score rows by
// window. The other path looks at each embedding alone, so two local speakers of one window may
// end up in the same cluster.
std::vector<int>
OfflineClusteringStage::assignEmbeddings(const std::vector<std::vector<double>>& embeddingFeatures,
                                         const std::vector<std::vector<double>>& centroids,
                                         const std::vector<std::int64_t>& chunkIndices, bool constrained,
                                         bool wasAdjusted) {
    if (constrained && !wasAdjusted && centroids.size() >= 2) {
        return ConstrainedClusterAssignment::assign(OfflineCentroids::scores(embeddingFeatures, centroids),
                                                    chunkIndices);
    }
    return OfflineCentroids::assign(embeddingFeatures, centroids);
}

// The table has numChunks rows of numSpeakers slots, negative sizes counting as 0. With 2 chunks,
// 3 speakers and 2 clusters, an embedding of chunk 1, speaker 2 and assignment 1 sets table[1][2]
// to 1.
std::vector<std::vector<int>>
OfflineClusteringStage::buildChunkAssignments(const SegmentationOutput& segmentation,
                                              const std::vector<TimedEmbedding>& timedEmbeddings,
                                              const std::vector<int>& assignments, std::size_t clusterCount) {
    std::vector<std::vector<int>> table(
        static_cast<std::size_t>(std::max<std::int64_t>(0, segmentation.numChunks)),
        std::vector<int>(static_cast<std::size_t>(std::max<std::int64_t>(0, segmentation.numSpeakers)),
                         ConstrainedClusterAssignment::unassigned));
    // Stops at the shorter list, so surplus entries of either one are ignored.
    for (std::size_t i = 0; i < std::min(timedEmbeddings.size(), assignments.size()); ++i) {
        const std::int64_t chunk = timedEmbeddings[i].chunkIndex;
        const std::int64_t speaker = timedEmbeddings[i].speakerIndex;
        const int assignment = assignments[i];
        if (chunk < 0 || static_cast<std::size_t>(chunk) >= table.size()) {
            continue;
        }
        auto& row = table[static_cast<std::size_t>(chunk)];
        // An assignment of 2 with 2 clusters is skipped, so every non-negative entry in the table
        // is a valid centroid index. A skipped entry leaves any earlier value of its slot in
        // place.
        if (speaker < 0 || static_cast<std::size_t>(speaker) >= row.size() || assignment < 0 ||
            static_cast<std::size_t>(assignment) >= clusterCount) {
            continue;
        }
        row[static_cast<std::size_t>(speaker)] = assignment;
    }
    return table;
}

// Keeps the order of the timed embeddings and names clusters from one, so cluster 0 becomes "S1".
// A length mismatch costs only this list: it is logged rather than thrown, and the caller still
// returns its segments.
std::vector<ChunkEmbedding>
OfflineClusteringStage::buildPublicChunkEmbeddings(const std::vector<TimedEmbedding>& timedEmbeddings,
                                                   const std::vector<int>& assignments,
                                                   const AppLogger& logger) {
    if (timedEmbeddings.size() != assignments.size()) {
        logger.warning(
            fmt::format("buildPublicChunkEmbeddings: timedEmbeddings.count ({}) != assignments.count ({}); "
                        "chunkEmbeddings will be empty",
                        timedEmbeddings.size(), assignments.size()));
        return {};
    }
    std::vector<ChunkEmbedding> embeddings;
    embeddings.reserve(timedEmbeddings.size());
    for (std::size_t i = 0; i < timedEmbeddings.size(); ++i) {
        const auto& timed = timedEmbeddings[i];
        embeddings.push_back({"S" + std::to_string(assignments[i] + 1), timed.chunkIndex, timed.speakerIndex,
                              timed.startTime, timed.endTime, timed.embedding256, timed.rho128});
    }
    return embeddings;
}

} // namespace sonqua
