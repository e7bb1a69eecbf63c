#pragma once

#include <optional>
#include <vector>

#include "Sonqua/Diarizer/Offline/OfflineDiarizerConfig.h"
#include "Sonqua/Diarizer/Offline/SpeakerCountConstraints.h"
#include "Sonqua/Diarizer/Offline/VBxOutput.h"
#include "Sonqua/Shared/AppLogger.h"

namespace sonqua {

// The second clustering pass of the offline diarizer: variational Bayes over a mixture of speakers with a
// PLDA prior (VBx without its hidden-Markov transitions), warm-started from the agglomerative labels.
class VBxClustering {
public:
    // `psi` holds the PLDA between-speaker variances, one per feature dimension. The configuration gives
    // Fa and Fb (its warm-start pair) and the VBx iteration limit and tolerance.
    VBxClustering(OfflineDiarizerConfig config, std::vector<double> psi);

    // Responsibilities, weights, hard labels and one ELBO per iteration for the features (N rows of D values,
    // all as long as the first) from the warm-start labels (at most N; a label is clamped to the clusters
    // there are). Never throws: sizes a matrix library cannot index give the warm start back unchanged.
    VBxOutput refine(const std::vector<std::vector<double>>& rhoFeatures,
                     const std::vector<int>& initialClusters) const;

    // Re-clusters the training embeddings with k-means (the best of ten seeds) to the nearer bound when the
    // count found lies outside the constraints; otherwise, or without constraints, the output unchanged.
    // The work is SpeakerCountReclustering's.
    static VBxOutput applyConstraints(const VBxOutput& output,
                                      const std::vector<std::vector<double>>& trainingEmbeddings,
                                      const std::optional<SpeakerCountConstraints>& constraints);

private:
    OfflineDiarizerConfig config_;
    std::vector<double> psi_;
    AppLogger logger_;
};

} // namespace sonqua
